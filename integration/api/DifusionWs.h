// The WebSocket clients of /ws and what they are sent: the weight no faster than
// the display, each capture and each connection change.
#pragma once

#include "AvisosApi.h"
#include "PeticionHttp.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

class QTcpSocket;
class TConexionWebSocket;

class TDifusionWs : public QObject {
    Q_OBJECT
  public:
    TDifusionWs(TAvisosApi& Avisos, QObject* Padre = nullptr);
    ~TDifusionWs() override;
    // A socket whose upgrade request to /ws, already allowed, was read off it.
    void Recibir(QTcpSocket* Socket, const TPeticionHttp& Peticion);
    // The reading now on display (its JSON, "tipo" added here).
    void Peso(const QJsonObject& Lectura);
    // Sets what a new client is sent first, without sending it to anyone.
    void Actual(const QJsonObject& Lectura) { Ultimo_ = Lectura; }
    void Evento(const QJsonObject& Mensaje); // sent at once to every client
    void CerrarTodos();
    int Clientes() const { return Clientes_.size(); }

  private:
    void EnviarPeso();
    void Enviar(const QByteArray& Texto);

    TAvisosApi& Avisos_;
    QList<TConexionWebSocket*> Clientes_;
    QJsonObject Ultimo_;
    QElapsedTimer Reloj_;
    qint64 UltimoEnvio_ = -1; // ms on Reloj_, -1: nothing sent yet
    QTimer Periodo_;          // sends the newest reading at the end of a period
};

// One display period: readings reach WebSocket clients at most this often.
constexpr int PeriodoPesoMs = 33;
