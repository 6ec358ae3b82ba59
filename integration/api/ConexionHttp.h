// One client's TCP connection while it speaks HTTP: reads requests one after
// another (keep-alive, pipelining), bounds what it may hold, closes a client that
// stalls, and gives the socket away when the request is a WebSocket upgrade.
#pragma once

#include "PeticionHttp.h"
#include "RespuestaHttp.h"

#include <QObject>
#include <QTimer>
#include <functional>

class QTcpSocket;

// What the server does with a complete request: answer it, or take the socket
// (the request still unread in it) for a WebSocket.
struct TDecisionHttp {
    TRespuestaHttp Respuesta;
    bool Ceder = false;
};

class TConexionHttp : public QObject {
    Q_OBJECT
  public:
    struct TEnlace {
        std::function<TDecisionHttp(const TPeticionHttp&, TConexionHttp&)> Atender;
        std::function<void(QTcpSocket*)> Ceder; // the socket, no longer ours
        std::function<void(int Codigo, const QString& Cliente)> Rechazo; // 400, 408, 413, ...
    };
    TConexionHttp(QTcpSocket* Socket, TEnlace Enlace, QObject* Padre);
    // Refuses the connection at once (too many clients) with this response.
    void Rehusar(const TRespuestaHttp& R);
    QString Cliente() const; // the peer's address, for the terminal
    void Terminar();         // drops the client now (the server stops)

  private:
    void Procesar();
    void Responder(const TRespuestaHttp& R, bool SinCuerpo);
    void Cerrar(const TRespuestaHttp& R); // answers, then drains and closes
    void TiempoAgotado();

    QTcpSocket* FSocket;
    TEnlace FEnlace;
    QTimer FPlazo;     // a request must arrive whole within this
    QTimer FDespedida; // after a refusal: how long we keep draining
    bool FCerrando = false;
};

constexpr int PlazoPeticionMs = 10000;
