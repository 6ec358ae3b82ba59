#include "ClienteWs.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

constexpr int PlazoAperturaMs = 10000;
// Clients only listen; anything they send beyond a control frame is noise.
constexpr quint64 MaxEntrada = 1024;

} // namespace

TClienteWs::TClienteWs(QTcpSocket* Socket, QObject* Padre)
    : QObject(Padre), Apertura_(std::make_unique<QWebSocketServer>(
                          QStringLiteral("Pesalink"), QWebSocketServer::NonSecureMode)),
      Socket_(Socket) {
    // Ours until the protocol takes it, so it goes with us whatever happens.
    Socket->setParent(this);
    Plazo_.setSingleShot(true);
    connect(&Plazo_, &QTimer::timeout, this, &TClienteWs::Abortar);
    Plazo_.start(PlazoAperturaMs);
    connect(Apertura_.get(), &QWebSocketServer::newConnection, this, [this] {
        Ws_ = Apertura_->nextPendingConnection();
        if (!Ws_)
            return;
        Plazo_.stop();
        Ws_->setParent(this);
        Ws_->setMaxAllowedIncomingFrameSize(MaxEntrada);
        Ws_->setMaxAllowedIncomingMessageSize(MaxEntrada);
        connect(Ws_, &QWebSocket::disconnected, this, &TClienteWs::Terminado);
        emit Abierto();
    });
    // Until the handshake is answered the socket is ours to watch.
    connect(Socket, &QTcpSocket::disconnected, this, [this] {
        if (!Ws_)
            Terminado();
    });
    Apertura_->handleConnection(Socket);
}

TClienteWs::~TClienteWs() = default;

void TClienteWs::EnviarTexto(const QByteArray& Utf8) {
    if (Ws_)
        Ws_->sendTextMessage(QString::fromUtf8(Utf8));
}

qint64 TClienteWs::Pendiente() const {
    return Ws_ ? Ws_->bytesToWrite() : 0;
}

QString TClienteWs::Cliente() const {
    if (Ws_)
        return Ws_->peerAddress().toString();
    return Socket_ ? Socket_->peerAddress().toString() : QString();
}

void TClienteWs::Abortar() {
    if (Ws_)
        Ws_->abort();
    else if (Socket_)
        Socket_->abort();
    Terminado();
}

void TClienteWs::Terminado() {
    if (Cerrado_)
        return;
    Cerrado_ = true;
    Plazo_.stop();
    emit Cerrado();
}
