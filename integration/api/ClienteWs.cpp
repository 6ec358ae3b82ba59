/*
 * Answers the upgrade request waiting in the socket, then leaves the socket to a
 * TConexionWebSocket and reports its end once as Cerrado.
 */
#include "ClienteWs.h"

#include <QTcpSocket>
#include <QTimer>

#include "ConexionWebSocket.h"
#include "PeticionHttp.h"

TClienteWs::TClienteWs(QTcpSocket* Socket, QObject* Padre)
    : QObject(Padre), FCliente(Socket->peerAddress().toString()) {
    // The whole request is in the socket's buffer: the server parsed it there.
    const TAnalisisHttp a = AnalizarPeticionHttp(Socket->peek(Socket->bytesAvailable()));
    // Only the request is skipped: bytes the client sent right behind it already belong to the
    // WebSocket, and readAll below passes them on.
    Socket->skip(a.Consumidos);
    Socket->write(WebSocket::RespuestaApertura(a.Peticion.Cabecera("sec-websocket-key")));
    FWs = new TConexionWebSocket(Socket, Socket->readAll(), this);
    connect(FWs, &TConexionWebSocket::Terminada, this, &TClienteWs::Terminado);
    // After the owner had the chance to listen.
    QTimer::singleShot(0, this, [this] {
        if (!FCerrado)
            emit Abierto();
    });
}

TClienteWs::~TClienteWs() = default;

void TClienteWs::EnviarTexto(const QByteArray& Utf8) {
    if (FWs)
        FWs->EnviarTexto(Utf8);
}

qint64 TClienteWs::Pendiente() const {
    return FWs ? FWs->Pendiente() : 0;
}

QString TClienteWs::Cliente() const {
    return FCliente;
}

void TClienteWs::Abortar() {
    if (FWs)
        FWs->Abortar();
    // Aborting may already have brought Terminada here; FCerrado turns the second call into
    // nothing, so Cerrado is emitted once.
    Terminado();
}

void TClienteWs::Terminado() {
    if (FCerrado)
        return;
    FCerrado = true;
    emit Cerrado();
}
