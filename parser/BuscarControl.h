// The search for the characters that cut frames (line ends, STX, ETX): all of them are
// control codes below 14, and frame text is nearly all printable.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace buscar_control {

constexpr std::uint64_t kUnos = 0x0001000100010001ULL;
constexpr std::uint64_t kAltos = 0x8000800080008000ULL;

// Lanes of x (four 16-bit characters) below 14, as the top bit of each lane. Exact for
// the lowest such lane: a lane borrows only from one that is marked itself.
constexpr std::uint64_t LanesDeControl(std::uint64_t x) {
    return (x - 14 * kUnos) & ~x & kAltos;
}

// The first character from Desde on for which Es holds (Es, a lambda, holds for codes
// below 14 only), or npos. Eight characters take one test when none is a control code; where
// one is, the characters from the first control code on are looked at one by one (a
// tab is no frame end).
template <class TEs> std::size_t Buscar(std::u16string_view s, std::size_t Desde, TEs Es) {
    const std::size_t n = s.size();
    std::size_t i = Desde;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, s.data() + i, sizeof x);
        std::memcpy(&y, s.data() + i + 4, sizeof y);
        const std::uint64_t cx = LanesDeControl(x);
        const std::uint64_t cy = LanesDeControl(y);
        if ((cx | cy) == 0)
            continue;
        std::size_t k = i;
        if constexpr (std::endian::native == std::endian::little)
            k += cx != 0 ? static_cast<std::size_t>(std::countr_zero(cx)) / 16
                         : 4 + static_cast<std::size_t>(std::countr_zero(cy)) / 16;
        for (; k < i + 8; ++k)
            if (Es(s[k]))
                return k;
    }
    if (i + 4 <= n) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, sizeof x);
        if (LanesDeControl(x) == 0)
            i += 4;
    }
    for (; i < n; ++i)
        if (Es(s[i]))
            return i;
    return std::u16string_view::npos;
}

} // namespace buscar_control
