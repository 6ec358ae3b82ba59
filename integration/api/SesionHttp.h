// One client's TCP connection while it speaks HTTP, on Asio: reads requests one
// after another (keep-alive, pipelining), answers each before reading the next,
// bounds what it may hold and how long it may stall, closes within a deadline,
// and gives the socket away when the request is a WebSocket upgrade.
#pragma once

#include "LimitesApi.h"
#include "PeticionHttp.h"
#include "RespuestaHttp.h"

#include <QString>
#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <functional>
#include <memory>
#include <string>

// What the server does with a whole request.
struct TDecisionHttp {
    enum TTipo {
        Responder, // Respuesta, now
        Esperar,   // the answer comes later through TSesionHttp::Responder
        Ceder      // a WebSocket: the socket goes to TEnlace::Ceder
    };
    TTipo Tipo = Responder;
    TRespuestaHttp Respuesta;
};

class TSesionHttp : public std::enable_shared_from_this<TSesionHttp> {
  public:
    struct TEnlace {
        std::function<TDecisionHttp(TSesionHttp&, const TPeticionHttp&)> Atender;
        // The socket and every byte read from it since the upgrade request began.
        std::function<void(TSesionHttp&, boost::asio::ip::tcp::socket, std::string)> Ceder;
        std::function<void(int Codigo, const QString& Cliente)> Rechazo; // 400, 408, 413, ...
        std::function<void(TSesionHttp&)> Terminada; // once, socket closed or given away
    };
    TSesionHttp(boost::asio::ip::tcp::socket Socket, const TLimitesApi& Limites, TEnlace Enlace);
    void Iniciar();
    // Refuses the connection at once (too many clients) with this response.
    void Rehusar(const TRespuestaHttp& R);
    // The answer to the request that was told Esperar.
    void Responder(TRespuestaHttp R);
    void Abortar();
    const QString& Cliente() const { return FCliente; }

  private:
    enum class TEstado { Leyendo, Atendiendo, Escribiendo, Cerrando };
    void Continuar();
    void Leer();
    void Escribir(TRespuestaHttp R);
    void Cerrar(); // after the last answer: our side shut, the client's drained, then closed
    void Descartar();
    void Armar(std::chrono::milliseconds Plazo);
    void SinPlazo();
    void Esperar(std::chrono::steady_clock::time_point Hasta);
    void Vencido();
    // Cortar: a deadline or a limit ends it, and the connection is reset.
    void Terminar(bool Cortar = false);

    boost::asio::ip::tcp::socket FSocket;
    boost::asio::steady_timer FPlazo;
    TLimitesApi FLimites;
    TEnlace FEnlace;
    QString FCliente;
    boost::beast::flat_buffer FEntrada;
    TLectorHttp FLector;
    TEstado FEstado = TEstado::Leyendo;
    bool FLeyendo = false; // a read is under way
    bool FVencida = false; // the request's time ran out while a read was under way
    bool FHead = false;    // the request being answered is a HEAD
    bool FCerrarTras = false;
    bool FTerminada = false;
    // The deadline moves with every request; the timer is set again only when it
    // must wake sooner than it would, or wakes before the deadline and looks again.
    static constexpr auto SinVencimiento = std::chrono::steady_clock::time_point::max();
    std::chrono::steady_clock::time_point FVence = SinVencimiento;
    bool FEsperando = false; // a wait is under way, until FPlazo's expiry
    unsigned FArmado = 0;    // tells a stale wait from the current one
    std::size_t FDescartados = 0;
    QByteArray FCabecera, FCuerpo;    // the answer being written
    std::array<char, 4096> FBasura{}; // what a closing client still sends goes here
};
