// A TCP socket whose close first shuts the connection down. Closing alone does
// not always wake the reads and writes waiting on it under Wine (a client that
// floods pings and reads nothing kept its session forever there); shutting down
// first wakes them everywhere. Beast closes through this on its own deadlines.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>
#include <utility>

class TSocketCierre : public boost::asio::ip::tcp::socket {
  public:
    explicit TSocketCierre(boost::asio::ip::tcp::socket&& S)
        : boost::asio::ip::tcp::socket(std::move(S)) {}

    void Cerrar() {
        boost::system::error_code ec;
        shutdown(shutdown_both, ec);
        close(ec);
    }
    friend void beast_close_socket(TSocketCierre& S) { S.Cerrar(); }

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
