#include "SesionWs.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http/field.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// What a frame costs against the input allowance beyond its bytes: reading one is
// work even when it carries nothing, so a flood of empty frames is a flood too.
// A control frame costs more, as it makes us answer.
constexpr std::size_t CosteTrama = 64;
constexpr std::size_t CosteControl = 512;

} // namespace

TSesionWs::TSesionWs(asio::ip::tcp::socket Socket, std::string Peticion, const TLimitesWs& Limites,
                     TEnlace Enlace)
    : FWs(TSocketCierre(std::move(Socket))), FPlazo(FWs.get_executor()),
      FPeticion(std::move(Peticion)), FLimites(Limites), FEnlace(std::move(Enlace)),
      FEntrada(Limites.MaxMensaje + 1024),
      // A client may start with one message of the largest size and then some.
      FSaldo(double(Limites.MaxMensaje + Limites.MaxEntradaPorSegundo)), FSaldoHora(TReloj::now()) {
}

void TSesionWs::Iniciar() {
    websocket::stream_base::timeout t;
    t.handshake_timeout = FLimites.Cierre;
    t.idle_timeout = FLimites.Ocioso;
    t.keep_alive_pings = true;
    FWs.set_option(t);
    // Beast would name itself and its version here.
    FWs.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& R) { R.set(beast::http::field::server, "Pesalink"); }));
    FWs.read_message_max(FLimites.MaxMensaje);
    FWs.auto_fragment(false);
    FWs.text(true);
    // The client's close, read: closing has begun, even while Beast still waits to
    // send its answer behind what the client has not taken.
    FWs.control_callback([this](websocket::frame_type Tipo, beast::string_view) {
        if (Tipo == websocket::frame_type::close)
            EmpezarCierre();
    });
    FWs.async_accept(asio::buffer(FPeticion), [self = shared_from_this()](beast::error_code Ec) {
        // Frames sent along with the upgrade request are read by Beast from what
        // it was handed, not from the socket: they are counted here.
        const std::size_t cabeza = self->FPeticion.find("\r\n\r\n");
        const std::string resto =
            cabeza == std::string::npos ? std::string() : self->FPeticion.substr(cabeza + 4);
        self->FPeticion = std::string();
        if (Ec || self->FTerminada) {
            self->Terminar(TFinWs::Cortada);
            return;
        }
        self->FAbierta = true;
        beast::get_lowest_layer(self->FWs).AlLeer(
            [s = self.get()](const char* Datos, std::size_t N) { return s->Leidos(Datos, N); });
        if (!resto.empty() && !self->Leidos(resto.data(), resto.size())) {
            self->Abortar();
            return;
        }
        if (self->FEnlace.Abierta)
            self->FEnlace.Abierta(*self);
        self->Leer();
    });
}

void TSesionWs::Leer() {
    FWs.async_read(FEntrada, [self = shared_from_this()](beast::error_code Ec, std::size_t) {
        if (Ec || self->FTerminada) {
            self->Terminar(Ec == websocket::error::closed ? TFinWs::Cerrada : TFinWs::Cortada);
            return;
        }
        // Nothing a client says is acted on: its messages are dropped. What they
        // cost was charged as they came off the socket.
        self->FEntrada.consume(self->FEntrada.size());
        self->Leer();
    });
}

bool TSesionWs::Leidos(const char* Datos, std::size_t N) {
    std::size_t coste = N;
    bool troceado = false;
    FTramas.Leer(Datos, N, [&](const TTramaWs& T) {
        if (T.Control()) {
            coste += CosteControl;
            return;
        }
        coste += CosteTrama;
        FFragmentos = T.Codigo == 0 ? FFragmentos + 1 : 1;
        troceado = troceado || FFragmentos > FLimites.MaxFragmentos;
    });
    if (troceado) {
        if (!FMotivo)
            FMotivo = TFinWs::Inundacion;
        return false;
    }
    if (!Gastar(coste))
        return false;
    // Whether Beast goes on reading shows once it has dealt with these bytes.
    asio::post(FWs.get_executor(), [self = shared_from_this()] { self->MirarCierre(); });
    Actividad();
    return true;
}

void TSesionWs::MirarCierre() {
    if (FTerminada || FCierreDesde)
        return;
    if (!FWs.is_open()) {
        EmpezarCierre();
        return;
    }
    const TSocketCierre& s = beast::get_lowest_layer(FWs);
    if (s.Leyendo() || FPlazoArmado)
        return;
    // Open, yet Beast reads no more: it waits to answer a ping, or a close or a
    // broken rule, behind what the client does not take. Unless it reads again
    // within the closing deadline, the client is cut.
    FLecturasAlArmar = s.Lecturas();
    ArmarPlazo(TReloj::now() + FLimites.Cierre);
}

