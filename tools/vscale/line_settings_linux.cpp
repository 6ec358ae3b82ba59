// termios2 gives the exact speed of any rate; it comes from the kernel headers, which clash
// with <termios.h>, so this file includes only those.
#include "line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vscale {
namespace {

CharFormat FormatOf(const termios2& t) {
    CharFormat f;
    // The data bits are a multi-bit field, so it is masked and compared as a whole; testing single
    // bits would confuse the sizes.
    switch (t.c_cflag & CSIZE) {
    case CS5:
        f.dataBits = 5;
        break;
    case CS6:
        f.dataBits = 6;
        break;
    case CS7:
        f.dataBits = 7;
        break;
    default:
        f.dataBits = 8;
        break;
    }
    // PARODD means something only while PARENB is set, so a leftover PARODD still reads as 'N'.
    f.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
    f.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return f;
}

} // namespace

std::optional<CharFormat> CharFormatFromText(std::string_view text) {
    if (text.size() != 3)
        return std::nullopt;
    CharFormat f;
    if (text[0] < '5' || text[0] > '8')
        return std::nullopt;
    f.dataBits = text[0] - '0';
    // Clears the ASCII case bit, so "8n1" is read as 8N1.
    const char p = static_cast<char>(text[1] & ~0x20);
    if (p != 'N' && p != 'E' && p != 'O')
        return std::nullopt;
    f.parity = p;
    if (text[2] != '1' && text[2] != '2')
        return std::nullopt;
    f.stopBits = text[2] - '0';
    return f;
}

std::string CharFormatText(const CharFormat& f) {
    return std::string{static_cast<char>('0' + f.dataBits), f.parity,
                       static_cast<char>('0' + f.stopBits)};
}

bool ReadLineSettings(int fd, LineSettings& out) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    // With termios2 this field holds the rate as a plain number, not a B constant. Only the output
    // speed is read.
    out.baud = t.c_ospeed;
    out.format = FormatOf(t);
    return true;
}

bool CharFormatSticks(int fd, const CharFormat& f) {
    termios2 saved{};
    if (ioctl(fd, TCGETS2, &saved) != 0)
        return false;
    termios2 t = saved;
    // The old format bits have to go first, or they would mix with the new ones in the OR below.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= f.dataBits == 5 ? CS5 : f.dataBits == 6 ? CS6 : f.dataBits == 7 ? CS7 : CS8;
    if (f.parity != 'N')
        t.c_cflag |= PARENB | (f.parity == 'O' ? PARODD : 0);
    if (f.stopBits == 2)
        t.c_cflag |= CSTOPB;
    termios2 back{};
    // A successful set is not proof, since a driver may drop bits and still return 0. The format
    // therefore counts only if it reads back equal.
    const bool ok =
        ioctl(fd, TCSETS2, &t) == 0 && ioctl(fd, TCGETS2, &back) == 0 && FormatOf(back) == f;
    // Puts the line back whether or not the trial worked.
    ioctl(fd, TCSETS2, &saved);
    return ok;
}

} // namespace vscale
