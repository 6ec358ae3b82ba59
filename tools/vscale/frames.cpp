/*
 * Turns one Reading into the bytes that a scale of the chosen format would send. FormatFrame picks
 * the builder; the local builders compose their fields from a few shared helpers for rounding,
 * fitting and padding, while the XK3190 frames and those left to the default case come from the
 * other two frame headers. Formats that are plain lines get the caller's line ending, and those
 * with framing of their own are returned as built. The name table and the FormatHas functions say
 * what a format is called and which states it can express. Nothing is kept between calls.
 */
#include "frames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "frames_makers.h"
#include "frames_xk3190.h"

namespace vscale {
namespace {

// Searched in both directions, so each name and each format should appear once; the first match
// wins. The size must be raised with each new row: with too few rows the rest would be empty names
// that an empty string matches.
constexpr std::array<std::pair<std::string_view, FrameFormat>, 31> kNames{{
    {"generic", FrameFormat::Generic},
    {"and", FrameFormat::AnD},
    {"sics", FrameFormat::Sics},
    {"ohaus", FrameFormat::Ohaus},
    {"zelmora0", FrameFormat::Zelmora0},
    {"zelmora1", FrameFormat::Zelmora1},
    {"zelmora2", FrameFormat::Zelmora2},
    {"zelmora3", FrameFormat::Zelmora3},
    {"zelmora4", FrameFormat::Zelmora4},
    {"toledo", FrameFormat::Toledo},
    {"cas22", FrameFormat::Cas22},
    {"dini485", FrameFormat::Dini485},
    {"sbi", FrameFormat::Sbi},
    {"nci", FrameFormat::Nci},
    {"sma", FrameFormat::Sma},
    {"rlws", FrameFormat::Rlws},
    {"cardinal", FrameFormat::Cardinal},
    {"flintec", FrameFormat::Flintec},
    {"ft13", FrameFormat::FlintecContinuo},
    {"condec", FrameFormat::Condec},
    {"btek", FrameFormat::Btek},
    {"pavone", FrameFormat::Pavone},
    {"laumas", FrameFormat::Laumas},
    {"digistar", FrameFormat::DigiStar},
    {"shimadzu", FrameFormat::Shimadzu},
    {"mobba", FrameFormat::Mobba},
    {"xk3190", FrameFormat::Xk3190},
    {"xk3190-inv", FrameFormat::Xk3190Inverso},
    {"xk3190-normal", FrameFormat::Xk3190Normal},
    {"xk3190-w", FrameFormat::Xk3190W},
    {"xk3190-cmd", FrameFormat::Xk3190Comandos},
}};

// Fixed-point text; a value that rounds to zero never shows as "-0.000".
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, v);
    std::string s = buf;
    // A string made only of '-', '0' and '.' is a zero, so its sign goes: -0.0004 with 3 decimals
    // prints as "-0.000" and leaves as "0.000".
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Fixed text with as many of the wanted decimals as fit in maxLen characters; fixed-width
// fields lose precision before they lose their integer digits.
std::string Fitted(double v, int decimals, std::size_t maxLen) {
    // Formats again from the value instead of cutting the text, so the last digit kept is rounded:
    // 1234.567 in 7 characters becomes "1234.57". It stops at zero decimals, so an integer part
    // longer than maxLen comes back whole.
    std::string s = Fixed(v, decimals);
    for (int d = decimals - 1; s.size() > maxLen && d >= 0; --d)
        s = Fixed(v, d);
    return s;
}

// Fills on the left, which aligns the text to the right; text already at or over the width is
// returned unchanged.
std::string Padded(std::string s, std::size_t width, char fill) {
    if (s.size() < width)
        s.insert(0, width - s.size(), fill);
    return s;
}

bool ShowsNegative(double v, int decimals) {
    return Fixed(v, decimals)[0] == '-';
}

// A zero-padded field of exactly `width` characters, the sign (if any) in front.
std::string ZeroPaddedField(double v, int decimals, std::size_t width) {
    // The minus takes one place of the width and the zeros go after it: -1.25 in 8 characters is
    // "-0001.25", where padding the signed text directly would give "000-1.25".
    if (!ShowsNegative(v, decimals))
        return Padded(Fitted(v, decimals, width), width, '0');
    return "-" + Padded(Fitted(-v, decimals, width - 1), width - 1, '0');
}

// The sign stands in its own column before the blanks, so the number is formatted without it. A
// stable gross 12.5 kg with 3 decimals gives "ST,GS,+  12.500kg".
std::string Generic(const Reading& r) {
    const double v = r.Shown();
    const bool neg = ShowsNegative(v, r.decimals);
    return std::string(r.stable ? "ST," : "US,") + (r.tareActive ? "NT," : "GS,") +
           (neg ? "-" : "+") + Padded(Fitted(neg ? -v : v, r.decimals, 8), 8, ' ') + r.unit;
}

// Like Generic but with zeros as fill, no net or gross mark and the unit right-aligned in three
// places: "ST,+0012.500 kg".
std::string AnD(const Reading& r) {
    const double v = r.Shown();
    const bool neg = ShowsNegative(v, r.decimals);
    return std::string(r.stable ? "ST," : "US,") + (neg ? "-" : "+") +
           Padded(Fitted(neg ? -v : v, r.decimals, 8), 8, '0') + Padded(r.unit, 3, ' ');
}

// An overload replaces the whole weight. Otherwise the minus sign counts among the ten characters
// of the number.
std::string Sics(const Reading& r) {
    if (r.condition == Condition::Overload)
        return "S +";
    return std::string(r.stable ? "S S " : "S D ") +
           Padded(Fitted(r.Shown(), r.decimals, 10), 10, ' ') + " " + r.unit;
}

// The marks for motion and net follow the unit and are left out when they do not apply, so the
// length of the line varies.
std::string Ohaus(const Reading& r) {
    return Padded(Fitted(r.Shown(), r.decimals, 10), 10, ' ') + " " + r.unit +
           (r.stable ? "" : " ?") + (r.tareActive ? " N" : "");
}

// Two more decimals make up for the division: 12.34 with 2 decimals goes out as 0.1234, and
// nothing is lost unless the seven characters run out.
std::string Zelmora0(const Reading& r) {
    // The reader multiplies this mode's number by 100, so send the hundredth part.
    return "= " + Padded(Fitted(r.Shown() / 100.0, r.decimals + 2, 7), 7, ' ');
}

std::string Zelmora1(const Reading& r) {
    return "= " + Padded(Fitted(r.Shown(), r.decimals, 7), 7, ' ');
}

// The field has five characters with the sign and the point included, so 12.346 goes out as
// "12.35" and -1.25 just fits.
std::string Zelmora2(const Reading& r) {
    std::string s = "\x02";
    s += r.stable ? 'S' : 'M';
    s += r.tareActive ? 'N' : ' ';
    s += "  ";
    s += ZeroPaddedField(r.Shown(), r.decimals, 5);
    s += '\x03';
    return s;
}

std::string Zelmora3(const Reading& r) {
    return std::string(r.stable ? "ST" : "US") +
           Padded(Fitted(r.Shown(), r.decimals, 10), 10, ' ') + r.unit;
}

std::string Zelmora4(const Reading& r) {
    // Cutting and then resizing makes the unit exactly two characters, so "t" is sent as "t ".
    std::string unit = r.unit.substr(0, 2);
    unit.resize(2, ' ');
    return ZeroPaddedField(r.Shown(), r.decimals, 8) + unit;
}

// Whole units of the last shown decimal: the digits of fixed-point fields.
long long Counts(double v, int decimals) {
    // Rounds after scaling, so 12.34 with 2 decimals is 1234 even if the product falls just short
    // of it. The sign is dropped here; callers send it in a field of their own.
    double f = 1;
    for (int i = 0; i < decimals; ++i)
        f *= 10;
    return std::llround(std::fabs(v) * f);
}

// A number too long for the field becomes all nines instead of losing its leading digits: 1234567
// in six places is "999999".
std::string Digits(long long n, std::size_t width) {
    std::string s = std::to_string(n);
    if (s.size() > width)
        s.assign(width, '9');
    return Padded(s, width, '0');
}

// Toledo: implied decimals in SWA; sign, net, out of range, motion and kg in SWB; the
// other units in SWC. Bit 5 is always set, so the words are printable.
std::string Toledo(const Reading& r) {
    // The limit of 5 keeps 2 + d within three bits; a 6 would give 8, a bit that the status word
    // already has set.
    const int d = std::clamp(r.decimals, 0, 5);
    const double v = r.Shown();
    const bool over = r.condition == Condition::Overload;
    unsigned swb = 0x20;
    swb |= r.tareActive ? 0x01 : 0;
    // An overloaded frame carries zeros as its weight, so it gets no minus sign.
    swb |= !over && ShowsNegative(v, d) ? 0x02 : 0;
    swb |= over ? 0x04 : 0;
    swb |= r.stable ? 0 : 0x08;
    swb |= r.unit == "lb" ? 0 : 0x10;
    unsigned swc = 0x20;
    if (r.unit == "g")
        swc |= 1;
    else if (r.unit == "t")
        swc |= 2;
    else if (r.unit == "oz")
        swc |= 3;
    std::string s = "\x02";
    // With 2 decimals this is 0x20 | 0x08 | 4 = 0x2C.
    s += static_cast<char>(0x20 | 0x08 | (2 + d));
    s += static_cast<char>(swb);
    s += static_cast<char>(swc);
    s += over ? std::string(6, '0') : Digits(Counts(v, d), 6);
    s += Digits(r.tareActive ? Counts(r.tare, d) : 0, 6);
    s += '\r';
    // The checksum is the two's complement of the sum in 7 bits, taken from STX to CR, so that
    // frame and checksum together add up to 0 modulo 128. A sum ending in 0x30 gives 0x50, and a
    // sum of 0 gives 0.
    if (r.checksum) {
        unsigned sum = 0;
        for (unsigned char c : s)
            sum += c & 0x7F;
        s += static_cast<char>((0x80 - (sum & 0x7F)) & 0x7F);
    }
    return s;
}

// Overload comes before stability, so an overloaded reading says OL whether or not it is steady.
// Cas22 and Dini485 both start from this text.
std::string Header(const Reading& r) {
    return std::string(r.condition == Condition::Overload ? "OL,"
                       : r.stable                         ? "ST,"
                                                          : "US,") +
           (r.tareActive ? "NT," : "GS,");
}

// CAS 22 bytes: device 01 sends "1"; the lamp byte has bit 7 and bit 5 set, bit 6 stable,
// bit 2 gross, bit 1 tare.
std::string Cas22(const Reading& r) {
    // A stable gross reading gives 0xA0 | 0x40 | 0x04 = 0xE4. With a two-letter unit the text has
    // 20 characters, and CR LF completes the 22.
    unsigned lamp = 0xA0;
    lamp |= r.stable ? 0x40 : 0;
    lamp |= r.tareActive ? 0x02 : 0x04;
    std::string unit = r.unit.substr(0, 2);
    return Header(r) + "1" + static_cast<char>(lamp) + "," +
           ZeroPaddedField(r.Shown(), r.decimals, 8) + " " + unit;
}

std::string Dini485(const Reading& r) {
    return "01" + Header(r) + Padded(Fitted(r.Shown(), r.decimals, 8), 8, ' ') + "," +
           r.unit.substr(0, 2);
}

// Sartorius: the unit only once the balance is stable.
std::string Sbi(const Reading& r) {
    // Overload and error have fixed texts that carry no weight, so they return before any number
    // is formatted.
    switch (r.condition) {
    case Condition::Overload:
        return "Stat        H       ";
    case Condition::Error:
        return "Stat     Err 101    ";
    case Condition::Normal:
        break;
    }
    const double v = r.Shown();
    const bool neg = ShowsNegative(v, r.decimals);
    if (r.pieces)
        return std::string(neg ? "-" : "+") + " " + Padded(Fixed(std::fabs(v), 0), 8, ' ') + " pcs";
    // While the reading moves the unit is three blanks rather than nothing, which keeps the length
    // of the frame.
    std::string unit = r.stable ? r.unit.substr(0, 3) : "";
    unit.resize(3, ' ');
    return std::string(neg ? "-" : "+") + " " +
           Padded(Fitted(neg ? -v : v, r.decimals, 8), 8, ' ') + " " + unit;
}

// NCI status: byte 1 motion, at zero, RAM error; byte 2 under and over capacity, and
// bit 6 when byte 3 follows to say net.
std::string NciStatus(const Reading& r) {
    // Starting from 0x30 keeps the status printable: a stable, gross reading at zero gives "20".
    unsigned b1 = 0x30, b2 = 0x30;
    b1 |= r.stable ? 0 : 0x01;
    // The zero bit is set only in the normal condition, and for a weight that rounds to zero at
    // the shown decimals, not only for an exact 0.
    b1 |= r.condition == Condition::Normal && Counts(r.Shown(), r.decimals) == 0 ? 0x02 : 0;
    b1 |= r.condition == Condition::Error ? 0x04 : 0;
    b2 |= r.condition == Condition::Overload ? 0x02 : 0;
    std::string s;
    s += static_cast<char>(b1);
    // With a tare the second byte gains bit 6 and a third byte, "4", follows; a stable net weight
    // other than zero gives "0p4".
    if (r.tareActive)
        return s + static_cast<char>(b2 | 0x40) + "4";
    return s + static_cast<char>(b2);
}

// The status travels in the same frame as the weight, on a second line closed by CR and ETX. An
// overload fills the number with carets, while an error shows only in the status.
std::string Nci(const Reading& r) {
    const std::string unit = r.unit.substr(0, 2);
    const std::string w = r.condition == Condition::Overload
                              ? std::string(7, '^')
                              : Padded(Fitted(r.Shown(), r.decimals, 7), 7, ' ');
    return "\n" + w + unit + "\r\n" + NciStatus(r) + "\r\x03";
}

std::string Sma(const Reading& r) {
    std::string unit = r.unit.substr(0, 3);
    unit.resize(3, ' ');
    const double v = r.Shown();
    char s = ' ';
    // One letter has to hold the state, so the order matters: overload and error come before zero,
    // which would otherwise hide them on an empty scale.
    if (r.condition == Condition::Overload)
        s = 'O';
    else if (r.condition == Condition::Error)
        s = 'E';
    else if (Counts(v, r.decimals) == 0)
        s = 'Z';
    std::string out = "\n";
    out += s;
    out += '1';
    out += r.tareActive ? 'N' : 'G';
    out += r.stable ? ' ' : 'M';
    out += ' ';
    // Ten dashes and three blanks take the places of the number and the unit, so the frame keeps
    // its length.
    if (r.condition == Condition::Error)
        return out + std::string(10, '-') + "   \r";
    return out + Padded(Fitted(v, r.decimals, 10), 10, ' ') + unit + "\r";
}

// Units without a letter of their own, "kg" among them, come out as 'K'.
char UnitLetter(const std::string& unit) {
    if (unit == "lb")
        return 'L';
    if (unit == "g")
        return 'G';
    if (unit == "oz")
        return 'O';
    if (unit == "t")
        return 'T';
    return 'K';
}

std::string Rlws(const Reading& r) {
    const double v = r.Shown();
    const bool neg = ShowsNegative(v, r.decimals);
    std::string s = "\x02";
    s += neg ? '-' : ' ';
    s += Padded(Fitted(neg ? -v : v, r.decimals, 7), 7, ' ');
    s += UnitLetter(r.unit);
    s += r.tareActive ? 'N' : 'G';
    // A single letter again, so the most serious state wins: a moving scale in overload sends 'O'
    // and not 'M'.
    s += r.condition == Condition::Overload ? 'O'
         : r.condition == Condition::Error  ? 'I'
         : r.stable                         ? ' '
                                            : 'M';
    return s;
}

// The sign column is always filled, with '+' or '-', and the number is padded with zeros to six
// characters. The frame opens with CR and closes with ETX, so it takes no line ending.
std::string Cardinal(const Reading& r) {
    const double v = r.Shown();
    const bool neg = ShowsNegative(v, r.decimals);
    std::string unit = r.unit.substr(0, 2);
    unit.resize(2, ' ');
    std::string s = "\r";
    s += neg ? '-' : '+';
    s += Padded(Fitted(neg ? -v : v, r.decimals, 6), 6, '0');
    s += r.condition == Condition::Overload ? 'o' : r.stable ? ' ' : 'm';
    s += ' ' + unit + ' ';
    s += r.tareActive ? 'n' : 'g';
    s += "  \x03";
    return s;
}

} // namespace

