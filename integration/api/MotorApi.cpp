/*
 * Serves HTTP and WebSocket clients from one worker thread and feeds them what another thread
 * produces. Outside calls leave events in a mutex-guarded mailbox, which the worker empties in
 * batches to update the weight, the capture list and the broadcasts. Each accepted socket becomes
 * a session whose callbacks lead back here; its requests are answered from that state, passed to
 * the broadcaster, or held until OrdenHecha brings a result. Connection and history state has no
 * lock: it is set up before the thread starts and then changed only by handlers run on FIo.
 */
#include "MotorApi.h"

#include "SocketCierre.h"

#include <QJsonDocument>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The two usual causes get their own wording; the rest show the system's message, which comes in
// the local 8-bit encoding and is converted from it.
QString MotivoEscucha(const boost::system::error_code& Ec) {
    if (Ec == asio::error::address_in_use)
        return QStringLiteral("El puerto ya está en uso.");
    if (Ec == asio::error::access_denied)
        return QStringLiteral("No hay permiso para usar ese puerto.");
    return QString::fromLocal8Bit(Ec.message().c_str());
}

QByteArray Compacto(const QJsonObject& O) {
    return QJsonDocument(O).toJson(QJsonDocument::Compact);
}

} // namespace

// Members are built in the order the header declares them. FAvisos takes its callback from
// FPuente, not from the parameter, which has been moved from by then.
TMotorApi::TMotorApi(const TAjustesApi& Ajustes, const TLimitesApi& Limites, TPuente Puente,
                     const TLectura& Lectura, const QList<TCaptura>& Historial)
    : FIo(1), FAceptor(FIo), FPausa(FIo), FAjustes(Ajustes), FLimites(Limites),
      FPuente(std::move(Puente)), FAvisos(FPuente.Linea), FInicio(std::chrono::steady_clock::now()),
      FDifusion(FIo, FLimites, [this](const QString& C, const QString& T) { Aviso(C, T); }),
      FInicial(Historial), FOlvidarPagina(FIo) {
    FPeso.Poner(Lectura);
    FDifusion.Actual(Lectura);
}

TMotorApi::~TMotorApi() {
    // Without a successful Escuchar there is no worker: nobody would run Parar or fulfil FFin, and
    // the wait below would last its full two seconds.
    if (!FHilo.joinable())
        return;
    // Posted, not called: the sessions and timers it closes belong to the worker.
    asio::post(FIo, [this] { Parar(); });
    // Every connection is closed at once, so the worker ends at once; should a
    // handler still be running late, the loop is stopped under it.
    if (FFin.get_future().wait_for(std::chrono::seconds(2)) != std::future_status::ready)
        FIo.stop();
    FHilo.join();
}

bool TMotorApi::Escuchar(QString& Error) {
    boost::system::error_code ec;
    // By default only programs on this same machine can connect.
    tcp::endpoint donde(asio::ip::address_v4::loopback(), FAjustes.Puerto);
    if (FAjustes.TodasInterfaces) {
        // Both IPv6 and IPv4 where the machine has IPv6; IPv4 alone where not.
        donde = tcp::endpoint(asio::ip::address_v6::any(), FAjustes.Puerto);
        FAceptor.open(donde.protocol(), ec);
        if (!ec)
            FAceptor.set_option(asio::ip::v6_only(false), ec);
        if (ec) {
            // The failed attempt may have left the acceptor open as IPv6; closing it lets the open
            // below start again as IPv4.
            FAceptor.close(ec);
            donde = tcp::endpoint(asio::ip::address_v4::any(), FAjustes.Puerto);
        }
    }
    if (!FAceptor.is_open())
        FAceptor.open(donde.protocol(), ec);
#ifdef _WIN32
    // Windows lets another program take a port bound without this; a system
    // that does not know it still listens.
    if (!ec) {
        boost::system::error_code opcional;
        FAceptor.set_option(
            asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), opcional);
    }
