// What the window's fault tests share: a far end that can vanish, a device name
// that can be pointed at a new line, and the process's CPU and memory figures.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// The master side of a pty, raw and non-blocking. Nobody holds the slave open
// but the window's port, as with a real device.
class TExtremo {
  public:
    TExtremo() {
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        FSlavePath = QString::fromLocal8Bit(ptsname(master));
        ::close(slave);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        FMaster.store(master);
    }
    ~TExtremo() { Desaparecer(); }
    TExtremo(const TExtremo&) = delete;
    TExtremo& operator=(const TExtremo&) = delete;

    int Master() const { return FMaster.load(); }
    QString SlavePath() const { return FSlavePath; }
    // The scale is unplugged: the line hangs up under the port.
    void Desaparecer() {
        const int m = FMaster.exchange(-1);
        if (m >= 0)
            ::close(m);
    }
    // Writes all of b, waiting while the line is full; false once the end is gone.
    bool Escribir(const char* b, std::size_t n) {
        std::size_t hecho = 0;
        while (hecho < n) {
            const int m = FMaster.load();
            if (m < 0)
                return false;
            const ssize_t r = ::write(m, b + hecho, n - hecho);
            if (r > 0) {
                hecho += static_cast<std::size_t>(r);
                continue;
            }
            pollfd p{m, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
        return true;
    }
    // Reads and drops what the window sent; the bytes read.
    std::size_t Vaciar() {
        std::size_t total = 0;
        char buf[4096];
        for (;;) {
            const ssize_t r = ::read(FMaster.load(), buf, sizeof buf);
            if (r <= 0)
                return total;
            total += static_cast<std::size_t>(r);
        }
    }

  private:
    std::atomic<int> FMaster{-1};
    QString FSlavePath;
};

// A device name re-pointed in one step, as udev does when an adapter returns
// under a new node.
class TNombreDispositivo {
  public:
    QString Ruta() const { return FDir.filePath(QStringLiteral("ttyESCALA")); }
    bool Apuntar(const QString& destino) {
        const QString nueva = Ruta() + QStringLiteral(".nueva");
        QFile::remove(nueva);
        return QFile::link(destino, nueva) && ::rename(QFile::encodeName(nueva).constData(),
                                                       QFile::encodeName(Ruta()).constData()) == 0;
    }
    // The node goes with its device, as udev removes it: a pty number that another
    // process takes next must not answer to this name.
    bool Quitar() { return QFile::remove(Ruta()); }

  private:
    QTemporaryDir FDir;
};

inline double SegundosCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident memory so far, in MB.
inline double PicoRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}
