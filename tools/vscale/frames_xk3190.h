// The XK3190 / XK3118 indicators the virtual scale imitates: the 12-byte STX frame,
// the "=" streams in either order, the 15-byte "W" frame, and the command mode that
// answers requests addressed to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frames.h"

namespace vscale {

// <STX>, sign, six digits, decimals, XOR (two characters), <ETX>.
std::string Xk3190Frame(const Reading& r);
// "=" and the seven display characters least significant first, then the sign (0, "-",
// or 1 on the A22); or the sign first and the characters in reading order.
std::string Xk3190EqualsFrame(const Reading& r, bool reversed, bool a22);
// "W", G or N, seven characters, "kg", XOR, CR LF; over range: blanks, OL, 23, CR LF.
std::string Xk3190WFrame(const Reading& r);

// Cuts <STX> ... <ETX> requests out of the received bytes.
class Xk3190Requests {
  public:
    std::vector<std::string> Feed(std::string_view bytes);

  private:
    std::string request_;
    bool open_ = false;
};

// What a request asks of the scale at that address.
enum class Xk3190Verb { None, Send, Zero, Tare };
struct Xk3190Reply {
    Xk3190Verb verb = Xk3190Verb::None;
    std::string answer; // sent after the verb is carried out; empty: no answer
};
// The indicator's answer to one request (from <STX> to <ETX> included), or none when
// it is not addressed to it or its checksum fails. answer is filled later for Send.
Xk3190Reply Xk3190Answer(const std::string& request, int address, bool a22);
// The answer to B (gross), C (tare) or D (net) at that address, or to the A22's read.
std::string Xk3190WeightAnswer(const Reading& r, char command, int address, bool a22);

} // namespace vscale
