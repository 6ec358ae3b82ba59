// One client of /ws. The only place that knows how the WebSocket protocol is
// spoken: the rest hands a socket in and sends text messages out.
#pragma once

#include <QObject>
#include <QPointer>

class QTcpSocket;
class TConexionWebSocket;

class TClienteWs : public QObject {
    Q_OBJECT
  public:
    // Socket: its upgrade request, already allowed, still unread in it. Takes it.
    TClienteWs(QTcpSocket* Socket, QObject* Padre);
    ~TClienteWs() override;
    void EnviarTexto(const QByteArray& Utf8);
    qint64 Pendiente() const; // bytes accepted and not yet sent
    QString Cliente() const;  // the peer's address
    void Abortar();

  signals:
    void Abierto(); // handshake answered: messages may go
    void Cerrado(); // gone, whatever the reason; deleting it is the owner's

  private:
    void Terminado();

    QPointer<TConexionWebSocket> FWs;
    QString FCliente;
    bool FCerrado = false;
};
