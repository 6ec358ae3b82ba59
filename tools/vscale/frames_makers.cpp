/*
 * Builds the complete frame, framing bytes included, for each maker's format from one Reading.
 * MakerFrame picks the builder by format; each builder takes the displayed weight from Shown(),
 * rounds it through Fixed, Field or Counts and adds its own sign, status and check characters. The
 * builders keep no state, so equal readings give equal frames. How a condition is shown differs by
 * format, and MakerHas tells which formats can show an overload or an error, so it must change
 * together with the builders.
 */
#include "frames_makers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vscale {
namespace {

// Drops the minus of a value that rounds to zero: -0.0004 with 3 decimals prints as -0.000 and
// comes back as 0.000. Negative relies on this.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), v);
    std::string s = buf;
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// The magnitude in at most `width` characters, dropping decimals before integer digits,
// right-justified with `fill`.
std::string Field(double v, int decimals, std::size_t width, char fill) {
    std::string s = Fixed(std::fabs(v), decimals);
    // With width 8, 12345.678 takes 9 characters at 3 decimals, so it is formatted again at 2 and
    // becomes 12345.68. Each pass rounds the original value, not the previous text.
    for (int d = decimals - 1; s.size() > width && d >= 0; --d)
        s = Fixed(std::fabs(v), d);
    if (s.size() < width)
        s.insert(0, width - s.size(), fill);
    return s;
}

// Looks at the rounded text rather than at v, so the sign agrees with the digits sent: at 3
// decimals -0.0004 is not negative and -0.0006 is.
bool Negative(double v, int decimals) {
    return Fixed(v, decimals)[0] == '-';
}

char Hex(unsigned n) {
    return "0123456789ABCDEF"[n & 0x0F];
}

std::string HexByte(unsigned b) {
    return {Hex(b >> 4), Hex(b)};
}

char UnitLetter(const std::string& u) {
    return u == "lb" ? 'L' : u == "g" ? 'G' : u == "oz" ? 'O' : u == "t" ? 'T' : 'K';
}

// The weight without sign or point, in units of the last decimal: 12.5 with 3 decimals gives
// 12500. llround absorbs the binary error that a plain cast would truncate.
long long Counts(double v, int decimals) {
    return std::llround(std::fabs(v) * std::pow(10.0, decimals));
}

// Flintec FT-10 indicated weight, address 01, streamed: status, sign, 8 characters.
std::string Flintec(const Reading& r) {
    if (r.condition == Condition::Overload)
        return "01I+\r\n";
    if (r.condition == Condition::Error)
        return "01IO\r\n";
    const double v = r.Shown();
    return std::string("01I") + (r.stable ? 'S' : 'D') + (Negative(v, r.decimals) ? '-' : '+') +
           Field(v, r.decimals, 8, '0') + "\r\n";
}

// Flintec FT-13: STA (decimals, x1), STB (net, sign, overload, motion), STC "0", six
// weight and six tare digits, CR, the byte that sums the frame to zero.
std::string FlintecContinuo(const Reading& r) {
    // The digits carry no point, so the same d must scale both weights and go into the first
    // status byte; 3 decimals give 0x68 | 5 = 0x6D. A reading with 6 decimals is sent with 5.
    const int d = std::clamp(r.decimals, 0, 5);
    const double v = r.Shown();
    const bool over = r.condition == Condition::Overload;
    std::string s = "\x02";
    s += static_cast<char>(0x68 | (2 + d));
    // Net is 1, negative 2, overload 4 and motion 8, on top of 0x30. Under overload the weight
    // digits are sent as zero, so the sign flag stays clear too.
    s += static_cast<char>(0x30 | (r.tareActive ? 1 : 0) | (!over && Negative(v, d) ? 2 : 0) |
                           (over ? 4 : 0) | (r.stable ? 0 : 8));
    s += '0';
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6lld", over ? 0LL : std::min(Counts(v, d), 999999LL));
    s += buf;
    std::snprintf(buf, sizeof buf, "%6lld",
                  r.tareActive ? std::min(Counts(r.tare, d), 999999LL) : 0LL);
    s += buf;
    s += '\r';
    unsigned sum = 0;
    for (unsigned char c : s)
        sum += c;
    // The two's complement of the low byte: a sum of 0x1F3 leaves 0xF3, and 0x100 - 0xF3 = 0x0D.
    // The outer mask turns 0x100 into 0 when the sum is already a multiple of 256.
    s += static_cast<char>((0x100 - (sum & 0xFF)) & 0xFF);
    return s;
}

// Condec continuous (Transcell): polarity, 8 characters, unit letter, G/N, status.
std::string Condec(const Reading& r) {
    const double v = r.Shown();
    std::string s = "\x02";
    if (r.condition == Condition::Overload) {
        // Nine characters in place of the sign and the 8-character weight, so unit, G/N and status
        // keep their positions.
        s += "^&&&&&&&&";
    } else {
        s += Negative(v, r.decimals) ? '-' : ' ';
        s += Field(v, r.decimals, 8, ' ');
    }
    s += UnitLetter(r.unit);
    s += r.tareActive ? 'N' : 'G';
    // Overload hides error, and either hides motion. An error still sends the weight; only this
    // letter tells it apart.
    s += r.condition == Condition::Overload ? 'O'
         : r.condition == Condition::Error  ? 'I'
         : r.stable                         ? ' '
                                            : 'M';
    return s + "\r\n";
}

// Bilanciai/B-Tek extended string: net and tare with sign and point, unit, four hex
// status digits (s2: stable, overload; s3: tare entered, weight not valid).
std::string Btek(const Reading& r) {
    const double v = r.Shown();
    const auto campo = [&](double x) {
        std::string f = Field(x, r.decimals, 7, ' ');
        const std::size_t p = f.find_first_not_of(' ');
        // The sign goes right before the first digit, after the blanks: 12.34 with 3 decimals is
        // padded to 7 characters, becomes +12.340 behind one blank, and is then filled on the left
        // to 9.
        f.insert(p == std::string::npos ? f.size() : p, 1, Negative(x, r.decimals) ? '-' : '+');
        return f.size() < 9 ? std::string(9 - f.size(), ' ') + f : f;
    };
    std::string unit = r.unit.substr(0, 2);
    unit.resize(2, ' ');
    const unsigned s2 =
        (r.stable ? 0x2 : 0) | (r.condition == Condition::Overload ? 0x4 : 0);
    const unsigned s3 = (r.tareActive ? 0x1 : 0) | (r.condition == Condition::Error ? 0x4 : 0);
    return "$" + campo(v) + " " + campo(r.tareActive ? r.tare : 0) + " " + unit + " 0" + Hex(s2) +
           Hex(s3) + "0\r\n";
}

// Pavone: status byte (bit 1 stable, bit 3 tare), 8 characters, ETX, XOR from STX.
std::string Pavone(const Reading& r) {
    const double v = r.Shown();
    std::string s = "\x02";
    s += static_cast<char>(0x30 | (r.stable ? 0x02 : 0) | (r.tareActive ? 0x08 : 0));
    if (r.condition == Condition::Overload) {
        s += "^^^^^^^^";
    } else if (r.condition == Condition::Error) {
        s += "________";
    } else {
        std::string f = Field(v, r.decimals, 7, ' ');
        s += ' ';
        if (Negative(v, r.decimals)) {
            const std::size_t p = f.find_first_not_of(' ');
            f[p - 1] = '-';
        }
        s += f;
    }
    unsigned x = 0;
    for (unsigned char c : s)
        x ^= c;
    return s + "\x03" + HexByte(x) + "\x04";
}

// Laumas remote-display string: net, gross, XOR of what lies between "&" and "\".
std::string Laumas(const Reading& r) {
    const auto campo = [&](double x) {
        if (r.condition == Condition::Overload)
            return std::string("^^^^^^");
        // The minus uses one of the six positions, so a negative value has 5 left for its digits:
        // -12.5 with 3 decimals gives -12.50.
        std::string f = Field(x, r.decimals, Negative(x, r.decimals) ? 5 : 6, '0');
        return Negative(x, r.decimals) ? "-" + f : f;
    };
    const std::string cuerpo = "N" + campo(r.Shown()) + "L" + campo(r.gross);
    unsigned x = 0;
    for (unsigned char c : cuerpo)
        x ^= c;
    return "&" + cuerpo + "\\" + HexByte(x) + "\r";
}

// Digi-Star scoreboard: six positions; motion replaces the last digit by "-".
std::string DigiStar(const Reading& r) {
    const double v = r.Shown();
    std::string f = Field(v, r.decimals, 6, ' ');
    if (Negative(v, r.decimals))
        f[0] = '-';
    if (!r.stable)
        f.back() = '-';
    return "\x02" + f + "\r";
}

// Shimadzu with the stability prefix: S/U, blank or "-", 8 characters, unit, CR LF.
std::string Shimadzu(const Reading& r) {
    if (r.condition == Condition::Overload)
        return "     OL     \r\n";
    const double v = r.Shown();
    std::string unit = r.unit.substr(0, 2);
    unit.resize(2, ' ');
    return std::string(r.stable ? "S" : "U") + (Negative(v, r.decimals) ? '-' : ' ') +
           Field(v, r.decimals, 8, ' ') + unit + "\r\n";
}

// Marques: nine digits, no point, only stable weights above zero.
std::string Mobba(const Reading& r) {
    const double v = r.Shown();
    // Tests the rounded count, so a load too small to show on the last decimal sends nothing
    // either.
    if (!r.stable || r.condition != Condition::Normal || Counts(v, r.decimals) == 0 ||
        Negative(v, r.decimals))
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%09lld", std::min(Counts(v, r.decimals), 999999999LL));
    return std::string("\x02") + buf + "\x03";
}

} // namespace

