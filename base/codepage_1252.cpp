/*
 * Converts between bytes and UTF-16 text through a fixed table, one unit for one unit both ways,
 * so the output has the length of the input and positions match.
 */
#include "codepage.h"

#include <array>

namespace {

// 0x80-0x9F of Windows-1252; the five holes map to themselves as Windows maps them.
constexpr std::array<char16_t, 32> kAlto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t Decode(std::uint8_t b) {
    return (b >= 0x80 && b <= 0x9F) ? kAlto[b - 0x80] : static_cast<char16_t>(b);
}

std::uint8_t Encode(char16_t c) {
    // Codes here equal their byte. U+0080 to U+009F go to the table search instead, where the five
    // holes alone match themselves.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < kAlto.size(); ++i)
        if (kAlto[i] == c)
            return static_cast<std::uint8_t>(0x80 + i);
    // A character beyond U+FFFF arrives as two surrogates, so it becomes two question marks.
    return '?';
}

} // namespace

// Replaces whatever out held before.
void AnsiToString(std::span<const std::uint8_t> bytes, String& out) {
    out.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = Decode(bytes[i]);
}

String AnsiToString(std::span<const std::uint8_t> bytes) {
    String r;
    AnsiToString(bytes, r);
    return r;
}

std::vector<std::uint8_t> StringToAnsi(std::u16string_view s) {
    std::vector<std::uint8_t> r(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        r[i] = Encode(s[i]);
    return r;
}
