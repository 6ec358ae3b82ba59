// The network side of the MQTT client (libmosquitto and OpenSSL) as one table of
// calls. On Linux it is a module of its own, loaded only when MQTT is switched on,
// so a program that never publishes does not map those libraries; on Windows it is
// linked in. TClienteMqtt is the only user.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

#include "ClienteMqtt.h"
#include "PublicadorMqtt.h"

// Raised whenever the table below changes: a module of another build is refused.
constexpr int VersionRedMqtt = 1;

struct TRedMqtt {
    int Version;
    // Starts the worker of one client; see TClienteMqtt's constructor.
    std::shared_ptr<TNucleoMqtt> (*Abrir)(const TAjustesMqtt& A, const QString& TemaEstado,
                                          QObject* Contexto, TEventosClienteMqtt Eventos,
                                          std::shared_ptr<TNucleoMqtt> Anterior,
                                          std::chrono::milliseconds Sana);
    // The client is gone: no more reports, goodbye said if not yet.
    void (*Soltar)(TNucleoMqtt& N);
    bool (*EsperarFin)(const std::shared_ptr<TNucleoMqtt>& N, std::chrono::milliseconds Limite);
    bool (*Publicar)(TNucleoMqtt& N, int Gen, const QString& Tema, const QByteArray& Carga,
                     int Qos, bool Retener, int* Mid);
    void (*Cortar)(TNucleoMqtt& N, int Gen, const QString& Motivo);
    void (*Despedir)(TNucleoMqtt& N, const QString& Tema, const QByteArray& Carga);
};

#if defined(PESALINK_RED_MQTT_MODULO)
#define PESALINK_RED_MQTT_EXPORTA __attribute__((visibility("default")))
#else
#define PESALINK_RED_MQTT_EXPORTA
#endif

// The module's one entry point (linked in directly where there is no module).
extern "C" PESALINK_RED_MQTT_EXPORTA const TRedMqtt* pesalink_red_mqtt();

// The module's file name.
inline constexpr const char* ArchivoRedMqtt = "pesalink_mqtt.so";

// The table, loaded on first use; null with Error in Spanish when it cannot be.
const TRedMqtt* RedMqtt(QString& Error);
#if !defined(_WIN32)
// Loads the module from the first of these files that exists (a bare name is
// looked up as the system's loader does, through the program's run path); what
// RedMqtt uses, open for tests. Never unloaded: its workers may outlive a client.
const TRedMqtt* CargarRedMqtt(const QStringList& Rutas, QString& Error);
#endif