#else
    if (!ec)
        FAceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    if (!ec)
        FAceptor.bind(donde, ec);
    if (!ec)
        FAceptor.listen(asio::socket_base::max_listen_connections, ec);
    // Each step above runs only if the ones before it succeeded, so the reason given is that of
    // the first failure.
    if (ec) {
        Error = MotivoEscucha(ec);
        boost::system::error_code ignorado;
        FAceptor.close(ignorado);
        return false;
    }
    // Read back from the socket because a configured port of 0 lets the system choose one. Set
    // before the thread starts, so the worker sees it without a lock.
    FPuerto = FAceptor.local_endpoint(ec).port();
    // Keeps run() from returning in a moment with nothing pending; Parar releases it.
    FTrabajo.emplace(FIo.get_executor());
    asio::post(FIo, [this] { Aceptar(); });
    // The history handed in goes to its compact form first, on the worker.
    asio::post(FIo, [this] { HacerInicial(); });
    FHilo = std::thread([this] {
        FIo.run();
        FFin.set_value();
    });
    return true;
}

// Only the last event can be replaced, so a reading never moves across a capture or connection
// change. With reading A, a capture and reading B waiting, a new reading C leaves A, the capture
// and C.
void TMotorApi::Entregar(TEvento E) {
    bool avisar = false;
    {
        std::lock_guard<std::mutex> cerrojo(FBuzonMutex);
        // A reading replaces one still waiting: the newest is the one that counts,
        // and a stalled worker cannot make the mailbox grow with the scale's rate.
        if (E.Tipo == TEvento::Lectura && !FBuzon.empty() && FBuzon.back().Tipo == TEvento::Lectura)
            FBuzon.back() = std::move(E);
        else
            FBuzon.push_back(std::move(E));
        // One Repartir is posted per batch: three events delivered before it runs cost a single
        // post. The flag changes under the same lock as the mailbox, so no event is left without a
        // Repartir to come.
        avisar = !FBuzonAvisado;
        FBuzonAvisado = true;
    }
    if (avisar)
        asio::post(FIo, [this] { Repartir(); });
}

void TMotorApi::Lectura(const TLectura& L) {
    Entregar(TEvento{TEvento::Lectura, L, {}});
}

void TMotorApi::Captura(const TCaptura& C) {
    Entregar(TEvento{TEvento::Captura, {}, C});
}

// Only these two fields count: Repartir copies them onto the reading on display and leaves its
// weight as it was.
void TMotorApi::Conexion(bool Conectado, const QString& Puerto) {
    TLectura l;
    l.Conectado = Conectado;
    l.Puerto = Puerto;
    Entregar(TEvento{TEvento::Conexion, l, {}});
}

void TMotorApi::HistorialVaciado() {
    Entregar(TEvento{TEvento::Vaciado, {}, {}});
}

void TMotorApi::Repartir() {
    std::vector<TEvento> eventos;
    {
        std::lock_guard<std::mutex> cerrojo(FBuzonMutex);
        // Taking the whole batch at once keeps the lock short; the JSON and the sending are done
        // without holding up the other thread.
        eventos.swap(FBuzon);
        FBuzonAvisado = false;
    }
    if (FParado)
        return;
    for (const TEvento& e : eventos) {
        switch (e.Tipo) {
        case TEvento::Lectura:
            FPeso.Poner(e.L);
            FDifusion.Peso(e.L);
            break;
        case TEvento::Captura: {
            // The starting history must go in before the new capture, or the rows would be out of
            // order and the search in CapturasJson would fail.
            HacerInicial();
            AgregarFragmento(e.C);
            OlvidarPagina();
            QJsonObject o = CapturaJson(e.C);
            // Only the broadcast carries this key; the fragment stored for /api/capturas pages is
            // made separately, without it.
            o.insert(QStringLiteral("tipo"), QStringLiteral("captura"));
            FDifusion.Evento(o);
            break;
        }
        case TEvento::Conexion: {
            // /api/peso and new WebSocket clients see the change too.
            TLectura l = FPeso.Lectura();
            // Starts from a copy of the current reading, so the last weight survives a connection
            // change.
            l.Conectado = e.L.Conectado;
            l.Puerto = e.L.Puerto;
            FPeso.Poner(l);
            FDifusion.Actual(l);
            FDifusion.Evento(QJsonObject{{QStringLiteral("tipo"), QStringLiteral("conexion")},
                                         {QStringLiteral("conectado"), e.L.Conectado},
                                         {QStringLiteral("puerto"), e.L.Puerto}});
            break;
        }
        case TEvento::Vaciado:
            FInicial.clear();
            // Marks the starting history as done even if it was never converted, so a later
            // HacerInicial cannot bring back emptied rows.
            FInicialHecho = true;
            FFragmentos.clear();
            FFragmentos.shrink_to_fit();
            OlvidarPagina();
            break;
        }
    }
}

