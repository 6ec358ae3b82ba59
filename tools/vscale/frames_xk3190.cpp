/*
 * Builds the XK3190 frames and serves the command mode. The streamed frames come straight from a
 * Reading. In command mode the received bytes go through Xk3190Requests::Feed, which cuts out
 * whole requests; Xk3190Answer checks one and returns a verb or a ready answer, and for Send the
 * text comes from Xk3190WeightAnswer, given the request's command letter. The builders share
 * Payload, Field and Xor, so a change there reaches several frame types.
 */
#include "frames_xk3190.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vscale {
namespace {

constexpr char kSTX = '\x02';
constexpr char kETX = '\x03';
constexpr char kEOT = '\x04';

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(decimals, 0), v);
    return buf;
}

// The display's characters, point included, zero-filled to width; fewer decimals
// when the integer part needs the room.
std::string Field(double magnitude, int decimals, std::size_t width) {
    std::string s = Fixed(magnitude, decimals);
    for (int d = decimals - 1; s.size() > width && d >= 0; --d)
        s = Fixed(magnitude, d);
    // Reached only when no decimals are left to drop: 12345678 in 7 places is shown as 9999999. It
    // also keeps the subtraction below from wrapping around.
    if (s.size() > width)
        s.assign(width, '9');
    s.insert(0, width - s.size(), '0');
    return s;
}

bool Negative(double v, int decimals) {
    // Fixed keeps the minus of -0.000 here, so the second test rejects values that round to zero.
    return Fixed(v, decimals)[0] == '-' && Fixed(-v, decimals) != Fixed(0, decimals);
}

char Nibble(unsigned n, bool plus30) {
    return static_cast<char>(n < 10 || plus30 ? '0' + n : 'A' + n - 10);
}

std::string Xor(std::string_view s, bool plus30 = false) {
    unsigned x = 0;
    for (const char c : s)
        x ^= static_cast<unsigned char>(c);
    return {Nibble(x >> 4, plus30), Nibble(x & 15, plus30)};
}

char AddressLetter(int address) {
    return static_cast<char>('A' + std::clamp(address, 1, 26) - 1);
}

// Sign, six digits without the point, the decimals digit.
std::string Payload(double v, int decimals) {
    const int d = std::clamp(decimals, 0, 4);
    double f = 1;
    for (int i = 0; i < d; ++i)
        f *= 10;
    // 12.345 with 3 decimals gives 12345 and the text +0123453, whose last 3 is the decimals
    // digit. Larger counts stop at 999999 to stay within six digits.
    const long long n = std::min<long long>(std::llround(std::fabs(v) * f), 999999);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%06lld%d", Negative(v, d) ? '-' : '+', n, d);
    return buf;
}

} // namespace

std::string Xk3190Frame(const Reading& r) {
    const std::string p = Payload(r.Shown(), r.decimals);
    return kSTX + p + Xor(p) + kETX;
}

std::string Xk3190EqualsFrame(const Reading& r, bool reversed, bool a22) {
    const double v = r.Shown();
    const bool neg = Negative(v, r.decimals);
    std::string field = Field(std::fabs(v), r.decimals, 7);
    const char sign = neg ? (a22 ? '1' : '-') : '0';
    if (!reversed)
        return "=" + std::string(1, sign) + field;
    // 012.345 turns into 543.210, point included, and the sign 0 follows: =543.2100.
    std::reverse(field.begin(), field.end());
    return "=" + field + sign;
}

std::string Xk3190WFrame(const Reading& r) {
    if (r.condition == Condition::Overload)
        return std::string(9, ' ') + "OL23\r\n";
    const double v = r.Shown();
    const bool neg = Negative(v, r.decimals);
    // Seven characters: "-" first when negative; without a point the last is a blank.
    const std::size_t width = (neg ? 6 : 7) - (r.decimals <= 0 ? 1 : 0);
    std::string field = (neg ? "-" : "") + Field(std::fabs(v), r.decimals, width);
    if (field.size() < 7)
        field += ' ';
    const std::string body = std::string("W") + (r.tareActive ? 'N' : 'G') + field + "kg";
    return body + Xor(body) + "\r\n";
}

std::vector<std::string> Xk3190Requests::Feed(std::string_view bytes) {
    std::vector<std::string> out;
    for (const char c : bytes) {
        // An STX starts over even inside an unfinished request. request_ and open_ outlive the
        // call, so a request may arrive split over several reads.
        if (c == kSTX) {
            request_.assign(1, c);
            open_ = true;
        } else if (open_) {
            request_ += c;
            if (c == kETX) {
                out.push_back(request_);
                open_ = false;
            } else if (request_.size() > 32) {
                open_ = false; // no request is that long
            }
        }
    }
    return out;
}

Xk3190Reply Xk3190Answer(const std::string& q, int address, bool a22) {
    Xk3190Reply r;
    const char a = AddressLetter(address);
    // The length is tested first because the indexes after it need six characters. For address A
    // and command B the check is 0x41 ^ 0x42 = 0x03, sent as 03.
    if (q.size() != 6 || q[0] != kSTX || q[5] != kETX || q[1] != a ||
        q.substr(3, 2) != Xor(q.substr(1, 2), a22))
        return r;
    const char c = q[2];
    if (a22) {
        switch (c) {
        case '0':
            r.verb = Xk3190Verb::Zero;
            return r;
        case 'T':
            r.verb = Xk3190Verb::Tare;
            return r;
        case 'R':
        case 'r':
            r.verb = Xk3190Verb::Send;
            return r;
        default:
            return r;
        }
    }
    switch (c) {
    case 'A':
        r.answer = q; // the handshake: the answer is the request itself
        return r;
    case 'B':
    case 'C':
    case 'D':
        r.verb = Xk3190Verb::Send;
        return r;
    default: {
        // An unknown command is answered with EOT in the command's place; on the A22 it gets no
        // answer.
        const std::string body = std::string(1, a) + kEOT;
        r.answer = kSTX + body + Xor(body) + kETX;
        return r;
    }
    }
}

std::string Xk3190WeightAnswer(const Reading& r, char command, int address, bool a22) {
    if (a22)
        return Xk3190EqualsFrame(r, true, true);
    double v = r.gross;
    if (command == 'C')
        v = r.tareActive ? r.tare : 0;
    else if (command == 'D')
        v = r.tareActive ? r.gross - r.tare : r.gross;
    // The chosen weight goes in as gross with the tare off, so Shown() returns it as it is and
    // does not subtract the tare again.
    Reading shown = r;
    shown.gross = v;
    shown.tareActive = false;
    const std::string body =
        std::string(1, AddressLetter(address)) + command + Payload(shown.Shown(), r.decimals);
    return kSTX + body + Xor(body) + kETX;
}

} // namespace vscale
