#include "ArchivoDisco.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Motivo(int Err) {
    if (Err == ELOOP)
        return QStringLiteral("es un enlace simbólico, no se usa a través de él");
    if (Err == EISDIR)
        return QStringLiteral("es una carpeta, no un archivo normal");
    return QString::fromLocal8Bit(std::strerror(Err));
}

QString NoEsArchivo(const struct stat& St) {
    if (S_ISFIFO(St.st_mode))
        return QStringLiteral("es una FIFO, no un archivo normal");
    if (S_ISDIR(St.st_mode))
        return QStringLiteral("es una carpeta, no un archivo normal");
    return QStringLiteral("no es un archivo normal");
}

// O_NONBLOCK: opening a FIFO that nobody writes or reads would wait for ever.
// It is taken off again for a regular file, where it changes nothing anyway.
// Faltante is set when the file is not there.
bool Abrir(QFile& Archivo, const QString& Ruta, int Flags, QIODevice::OpenMode Modo, QString& Error,
           bool* Faltante = nullptr) {
    const int fd = ::open(QFile::encodeName(Ruta).constData(),
                          Flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        if (Faltante)
            *Faltante = err == ENOENT;
        Error = Motivo(err);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Error = Motivo(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Error = NoEsArchivo(st);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!Archivo.open(fd, Modo, QFileDevice::AutoCloseHandle)) {
        Error = Archivo.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

bool AbrirParaAnadir(QFile& Archivo, const QString& Ruta, QString& Error) {
    // Unbuffered: a short write (a full disk) is seen at once, not lost in a buffer.
    return Abrir(Archivo, Ruta, O_RDWR | O_APPEND | O_CREAT,
                 QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, Error);
}

bool AbrirParaLeer(QFile& Archivo, const QString& Ruta, bool& Existe, QString& Error) {
    bool faltante = false;
    const bool ok = Abrir(Archivo, Ruta, O_RDONLY, QIODevice::ReadOnly, Error, &faltante);
    Existe = !faltante;
    if (faltante)
        Error.clear();
    return ok;
}

bool SincronizarDisco(QFile& Archivo) {
    // QFile is unbuffered, so nothing needs flushing before fsync.
    return ::fsync(Archivo.handle()) == 0;
}

bool EscribirEnDisco(QFile& Archivo, const QByteArray& Datos, QString& Error) {
    const int fd = Archivo.handle();
    for (qsizetype hecho = 0; hecho < Datos.size();) {
        const ssize_t n =
            ::write(fd, Datos.constData() + hecho, static_cast<size_t>(Datos.size() - hecho));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without saying why is a full disk.
            Error = Motivo(n < 0 ? errno : ENOSPC);
            return false;
        }
        hecho += n;
    }
    if (::fsync(fd) != 0) {
        Error = Motivo(errno);
        return false;
    }
    return true;
}
