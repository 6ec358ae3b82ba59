// The far end of the line on POSIX: the master side of a pseudo-terminal.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "AppTest.h"

TPty::TPty() {
    int slave = -1;
    char nombre[256] = {};
    if (openpty(&FMaster, &slave, nombre, nullptr, nullptr) != 0)
        qFatal("openpty failed");
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    // Nobody holds the slave open: the window's port is its only user.
    ::close(slave);
    fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    FSlavePath = QString::fromLocal8Bit(nombre);
}

TPty::~TPty() {
    ::close(FMaster);
}

qint64 TPty::LeerAhora(char* buf, qint64 n) {
    const ssize_t r = ::read(FMaster, buf, static_cast<size_t>(n));
    return r > 0 ? r : 0;
}

qint64 TPty::EscribirAhora(const char* b, qint64 n) {
    const ssize_t r = ::write(FMaster, b, static_cast<size_t>(n));
    return r > 0 ? r : 0;
}
