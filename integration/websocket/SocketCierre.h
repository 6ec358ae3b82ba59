// Closing a socket that has reads or writes waiting on it. Cancelling them first
// hands them back on every system: under Wine a bare close often leaves a send
// that the peer blocks, or the read beside it, pending for ever, and with them
// the session that owns them. Beast closes through this on its own deadlines.
// The WebSocket's socket also lets its session see each read as it completes:
// what the client sends is charged there, frame headers included, and whether
// Beast still reads tells a stalled close.
#pragma once

#include <algorithm>
#include <boost/asio/associator.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>
#include <functional>
#include <utility>

template <class TSocket> void CerrarSocket(TSocket& S) {
    boost::system::error_code ec;
    S.cancel(ec);
    S.close(ec);
}

// A connection cut for a deadline or a limit is reset: a graceful close would
// leave the kernel holding what the client never took, for as long as it keeps
// its end open.
template <class TSocket> void CortarSocket(TSocket& S) {
    boost::system::error_code ec;
    S.set_option(boost::asio::socket_base::linger(true, 0), ec);
    CerrarSocket(S);
}

class TSocketCierre : public boost::asio::ip::tcp::socket {
  public:
    // Sees the bytes of every read before Beast does; false fails that read.
    using TAlLeer = std::function<bool(const char* Datos, std::size_t N)>;

    explicit TSocketCierre(boost::asio::ip::tcp::socket&& S)
        : boost::asio::ip::tcp::socket(std::move(S)) {}

    void AlLeer(TAlLeer F) { FAlLeer = std::move(F); }
    bool Leyendo() const { return FLeyendo; }       // a read of Beast's is waiting on the socket
    unsigned Lecturas() const { return FLecturas; } // reads Beast has started, counted once watched

    template <class Buffers, class Manejador>
    void async_read_some(const Buffers& B, Manejador&& M) {
        if (!FAlLeer) {
            boost::asio::ip::tcp::socket::async_read_some(B, std::forward<Manejador>(M));
            return;
        }
        ++FLecturas;
        FLeyendo = true;
        boost::asio::ip::tcp::socket::async_read_some(
            B, TLectura<Buffers, std::decay_t<Manejador>>{this, B, std::forward<Manejador>(M)});
    }

    // Beast's deadlines: cut.
    friend void beast_close_socket(TSocketCierre& S) { CortarSocket(S); }

    // The close handshake's ending, as for any TCP socket.
    friend void teardown(boost::beast::role_type R, TSocketCierre& S,
                         boost::system::error_code& Ec) {
        boost::beast::websocket::teardown(R, static_cast<boost::asio::ip::tcp::socket&>(S), Ec);
    }
    template <class Manejador>
    friend void async_teardown(boost::beast::role_type R, TSocketCierre& S, Manejador&& M) {
        boost::beast::websocket::async_teardown(R, static_cast<boost::asio::ip::tcp::socket&>(S),
                                                std::forward<Manejador>(M));
    }

    template <class Buffers, class Manejador> struct TLectura {
        TSocketCierre* S;
        Buffers B;
        Manejador M;
        void operator()(boost::system::error_code Ec, std::size_t N) {
            S->FLeyendo = false;
            std::size_t resto = N;
            for (auto i = boost::asio::buffer_sequence_begin(B);
                 !Ec && resto > 0 && i != boost::asio::buffer_sequence_end(B); ++i) {
                const boost::asio::mutable_buffer b = *i;
                const std::size_t n = std::min(resto, b.size());
                if (!S->FAlLeer(static_cast<const char*>(b.data()), n))
                    Ec = boost::asio::error::connection_aborted;
                resto -= n;
            }
            std::move(M)(Ec, N);
        }
    };

  private:
    TAlLeer FAlLeer;
    bool FLeyendo = false;
    unsigned FLecturas = 0;
};

// The read's handler keeps what Beast's own handler is associated with: its
// executor, allocator and cancellation.
template <template <typename, typename> class Asociador, class Buffers, class Manejador,
          class Defecto>
struct boost::asio::associator<Asociador, TSocketCierre::TLectura<Buffers, Manejador>, Defecto> {
    static typename Asociador<Manejador, Defecto>::type
    get(const TSocketCierre::TLectura<Buffers, Manejador>& H,
        const Defecto& D = Defecto()) noexcept {
        return Asociador<Manejador, Defecto>::get(H.M, D);
    }
};
