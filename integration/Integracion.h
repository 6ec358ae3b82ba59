// Everything beyond the operator's own window that serves the weight: hands-free
// capture, the capture log, the local API, MQTT and the keyboard output. The window feeds it one
// record per displayed reading, per capture and per connection change; commands from the API come
// back through the window's own handlers, so they do what the keys do.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "AjustesIntegracion.h"
#include "AutoCaptura.h"
#include "Lectura.h"
#include "RegistroCapturas.h"

class TServidorApi;
class TPublicadorMqtt;
class TTeclado;

class TIntegracion : public QObject {
  public:
    // What the window lends: its handlers for F2..F5, why it would refuse a
    // command now, and F5 in particular ("" when it would not), its terminal, a
    // notice kept in sight under a key until it is given again empty, and its
    // history (read when the API starts; the window's list is the one copy kept).
    struct TVentana {
        std::function<void()> Cero, Tara, BorrarTara, Capturar;
        std::function<QString()> Rechazo, RechazoCaptura;
        std::function<void(const QString&)> Linea;
        std::function<QList<TCaptura>()> Historial;
        std::function<void(const QString& Clave, const QString& Texto)> Aviso;
    };

    // ConfigFile: the settings file; the MQTT spool lives beside it.
    TIntegracion(std::filesystem::path ConfigFile, TVentana Ventana, QObject* Padre = nullptr);
    ~TIntegracion() override;

    // Reads the [Integracion] section and starts what it enables.
    void Cargar();
    // Stores the settings, then applies them; throws EConfigWriteError when the file
    // cannot be written (nothing is applied then). A token is made for an API
    // enabled without one.
    void Guardar(TAjustesIntegracion A);
    const TAjustesIntegracion& Ajustes() const { return FAjustes; }

    // A displayed reading; its Conectado, Puerto and Enlace are filled in from Conexion.
    void Lectura(const TLectura& L);
    // The parser's last weights were reset (connecting): no reading until the next one.
    void SinLectura();
    // A row added to the history: to the log, the API and MQTT. False when it is
    // not on the disk everywhere it should be (Motivo says why); it is kept and
    // written as soon as the disk takes it.
    bool Captura(const TCaptura& C, QString* Motivo = nullptr);
    // Captures the log holds in memory, waiting for the folder to take them.
    int RegistroEnEspera() const { return FRegistro.EnEspera(); }
    void HistorialVaciado();
    // The link's state: connected (or silent) means the port is open.
    void Conexion(TEnlace Enlace, const QString& Puerto);

    // For the page: the API's address ("http://127.0.0.1:8787/"), its state and
    // MQTT's, in words; OnEstado fires when any of them changes.
    QString DireccionApi() const;
    QString EstadoApi() const;
    QString EstadoMqtt() const;
    QString EstadoRegistro() const { return FEstadoRegistro; }
    QString EstadoTeclado() const;
    TTeclado& Teclado() { return *FTeclado; }
    std::function<void()> OnEstado;

  private:
    void Aplicar(const TAjustesIntegracion& Anterior);
    void AvisarEstado();
    void ReintentarRegistro();
    void RegistroFallo(const QString& Error);
    void Avisar(const QString& Clave, const QString& Texto);
    void Linea(const QString& Texto);

    std::filesystem::path FConfigFile;
    TVentana FVentana;
    TAjustesIntegracion FAjustes;
    TAutoCaptura FAuto;
    TRegistroCapturas FRegistro;
    QString FEstadoRegistro;
    bool FRegistroFallando = false;
    bool FRegistroDescartando = false; // captures past the bound are not kept
    QTimer FReintentoRegistro; // while the log holds rows in memory
    quint64 FCapturasHechas = 0;
    QString FFaltaEnDisco; // why the last capture is not on the disk, "" when it is
    TLectura FUltima;
    bool FPesoEnBroker = false; // MQTT has been given a reading since the start
    std::unique_ptr<TServidorApi> FApi;
    std::unique_ptr<TPublicadorMqtt> FMqtt;
    std::unique_ptr<TTeclado> FTeclado;
};
