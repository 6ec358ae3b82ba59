#include "DifusionWs.h"

#include <QJsonDocument>
#include <algorithm>

namespace {

using TReloj = std::chrono::steady_clock;

// How often deadlines of the closing clients are looked at.
constexpr std::chrono::milliseconds PeriodoRonda{250};

TSesionWs::TMensaje Mensaje(const QJsonObject& O) {
    const QByteArray j = QJsonDocument(O).toJson(QJsonDocument::Compact);
    return std::make_shared<const std::string>(j.constData(), std::size_t(j.size()));
}

TSesionWs::TMensaje MensajePeso(const TLectura& Lectura) {
    QJsonObject o = LecturaJson(Lectura);
    o.insert(QStringLiteral("tipo"), QStringLiteral("peso"));
    return Mensaje(o);
}

} // namespace

TDifusionWs::TDifusionWs(boost::asio::io_context& Io, const TLimitesApi& Limites, TAviso Aviso)
    : FIo(Io), FLimites(Limites), FAviso(std::move(Aviso)), FPeriodo(Io), FRonda(Io) {}

TDifusionWs::~TDifusionWs() {
    CerrarTodos();
}

bool TDifusionWs::Lleno() const {
    return int(FClientes.size()) >= FLimites.MaxClientesWs;
}

void TDifusionWs::Recibir(boost::asio::ip::tcp::socket Socket, std::string Peticion,
                          const QString& Cliente) {
    TLimitesWs l;
    l.MaxPendiente = FLimites.MaxPendienteWs;
    l.MaxMensaje = FLimites.MaxMensajeWs;
    l.MaxEntradaPorSegundo = FLimites.MaxEntradaWs;
    l.Ocioso = FLimites.OciosoWs;
    l.Cierre = FLimites.PlazoCierre;
    TSesionWs::TEnlace e;
    e.Abierta = [this](TSesionWs& S) {
        for (TCliente& c : FClientes)
            if (c.Sesion.get() == &S)
                c.Abierto = true;
        S.Enviar(MensajePeso(FUltimo));
        FUltimoEnvio = TReloj::now(); // its first reading starts a period too
    };
    e.Terminada = [this](TSesionWs& S, TFinWs Fin) { Quitar(&S, Fin); };
    // Once every client is open the watch sleeps; whatever a client does may start
    // a closing, so it looks again then (after Beast has taken what came).
    e.Actividad = [this] {
        if (!FRondaArmada && !FCerrando)
            boost::asio::post(FIo, [this] {
                if (!FRondaArmada)
                    Vigilar();
            });
    };
    auto sesion =
        std::make_shared<TSesionWs>(std::move(Socket), std::move(Peticion), l, std::move(e));
    FClientes.push_back({sesion, Cliente, false});
    sesion->Iniciar();
    if (!FRondaArmada)
        Vigilar();
}

void TDifusionWs::Quitar(TSesionWs* Sesion, TFinWs Fin) {
    const auto it = std::find_if(FClientes.begin(), FClientes.end(),
                                 [&](const TCliente& c) { return c.Sesion.get() == Sesion; });
    // A session can report its end after CerrarTodos has emptied the list; there is nothing left
    // to remove then.
    if (it == FClientes.end())
        return;
    if (Fin == TFinWs::Lenta)
        FAviso(QStringLiteral("ws-lento"),
               QStringLiteral("Cliente WebSocket %1 desconectado: no lee lo que se le envía.")
                   .arg(it->Direccion));
    else if (Fin == TFinWs::Inundacion)
        FAviso(QStringLiteral("ws-inundacion"),
               QStringLiteral("Cliente WebSocket %1 desconectado: envía demasiados datos.")
                   .arg(it->Direccion));
    FClientes.erase(it);
}

void TDifusionWs::Peso(const TLectura& Lectura) {
    FUltimo = Lectura;
    // Nobody to send it to, or the newest goes out when the period ends.
    if (FPeriodoArmado || std::none_of(FClientes.begin(), FClientes.end(),
                                       [](const TCliente& c) { return c.Abierto; }))
        return;
    const auto desde = TReloj::now() - FUltimoEnvio;
    if (desde >= PeriodoPesoWs) {
        EnviarPeso();
        return;
    }
    // With the last send 10 ms ago the timer waits the remaining 23 ms. Readings that come
    // meanwhile only replace FUltimo, so the timer sends the newest one and drops those between.
    FPeriodoArmado = true;
    FPeriodo.expires_after(PeriodoPesoWs - desde);
    FPeriodo.async_wait([this](boost::system::error_code Ec) {
        FPeriodoArmado = false;
        if (!Ec && !FCerrando)
            EnviarPeso();
    });
}

void TDifusionWs::EnviarPeso() {
    FUltimoEnvio = TReloj::now();
    Enviar(MensajePeso(FUltimo));
}

void TDifusionWs::Evento(const QJsonObject& Mensaje) {
    // The parameter hides the function of the same name, hence the leading colons.
    if (!FClientes.empty())
        Enviar(::Mensaje(Mensaje));
}

void TDifusionWs::Enviar(const TSesionWs::TMensaje& Texto) {
    // A client dropped for falling behind leaves the list while it is walked.
    std::vector<std::shared_ptr<TSesionWs>> abiertos;
    for (const TCliente& c : FClientes)
        if (c.Abierto)
            abiertos.push_back(c.Sesion);
    for (const auto& s : abiertos)
        s->Enviar(Texto);
}

void TDifusionWs::Vigilar() {
    FRondaArmada = false;
    if (FClientes.empty() || FCerrando)
        return;
    std::vector<std::shared_ptr<TSesionWs>> todos;
    for (const TCliente& c : FClientes)
        todos.push_back(c.Sesion);
    const auto ahora = TReloj::now();
    bool falta = false;
    for (const auto& s : todos)
        falta = s->Vigilar(ahora, PeriodoRonda) || falta;
    // Open clients need no watch: an idle station costs no wake-ups for them.
    if (!falta)
        return;
    FRondaArmada = true;
    FRonda.expires_after(PeriodoRonda);
    FRonda.async_wait([this](boost::system::error_code Ec) {
        if (Ec)
            FRondaArmada = false;
        else
            Vigilar();
    });
}

void TDifusionWs::CerrarTodos() {
    // Set before the timers are cancelled: a handler already queued without an error still sees it
    // and neither sends nor arms another round.
    FCerrando = true;
    FPeriodo.cancel();
    FRonda.cancel();
    // Handshakes under way too: they would finish under settings that no longer hold.
    std::vector<std::shared_ptr<TSesionWs>> todos;
    for (const TCliente& c : FClientes)
        todos.push_back(c.Sesion);
    for (const auto& s : todos)
        s->Abortar();
    FClientes.clear();
}
