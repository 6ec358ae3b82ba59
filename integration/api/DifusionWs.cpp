#include "DifusionWs.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>

namespace {

QByteArray ConTipo(QJsonObject o, const QString& Tipo) {
    o.insert(QStringLiteral("tipo"), Tipo);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

TDifusionWs::TDifusionWs(TAvisosApi& Avisos, QObject* Padre)
    : QObject(Padre), Avisos_(Avisos),
      Servidor_(QStringLiteral("Pesalink"), QWebSocketServer::NonSecureMode) {
    Reloj_.start();
    Periodo_.setSingleShot(true);
    Periodo_.setTimerType(Qt::PreciseTimer);
    connect(&Periodo_, &QTimer::timeout, this, &TDifusionWs::EnviarPeso);
    connect(&Servidor_, &QWebSocketServer::newConnection, this, &TDifusionWs::Nuevo);
}

TDifusionWs::~TDifusionWs() {
    CerrarTodos();
}

void TDifusionWs::Recibir(QTcpSocket* Socket) {
    Entregados_.removeAll(nullptr);
    Entregados_.append(Socket);
    Servidor_.handleConnection(Socket);
}

void TDifusionWs::Nuevo() {
    while (QWebSocket* c = Servidor_.nextPendingConnection()) {
        // Clients only listen; anything they send beyond a control frame is noise.
        c->setParent(this);
        c->setMaxAllowedIncomingFrameSize(1024);
        c->setMaxAllowedIncomingMessageSize(1024);
        Clientes_.append(c);
        connect(c, &QWebSocket::disconnected, this, [this, c] { Quitar(c); });
        c->sendTextMessage(QString::fromUtf8(ConTipo(Ultimo_, QStringLiteral("peso"))));
    }
}

void TDifusionWs::Quitar(QWebSocket* Cliente) {
    if (Clientes_.removeOne(Cliente))
        Cliente->deleteLater();
}

void TDifusionWs::Peso(const QJsonObject& Lectura) {
    Ultimo_ = Lectura;
    if (Periodo_.isActive())
        return; // the newest goes out when the period ends
    const qint64 ahora = Reloj_.elapsed();
    const qint64 desde = UltimoEnvio_ < 0 ? PeriodoPesoMs : ahora - UltimoEnvio_;
    if (desde >= PeriodoPesoMs)
        EnviarPeso();
    else
        Periodo_.start(int(PeriodoPesoMs - desde));
}

void TDifusionWs::EnviarPeso() {
    UltimoEnvio_ = Reloj_.elapsed();
    if (!Clientes_.isEmpty())
        Enviar(ConTipo(Ultimo_, QStringLiteral("peso")));
}

void TDifusionWs::Evento(const QJsonObject& Mensaje) {
    if (!Clientes_.isEmpty())
        Enviar(QJsonDocument(Mensaje).toJson(QJsonDocument::Compact));
}

void TDifusionWs::Enviar(const QByteArray& Texto) {
    const QString mensaje = QString::fromUtf8(Texto);
    const QList<QWebSocket*> clientes = Clientes_;
    for (QWebSocket* c : clientes) {
        if (c->bytesToWrite() > MaxPendienteWs) {
            Avisos_.Aviso(
                QStringLiteral("ws-lento"),
                QStringLiteral("Cliente WebSocket %1 desconectado: no lee lo que se le envía.")
                    .arg(c->peerAddress().toString()),
                Reloj_.elapsed());
            Clientes_.removeOne(c);
            c->abort();
            c->deleteLater();
            continue;
        }
        c->sendTextMessage(mensaje);
    }
}

void TDifusionWs::CerrarTodos() {
    Periodo_.stop();
    // A handshake under way would finish under settings that no longer hold.
    for (const QPointer<QTcpSocket>& s : std::as_const(Entregados_))
        if (s)
            s->abort();
    Entregados_.clear();
    const QList<QWebSocket*> clientes = Clientes_;
    Clientes_.clear();
    for (QWebSocket* c : clientes) {
        c->abort();
        c->deleteLater();
    }
}
