#include "frames.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vscale {
namespace {

constexpr std::array<std::pair<std::string_view, FrameFormat>, 9> kNames{{
    {"generic", FrameFormat::Generic},
    {"and", FrameFormat::AnD},
    {"sics", FrameFormat::Sics},
    {"ohaus", FrameFormat::Ohaus},
    {"zelmora0", FrameFormat::Zelmora0},
    {"zelmora1", FrameFormat::Zelmora1},
    {"zelmora2", FrameFormat::Zelmora2},
    {"zelmora3", FrameFormat::Zelmora3},
    {"zelmora4", FrameFormat::Zelmora4},
}};

// Fixed-point text; a value that rounds to zero never shows as "-0.000".
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, v);
    std::string s = buf;
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Fixed text with as many of the wanted decimals as fit in maxLen characters; fixed-width
// fields lose precision before they lose their integer digits.
std::string Fitted(double v, int decimals, std::size_t maxLen) {
    std::string s = Fixed(v, decimals);
    for (int d = decimals - 1; s.size() > maxLen && d >= 0; --d)
        s = Fixed(v, d);
    return s;
}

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
    if (!ShowsNegative(v, decimals))
        return Padded(Fitted(v, decimals, width), width, '0');
    return "-" + Padded(Fitted(-v, decimals, width - 1), width - 1, '0');
}

std::string Generic(const Reading& r) {
    const double v = r.Shown();
    const bool neg = ShowsNegative(v, r.decimals);
    return std::string(r.stable ? "ST," : "US,") + (r.tareActive ? "NT," : "GS,") +
           (neg ? "-" : "+") + Padded(Fitted(neg ? -v : v, r.decimals, 8), 8, ' ') + r.unit;
}

std::string AnD(const Reading& r) {
    const double v = r.Shown();
    const bool neg = ShowsNegative(v, r.decimals);
    return std::string(r.stable ? "ST," : "US,") + (neg ? "-" : "+") +
           Padded(Fitted(neg ? -v : v, r.decimals, 8), 8, '0') + Padded(r.unit, 3, ' ');
}

std::string Sics(const Reading& r) {
    return std::string(r.stable ? "S S " : "S D ") +
           Padded(Fitted(r.Shown(), r.decimals, 10), 10, ' ') + " " + r.unit;
}

std::string Ohaus(const Reading& r) {
    return Padded(Fitted(r.Shown(), r.decimals, 10), 10, ' ') + " " + r.unit +
           (r.stable ? "" : " ?") + (r.tareActive ? " N" : "");
}

std::string Zelmora0(const Reading& r) {
    // The reader multiplies this mode's number by 100, so send the hundredth part.
    return "= " + Padded(Fitted(r.Shown() / 100.0, r.decimals + 2, 7), 7, ' ');
}

std::string Zelmora1(const Reading& r) {
    return "= " + Padded(Fitted(r.Shown(), r.decimals, 7), 7, ' ');
}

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
    std::string unit = r.unit.substr(0, 2);
    unit.resize(2, ' ');
    return ZeroPaddedField(r.Shown(), r.decimals, 8) + unit;
}

} // namespace

std::optional<FrameFormat> FrameFormatFromName(std::string_view name) {
    for (const auto& [n, f] : kNames)
        if (n == name)
            return f;
    return std::nullopt;
}

std::string_view FrameFormatName(FrameFormat f) {
    for (const auto& [n, g] : kNames)
        if (g == f)
            return n;
    return {};
}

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
    }
    s += eol;
    return s;
}

} // namespace vscale
