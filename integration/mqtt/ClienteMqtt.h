// The network side of the publisher: one libmosquitto connection at a time, run by
// a worker thread that connects (name lookup included), reconnects with back-off
// and reports to the GUI thread. Each connection uses a fresh libmosquitto handle,
// so unacknowledged captures are resent from the spool only, never also by the
// library.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

struct TAjustesMqtt;
struct TNucleoMqtt;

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
    // Starts connecting at once; the last will is "desconectado" on TemaEstado.
    TClienteMqtt(const TAjustesMqtt& A, const QString& TemaEstado, QObject* Contexto,
                 TEventosClienteMqtt Eventos);
    // Says goodbye (if not done yet), then waits for the worker at most a second;
    // a worker stuck on the network finishes on its own later.
    ~TClienteMqtt();

    // Publishes on connection Gen; false when that connection is gone.
    bool Publicar(int Gen, const QString& Tema, const QByteArray& Carga, int Qos, bool Retener,
                  int* Mid);
    // Publishes the last words (retained, QoS 0) and disconnects cleanly: no will.
    void Despedir(const QString& Tema, const QByteArray& Carga);

  private:
    std::shared_ptr<TNucleoMqtt> FNucleo;
    std::shared_ptr<bool> FVigente;
};
