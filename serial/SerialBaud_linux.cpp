// termios2 lives in the kernel's headers, which clash with <termios.h>; this file
// includes only them.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

bool SetCustomBaud(int fd, std::int32_t baud) {
    termios2 t2{};
    if (ioctl(fd, TCGETS2, &t2) != 0)
        return false;
    t2.c_cflag &= ~CBAUD;
    t2.c_cflag |= BOTHER;
    t2.c_ispeed = static_cast<speed_t>(baud);
    t2.c_ospeed = static_cast<speed_t>(baud);
    return ioctl(fd, TCSETS2, &t2) == 0;
}
