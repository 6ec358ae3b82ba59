/*
 * Turns port bytes and typed lines into actions. The splitter cuts a byte stream into commands and
 * keeps the unfinished line between calls, so a command may arrive in pieces; each command can
 * then be classified as zero, tare, a configured request or nothing. Operator lines are parsed
 * separately into a verb and, for a load, a number.
 */
#include "commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vscale {
namespace {

// Control characters go too, as they sort below the blank; the cast keeps bytes above 127 from
// looking negative and being cut.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

} // namespace

std::vector<std::string> CommandSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> out;
    for (const char c : bytes) {
        const bool wasAfterCr = afterCr_;
        afterCr_ = false;
        if (c == '\n') {
            // In "P\r\n" the CR has already delivered P, so the LF adds nothing. A lone LF ends a
            // command too, but an empty one is dropped.
            if (!wasAfterCr && !line_.empty())
                out.push_back(line_);
            line_.clear();
        } else if (c == '\r') {
            // An empty line ended by CR is reported under the name CR, so that it can be listed as
            // a request.
            out.push_back(line_.empty() ? "CR" : line_);
            line_.clear();
            afterCr_ = true;
        } else if (line_.size() < 256) {
            // Past 256 bytes the rest of the line is dropped; the first 256 still come out at the
            // line end.
            line_ += c;
        }
    }
    return out;
}

PortAction ClassifyPortCommand(const std::string& command,
                               const std::vector<std::string>& requests) {
    // Z and T are tested before the list, so listing them as requests changes nothing. Case
    // matters here, unlike in operator lines.
    if (command == "Z")
        return PortAction::Zero;
    if (command == "T")
        return PortAction::Tare;
    if (std::find(requests.begin(), requests.end(), command) != requests.end())
        return PortAction::Request;
    return PortAction::Ignore;
}

OperatorCommand ParseOperatorLine(std::string_view line) {
    const std::string text = Lower(TrimBlanks(line));
    if (text.empty())
        return {OperatorVerb::Empty};
    const std::size_t space = text.find_first_of(" \t");
    const std::string verb = text.substr(0, space);
    const std::string arg =
        space == std::string::npos ? std::string() : std::string(TrimBlanks(text.substr(space)));
    if (verb == "load" || verb == "l") {
        if (arg.empty())
            return {OperatorVerb::BadNumber};
        std::string number = arg;
        // Accepts a decimal comma: "load 12,5" gives 12.5.
        std::replace(number.begin(), number.end(), ',', '.');
        char* end = nullptr;
        const double v = std::strtod(number.c_str(), &end);
        // The whole argument must be a finite number, so "5kg", "nan" and "inf" are all refused.
        if (end == number.c_str() || *end != '\0' || !std::isfinite(v))
            return {OperatorVerb::BadNumber};
        return {OperatorVerb::Load, v};
    }
    // Below this point no verb takes an argument, so "quit now" is unknown and does not quit.
    if (!arg.empty())
        return {OperatorVerb::Unknown};
    if (verb == "unload" || verb == "u")
        return {OperatorVerb::Unload};
    if (verb == "p" || verb == "print")
        return {OperatorVerb::Print};
    if (verb == "z" || verb == "zero")
        return {OperatorVerb::Zero};
    if (verb == "t" || verb == "tare")
        return {OperatorVerb::Tare};
    if (verb == "q" || verb == "quit")
        return {OperatorVerb::Quit};
    return {OperatorVerb::Unknown};
}

// A backslash is doubled to keep it apart from an escape; byte 3 becomes \x03.
std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 32 || c >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += ch;
    }
    return out;
}

} // namespace vscale
