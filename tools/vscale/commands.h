// Commands reaching the scale: request and key lines from the serial line, and the
// operator's lines on stdin.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vscale {

// Cuts the received bytes into command lines. A line ends at CR or LF, and a CR LF pair ends
// only one; an empty line ended by CR is the lone-CR request and comes out as "CR".
class CommandSplitter {
  public:
    std::vector<std::string> Feed(std::string_view bytes);

  private:
    std::string line_;
    bool afterCr_ = false;
};

enum class PortAction { Zero, Tare, Request, Ignore };

// Z and T are understood in every mode; a request is any of `requests` (exact text, "CR" for
// the lone CR).
PortAction ClassifyPortCommand(const std::string& command,
                               const std::vector<std::string>& requests);

enum class OperatorVerb { Load, Unload, Print, Zero, Tare, Quit, Empty, Unknown, BadNumber };

struct OperatorCommand {
    OperatorVerb verb = OperatorVerb::Unknown;
    double value = 0;
};

// "load 12.5", "unload", "p", "z", "t", "q" (case-insensitive, surrounding blanks ignored).
OperatorCommand ParseOperatorLine(std::string_view line);

// The text with control characters written as \r, \n, \xNN, for the log.
std::string Escaped(std::string_view bytes);

} // namespace vscale
