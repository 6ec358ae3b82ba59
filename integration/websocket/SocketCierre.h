// Closing a socket that has reads or writes waiting on it. Cancelling them first
// hands them back on every system: under Wine a bare close often leaves a send
// that the peer blocks, or the read beside it, pending for ever, and with them
// the session that owns them. Beast closes through this on its own deadlines.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>
#include <utility>

template <class TSocket> void CerrarSocket(TSocket& S) {
    boost::system::error_code ec;
    S.cancel(ec);
    S.close(ec);
}

class TSocketCierre : public boost::asio::ip::tcp::socket {
  public:
    explicit TSocketCierre(boost::asio::ip::tcp::socket&& S)
        : boost::asio::ip::tcp::socket(std::move(S)) {}

    friend void beast_close_socket(TSocketCierre& S) { CerrarSocket(S); }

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
};
