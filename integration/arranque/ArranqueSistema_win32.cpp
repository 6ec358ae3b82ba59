// The value "Pesalink" under the user's Run key.
#include <windows.h>

#include <string>

#include "ArranqueSistema.h"

namespace {

const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kValor[] = L"Pesalink";

std::wstring W(const QString& s) {
    return s.toStdWString();
}

QString Motivo(LONG Codigo) {
    return QStringLiteral("error de Windows %1").arg(Codigo);
}

} // namespace

QString TArranqueSistema::Destino() const {
    wchar_t dato[2048];
    DWORD tam = sizeof dato;
    DWORD tipo = 0;
    // A missing value, or one too long for the buffer, reads as no entry. The call ends the text
    // with a terminator, which fromWCharArray relies on.
    if (::RegGetValueW(HKEY_CURRENT_USER, kRun, kValor, RRF_RT_REG_SZ, &tipo, dato, &tam) !=
        ERROR_SUCCESS)
        return {};
    QString v = QString::fromWCharArray(dato).trimmed();
    // "C:\...\Pesalink.exe", quoted as the Run key wants paths with spaces.
    if (v.startsWith(u'"'))
        return v.mid(1).section(u'"', 0, 0);
    // An unquoted value is cut at its first space: C:\Apps\Pesalink.exe -x gives
    // C:\Apps\Pesalink.exe.
    return v.section(u' ', 0, 0);
}

bool TArranqueSistema::Escribir(QString& Error) const {
    // Works on a copy, so FPrograma keeps its slashes: C:/Mis programas/Pesalink.exe is stored
    // quoted with backslashes, the form Destino unwraps.
    const std::wstring dato = L"\"" + W(QString(FPrograma).replace(u'/', u'\\')) + L"\"";
    // The size is in bytes and counts the terminator: 10 characters give 22.
    const LONG r = ::RegSetKeyValueW(HKEY_CURRENT_USER, kRun, kValor, REG_SZ, dato.c_str(),
                                     static_cast<DWORD>((dato.size() + 1) * sizeof(wchar_t)));
    if (r == ERROR_SUCCESS)
        return true;
    Error = QStringLiteral("No se pudo escribir el inicio con Windows: %1").arg(Motivo(r));
    return false;
}

bool TArranqueSistema::Quitar(QString& Error) const {
    const LONG r = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRun, kValor);
    // A value already absent counts as removed, so repeating the call succeeds.
    if (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND)
        return true;
    Error = QStringLiteral("No se pudo quitar el inicio con Windows: %1").arg(Motivo(r));
    return false;
}
