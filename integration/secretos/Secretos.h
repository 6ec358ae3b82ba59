// A secret of the settings file (the MQTT password, the API token) never sits in it
// in the clear. On Windows the value under the key is a DPAPI blob of the current
// user, "dpapi:" and base64. Elsewhere the secrets live in a file beside the settings
// (<settings name>.secretos) that only its owner can read, and the key holds the
// marker "archivo".
#pragma once

#include <QString>
#include <filesystem>

// Stores Valor under Nombre; ValorEnIni is what the caller writes under the key
// ("" for an empty Valor, which forgets the secret). False with Error in Spanish
// when it cannot.
bool GuardarSecreto(const std::filesystem::path& ConfigFile, const QString& Nombre,
                    const QString& Valor, QString& ValorEnIni, QString& Error);

// The secret behind what the key holds; "" when there is none or it cannot be
// trusted (Error, when given, says why). A value that is neither marker nor blob was
// typed into the file by hand and is returned as it is: the next save protects it.
QString LeerSecreto(const std::filesystem::path& ConfigFile, const QString& Nombre,
                    const QString& ValorEnIni, QString* Error = nullptr);

// Whether what the key holds is the secret itself, typed into the file by hand
// rather than a marker or a blob of the protected store.
inline bool SecretoEnClaro(const QString& ValorEnIni) {
    return !ValorEnIni.isEmpty() && ValorEnIni != QStringLiteral("archivo") &&
           !ValorEnIni.startsWith(QStringLiteral("dpapi:"));
}
