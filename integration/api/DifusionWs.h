// The WebSocket clients of /ws and what they are sent: the weight no faster than
// the display, each capture and each connection change.
#pragma once

#include "AvisosApi.h"
#include "Lectura.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpSocket;
class TClienteWs;

class TDifusionWs : public QObject {
    Q_OBJECT
  public:
    TDifusionWs(TAvisosApi& Avisos, QObject* Padre = nullptr);
    ~TDifusionWs() override;
    // A socket whose unread upgrade request asks for /ws, already allowed.
    void Recibir(QTcpSocket* Socket);
    // The reading now on display. Its JSON is made only when a client is sent it:
    // a scale streams hundreds of readings a second, mostly to nobody.
    void Peso(const TLectura& Lectura);
    // Sets what a new client is sent first, without sending it to anyone.
    void Actual(const TLectura& Lectura) { FUltimo = Lectura; }
    void Evento(const QJsonObject& Mensaje); // sent at once to every client
    void CerrarTodos();

  private:
    void EnviarPeso();
    void Enviar(const QByteArray& Texto);
    void Quitar(TClienteWs* Cliente);

    TAvisosApi& FAvisos;
    QList<TClienteWs*> FClientes; // handshake answered: they get messages
    TLectura FUltimo;
    QElapsedTimer FReloj;
    qint64 FUltimoEnvio = -1; // ms on FReloj, -1: nothing sent yet
    QTimer FPeriodo;          // sends the newest reading at the end of a period
};

// One display period: readings reach WebSocket clients at most this often.
constexpr int PeriodoPesoMs = 33;
// A client that leaves this much unread is gone or stuck: it is dropped.
constexpr qint64 MaxPendienteWs = 1024 * 1024;