std::string MakerFrame(FrameFormat f, const Reading& r) {
    switch (f) {
    case FrameFormat::Flintec:
        return Flintec(r);
    case FrameFormat::FlintecContinuo:
        return FlintecContinuo(r);
    case FrameFormat::Condec:
        return Condec(r);
    case FrameFormat::Btek:
        return Btek(r);
    case FrameFormat::Pavone:
        return Pavone(r);
    case FrameFormat::Laumas:
        return Laumas(r);
    case FrameFormat::DigiStar:
        return DigiStar(r);
    case FrameFormat::Shimadzu:
        return Shimadzu(r);
    case FrameFormat::Mobba:
        return Mobba(r);
    default:
        return {};
    }
}

// FlintecContinuo, Laumas and Shimadzu show an overload but do not look at an error, which is why
// they are absent from the second list.
bool MakerHas(FrameFormat f, Condition c) {
    switch (c) {
    case Condition::Normal:
        return true;
    case Condition::Overload:
        return f == FrameFormat::Flintec || f == FrameFormat::FlintecContinuo ||
               f == FrameFormat::Condec || f == FrameFormat::Btek || f == FrameFormat::Pavone ||
               f == FrameFormat::Laumas || f == FrameFormat::Shimadzu;
    case Condition::Error:
        return f == FrameFormat::Flintec || f == FrameFormat::Condec || f == FrameFormat::Btek ||
               f == FrameFormat::Pavone;
    }
    return false;
}

} // namespace vscale
