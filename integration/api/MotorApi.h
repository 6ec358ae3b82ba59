// The API's own thread: Asio runs every connection there, so no client ever
// holds up the window. The window's thread hands it the readings, captures and
// connection changes through a mailbox that never blocks for long; commands and
// terminal lines go back as queued calls the window's thread runs when it can.
#pragma once

#include "AvisosApi.h"
#include "DifusionWs.h"
#include "Lectura.h"
#include "LimitesApi.h"
#include "PesoJson.h"
#include "RutasApi.h"
#include "SesionHttp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TMotorApi {
  public:
    // Called on the worker; each must only queue work for the window's thread.
    struct TPuente {
        std::function<void(quint64 Id, TOrdenApi Orden)> Orden; // answered by OrdenHecha
        std::function<void(const QString&)> Linea;
    };
    TMotorApi(const TAjustesApi& Ajustes, const TLimitesApi& Limites, TPuente Puente,
              const TLectura& Lectura, const QList<TCaptura>& Historial);
    // Closes every connection and ends the thread.
    ~TMotorApi();
    // Binds and listens on the calling thread, then starts the worker; false with
    // the reason when the port cannot be had.
    bool Escuchar(QString& Error);
    quint16 Puerto() const { return FPuerto; }

    // From the window's thread, in the order they happened.
    void Lectura(const TLectura& L);
    void Captura(const TCaptura& C);
    void Conexion(bool Conectado, const QString& Puerto);
    void HistorialVaciado();
    void OrdenHecha(quint64 Id, const TResultadoOrden& Resultado);

  private:
    struct TEvento {
        enum TTipo { Lectura, Captura, Conexion, Vaciado } Tipo;
        TLectura L;
        TCaptura C;
    };
    struct TSesion {
        std::shared_ptr<TSesionHttp> Sesion;
        bool Rehusada = false; // being told 503
    };
    struct TOrdenPendiente {
        TSesionHttp* Sesion;
        TRespuestaHttp Base; // the headers the answer carries
        QString Nombre;
    };
    void Entregar(TEvento E);
    void Repartir();
    void Aceptar();
    void Nueva(boost::asio::ip::tcp::socket S);
    TDecisionHttp Atender(TSesionHttp& S, const TPeticionHttp& P);
    // The page's captures as a JSON array; Total: the rows the history holds.
    QByteArray CapturasJson(const TPaginaCapturas& Pagina, qsizetype& Total);
    void AgregarFragmento(const TCaptura& C);
    void HacerInicial();
    void Aviso(const QString& Clase, const QString& Texto);
    void Parar();

    // Everything below FIo lives on the worker once it runs.
    boost::asio::io_context FIo;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>
        FTrabajo;
    boost::asio::ip::tcp::acceptor FAceptor;
    boost::asio::steady_timer FPausa; // after an accept error, before the next try
    TAjustesApi FAjustes;
    TLimitesApi FLimites;
    TPuente FPuente;
    quint16 FPuerto = 0;
    TAvisosApi FAvisos;
    std::chrono::steady_clock::time_point FInicio;
    TDifusionWs FDifusion;
    std::map<TSesionHttp*, TSesion> FSesiones;
    int FHttp = 0, FRehusadas = 0;
    quint64 FUltimoId = 0;
    std::map<quint64, TOrdenPendiente> FOrdenes;
    TPesoJson FPeso;          // the reading on display, and its JSON
    QList<TCaptura> FInicial; // the history when started, made JSON first thing on the worker
    bool FInicialHecho = false;
    // Each capture's JSON, made once, oldest first, at most FAjustes.MaxCapturas. A
    // page is put together for each request and let go with its answer: a copy of
    // the whole list kept between requests would cost as much again.
    struct TFragmento {
        int Numero;
        QByteArray Json;
    };
    std::deque<TFragmento> FFragmentos;
    // The last page made, shared by the requests that ask for it again before the
    // history changes (many clients asking at once hold one copy), and let go two
    // seconds after the last of them asked.
    QByteArray FPagina;
    int FPaginaDesde = 0, FPaginaCuantas = 0;
    boost::asio::steady_timer FOlvidarPagina;
    void OlvidarPagina();
    bool FParado = false;

    std::mutex FBuzonMutex; // the mailbox from the window's thread
    std::vector<TEvento> FBuzon;
    bool FBuzonAvisado = false;

    std::thread FHilo;
    std::promise<void> FFin;
};