// The comparison is exact, so capital letters do not match; an unknown name gives nullopt.
std::optional<FrameFormat> FrameFormatFromName(std::string_view name) {
    for (const auto& [n, f] : kNames)
        if (n == name)
            return f;
    return std::nullopt;
}

// The view points into the table's literals and stays valid for the whole run. A format without a
// row gives an empty view.
std::string_view FrameFormatName(FrameFormat f) {
    for (const auto& [n, g] : kNames)
        if (g == f)
            return n;
    return {};
}

// The way a case ends decides the line ending: after a break the caller's eol is added below,
// while a return sends the frame as its builder made it.
std::string FormatFrame(FrameFormat f, const Reading& r, std::string_view eol) {
    std::string s;
    switch (f) {
    case FrameFormat::Generic:
        s = Generic(r);
        break;
    case FrameFormat::AnD:
        s = AnD(r);
        break;
    case FrameFormat::Sics:
        s = Sics(r);
        break;
    case FrameFormat::Ohaus:
        s = Ohaus(r);
        break;
    case FrameFormat::Zelmora0:
        s = Zelmora0(r);
        break;
    case FrameFormat::Zelmora1:
        s = Zelmora1(r);
        break;
    case FrameFormat::Zelmora2:
        s = Zelmora2(r);
        break;
    case FrameFormat::Zelmora3:
        s = Zelmora3(r);
        break;
    case FrameFormat::Zelmora4:
        s = Zelmora4(r);
        break;
    case FrameFormat::Toledo:
        return Toledo(r);
    case FrameFormat::Cas22:
        s = Cas22(r);
        break;
    case FrameFormat::Dini485:
        s = Dini485(r);
        break;
    case FrameFormat::Sbi:
        s = Sbi(r);
        break;
    case FrameFormat::Nci:
        return Nci(r);
    case FrameFormat::Sma:
        return Sma(r);
    case FrameFormat::Rlws:
        s = Rlws(r);
        break;
    case FrameFormat::Cardinal:
        return Cardinal(r);
    case FrameFormat::Xk3190:
        return Xk3190Frame(r);
    case FrameFormat::Xk3190Inverso:
    case FrameFormat::Xk3190Normal:
        // One builder serves both digit orders, and its second argument asks for the reversed one.
        return Xk3190EqualsFrame(r, f == FrameFormat::Xk3190Inverso, r.a22);
    case FrameFormat::Xk3190W:
        return Xk3190WFrame(r);
    case FrameFormat::Xk3190Comandos:
        // Built as the answer to command 'B' from address 1, so 12.34 with 2 decimals goes out as
        // STX, "AB+00123421E" and ETX.
        return Xk3190WeightAnswer(r, 'B', 1, r.a22);
    default:
        return MakerFrame(f, r); // each with its own framing
    }
    s += eol;
    return s;
}

