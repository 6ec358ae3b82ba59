/*
 * Opens append files through a Win32 handle, which is inspected and then wrapped in a C runtime
 * descriptor and a QFile. Ownership moves outward at each step, so a failure closes only the
 * current owner.
 */
#include "ArchivoDisco.h"

#include <QDir>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

bool AbrirParaAnadir(QFile& Archivo, const QString& Ruta, QString& Error) {
    const QString nativa = QDir::toNativeSeparators(Ruta);
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so
    // it can be seen for what it is and refused.
    HANDLE h =
        CreateFileW(reinterpret_cast<LPCWSTR>(nativa.utf16()), GENERIC_READ | FILE_APPEND_DATA,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        Error = qt_error_string(int(GetLastError()));
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The open handle is examined, not the path, so a later swap of the name changes nothing.
    // Unreadable attributes are refused too.
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        Error = QStringLiteral("es un enlace, no se escribe a través de él");
        return false;
    }
    // From here the descriptor owns h: _close releases both. _O_BINARY keeps line ends as written.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        Error = qt_error_string();
        return false;
    }
    if (!Archivo.open(fd, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        Error = Archivo.errorString();
        _close(fd);
        return false;
    }
    return true;
}

bool SincronizarDisco(QFile& Archivo) {
    return _commit(Archivo.handle()) == 0;
}
