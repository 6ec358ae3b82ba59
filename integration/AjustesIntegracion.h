// The [Integracion] section of the settings file: hands-free capture, the capture
// log, the local API, MQTT, the unattended station and the keyboard output. The rest of the file is
// kept as it is.
#pragma once

#include <QString>
#include <filesystem>

#include "AjustesTeclado.h"

struct TAjustesIntegracion {
    static constexpr int ApiPortPorDefecto = 8787;
    static constexpr int MqttPortPorDefecto = 1883;
    static constexpr int HistorialMaxPorDefecto = 10000;

    bool AutoCapture = false;
    double AutoCaptureMin = 0; // net weight in the current unit
    QString CaptureLogFolder;  // empty: no log
    bool ApiEnabled = false;
    int ApiPort = ApiPortPorDefecto;
    QString ApiToken;   // made when the API is first enabled
    QString ApiOrigins; // comma-separated browser origins
    bool ApiAllInterfaces = false;
    bool MqttEnabled = false;
    QString MqttHost;
    int MqttPort = MqttPortPorDefecto;
    QString MqttTopic; // empty: the default topic
    QString MqttUser;
    QString MqttPassword;
    bool MqttTls = false;
    QString MqttCaFile;      // empty: the system's authorities
    QString MqttCertFile;    // empty: no client certificate
    QString MqttKeyFile;     // empty: the key is in the certificate's file
    QString MqttKeyPassword; // the key file's passphrase, kept like the password
    // The unattended station.
    bool VigilarEnlace = false; // a device that goes away is said, and the port closed
    int SinDatosSegundos = 0;   // a connected line silent this long is "SIN DATOS"; 0: off
    bool Reconectar = false;    // a lost port is opened again by itself (watches the link too)
    bool IniciarConSistema = false;
    bool IniciarMinimizado = false;
    bool MinimizarBandeja = false; // a tray icon; closing the window hides it there
    // Rows the window's history keeps; the oldest leave it (the capture log keeps
    // every capture). At least 1.
    int HistorialMax = HistorialMaxPorDefecto;
    // The weight typed into another program (keys Teclado...).
    TAjustesTeclado Teclado;

    bool operator==(const TAjustesIntegracion&) const = default;
};

// How the secrets were found: one typed into the file in the clear, and why one
// could not be read from the protected store ("" when all could).
struct TSecretosLeidos {
    bool EnClaro = false;
    QString Error;
};

// Keys found in the file take its values, the rest keep theirs; the token, the
// password and the key's passphrase come from where they are kept protected. A
// missing or unreadable file changes nothing.
void CargarAjustesIntegracion(const std::filesystem::path& Archivo, TAjustesIntegracion& A,
                              TSecretosLeidos* Secretos = nullptr);

// Writes the section's keys, keeping every other line; the secrets never go
// into the file in the clear. Throws EConfigWriteError like the other
// settings when the file (or the protected store) cannot be written.
void GuardarAjustesIntegracion(const std::filesystem::path& Archivo, const TAjustesIntegracion& A);

// A new API token: 256 random bits from the system's generator, URL-safe base64.
QString NuevoTokenApi();
