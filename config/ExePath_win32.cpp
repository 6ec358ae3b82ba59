/*
 * Asks Windows for the module's path, doubling the buffer until it fits.
 */
#include <windows.h>

#include "FileIo.h"

std::filesystem::path ExecutablePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        // A cut path returns the whole buffer size, so only a smaller count proves that it fitted.
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}