void TSesionWs::EmpezarCierre() {
    if (FCierreDesde || FTerminada)
        return;
    FCierreDesde = TReloj::now();
    if (!FPlazoArmado)
        ArmarPlazo(*FCierreDesde + FLimites.Cierre);
}

void TSesionWs::ArmarPlazo(TReloj::time_point Hasta) {
    FPlazoArmado = true;
    FPlazo.expires_at(Hasta);
    FPlazo.async_wait([self = shared_from_this()](beast::error_code Ec) {
        self->FPlazoArmado = false;
        if (!Ec && !self->FTerminada)
            self->Vencido();
    });
}

void TSesionWs::Vencido() {
    if (FCierreDesde) {
        const TReloj::time_point fin = *FCierreDesde + FLimites.Cierre;
        if (TReloj::now() >= fin)
            Abortar();
        else
            ArmarPlazo(fin);
        return;
    }
    const TSocketCierre& s = beast::get_lowest_layer(FWs);
    if (s.Leyendo())
        return;
    if (s.Lecturas() == FLecturasAlArmar) {
        Abortar();
        return;
    }
    // It read meanwhile and has stopped again: a new wait.
    FLecturasAlArmar = s.Lecturas();
    ArmarPlazo(TReloj::now() + FLimites.Cierre);
}

bool TSesionWs::Gastar(std::size_t Bytes) {
    const TReloj::time_point ahora = TReloj::now();
    const double tope = double(FLimites.MaxMensaje + FLimites.MaxEntradaPorSegundo);
    const double segundos = std::chrono::duration<double>(ahora - FSaldoHora).count();
    FSaldo =
        std::min(tope, FSaldo + segundos * double(FLimites.MaxEntradaPorSegundo)) - double(Bytes);
    FSaldoHora = ahora;
    if (FSaldo >= 0)
        return true;
    if (!FMotivo)
        FMotivo = TFinWs::Inundacion;
    return false;
}

void TSesionWs::Enviar(const TMensaje& Texto) {
    if (!FAbierta || FTerminada)
        return;
    if (FPendiente + Texto->size() > FLimites.MaxPendiente) {
        FMotivo = TFinWs::Lenta;
        Abortar();
        return;
    }
    FCola.push_back(Texto);
    FPendiente += Texto->size();
    if (!FEscribiendo)
        Escribir();
}

void TSesionWs::Escribir() {
    FEscribiendo = true;
    FWs.async_write(asio::buffer(*FCola.front()),
                    [self = shared_from_this()](beast::error_code Ec, std::size_t) {
                        self->FEscribiendo = false;
                        self->Actividad();
                        if (Ec || self->FTerminada) {
                            self->FCola.clear();
                            self->FPendiente = 0;
                            self->Terminar(TFinWs::Cortada);
                            return;
                        }
                        self->FPendiente -= self->FCola.front()->size();
                        self->FCola.pop_front();
                        if (!self->FCola.empty())
                            self->Escribir();
                    });
}

bool TSesionWs::Vigilar(TReloj::time_point Ahora, TReloj::duration Periodo) {
    if (FTerminada || FWs.is_open()) {
        FNoAbiertaDesde.reset();
        return false;
    }
    // Beast is answering a handshake, closing, or discarding what a client sends
    // after a protocol error: that has a deadline of our own.
    if (!FNoAbiertaDesde)
        FNoAbiertaDesde = Ahora;
    else if (Ahora - *FNoAbiertaDesde + Periodo >= FLimites.Cierre)
        Abortar();
    return !FTerminada;
}

void TSesionWs::Actividad() {
    if (FEnlace.Actividad && !FTerminada)
        FEnlace.Actividad();
}

void TSesionWs::Abortar() {
    if (FTerminada)
        return;
    Terminar(TFinWs::Cortada);
}

void TSesionWs::Terminar(TFinWs Fin) {
    if (FTerminada)
        return;
    FTerminada = true;
    // The owner may let go of it in the callback; a write in flight still
    // needs its message, so the queue goes when that write returns.
    const auto self = shared_from_this();
    FPlazo.cancel();
    // Only a close handshake ends gracefully; whatever else ends it is a cut.
    if (Fin == TFinWs::Cerrada && !FMotivo)
        CerrarSocket(beast::get_lowest_layer(FWs));
    else
        CortarSocket(beast::get_lowest_layer(FWs));
    if (!FEscribiendo) {
        FCola.clear();
        FPendiente = 0;
    }
    if (FEnlace.Terminada)
        FEnlace.Terminada(*this, FMotivo.value_or(Fin));
}
