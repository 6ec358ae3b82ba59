/*
 * Builds a raw-mode termios from the line settings, editing the caller's structure in place. Each
 * group of flags is cleared before the chosen bits are set, so nothing of the device's earlier
 * mode mixes in. The rate comes last, from a table of exact matches. After a false return the
 * structure may be half changed and must not be applied.
 */
#include "SerialTermios_posix.h"

#include <array>
#include <utility>

speed_t StandardSpeed(std::int32_t baud) {
    static constexpr std::array<std::pair<std::int32_t, speed_t>, 30> kRates = {{
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    }};
    for (const auto& [rate, code] : kRates)
        if (rate == baud)
            return code;
    // Zero can mean "not found" because B0, the hang-up code, is not in the table.
    return 0;
}

bool BuildTermios(termios& t, const TCommState& st, bool& customBaud) {
    customBaud = false;
    if (st.BaudRate <= 0)
        return false;

    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    // Reads return at once with what is queued; the descriptor is non-blocking too.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    // CSIZE is a field of several bits: cfmakeraw leaves CS8 there, and CS7 ORed onto it would
    // still mean 8 bits.
    t.c_cflag &= ~CSIZE;
    switch (st.ByteSize) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    case 8:
        t.c_cflag |= CS8;
        break;
    default:
        return false;
    }

    // cfmakeraw does not clear CMSPAR, so an earlier mark or space setting would otherwise
    // survive. With CMSPAR on, PARODD selects mark and its absence space.
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (st.Parity) {
    case 0:
        break;
    case 1:
        t.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        t.c_cflag |= PARENB;
        break;
    case 3:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 4:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        return false;
    }
    t.c_iflag &= ~(INPCK | ISTRIP);
    if (st.fParity)
        t.c_iflag |= INPCK;

    // POSIX has no 1.5 stop bits; two is the nearer framing.
    switch (st.StopBits) {
    case 0:
        t.c_cflag &= ~CSTOPB;
        break;
    case 1:
    case 2:
        t.c_cflag |= CSTOPB;
        break;
    default:
        return false;
    }

    // CRTSCTS is one flag for both directions, so either half of the request turns on both.
    if (st.fOutxCtsFlow || st.fRtsControl == kRtsControlHandshake)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (st.fOutX)
        t.c_iflag |= IXON;
    if (st.fInX)
        t.c_iflag |= IXOFF;

    speed_t speed = StandardSpeed(st.BaudRate);
    // For example, 250000 is not in the table: customBaud becomes true and B38400 is stored.
    if (speed == 0) {
        customBaud = true;
        speed = B38400; // placeholder until the exact rate is set
    }
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}
