#include "SesionWs.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http/field.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// What a control frame costs against the input allowance beyond its payload: a
// flood of empty pings is a flood too.
constexpr std::size_t CosteControl = 512;

} // namespace

TSesionWs::TSesionWs(asio::ip::tcp::socket Socket, std::string Peticion, const TLimitesWs& Limites,
                     TEnlace Enlace)
    : FWs(TSocketCierre(std::move(Socket))), FPeticion(std::move(Peticion)), FLimites(Limites),
      FEnlace(std::move(Enlace)), FEntrada(Limites.MaxMensaje + 1024),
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
    // Called inside Beast's read, so the drop waits for it to return.
    FWs.control_callback([this](websocket::frame_type, beast::string_view Datos) {
        Actividad();
        if (!Gastar(Datos.size() + CosteControl))
            asio::post(FWs.get_executor(), [self = shared_from_this()] { self->Abortar(); });
    });
    FWs.async_accept(asio::buffer(FPeticion), [self = shared_from_this()](beast::error_code Ec) {
        self->FPeticion = std::string();
        if (Ec || self->FTerminada) {
            self->Terminar(TFinWs::Cortada);
            return;
        }
        self->FAbierta = true;
        if (self->FEnlace.Abierta)
            self->FEnlace.Abierta(*self);
        self->Leer();
    });
}

void TSesionWs::Leer() {
    FWs.async_read(FEntrada, [self = shared_from_this()](beast::error_code Ec, std::size_t N) {
        self->Actividad();
        if (Ec || self->FTerminada) {
            self->Terminar(Ec == websocket::error::closed ? TFinWs::Cerrada : TFinWs::Cortada);
            return;
        }
        // Nothing a client says is acted on: its messages are dropped.
        self->FEntrada.consume(self->FEntrada.size());
        if (self->Gastar(N))
            self->Leer();
        else
            self->Abortar();
    });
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
    CerrarSocket(beast::get_lowest_layer(FWs));
    if (!FEscribiendo) {
        FCola.clear();
        FPendiente = 0;
    }
    if (FEnlace.Terminada)
        FEnlace.Terminada(*this, FMotivo.value_or(Fin));
}
