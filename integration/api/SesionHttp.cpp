#include "SesionHttp.h"

#include "SocketCierre.h"

#include <boost/asio/write.hpp>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

QByteArrayView Vista(const boost::beast::flat_buffer& B) {
    return QByteArrayView(static_cast<const char*>(B.data().data()), qsizetype(B.size()));
}

} // namespace

TSesionHttp::TSesionHttp(tcp::socket Socket, const TLimitesApi& Limites, TEnlace Enlace)
    : FSocket(std::move(Socket)), FPlazo(FSocket.get_executor()), FLimites(Limites),
      FEnlace(std::move(Enlace)),
      // A whole request and a bit: past that a client waits until we catch up.
      FEntrada(std::size_t(MaxCabeceraHttp + MaxCuerpoHttp + 4096)) {
    boost::system::error_code ec;
    asio::ip::address a = FSocket.remote_endpoint(ec).address();
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
    if (!ec)
        FCliente = QString::fromStdString(a.to_string());
}

void TSesionHttp::Iniciar() {
    Armar(FLimites.PlazoPeticion);
    Continuar();
}

void TSesionHttp::Continuar() {
    FEstado = TEstado::Leyendo;
    if (!FLector.Empezada())
        FEntrada.consume(std::size_t(BlancosIniciales(Vista(FEntrada))));
    const TAnalisisHttp a =
        FEntrada.size() == 0 ? TAnalisisHttp{} : FLector.Analizar(Vista(FEntrada));
    if (a.Estado == TAnalisisHttp::Incompleta) {
        Leer();
        return;
    }
    if (a.Estado == TAnalisisHttp::Error) {
        if (FEnlace.Rechazo)
            FEnlace.Rechazo(a.Codigo, FCliente);
        Rehusar(RespuestaError(a.Codigo, MotivoEstado(a.Codigo)));
        return;
    }
    FHead = a.Peticion.Metodo == "HEAD";
    FCerrarTras = !a.Peticion.MantenerAbierta();
    const TDecisionHttp d = FEnlace.Atender(*this, a.Peticion);
    if (FTerminada)
        return;
    if (d.Tipo == TDecisionHttp::Ceder) {
        std::string datos(Vista(FEntrada).data(), FEntrada.size());
        FTerminada = true;
        FPlazo.cancel();
        const auto self = shared_from_this();
        FEnlace.Ceder(*this, std::move(FSocket), std::move(datos));
        FEnlace.Terminada(*this);
        return;
    }
    FEntrada.consume(std::size_t(a.Consumidos));
    if (d.Tipo == TDecisionHttp::Esperar) {
        // The window's thread answers; the client is not the one keeping us waiting.
        FEstado = TEstado::Atendiendo;
        SinPlazo();
        return;
    }
    Escribir(d.Respuesta);
}

void TSesionHttp::Leer() {
    FLeyendo = true;
    FSocket.async_read_some(
        FEntrada.prepare(FEntrada.max_size() - FEntrada.size()),
        [self = shared_from_this()](boost::system::error_code Ec, std::size_t N) {
            self->FLeyendo = false;
            if (self->FTerminada)
                return;
            self->FEntrada.commit(N);
            if (self->FVencida) {
                // A client that sent part of a request hears why; an
                // idle one is let go as after a last answer, which may still
                // sit unread in the kernel: it is reset unless it closes too.
                self->FVencida = false;
                if (self->FEntrada.size() > 0 || self->FLector.Empezada()) {
                    if (self->FEnlace.Rechazo)
                        self->FEnlace.Rechazo(408, self->FCliente);
                    self->Rehusar(RespuestaError(408, MotivoEstado(408)));
                } else {
                    self->Cerrar();
                }
                return;
            }
            if (Ec) {
                self->Terminar();
                return;
            }
            self->Continuar();
        });
}

void TSesionHttp::Responder(TRespuestaHttp R) {
    if (FTerminada || FEstado != TEstado::Atendiendo)
        return;
    Escribir(std::move(R));
}

void TSesionHttp::Rehusar(const TRespuestaHttp& R) {
    // Whatever else it sent is not read: the connection ends after this answer.
    FEntrada.consume(FEntrada.size());
    FHead = false;
    FCerrarTras = true;
    Escribir(R);
}

