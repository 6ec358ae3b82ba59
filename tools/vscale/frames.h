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
    Toledo,   // STX SWA SWB SWC, 6 weight + 6 tare digits, CR, optional checksum
    Cas22,    // ST,GS,1<lamp>,000013.5 kg  (device byte and lamp byte)
    Dini485,  // 01ST,GS,    12.5,kg  (RS-485 instrument code first)
    Sbi,      // +   1255.7 g    (Sartorius, no unit while moving)
    Nci,      // LF weight CR LF status CR ETX, answering W, S and Z
    Sma,      // LF srnmf + 10-char weight + 3-char unit CR
    Rlws,     // STX, sign, 7-char weight, unit letter, G/N, status letter
    Cardinal, // CR, sign, 6 digits, status, unit, g/n, ETX
    // Makers' own formats (frames_makers.cpp)
    Flintec,         // 01IS+000012.5  (FT-10, address 01)
    FlintecContinuo, // STX, status A/B/C, 6 + 6 digits, CR, byte sum to zero (FT-13)
    Condec,          // STX, polarity, 8-char weight, unit letter, G/N, status
    Btek,            // $  +12.340    +2.000 kg 0210  (Bilanciai/B-Tek extended)
    Pavone,          // STX, status byte, 8-char weight, ETX, XOR hex, EOT
    Laumas,          // &N012.500L012.500\hh  (net, gross, XOR)
    DigiStar,        // STX, 6 positions, CR; motion replaces the last digit by "-"
    Shimadzu,        // S   12.500kg  (stability prefix, sign, 8 characters, unit)
    Mobba,           // STX, 9 digits without a point, ETX: stable weights above zero only
    // XK3190 / XK3118 indicators
    Xk3190,         // STX, sign, 6 digits, decimals, XOR, ETX; no line end
    Xk3190Inverso,  // =543.2100  least significant first, sign last; no line end
    Xk3190Normal,   // =0012.345  sign first, reading order; no line end
    Xk3190W,        // WG004.139kg3D CR LF
    Xk3190Comandos, // answers <STX> address command XOR <ETX> requests
};

// What the display is showing besides a weight.
enum class Condition { Normal, Overload, Error };

// What a frame shows: the weight on display (net while a tare is held, gross otherwise).
struct Reading {
    double gross = 0;
    double tare = 0;
    bool tareActive = false;
    bool stable = true;
    std::string unit = "kg";
    int decimals = 3;
    Condition condition = Condition::Normal;
    bool pieces = false;   // a count on display, not a weight
    bool checksum = false; // Toledo: the indicator is set to send its checksum
    bool a22 = false;      // XK3190: the A22's sign byte 1 and its requests

    double Shown() const { return tareActive ? gross - tare : gross; }
};

std::optional<FrameFormat> FrameFormatFromName(std::string_view name);
std::string_view FrameFormatName(FrameFormat f);

// One frame, line end included. Formats with a framing of their own (Toledo, NCI, SMA,
// Cardinal) ignore eol.
std::string FormatFrame(FrameFormat f, const Reading& r, std::string_view eol);

// Whether the family's frames can say so; those without it cannot imitate it.
bool FormatHas(FrameFormat f, Condition c);
bool FormatHasPieces(FrameFormat f);

// NCI: the answer to S and to Z (status bytes alone), and to a command it does not know.
std::string NciStatusAnswer(const Reading& r);
std::string NciUnknownAnswer();

} // namespace vscale
