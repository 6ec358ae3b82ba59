#include "ClienteWs.h"

#include <QTcpSocket>
#include <QTimer>

#include "ConexionWebSocket.h"
#include "PeticionHttp.h"

TClienteWs::TClienteWs(QTcpSocket* Socket, QObject* Padre)
    : QObject(Padre), Cliente_(Socket->peerAddress().toString()) {
    // The whole request is in the socket's buffer: the server parsed it there.
    const TAnalisisHttp a = AnalizarPeticionHttp(Socket->peek(Socket->bytesAvailable()));
    Socket->skip(a.Consumidos);
    Socket->write(WebSocket::RespuestaApertura(a.Peticion.Cabecera("sec-websocket-key")));
    Ws_ = new TConexionWebSocket(Socket, Socket->readAll(), this);
    connect(Ws_, &TConexionWebSocket::Terminada, this, &TClienteWs::Terminado);
    // After the owner had the chance to listen.
    QTimer::singleShot(0, this, [this] {
        if (!Cerrado_)
            emit Abierto();
    });
}

TClienteWs::~TClienteWs() = default;

void TClienteWs::EnviarTexto(const QByteArray& Utf8) {
    if (Ws_)
        Ws_->EnviarTexto(Utf8);
}

qint64 TClienteWs::Pendiente() const {
    return Ws_ ? Ws_->Pendiente() : 0;
}

QString TClienteWs::Cliente() const {
    return Cliente_;
}

void TClienteWs::Abortar() {
    if (Ws_)
        Ws_->Abortar();
    Terminado();
}

void TClienteWs::Terminado() {
    if (Cerrado_)
        return;
    Cerrado_ = true;
    emit Cerrado();
}
