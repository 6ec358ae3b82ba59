#include "DifusionWs.h"

#include "ClienteWs.h"

#include <QJsonDocument>

namespace {

QByteArray MensajePeso(const TLectura& Lectura) {
    QJsonObject o = LecturaJson(Lectura);
    o.insert(QStringLiteral("tipo"), QStringLiteral("peso"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

TDifusionWs::TDifusionWs(TAvisosApi& Avisos, QObject* Padre) : QObject(Padre), FAvisos(Avisos) {
    FReloj.start();
    FPeriodo.setSingleShot(true);
    FPeriodo.setTimerType(Qt::PreciseTimer);
    connect(&FPeriodo, &QTimer::timeout, this, &TDifusionWs::EnviarPeso);
}

TDifusionWs::~TDifusionWs() {
    CerrarTodos();
}

void TDifusionWs::Recibir(QTcpSocket* Socket) {
    auto* c = new TClienteWs(Socket, this);
    connect(c, &TClienteWs::Abierto, this, [this, c] {
        FClientes.append(c);
        c->EnviarTexto(MensajePeso(FUltimo));
        FUltimoEnvio = FReloj.elapsed(); // its first reading starts a period too
    });
    connect(c, &TClienteWs::Cerrado, this, [this, c] { Quitar(c); });
}

void TDifusionWs::Quitar(TClienteWs* Cliente) {
    FClientes.removeOne(Cliente);
    Cliente->deleteLater();
}

void TDifusionWs::Peso(const TLectura& Lectura) {
    FUltimo = Lectura;
    // Nobody to send it to, or the newest goes out when the period ends.
    if (FClientes.isEmpty() || FPeriodo.isActive())
        return;
    const qint64 ahora = FReloj.elapsed();
    const qint64 desde = FUltimoEnvio < 0 ? PeriodoPesoMs : ahora - FUltimoEnvio;
    if (desde >= PeriodoPesoMs)
        EnviarPeso();
    else
        FPeriodo.start(int(PeriodoPesoMs - desde));
}

void TDifusionWs::EnviarPeso() {
    FUltimoEnvio = FReloj.elapsed();
    if (!FClientes.isEmpty())
        Enviar(MensajePeso(FUltimo));
}

void TDifusionWs::Evento(const QJsonObject& Mensaje) {
    if (!FClientes.isEmpty())
        Enviar(QJsonDocument(Mensaje).toJson(QJsonDocument::Compact));
}

void TDifusionWs::Enviar(const QByteArray& Texto) {
    const QList<TClienteWs*> clientes = FClientes;
    for (TClienteWs* c : clientes) {
        if (c->Pendiente() > MaxPendienteWs) {
            FAvisos.Aviso(
                QStringLiteral("ws-lento"),
                QStringLiteral("Cliente WebSocket %1 desconectado: no lee lo que se le envía.")
                    .arg(c->Cliente()),
                FReloj.elapsed());
            c->Abortar();
            continue;
        }
        c->EnviarTexto(Texto);
    }
}

void TDifusionWs::CerrarTodos() {
    FPeriodo.stop();
    // Handshakes under way too: they would finish under settings that no longer hold.
    for (TClienteWs* c : findChildren<TClienteWs*>(Qt::FindDirectChildrenOnly))
        c->Abortar();
}