// Must agree with the builders: a format listed under a state needs a branch that shows it,
// directly or through Header or NciStatus. MakerHas answers for the formats built elsewhere.
bool FormatHas(FrameFormat f, Condition c) {
    switch (c) {
    case Condition::Normal:
        return true;
    case Condition::Overload:
        return MakerHas(f, c) || f == FrameFormat::Sics || f == FrameFormat::Toledo || f == FrameFormat::Cas22 ||
               f == FrameFormat::Dini485 || f == FrameFormat::Sbi || f == FrameFormat::Nci ||
               f == FrameFormat::Sma || f == FrameFormat::Rlws || f == FrameFormat::Cardinal ||
               f == FrameFormat::Xk3190W;
    case Condition::Error:
        return MakerHas(f, c) || f == FrameFormat::Sbi || f == FrameFormat::Nci || f == FrameFormat::Sma ||
               f == FrameFormat::Rlws;
    }
    return false;
}

// Sbi is the one builder here that looks at the reading's pieces flag.
bool FormatHasPieces(FrameFormat f) {
    return f == FrameFormat::Sbi;
}

// The same status bytes that close a weight frame, sent alone between LF and CR ETX; a stable
// gross zero answers "20".
std::string NciStatusAnswer(const Reading& r) {
    return "\n" + NciStatus(r) + "\r\x03";
}

// Keeps the framing of the status answer, with a question mark where the status would be.
std::string NciUnknownAnswer() {
    return "\n?\r\x03";
}

} // namespace vscale
