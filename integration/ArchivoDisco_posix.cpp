/*
 * Opens append files and syncs them through POSIX descriptors; the open call itself refuses a
 * link, leaving no gap between check and use.
 */
#include "ArchivoDisco.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool AbrirParaAnadir(QFile& Archivo, const QString& Ruta, QString& Error) {
    const int fd = ::open(QFile::encodeName(Ruta).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        Error = errno == ELOOP
                    ? QStringLiteral("es un enlace simbólico, no se escribe a través de él")
                    : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Unbuffered: a short write (a full disk) is seen at once, not lost in a buffer.
    if (!Archivo.open(fd, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        // QFile takes over fd only when its open succeeds, so on failure it is closed here.
        Error = Archivo.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool SincronizarDisco(QFile& Archivo) {
    // QFile is unbuffered, so nothing needs flushing before fsync.
    return ::fsync(Archivo.handle()) == 0;
}
