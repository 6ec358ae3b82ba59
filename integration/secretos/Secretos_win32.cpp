// The value under the key is the secret sealed with DPAPI for the current user
// (CryptProtectData), with the secret's name as extra entropy so one key's blob
// does not open under another.
#include "Secretos.h"

#include <QByteArray>
#include <windows.h>

#include <wincrypt.h> // DPAPI, which WIN32_LEAN_AND_MEAN leaves out of windows.h

namespace {

const QString Prefijo = QStringLiteral("dpapi:");

// Windows allocates the text, hence the cast of the pointer's address and the LocalFree. If no
// message is found, texto stays null and the bare code is returned.
QString ErrorWindows(DWORD Codigo) {
    wchar_t* texto = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, Codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    QString s = texto ? QString::fromWCharArray(texto).trimmed() : QString::number(Codigo);
    LocalFree(texto);
    return s;
}

// The blob points into Datos without copying, so Datos must outlive it and stay unmodified while
// the blob is in use.
DATA_BLOB Blob(QByteArray& Datos) {
    return DATA_BLOB{static_cast<DWORD>(Datos.size()), reinterpret_cast<BYTE*>(Datos.data())};
}

} // namespace

bool GuardarSecreto(const std::filesystem::path&, const QString& Nombre, const QString& Valor,
                    QString& ValorEnIni, QString& Error) {
    // The secret lives entirely in the value under the key, so clearing that value is enough to
    // forget it.
    if (Valor.isEmpty()) {
        ValorEnIni.clear();
        return true;
    }
    QByteArray claro = Valor.toUtf8();
    // LeerSecreto must pass the same bytes: renaming a key makes its stored blob impossible to
    // open.
    QByteArray entropia = Nombre.toUtf8();
    DATA_BLOB entrada = Blob(claro);
    DATA_BLOB extra = Blob(entropia);
    DATA_BLOB salida{};
    // With UI forbidden the call fails instead of showing a prompt. On failure ValorEnIni is left
    // untouched.
    if (!CryptProtectData(&entrada, L"Pesalink", &extra, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &salida)) {
        Error = QStringLiteral("No se puede cifrar la contraseña: %1")
                    .arg(ErrorWindows(GetLastError()));
        return false;
    }
    const QByteArray sellado(reinterpret_cast<const char*>(salida.pbData),
                             static_cast<qsizetype>(salida.cbData));
    SecureZeroMemory(salida.pbData, salida.cbData);
    LocalFree(salida.pbData);
    ValorEnIni = Prefijo + QString::fromLatin1(sellado.toBase64());
    return true;
}

QString LeerSecreto(const std::filesystem::path&, const QString& Nombre, const QString& ValorEnIni,
                    QString* Error) {
    if (ValorEnIni.isEmpty())
        return {};
    // Without the prefix there are two cases: the marker written on other systems, whose secret is
    // not in this value, and text typed by hand, which is returned unchanged.
    if (!ValorEnIni.startsWith(Prefijo)) {
        if (ValorEnIni == QStringLiteral("archivo")) {
            if (Error)
                *Error =
                    QStringLiteral("La contraseña se guardó en otro sistema: vuelva a escribirla.");
            return {};
        }
        return ValorEnIni;
    }
    QByteArray sellado = QByteArray::fromBase64(ValorEnIni.mid(Prefijo.size()).toLatin1());
    QByteArray entropia = Nombre.toUtf8();
    DATA_BLOB entrada = Blob(sellado);
    DATA_BLOB extra = Blob(entropia);
    DATA_BLOB salida{};
    // Fails for another user's blob, a damaged one or one sealed under another Nombre; the caller
    // then gets an empty string and the reason in Error.
    if (!CryptUnprotectData(&entrada, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &salida)) {
        if (Error)
            *Error = QStringLiteral(
                         "No se puede descifrar la contraseña (¿otro usuario u otro equipo?): %1")
                         .arg(ErrorWindows(GetLastError()));
        return {};
    }
    // The length is passed explicitly because the decrypted bytes carry no terminating null.
    const QString valor = QString::fromUtf8(reinterpret_cast<const char*>(salida.pbData),
                                            static_cast<qsizetype>(salida.cbData));
    // The plain text is wiped before its memory is released; SecureZeroMemory is not optimised
    // away as a plain memset could be.
    SecureZeroMemory(salida.pbData, salida.cbData);
    LocalFree(salida.pbData);
    return valor;
}
