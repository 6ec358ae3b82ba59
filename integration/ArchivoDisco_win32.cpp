#include "ArchivoDisco.h"

#include <QDir>
#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so it can
// be seen for what it is and refused; a pipe or a device is refused by its type.
bool Abrir(QFile& Archivo, const QString& Ruta, DWORD Acceso, DWORD Disposicion, int Flags,
           QIODevice::OpenMode Modo, QString& Error, bool* Faltante = nullptr) {
    const QString nativa = QDir::toNativeSeparators(Ruta);
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(nativa.utf16()), Acceso,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, Disposicion,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (Faltante)
            *Faltante = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
        const DWORD atributos = GetFileAttributesW(reinterpret_cast<LPCWSTR>(nativa.utf16()));
        Error = atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)
                    ? QStringLiteral("es una carpeta, no un archivo normal")
                    : qt_error_string(int(err));
        return false;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        Error = QStringLiteral("no es un archivo normal");
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(h);
        Error = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? QStringLiteral("es una carpeta, no un archivo normal")
                    : QStringLiteral("es un enlace, no se usa a través de él");
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), Flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        Error = qt_error_string();
        return false;
    }
    if (!Archivo.open(fd, Modo, QFileDevice::AutoCloseHandle)) {
        Error = Archivo.errorString();
        _close(fd);
        return false;
    }
    return true;
}

} // namespace

bool AbrirParaAnadir(QFile& Archivo, const QString& Ruta, QString& Error) {
    // Unbuffered: a short write (a full disk) is seen at once, not lost in a buffer.
    // Write access as well as append: a write the disk took only in part is cut off again.
    return Abrir(Archivo, Ruta, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_APPEND,
                 QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, Error);
}

bool AbrirParaLeer(QFile& Archivo, const QString& Ruta, bool& Existe, QString& Error) {
    bool faltante = false;
    const bool ok = Abrir(Archivo, Ruta, GENERIC_READ, OPEN_EXISTING, _O_RDONLY,
                          QIODevice::ReadOnly, Error, &faltante);
    Existe = !faltante;
    if (faltante)
        Error.clear();
    return ok;
}

bool SincronizarDisco(QFile& Archivo) {
    return _commit(Archivo.handle()) == 0;
}

bool EscribirEnDisco(QFile& Archivo, const QByteArray& Datos, QString& Error) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(Archivo.handle()));
    // Appending: the end of the file, whatever the position.
    LARGE_INTEGER fin{};
    if (!SetFilePointerEx(h, fin, nullptr, FILE_END)) {
        Error = qt_error_string(int(GetLastError()));
        return false;
    }
    for (qsizetype hecho = 0; hecho < Datos.size();) {
        DWORD n = 0;
        const DWORD trozo = static_cast<DWORD>(std::min<qsizetype>(Datos.size() - hecho, 1 << 20));
        if (!WriteFile(h, Datos.constData() + hecho, trozo, &n, nullptr) || n == 0) {
            Error = qt_error_string(
                int(n == 0 && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError()));
            return false;
        }
        hecho += n;
    }
    if (!FlushFileBuffers(h)) {
        Error = qt_error_string(int(GetLastError()));
        return false;
    }
    return true;
}
