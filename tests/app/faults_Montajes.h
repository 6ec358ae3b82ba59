// A full disk and a read-only folder that bind root too: small tmpfs mounts in
// a mount namespace of the test program's own, gone when the program ends.
// Permission bits cannot stand in for them, since tests may run as root.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// Why mounts are not possible here; empty when they are.
inline QString& MotivoSinMontajes() {
    static QString motivo = QStringLiteral("not prepared");
    return motivo;
}

namespace faults_detalle {
inline bool EscribirArchivo(const char* ruta, const QByteArray& b) {
    const int fd = ::open(ruta, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, b.constData(), static_cast<size_t>(b.size())) == b.size();
    ::close(fd);
    return ok;
}
} // namespace faults_detalle

// Called first in main, while the program has one thread: root gets a mount
// namespace of its own; anyone else one inside a user namespace, where they are root.
inline void PrepararMontajes() {
    QString& motivo = MotivoSinMontajes();
    if (::unshare(CLONE_NEWNS) != 0) {
        const QByteArray uid = QByteArray::number(static_cast<qulonglong>(getuid()));
        const QByteArray gid = QByteArray::number(static_cast<qulonglong>(getgid()));
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            motivo =
                QStringLiteral("no mount namespace: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        faults_detalle::EscribirArchivo("/proc/self/setgroups", "deny");
        if (!faults_detalle::EscribirArchivo("/proc/self/uid_map", "0 " + uid + " 1") ||
            !faults_detalle::EscribirArchivo("/proc/self/gid_map", "0 " + gid + " 1")) {
            motivo = QStringLiteral("no user namespace mapping");
            return;
        }
    }
    // Nothing mounted here may reach the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        motivo = QStringLiteral("cannot make mounts private: ") +
                 QString::fromLocal8Bit(strerror(errno));
        return;
    }
    motivo.clear();
}

// A tmpfs of the given size on a fresh folder.
class TMontaje {
  public:
    explicit TMontaje(const char* tamano) {
        if (!MotivoSinMontajes().isEmpty())
            return;
        const QByteArray opciones = QByteArray("size=") + tamano;
        FMontado = ::mount("tmpfs", QFile::encodeName(FDir.path()).constData(), "tmpfs",
                           MS_NOSUID | MS_NODEV, opciones.constData()) == 0;
    }
    ~TMontaje() {
        if (FMontado)
            ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
    }
    TMontaje(const TMontaje&) = delete;
    TMontaje& operator=(const TMontaje&) = delete;

    bool Montado() const { return FMontado; }
    QString Ruta(const QString& nombre) const { return FDir.filePath(nombre); }
    QStringList Contenido() const {
        return QDir(FDir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }
    // Writes a filler file until the disk refuses more.
    bool Llenar() {
        QFile f(Ruta(QStringLiteral("relleno")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray bloque(4096, 'x');
        while (f.write(bloque) == bloque.size()) {
        }
        return f.error() != QFileDevice::NoError;
    }
    bool Vaciar() { return QFile::remove(Ruta(QStringLiteral("relleno"))); }
    bool Escribible() {
        return ::mount(nullptr, QFile::encodeName(FDir.path()).constData(), nullptr,
                       MS_REMOUNT | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    bool SoloLectura() {
        return ::mount(nullptr, QFile::encodeName(FDir.path()).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

  private:
    QTemporaryDir FDir;
    bool FMontado = false;
};