// One accept is pending at a time, and each completion starts the next. Closing the acceptor ends
// the chain with operation_aborted.
void TMotorApi::Aceptar() {
    FAceptor.async_accept([this](boost::system::error_code Ec, tcp::socket S) {
        if (FParado || Ec == asio::error::operation_aborted)
            return;
        if (!Ec) {
            Nueva(std::move(S));
            Aceptar();
            return;
        }
        // Out of descriptors or memory: try again in a moment instead of spinning.
        FPausa.expires_after(std::chrono::milliseconds(100));
        FPausa.async_wait([this](boost::system::error_code E) {
            if (!E && !FParado)
                Aceptar();
        });
    });
}

// Three outcomes by load. With the default limits, up to 256 connections are served, 64 more at
// once are told 503, and beyond that the socket is cut. Socket option errors are ignored: the
// connection works without them.
void TMotorApi::Nueva(tcp::socket S) {
    boost::system::error_code ec;
    const bool lleno = FHttp >= FLimites.MaxClientesHttp;
    if (lleno && FRehusadas >= FLimites.MaxRehusados) {
        CortarSocket(S);
        return;
    }
    // Each message is one small write: Nagle would hold it behind the client's
    // delayed acknowledgement, tens of milliseconds.
    S.set_option(tcp::no_delay(true), ec);
    S.set_option(asio::socket_base::send_buffer_size(256 * 1024), ec);
    TSesionHttp::TEnlace e;
    e.Atender = [this](TSesionHttp& Se, const TPeticionHttp& P) { return Atender(Se, P); };
    e.Ceder = [this](TSesionHttp& Se, tcp::socket So, std::string Datos) {
        FDifusion.Recibir(std::move(So), std::move(Datos), Se.Cliente());
    };
    e.Rechazo = [this](int Codigo, const QString& Cliente) {
        Aviso(QStringLiteral("rechazo-%1").arg(Codigo),
              QStringLiteral("Petición rechazada de %1: %2 (%3)")
                  .arg(Cliente, MotivoEstado(Codigo))
                  .arg(Codigo));
    };
    // Pending orders go with their session because they hold its bare address, which a later
    // session could be given. The entry tells which of the two counters to lower, and a session
    // already removed is not counted twice.
    e.Terminada = [this](TSesionHttp& Se) {
        const auto it = FSesiones.find(&Se);
        if (it == FSesiones.end())
            return;
        --(it->second.Rehusada ? FRehusadas : FHttp);
        std::erase_if(FOrdenes, [&](const auto& o) { return o.second.Sesion == &Se; });
        FSesiones.erase(it);
    };
    auto sesion = std::make_shared<TSesionHttp>(std::move(S), FLimites, std::move(e));
    // Registered before it starts, so that Terminada finds the entry even if the session ends
    // during the call below.
    FSesiones[sesion.get()] = TSesion{sesion, lleno};
    ++(lleno ? FRehusadas : FHttp);
    if (lleno) {
        Aviso(QStringLiteral("lleno"),
              QStringLiteral("Conexión de %1 rechazada: ya hay %2 clientes.")
                  .arg(sesion->Cliente())
                  .arg(FLimites.MaxClientesHttp));
        sesion->Rehusar(RespuestaError(503, MotivoEstado(503)));
    } else {
        sesion->Iniciar();
    }
}

