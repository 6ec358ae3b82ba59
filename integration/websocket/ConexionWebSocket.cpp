/*
 * Runs the server side of a WebSocket after the HTTP upgrade: it builds the handshake reply, sends
 * text frames and answers the client's control frames. Incoming bytes gather in FEntrada, where
 * Leer has ProcesarTrama take off one frame at a time; data frames are discarded. FAbierta drops
 * as soon as closing starts and blocks further text, while FTerminada marks the end, announced
 * once through Terminada before the object deletes itself.
 */
#include "ConexionWebSocket.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace WebSocket {

QByteArray Aceptacion(const QByteArray& Clave) {
    // The key is hashed as the text received, without decoding its base64, joined to the fixed
    // GUID of the WebSocket standard.
    return QCryptographicHash::hash(Clave.trimmed() + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                    QCryptographicHash::Sha1)
        .toBase64();
}

QByteArray RespuestaApertura(const QByteArray& Clave) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           Aceptacion(Clave) + "\r\n\r\n";
}

// Builds a single unfragmented, unmasked frame, as a server must send. The length takes the
// shortest form: 125 fits in one byte, 300 becomes 126, 1, 44, and anything above 65535 becomes
// 127 and eight bytes, high byte first.
QByteArray Trama(quint8 Codigo, const QByteArray& Datos) {
    QByteArray t;
    const qint64 n = Datos.size();
    t.reserve(n + 10);
    t.append(char(0x80 | Codigo));
    if (n < 126) {
        t.append(char(n));
    } else if (n <= 0xFFFF) {
        t.append(char(126));
        t.append(char(n >> 8)).append(char(n & 0xFF));
    } else {
        t.append(char(127));
        for (int i = 7; i >= 0; --i)
            t.append(char((quint64(n) >> (8 * i)) & 0xFF));
    }
    return t + Datos;
}

} // namespace WebSocket

namespace {

// How long a closing handshake may wait for the client's answer.
constexpr int EsperaCierreMs = 2000;

QByteArray CodigoCierre(quint16 Codigo) {
    QByteArray c(2, '\0');
    qToBigEndian(Codigo, c.data());
    return c;
}

} // namespace

TConexionWebSocket::TConexionWebSocket(QTcpSocket* Socket, const QByteArray& Resto, QObject* Padre)
    : QObject(Padre), FSocket(Socket), FEntrada(Resto) {
    FSocket->setParent(this);
    connect(FSocket, &QTcpSocket::readyRead, this, &TConexionWebSocket::Leer);
    connect(FSocket, &QTcpSocket::disconnected, this, &TConexionWebSocket::Terminar);
    connect(FSocket, &QTcpSocket::errorOccurred, this, &TConexionWebSocket::Terminar);
    // readyRead will not fire for bytes already taken from the socket. The zero timer also lets
    // the creator connect to Terminada first.
    if (!FEntrada.isEmpty())
        QTimer::singleShot(0, this, &TConexionWebSocket::Leer);
}

qint64 TConexionWebSocket::Pendiente() const {
    return FSocket->bytesToWrite();
}

bool TConexionWebSocket::EnviarTexto(const QByteArray& Utf8) {
    if (!FAbierta)
        return false;
    // A client that reads too slowly is dropped instead of letting the queue grow. Terminada is
    // then emitted before this returns, so a caller looping over its connections must expect it.
    if (FSocket->bytesToWrite() > MaxPendiente) {
        Abortar();
        return false;
    }
    FSocket->write(WebSocket::Trama(WebSocket::Texto, Utf8));
    return true;
}

void TConexionWebSocket::Cerrar(quint16 Codigo) {
    if (!FAbierta)
        return;
    FAbierta = false;
    FSocket->write(WebSocket::Trama(WebSocket::Cierre, CodigoCierre(Codigo)));
    QTimer::singleShot(EsperaCierreMs, this, &TConexionWebSocket::Abortar);
}

void TConexionWebSocket::Abortar() {
    FAbierta = false;
    FSocket->abort();
    // abort emits no disconnected signal on a socket that is already unconnected; if it did emit
    // one, this second call does nothing.
    Terminar();
}

void TConexionWebSocket::Terminar() {
    if (FTerminada)
        return;
    FTerminada = true;
    FAbierta = false;
    emit Terminada();
    // Deferred because the caller may be one of the socket's signals or ProcesarTrama, which still
    // use this object.
    deleteLater();
}

void TConexionWebSocket::Leer() {
    if (FTerminada)
        return;
    // Read no more than one frame's worth past what is held: a client cannot make
    // this connection hold more than about MaxTramaEntrante.
    FEntrada += FSocket->read(MaxTramaEntrante + 14 - FEntrada.size());
    while (!FTerminada && ProcesarTrama()) {
    }
    // Bytes left behind by the read limit may bring no new readyRead, so another pass is queued.
    if (!FTerminada && FSocket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &TConexionWebSocket::Leer);
}

// One complete frame off the front of FEntrada; false when none is complete.
bool TConexionWebSocket::ProcesarTrama() {
    const auto* b = reinterpret_cast<const uchar*>(FEntrada.constData());
    const qint64 n = FEntrada.size();
    if (n < 2)
        return false;
    const quint8 codigo = b[0] & 0x0F;
    const bool enmascarada = b[1] & 0x80;
    qint64 largo = b[1] & 0x7F;
    qint64 cabecera = 2;
    if (largo == 126) {
        if (n < 4)
            return false;
        largo = qFromBigEndian<quint16>(b + 2);
        cabecera = 4;
    } else if (largo == 127) {
        if (n < 10)
            return false;
        const quint64 l = qFromBigEndian<quint64>(b + 2);
        // Clamped to one past the limit: a huge length cannot turn negative as qint64 and still
        // meets the 1009 check below.
        largo = l > quint64(MaxTramaEntrante) ? MaxTramaEntrante + 1 : qint64(l);
        cabecera = 10;
    }
    // Every client frame is masked; a control frame carries at most 125 bytes.
    if (!enmascarada || (codigo >= 0x8 && (largo > 125 || !(b[0] & 0x80)))) {
        Cerrar(1002);
        return false;
    }
    // Checked before waiting for the payload, so the header alone is enough to refuse the frame.
    if (largo > MaxTramaEntrante) {
        Cerrar(1009);
        return false;
    }
    if (n < cabecera + 4 + largo)
        return false;
    const uchar* mascara = b + cabecera;
    QByteArray datos(largo, Qt::Uninitialized);
    for (qint64 i = 0; i < largo; ++i)
        datos[i] = char(b[cabecera + 4 + i] ^ mascara[i % 4]);
    // This invalidates b and mascara, so the opcode and the unmasked payload were copied out
    // beforehand.
    FEntrada.remove(0, cabecera + 4 + largo);

    switch (codigo) {
    case WebSocket::Ping:
        if (FAbierta)
            FSocket->write(WebSocket::Trama(WebSocket::Pong, datos));
        break;
    case WebSocket::Cierre:
        // If the client closes first, its status code is echoed; if this is the answer to Cerrar,
        // no second close frame goes out.
        if (FAbierta) {
            FAbierta = false;
            FSocket->write(WebSocket::Trama(WebSocket::Cierre, datos.left(2)));
        }
        FSocket->disconnectFromHost();
        if (FSocket->state() == QAbstractSocket::UnconnectedState)
            Terminar();
        return false;
    default:
        break; // text, binary, continuation, pong: nothing to do with them
    }
    return true;
}
