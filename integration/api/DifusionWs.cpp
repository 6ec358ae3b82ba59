#include "DifusionWs.h"

#include <QJsonDocument>
#include <QTcpSocket>

#include "ConexionWebSocket.h"

namespace {

QByteArray ConTipo(QJsonObject o, const QString& Tipo) {
    o.insert(QStringLiteral("tipo"), Tipo);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

TDifusionWs::TDifusionWs(TAvisosApi& Avisos, QObject* Padre) : QObject(Padre), Avisos_(Avisos) {
    Reloj_.start();
    Periodo_.setSingleShot(true);
    Periodo_.setTimerType(Qt::PreciseTimer);
    connect(&Periodo_, &QTimer::timeout, this, &TDifusionWs::EnviarPeso);
}

TDifusionWs::~TDifusionWs() {
    CerrarTodos();
}

void TDifusionWs::Recibir(QTcpSocket* Socket, const TPeticionHttp& Peticion) {
    const QByteArray clave = Peticion.Cabecera("sec-websocket-key").trimmed();
    // Version 13 is the only one there is; a client without a key is not speaking it.
    if (clave.isEmpty() || Peticion.Cabecera("sec-websocket-version").trimmed() != "13") {
        Socket->write("HTTP/1.1 400 Bad Request\r\nSec-WebSocket-Version: 13\r\n"
                      "Content-Length: 0\r\nConnection: close\r\n\r\n");
        Socket->disconnectFromHost();
        connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
        return;
    }
    Socket->write(WebSocket::RespuestaApertura(clave));
    auto* c = new TConexionWebSocket(Socket, Socket->readAll(), this);
    Clientes_.append(c);
    connect(c, &TConexionWebSocket::Terminada, this, [this, c] { Clientes_.removeOne(c); });
    c->EnviarTexto(ConTipo(Ultimo_, QStringLiteral("peso")));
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
    const QList<TConexionWebSocket*> clientes = Clientes_;
    for (TConexionWebSocket* c : clientes) {
        if (!c->Abierta())
            continue; // closing: it goes when its client answers
        if (!c->EnviarTexto(Texto))
            Avisos_.Aviso(QStringLiteral("ws-lento"),
                          QStringLiteral("Cliente WebSocket desconectado: no lee lo que se le "
                                         "envía."),
                          Reloj_.elapsed());
    }
}

void TDifusionWs::CerrarTodos() {
    Periodo_.stop();
    const QList<TConexionWebSocket*> clientes = Clientes_;
    Clientes_.clear();
    for (TConexionWebSocket* c : clientes) {
        disconnect(c, nullptr, this, nullptr);
        c->Cerrar(1001);
        // Owned by no one now: it goes by itself once its client answers or leaves.
        c->setParent(nullptr);
    }
}
