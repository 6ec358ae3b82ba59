/*
 * Converts between bytes and UTF-16 text with the Windows calls, twice each way: the first call
 * has no buffer and returns the length needed, the second fills a buffer of that size.
 */
#include "codepage.h"

#include <windows.h>

namespace {
// No best-fit look-alikes: a missing character becomes the default character.
constexpr DWORD kFlags = WC_NO_BEST_FIT_CHARS;
} // namespace

void AnsiToString(std::span<const std::uint8_t> bytes, String& out) {
    out.clear();
    // The Windows call rejects a zero length, so empty input ends here with out already cleared.
    if (bytes.empty())
        return;
    const auto* src = reinterpret_cast<const char*>(bytes.data());
    const int n = static_cast<int>(bytes.size());
    const int len = MultiByteToWideChar(CP_ACP, 0, src, n, nullptr, 0);
    if (len <= 0)
        return;
    out.resize(static_cast<std::size_t>(len));
    // The cast holds because wchar_t is 16 bits on Windows, like char16_t.
    MultiByteToWideChar(CP_ACP, 0, src, n, reinterpret_cast<wchar_t*>(out.data()), len);
}

String AnsiToString(std::span<const std::uint8_t> bytes) {
    String r;
    AnsiToString(bytes, r);
    return r;
}

std::vector<std::uint8_t> StringToAnsi(std::u16string_view s) {
    std::vector<std::uint8_t> r;
    if (s.empty())
        return r;
    const auto* src = reinterpret_cast<const wchar_t*>(s.data());
    const int n = static_cast<int>(s.size());
    // The length is asked for because some code pages use two bytes for a character.
    const int len = WideCharToMultiByte(CP_ACP, kFlags, src, n, nullptr, 0, nullptr, nullptr);
    if (len <= 0)
        return r;
    r.resize(static_cast<std::size_t>(len));
    WideCharToMultiByte(CP_ACP, kFlags, src, n, reinterpret_cast<char*>(r.data()), len,
                        nullptr, nullptr);
    return r;
}
