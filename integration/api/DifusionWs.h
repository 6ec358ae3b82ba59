// The WebSocket clients of /ws and what they are sent: the weight no faster than
// the display, each capture and each connection change. Lives on the API's worker
// thread; each message is made once and shared by every client.
#pragma once

#include "Lectura.h"
#include "LimitesApi.h"
#include "SesionWs.h"

#include <QJsonObject>
#include <QString>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <vector>

class TDifusionWs {
  public:
    using TAviso = std::function<void(const QString& Clase, const QString& Texto)>;
    TDifusionWs(boost::asio::io_context& Io, const TLimitesApi& Limites, TAviso Aviso);
    ~TDifusionWs();
    bool Lleno() const; // no room for one more client
    // Socket: its upgrade request, already allowed, in Peticion.
    void Recibir(boost::asio::ip::tcp::socket Socket, std::string Peticion, const QString& Cliente);
    // The reading now on display. Its JSON is made only when clients are sent it:
    // a scale streams hundreds of readings a second, mostly to nobody.
    void Peso(const TLectura& Lectura);
    // Sets what a new client is sent first, without sending it to anyone.
    void Actual(const TLectura& Lectura) { FUltimo = Lectura; }
    void Evento(const QJsonObject& Mensaje); // sent at once to every client
    void CerrarTodos();

  private:
    struct TCliente {
        std::shared_ptr<TSesionWs> Sesion;
        QString Direccion;
        bool Abierto = false; // handshake answered: it gets messages
    };
    void EnviarPeso();
    void Enviar(const TSesionWs::TMensaje& Texto);
    void Quitar(TSesionWs* Sesion, TFinWs Fin);
    void Vigilar();

    boost::asio::io_context& FIo;
    TLimitesApi FLimites;
    TAviso FAviso;
    std::vector<TCliente> FClientes;
    TLectura FUltimo;
    std::chrono::steady_clock::time_point FUltimoEnvio{}; // nothing sent yet: the epoch
    boost::asio::steady_timer FPeriodo; // sends the newest reading at the end of a period
    bool FPeriodoArmado = false;
    boost::asio::steady_timer FRonda; // watches the clients' deadlines while there are any
    bool FRondaArmada = false;
    bool FCerrando = false;
};

// One display period: readings reach WebSocket clients at most this often.
constexpr std::chrono::milliseconds PeriodoPesoWs{33};
