// One WebSocket client, server side, on Boost.Beast: the handshake on the upgrade
// request the HTTP side has read and allowed, text messages out through a bounded
// queue, and whatever the client sends read and dropped (Beast answers its pings
// and its close, and refuses what breaks the protocol). Every way it can end is
// bounded in time and memory.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CuentaTramas.h"
#include "SocketCierre.h"

struct TLimitesWs {
    std::size_t MaxPendiente = 1 << 20;           // queued for the client, then it is dropped
    std::size_t MaxMensaje = 64 * 1024;           // a larger message from it: close 1009
    std::size_t MaxEntradaPorSegundo = 64 * 1024; // what it may send us, on average
    std::size_t MaxFragmentos = 64;               // frames of one message, then it is dropped
    std::chrono::milliseconds Ocioso{30000};      // silent this long (pinged halfway): dropped
    // A handshake, or a close from whichever side begins it, ends within this.
    std::chrono::milliseconds Cierre{2000};
};

// Why a session ended.
enum class TFinWs {
    Cerrada,    // a close handshake, or the client went away
    Lenta,      // it left more than MaxPendiente unread
    Inundacion, // it sent more than MaxEntradaPorSegundo, or a message in too many frames
    Cortada     // stopped by us, a protocol error, or a deadline
};

class TSesionWs : public std::enable_shared_from_this<TSesionWs> {
  public:
    using TMensaje = std::shared_ptr<const std::string>;
    using TReloj = std::chrono::steady_clock;
    struct TEnlace {
        std::function<void(TSesionWs&)> Abierta;           // handshake answered: messages may go
        std::function<void(TSesionWs&, TFinWs)> Terminada; // once, whatever the reason
        // The client did something (a frame came, a write ended): closing may have
        // begun, which Beast does not say, so a watch that sleeps looks again.
        std::function<void()> Actividad;
    };

    // Peticion: the upgrade request's bytes and whatever followed them.
    TSesionWs(boost::asio::ip::tcp::socket Socket, std::string Peticion, const TLimitesWs& Limites,
              TEnlace Enlace);
    void Iniciar();
    // Queues one text message; past MaxPendiente the client is dropped instead.
    void Enviar(const TMensaje& Texto);
    void Abortar();
    std::size_t Pendiente() const { return FPendiente; }
    bool Terminada() const { return FTerminada; }
    // Called a few times a second while it needs it: a handshake or a close that
    // outlives Cierre (less this period) is cut. True while it still needs watching.
    bool Vigilar(TReloj::time_point Ahora, TReloj::duration Periodo);

  private:
    void Actividad();
    void Leer();
    void Escribir();
    bool Gastar(std::size_t Bytes);                // false: over the input rate, dropped
    bool Leidos(const char* Datos, std::size_t N); // every byte the client sends; false: dropped
    void MirarCierre();
    void EmpezarCierre();
    void ArmarPlazo(TReloj::time_point Hasta);
    void Vencido();
    void Terminar(TFinWs Fin);

    boost::beast::websocket::stream<TSocketCierre> FWs;
    boost::asio::steady_timer FPlazo; // the closing deadline, armed once closing begins
    std::string FPeticion;
    TLimitesWs FLimites;
    TEnlace FEnlace;
    boost::beast::flat_buffer FEntrada;
    std::deque<TMensaje> FCola;
    std::size_t FPendiente = 0;
    bool FEscribiendo = false;
    bool FAbierta = false;
    bool FTerminada = false;
    std::optional<TFinWs> FMotivo;                     // set by whoever decided to drop it
    std::optional<TReloj::time_point> FNoAbiertaDesde; // first seen neither open nor gone
    double FSaldo;                                     // input allowance, bytes
    TReloj::time_point FSaldoHora;
    TCuentaTramas FTramas;
    std::size_t FFragmentos = 0; // frames of the message being received
    // Closing began then: the client's close was read, or Beast is closing.
    std::optional<TReloj::time_point> FCierreDesde;
    bool FPlazoArmado = false;
    unsigned FLecturasAlArmar = 0; // Beast's reads when it was seen to stop reading
};
