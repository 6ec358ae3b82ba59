// Frame texts of the indicator families the virtual scale imitates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vscale {

enum class FrameFormat {
    Generic,  // ST,GS,+  12.450kg
    AnD,      // ST,+00012.45 kg
    Sics,     // S S     12.345 kg
    Ohaus,    //     12.345 kg ?
    Zelmora0, // = 0.12450  (the reader multiplies by 100)
    Zelmora1, // =  12.450
    Zelmora2, // STX + 4 status chars + 5 number chars + ETX
    Zelmora3, // ST    12.450kg  (number within the first 12 chars)
    Zelmora4, // 0012.450kg  (exactly 10 chars)
};

// What a frame shows: the weight on display (net while a tare is held, gross otherwise).
struct Reading {
    double gross = 0;
    double tare = 0;
    bool tareActive = false;
    bool stable = true;
    std::string unit = "kg";
    int decimals = 3;

    double Shown() const { return tareActive ? gross - tare : gross; }
};

std::optional<FrameFormat> FrameFormatFromName(std::string_view name);
std::string_view FrameFormatName(FrameFormat f);

// One frame, line end included.
std::string FormatFrame(FrameFormat f, const Reading& r, std::string_view eol);

} // namespace vscale