// DestinoApi picks the route and the base response; here the body is filled in, or the session is
// told to wait or to give up its socket.
TDecisionHttp TMotorApi::Atender(TSesionHttp& S, const TPeticionHttp& P) {
    TDecisionHttp r;
    TDestinoApi d =
        DestinoApi(P, TContextoRuta{FAjustes, FPuerto, S.Cliente(),
                                    [this](const QString& C, const QString& T) { Aviso(C, T); }});
    r.Respuesta = d.Respuesta;
    switch (d.Tipo) {
    case TDestinoApi::Lista:
        break;
    case TDestinoApi::Peso:
        r.Respuesta.Cuerpo = FPeso.Cuerpo(QDateTime::currentMSecsSinceEpoch());
        break;
    case TDestinoApi::Capturas:
    {
        qsizetype total = 0;
        r.Respuesta.Cuerpo = CapturasJson(d.Pagina, total);
        r.Respuesta.Anadir("X-Total-Capturas", QByteArray::number(total));
        break;
    }
    case TDestinoApi::Comando: {
        // The order is recorded before it is handed over, so its answer always has an entry to
        // find. Ids are not reused, so a late answer cannot reach another request.
        const quint64 id = ++FUltimoId;
        FOrdenes[id] = TOrdenPendiente{&S, d.Respuesta, d.Nombre};
        r.Tipo = TDecisionHttp::Esperar;
        // Without a bridge the refusal takes the same road as a real answer: OrdenHecha posts it,
        // so it arrives after this method has returned Esperar.
        if (FPuente.Orden)
            FPuente.Orden(id, d.Orden);
        else
            OrdenHecha(id, {QStringLiteral("No disponible.")});
        break;
    }
    case TDestinoApi::WebSocket:
        if (FDifusion.Lleno()) {
            Aviso(QStringLiteral("ws-lleno"),
                  QStringLiteral("WebSocket de %1 rechazado: ya hay %2 clientes WebSocket.")
                      .arg(S.Cliente())
                      .arg(FLimites.MaxClientesWs));
            r.Respuesta = RespuestaError(503, MotivoEstado(503));
            r.Respuesta.Cerrar = true;
            break;
        }
        r.Tipo = TDecisionHttp::Ceder;
        break;
    }
    return r;
}

// May be called from any thread, since the work is posted with its arguments copied. An empty
// Motivo means done; code 503 with a reason means done but not yet saved; anything else with a
// reason means not done.
void TMotorApi::OrdenHecha(quint64 Id, const TResultadoOrden& Resultado) {
    asio::post(FIo, [this, Id, Resultado] {
        const QString& Motivo = Resultado.Motivo;
        const auto it = FOrdenes.find(Id);
        if (it == FOrdenes.end())
            return; // its client left meanwhile
        const TOrdenPendiente o = it->second;
        FOrdenes.erase(it);
        // The stored address serves only as a key until this lookup proves the session is still
        // there.
        const auto s = FSesiones.find(o.Sesion);
        if (s == FSesiones.end())
            return;
        const TSesionHttp& sesion = *s->second.Sesion;
        if (Motivo.isEmpty())
            Aviso(QStringLiteral("orden"),
                  QStringLiteral("Orden %1 desde %2.").arg(o.Nombre, sesion.Cliente()));
        else if (Resultado.Codigo == 503)
            Aviso(QStringLiteral("orden"), QStringLiteral("Orden %1 desde %2 hecha, aún sin "
                                                          "guardar en el disco: %3")
                                               .arg(o.Nombre, sesion.Cliente(), Motivo));
        else
            Aviso(QStringLiteral("orden"), QStringLiteral("Orden %1 desde %2 no hecha: %3")
                                               .arg(o.Nombre, sesion.Cliente(), Motivo));
        s->second.Sesion->Responder(RespuestaOrden(o.Base, Resultado));
    });
}

// At least one row is kept: a limit of 0 or below counts as 1, which also keeps a negative one
// from turning into a huge unsigned size.
void TMotorApi::AgregarFragmento(const TCaptura& C) {
    FFragmentos.push_back({C.Numero, Compacto(CapturaJson(C))});
    // The window's list keeps as many; the oldest left it too.
    while (FFragmentos.size() > static_cast<std::size_t>(std::max(1, FAjustes.MaxCapturas)))
        FFragmentos.pop_front();
}

