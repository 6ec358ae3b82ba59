#include "DifusionWs.h"

#include "ClienteWs.h"

#include <QJsonDocument>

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

void TDifusionWs::Recibir(QTcpSocket* Socket) {
    auto* c = new TClienteWs(Socket, this);
    connect(c, &TClienteWs::Abierto, this, [this, c] {
        Clientes_.append(c);
        c->EnviarTexto(ConTipo(Ultimo_, QStringLiteral("peso")));
    });
    connect(c, &TClienteWs::Cerrado, this, [this, c] { Quitar(c); });
}

void TDifusionWs::Quitar(TClienteWs* Cliente) {
    Clientes_.removeOne(Cliente);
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
    const QList<TClienteWs*> clientes = Clientes_;
    for (TClienteWs* c : clientes) {
        if (c->Pendiente() > MaxPendienteWs) {
            Avisos_.Aviso(
                QStringLiteral("ws-lento"),
                QStringLiteral("Cliente WebSocket %1 desconectado: no lee lo que se le envía.")
                    .arg(c->Cliente()),
                Reloj_.elapsed());
            c->Abortar();
            continue;
        }
        c->EnviarTexto(Texto);
    }
}

void TDifusionWs::CerrarTodos() {
    Periodo_.stop();
    // Handshakes under way too: they would finish under settings that no longer hold.
    for (TClienteWs* c : findChildren<TClienteWs*>(Qt::FindDirectChildrenOnly))
        c->Abortar();
}