void TSesionHttp::Escribir(TRespuestaHttp R) {
    if (FCerrarTras)
        R.Cerrar = true;
    FCerrarTras = R.Cerrar;
    FCabecera = CabeceraHttp(R);
    // Shared, not copied: a large history goes to many clients from one buffer.
    FCuerpo = LlevaCuerpo(R, FHead) ? R.Cuerpo : QByteArray();
    FEstado = TEstado::Escribiendo;
    Armar(FLimites.PlazoPeticion);
    const std::array<asio::const_buffer, 2> b{asio::buffer(FCabecera.constData(), FCabecera.size()),
                                              asio::buffer(FCuerpo.constData(), FCuerpo.size())};
    asio::async_write(FSocket, b,
                      [self = shared_from_this()](boost::system::error_code Ec, std::size_t) {
                          if (self->FTerminada)
                              return;
                          self->FCuerpo.clear();
                          if (Ec) {
                              self->Terminar();
                              return;
                          }
                          if (self->FCerrarTras) {
                              self->Cerrar();
                              return;
                          }
                          // The next request's clock starts now; an idle keep-alive
                          // client is let go after the same time.
                          self->Armar(self->FLimites.PlazoPeticion);
                          self->Continuar();
                      });
}

void TSesionHttp::Cerrar() {
    // Our side is done; reading on until the client closes lets it see the whole
    // answer instead of a reset, for a moment and a few kilobytes at most.
    FEstado = TEstado::Cerrando;
    boost::system::error_code ec;
    FSocket.shutdown(tcp::socket::shutdown_send, ec);
    FEntrada.consume(FEntrada.size());
    FDescartados = 0;
    Armar(FLimites.PlazoCierre);
    Descartar();
}

void TSesionHttp::Descartar() {
    FSocket.async_read_some(
        asio::buffer(FBasura),
        [self = shared_from_this()](boost::system::error_code Ec, std::size_t N) {
            if (self->FTerminada)
                return;
            self->FDescartados += N;
            if (Ec)
                self->Terminar();
            else if (self->FDescartados > self->FLimites.MaxDescarteCierre)
                self->Terminar(true);
            else
                self->Descartar();
        });
}

void TSesionHttp::Armar(std::chrono::milliseconds Plazo) {
    FVence = std::chrono::steady_clock::now() + Plazo;
    if (!FEsperando || FPlazo.expiry() > FVence)
        Esperar(FVence);
}

void TSesionHttp::SinPlazo() {
    FVence = SinVencimiento;
}

void TSesionHttp::Esperar(std::chrono::steady_clock::time_point Hasta) {
    const unsigned n = ++FArmado;
    FEsperando = true;
    FPlazo.expires_at(Hasta);
    FPlazo.async_wait([self = shared_from_this(), n](boost::system::error_code Ec) {
        if (n != self->FArmado)
            return;
        self->FEsperando = false;
        if (Ec || self->FTerminada || self->FVence == SinVencimiento)
            return;
        if (std::chrono::steady_clock::now() < self->FVence)
            self->Esperar(self->FVence);
        else
            self->Vencido();
    });
}

void TSesionHttp::Vencido() {
    switch (FEstado) {
    case TEstado::Leyendo:
        if (FLeyendo) {
            FVencida = true;
            boost::system::error_code ec;
            FSocket.cancel(ec);
        } else {
            Terminar(true);
        }
        break;
    case TEstado::Escribiendo: // it does not take its answer
    case TEstado::Cerrando:
        Terminar(true);
        break;
    case TEstado::Atendiendo:
        break;
    }
}

void TSesionHttp::Abortar() {
    Terminar();
}

void TSesionHttp::Terminar(bool Cortar) {
    if (FTerminada)
        return;
    FTerminada = true;
    const auto self = shared_from_this(); // the owner lets go of it below
    FPlazo.cancel();
    if (Cortar)
        CortarSocket(FSocket);
    else
        CerrarSocket(FSocket);
    if (FEnlace.Terminada)
        FEnlace.Terminada(*this);
}