// Called by whoever needs the list first; later calls do nothing. Rows go through
// AgregarFragmento, so the size limit applies to them too.
void TMotorApi::HacerInicial() {
    if (FInicialHecho)
        return;
    for (const TCaptura& c : FInicial)
        AgregarFragmento(c);
    FInicial = {};
    FInicialHecho = true;
}

// With rows 1 to 500 and Max 100, a negative Desde gives the last hundred, from index 400. Desde
// 450 starts at index 449 and gives the 51 rows left. A Desde past the last row gives an empty
// array.
QByteArray TMotorApi::CapturasJson(const TPaginaCapturas& Pagina, qsizetype& Total) {
    HacerInicial();
    Total = static_cast<qsizetype>(FFragmentos.size());
    // Rows are numbered in order, oldest first: the first asked for is found by halving.
    auto desde = FFragmentos.end() - std::min<std::ptrdiff_t>(Pagina.Max, FFragmentos.size());
    if (Pagina.Desde >= 0)
        desde = std::lower_bound(FFragmentos.begin(), FFragmentos.end(), Pagina.Desde,
                                 [](const TFragmento& F, int N) { return F.Numero < N; });
    const auto hasta = desde + std::min<std::ptrdiff_t>(Pagina.Max, FFragmentos.end() - desde);
    const int primera = static_cast<int>(desde - FFragmentos.begin());
    const int cuantas = static_cast<int>(hasta - desde);
    // Setting a new expiry cancels the wait before it, whose handler then gets an error and leaves
    // the page alone.
    FOlvidarPagina.expires_after(std::chrono::seconds(2));
    FOlvidarPagina.async_wait([this](boost::system::error_code E) {
        if (!E)
            FPagina.clear();
    });
    // The key is only position and count. Once the list is full, a new capture drops the oldest
    // and both stay equal for the last rows, so every change to the history must call
    // OlvidarPagina.
    if (!FPagina.isNull() && FPaginaDesde == primera && FPaginaCuantas == cuantas)
        return FPagina;
    // Two brackets, plus each row and a comma. Rows of 10 and 12 bytes reserve 26 for 25 used, so
    // the array never grows while it is filled.
    qsizetype n = 2;
    for (auto it = desde; it != hasta; ++it)
        n += it->Json.size() + 1;
    QByteArray r;
    r.reserve(n);
    r += '[';
    for (auto it = desde; it != hasta; ++it) {
        if (it != desde)
            r += ',';
        r += it->Json;
    }
    r += ']';
    FPagina = r;
    FPaginaDesde = primera;
    FPaginaCuantas = cuantas;
    return r;
}

void TMotorApi::OlvidarPagina() {
    FPagina = QByteArray();
    FOlvidarPagina.cancel();
}

// Times are milliseconds since this object was made, on the steady clock, so changing the system's
// time does not affect them.
void TMotorApi::Aviso(const QString& Clase, const QString& Texto) {
    FAvisos.Aviso(Clase, Texto,
                  std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - FInicio)
                      .count());
}

// Runs on the worker. The flag goes first, so that handlers still queued find it set and start
// nothing new.
void TMotorApi::Parar() {
    FParado = true;
    CerrarSocket(FAceptor);
    FPausa.cancel();
    FOlvidarPagina.cancel();
    // Aborting works on a copy because Terminada erases from FSesiones, which would break a loop
    // over it; the copy also keeps each session alive meanwhile.
    std::vector<std::shared_ptr<TSesionHttp>> sesiones;
    for (const auto& s : FSesiones)
        sesiones.push_back(s.second.Sesion);
    for (const auto& s : sesiones)
        s->Abortar();
    FSesiones.clear();
    FOrdenes.clear();
    FDifusion.CerrarTodos();
    // With the guard gone and the timers cancelled, run() returns once the remaining handlers
    // finish, and the destructor's wait ends.
    FTrabajo.reset();
}
