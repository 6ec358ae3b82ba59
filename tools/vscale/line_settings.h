// The line settings the program on the other end chose, as the pty pair shows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vscale {

struct CharFormat {
    int dataBits = 8;
    char parity = 'N'; // N, E or O
    int stopBits = 1;

    bool operator==(const CharFormat&) const = default;
};

struct LineSettings {
    unsigned baud = 0;
    CharFormat format;
};

// "8N1", "7E1", ... (data bits 5-8, parity N/E/O, stop bits 1-2).
std::optional<CharFormat> CharFormatFromText(std::string_view text);
std::string CharFormatText(const CharFormat& f);

// Reads the settings of the line behind fd (either side of a pty pair: Linux keeps one
// set of termios for both). The speed is exact, non-standard rates included.
bool ReadLineSettings(int fd, LineSettings& out);

// Tries to store `f` on the line and reads it back; true when it stuck. Used once, before
// anyone opens the pty, to learn whether this kernel lets a pty show a character format.
bool CharFormatSticks(int fd, const CharFormat& f);

} // namespace vscale
