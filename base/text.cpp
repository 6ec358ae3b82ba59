/*
 * Text helpers that keep no state: trimming and caseless comparison, hex and decimal rendering,
 * integer parsing, and conversion between UTF-16 and UTF-8. None of them consults the locale.
 * Malformed Unicode does not stop a conversion with an error; U+FFFD takes its place.
 */
#include "text.h"

#include <limits>

// In a text of blanks alone the first loop brings b up to e, the second does not run, and the
// result is empty.
String Trim(std::u16string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && EsBlanco(s[b]))
        ++b;
    while (e > b && EsBlanco(s[e - 1]))
        --e;
    return String(s.substr(b, e - b));
}

String UpperAZ(std::u16string_view s) {
    String r(s);
    for (char16_t& c : r)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return r;
}

bool SameTextAZ(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    auto up = [](char16_t c) {
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (up(a[i]) != up(b[i]))
            return false;
    return true;
}

// Appends after the text already in out. The view s must not point into out, because the resize
// may move its storage.
void AppendHexRender(std::u16string_view s, String& out) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // Without this return the length below, 0 * 3 - 1, would wrap to a huge size.
    if (s.empty())
        return;
    // Size the text once, then write into it: this runs for every received batch.
    std::size_t len = s.size() * 3 - 1;
    // Adds the third and fourth digits of wide codes: for 0x41 and 0x20AC the length is 5 + 2 = 7,
    // as in "41 20AC".
    for (const char16_t c : s)
        len += (c > 0xFF) + (c > 0xFFF);
    const std::size_t at = out.size();
    out.resize(at + len);
    char16_t* p = out.data() + at;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned c = s[i];
        if (i > 0)
            *p++ = u' ';
        if (c > 0xFFF)
            *p++ = digits[(c >> 12) & 0xF];
        if (c > 0xFF)
            *p++ = digits[(c >> 8) & 0xF];
        *p++ = digits[(c >> 4) & 0xF];
        *p++ = digits[c & 0xF];
    }
}

String HexRender(std::u16string_view s) {
    String r;
    r.reserve(s.size() * 3);
    AppendHexRender(s, r);
    return r;
}

String IntToStr(long long v) {
    // Digits are written backwards from the end; the longest result, the lowest long long, takes
    // 20 characters.
    char16_t buf[24];
    char16_t* p = buf + 24;
    // Negated as unsigned, because the lowest long long has no positive counterpart in its own
    // type.
    unsigned long long u =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    // Runs at least once, so zero gives "0".
    do {
        *--p = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0)
        *--p = u'-';
    return String(p, buf + 24);
}

// Writes v on success only; on failure the caller's value stays.
bool TryStrToInt(std::u16string_view s, long long& v) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        neg = s[i] == u'-';
        ++i;
    }
    if (i >= s.size())
        return false;
    unsigned long long acc = 0;
    // A negative number may reach one further: 9223372036854775808 is accepted with a minus sign
    // and refused without.
    const unsigned long long limit =
        neg ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
            : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    for (; i < s.size(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        const unsigned d = s[i] - u'0';
        // Checked before the step: acc * 10 itself can pass 2^64 and wrap to a small number.
        if (acc > (limit - d) / 10)
            return false;
        // With acc at 922337203685477580 and no minus sign, a 7 still gets here; an 8 is refused,
        // since (limit - 8) / 10 is one less than acc.
        acc = acc * 10 + d;
    }
    v = neg ? static_cast<long long>(0ULL - acc) : static_cast<long long>(acc);
    return true;
}

String FromAscii(std::string_view s) {
    return String(s.begin(), s.end());
}

// The lead byte sets the sequence length and its first bits; each continuation byte then adds six
// more.
String FromUtf8(std::string_view s) {
    String r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        std::size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else {
            // A stray continuation byte or an impossible lead byte costs one U+FFFD, and decoding
            // resumes at the next byte.
            r.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (i + n > s.size()) {
            r.push_back(u'\uFFFD');
            break;
        }
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            r.push_back(u'\uFFFD');
            // Skips the lead byte alone, so the byte that broke the sequence is decoded afresh: E2
            // 41 42 gives U+FFFD, "A", "B".
            ++i;
            continue;
        }
        i += n;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives the pair D83D
            // DE00.
            cp -= 0x10000;
            r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            r.push_back(static_cast<char16_t>(cp));
        }
    }
    return r;
}

std::string ToUtf8(std::u16string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point, so D83D DE00 gives U+1F600; the extra
            // step of i passes the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            r.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            r.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC splits into 2, 2 and 0x2C, giving the bytes E2 82 AC.
            r.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            r.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return r;
}
