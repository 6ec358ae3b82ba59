// The network side of the publisher: one libmosquitto connection at a time, run by
// a worker thread that connects (name lookup included), reconnects with back-off
// and reports to the GUI thread. The work is done by the network module (RedMqtt.h),
// loaded the first time a client is made. Each connection uses a fresh libmosquitto handle,
// so unacknowledged captures are resent from the spool only, never also by the
// library. The wait between attempts doubles, and starts again from a second only
// after a connection that held: a broker that takes the connection and then fails
// it at once is not tried every second.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

struct TAjustesMqtt;
struct TNucleoMqtt;
struct TRedMqtt;

// Raised on the GUI thread (through the context object's event queue). Gen numbers
// the connections of one client.
struct TEventosClienteMqtt {
    std::function<void(int Gen)> Conectado;      // the broker accepted the connection
    std::function<void(int Gen, int Mid)> Acuse; // a QoS 1 message is acknowledged
    // A connection attempt failed or the connection was lost; the words say why.
    std::function<void(int Gen, const QString& Motivo)> Caida;
};

class TClienteMqtt {
  public:
    // Whether the network module can be used; false with Error in Spanish when not.
    // No client is to be made then.
    static bool Disponible(QString& Error);

    // Starts connecting at once; the last will is "desconectado" on TemaEstado.
    // Anterior: the worker of a client just stopped, which the new worker lets
    // finish its goodbye first (for a second at most). Sana: how long a connection
    // must have held for the wait between attempts to start again from a second.
    TClienteMqtt(const TAjustesMqtt& A, const QString& TemaEstado, QObject* Contexto,
                 TEventosClienteMqtt Eventos, std::shared_ptr<TNucleoMqtt> Anterior = nullptr,
                 std::chrono::milliseconds Sana = std::chrono::seconds(30));
    // Stops the reports and says goodbye (if not done yet) without waiting: the
    // worker finishes on its own.
    ~TClienteMqtt();

    std::shared_ptr<TNucleoMqtt> Nucleo() const { return FNucleo; }
    // Waits until that worker has finished, at most Limite; true when it has.
    static bool EsperarFin(const std::shared_ptr<TNucleoMqtt>& Nucleo,
                           std::chrono::milliseconds Limite);

    // Publishes on connection Gen; false when that connection is gone.
    bool Publicar(int Gen, const QString& Tema, const QByteArray& Carga, int Qos, bool Retener,
                  int* Mid);
    // Drops connection Gen as failed, for this reason, and connects again after the
    // wait, which that connection does not reset.
    void Cortar(int Gen, const QString& Motivo);
    // Publishes the last words (retained, QoS 0) and disconnects cleanly: no will.
    void Despedir(const QString& Tema, const QByteArray& Carga);

  private:
    const TRedMqtt* FRed;
    std::shared_ptr<TNucleoMqtt> FNucleo;
};
