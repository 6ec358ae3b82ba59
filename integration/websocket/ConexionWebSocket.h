// The server side of a WebSocket (RFC 6455) on a socket whose upgrade request the
// HTTP code has already read: text messages out, pings answered, a close honoured.
// Messages from the client are read only to keep the protocol; their content is
// dropped. Memory per connection is bounded both ways.
#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;

namespace WebSocket {
// The Sec-WebSocket-Accept value for the client's Sec-WebSocket-Key.
QByteArray Aceptacion(const QByteArray& Clave);
// The whole "101 Switching Protocols" answer for that key.
QByteArray RespuestaApertura(const QByteArray& Clave);
// One unmasked frame from the server, FIN set.
QByteArray Trama(quint8 Codigo, const QByteArray& Datos);
constexpr quint8 Texto = 0x1;
constexpr quint8 Cierre = 0x8;
constexpr quint8 Ping = 0x9;
constexpr quint8 Pong = 0xA;
} // namespace WebSocket

class TConexionWebSocket : public QObject {
    Q_OBJECT
  public:
    // A client further behind than this is dropped: its messages would only pile up.
    static constexpr qint64 MaxPendiente = 1 << 20;
    // Larger frames from a client are refused (close 1009).
    static constexpr qint64 MaxTramaEntrante = 64 * 1024;

    // Takes the socket over (it becomes a child of this object). Resto: bytes read
    // past the upgrade request, the start of the client's first frames.
    TConexionWebSocket(QTcpSocket* Socket, const QByteArray& Resto, QObject* Padre = nullptr);

    // Queues one text message; false when the connection is closing or was dropped
    // for being too far behind.
    bool EnviarTexto(const QByteArray& Utf8);
    // Starts the closing handshake; the socket goes when the client answers or leaves.
    void Cerrar(quint16 Codigo = 1000);
    // Drops the connection at once, without the closing handshake.
    void Abortar();
    bool Abierta() const { return FAbierta; }
    qint64 Pendiente() const;

  signals:
    // Once, when the connection is gone; the object deletes itself later.
    void Terminada();

  private:
    void Leer();
    bool ProcesarTrama();
    void Terminar();

    QTcpSocket* FSocket;
    QByteArray FEntrada;
    bool FAbierta = true;
    bool FTerminada = false;
};
