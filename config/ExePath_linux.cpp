/*
 * Resolves the /proc/self/exe link, doubling the buffer until the path fits.
 */
#include <unistd.h>

#include "FileIo.h"

std::filesystem::path ExecutablePath() {
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        // readlink cuts silently and adds no terminator, so 256 bytes in a 256-byte buffer means
        // another try with 512.
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}
