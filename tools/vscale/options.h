// Command-line options of the virtual scale.
#pragma once

#include "frames.h"
#include "line_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vscale {

enum class SendMode { Continuous, Demand, Print };

struct Options {
    FrameFormat format = FrameFormat::Generic;
    SendMode mode = SendMode::Continuous;
    double rate = 5;                        // frames per second, continuous mode
    std::vector<std::string> commands{"P"}; // requests answered in demand mode
    std::string eol = "\r\n";
    std::string unit = "kg";
    int decimals = -1; // -1: by unit (kg 3, lb 2, g 1)
    double weight = 0;
    double settle = 1.5;
    double drift = 0.9; // in divisions
    double autoSeconds = 0;
    double capacity = 30;
    std::optional<std::uint32_t> seed;
    std::string link;
    std::string user;      // owner to give the port to
    unsigned onlyBaud = 0; // 0: any speed
    std::optional<CharFormat> onlyFormat;
    bool noStdin = false;
    bool ignoreTare = false; // a scale whose protocol has no tare command
    bool checksum = false;   // Toledo: a checksum after each frame
    int address = 1;         // XK3190 command mode: the indicator's address, 1 to 26
    bool a22 = false;        // XK3190: the A22's sign byte and requests
    Condition condition = Condition::Normal;
    bool pieces = false;
    bool log = false;
    bool help = false;

    int Decimals() const;
};

// False with a one-line reason on a bad command line.
bool ParseOptions(int argc, const char* const argv[], Options& out, std::string& error);

// Spanish first, then English.
std::string HelpText();

} // namespace vscale
