// Publishes what the window sees to an MQTT broker: the live weight, each capture
// (kept on disk until the broker has it) and the scale's link state.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "EspoolCapturas.h"
#include "Lectura.h"

struct TAjustesMqtt {
    QString Host;
    quint16 Puerto = 1883;
    QString Tema; // base topic; empty means TemaPorDefecto()
    QString Usuario;
    QString Clave;    // the password in memory only
    bool Tls = false; // TLS, the broker's certificate verified and its name checked
    QString CaFile;   // trusted instead of the system's authorities when given
    QString CertFile; // a client certificate for brokers that want one
    QString KeyFile;  // its key, when not in CertFile
    QString ClaveKey; // the key's passphrase, in memory only
};

// How long the broker may take; the defaults are the program's, tests shorten them.
struct TPlazosMqtt {
    // Captures sent and none acknowledged for this long: the broker takes the
    // connection but not the captures, so another connection sends them again.
    std::chrono::milliseconds Acuse{10000};
    // A connection that held this long resets the wait between attempts.
    std::chrono::milliseconds Sana{30000};
};

// "pesalink/<computer name>", the name with the characters a topic cannot hold
// replaced by '_'.
QString TemaPorDefecto();

class TClienteMqtt;
struct TNucleoMqtt;

class TPublicadorMqtt : public QObject {
  public:
    // Spool: the file that holds captures the broker has not yet acknowledged.
    explicit TPublicadorMqtt(std::filesystem::path Spool, QObject* Padre = nullptr,
                             TPlazosMqtt Plazos = {});
    ~TPublicadorMqtt() override;

    void Iniciar(const TAjustesMqtt& A); // (re)starts; never blocks on the network
    void Detener();                      // says "desconectado" if it can, disconnects
    void Lectura(const TLectura& L);     // <tema>/peso, retained, on change, at most 10 a second
    // <tema>/captura, QoS 1, kept until acknowledged; ignored while stopped. False
    // when the capture is held only in memory, the spool's file not taking it (the
    // reason in Motivo): it is written there as soon as the file takes it again.
    bool Captura(const TCaptura& C, QString* Motivo = nullptr);
    // Captures held only in memory.
    int SoloEnMemoria() const { return FEspool.SoloEnMemoria(); }
    // <tema>/estado, retained: conectado, desconectado, sin_datos, perdida.
    void Conexion(TEnlace Enlace);
    QString Estado() const { return FEstado; }

    std::function<void(const QString&)> OnEstado;
    std::function<void(const QString&)> OnLinea;
    // What the window should keep in sight while captures are held only in
    // memory; empty once they are all on the disk.
    std::function<void(const QString&)> OnAviso;

  private:
    void Parar(); // says goodbye and lets the worker go, without a word to the page
    void AlConectar(int Gen);
    void AlAcusar(int Gen, int Mid);
    void AlCaer(const QString& Motivo);
    void SinAcuse(); // the acknowledgements' deadline has passed
    void EnviarPeso();
    void EnviarCaptura(TCapturaPendiente& P);
    bool Publicar(const QString& Subtema, const QByteArray& Carga, int Qos, bool Retener,
                  int* Mid = nullptr);
    void PonerEstado(const QString& Texto);
    void Reintentar();
    void EspoolFallo(const QString& Error);
    void Linea(const QString& Texto);

    TEspoolCapturas FEspool;
    std::unique_ptr<TClienteMqtt> FCliente;
    std::shared_ptr<TNucleoMqtt> FAnterior; // the worker last stopped, maybe still saying goodbye
    bool FActivo = false;                   // between Iniciar and Detener, connected or not
    QString FTema;
    QString FDireccion; // host:puerto, for the words
    int FGen = -1;      // the connection the broker has acknowledged, -1 while none
    TEnlace FEnlace = TEnlace::Desconectado; // the scale's link
    TLectura FLectura;                       // the newest reading that changed something
    bool FHayLectura = false;
    QByteArray FPeso; // its JSON, as last sent (or due to be)
    bool FPesoPendiente = false;
    QTimer FRelojPeso; // the 100 ms window of the weight throttle
    TPlazosMqtt FPlazos;
    QSet<int> FSinAcuse; // captures sent on this connection and not yet acknowledged
    QTimer FRelojAcuse;  // runs while there are any, from the last acknowledgement
    QString FEstado;
    QString FErrorEspool;
    QTimer FReintento; // while captures are held only in memory
};
