/*
 * Writes control characters as backslash escapes and reads them back. Escaping doubles each
 * backslash, which is what lets the reverse scan tell an escape from literal text.
 */
#include "escapes.h"

namespace {

// Accepts both letter cases; -1 marks a character that is no hex digit.
int ValorHex(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The character an escape letter stands for, or 0 when it is no escape of ours.
char16_t Escapado(char16_t letra) {
    switch (letra) {
    case u'\\':
        return u'\\';
    case u'r':
        return u'\r';
    case u'n':
        return u'\n';
    case u't':
        return u'\t';
    default:
        // Zero can mean "none" because no letter stands for NUL, which is written \x00.
        return 0;
    }
}

} // namespace

String EscaparHex(char16_t c) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    return String{u'\\', u'x', kHex[(c >> 4) & 15], kHex[c & 15]};
}

String EscaparControles(std::u16string_view Texto) {
    String r;
    r.reserve(Texto.size());
    for (const char16_t c : Texto) {
        if (c == u'\\')
            r += u"\\\\";
        else if (c == u'\r')
            r += u"\\r";
        else if (c == u'\n')
            r += u"\\n";
        else if (c == u'\t')
            r += u"\\t";
        else if (c < 0x20 || c == 0x7F)
            r += EscaparHex(c);
        else
            r += c;
    }
    return r;
}

String DesescaparControles(std::u16string_view Texto) {
    String r;
    r.reserve(Texto.size());
    const std::size_t n = Texto.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = Texto[i];
        // A backslash at the very end has no letter after it, so it is kept as it is.
        if (c != u'\\' || i + 1 == n) {
            r += c;
            continue;
        }
        if (const char16_t e = Escapado(Texto[i + 1])) {
            r += e;
            ++i;
        } else if (Texto[i + 1] == u'x' && i + 3 < n && ValorHex(Texto[i + 2]) >= 0 &&
                   ValorHex(Texto[i + 3]) >= 0) {
            // For \x1B this gives 1 * 16 + 11 = 27; the loop's own step then passes the fourth
            // character.
            r += static_cast<char16_t>(ValorHex(Texto[i + 2]) * 16 + ValorHex(Texto[i + 3]));
            i += 3;
        } else {
            // Adds the backslash alone; the next pass copies the character after it.
            r += c;
        }
    }
    return r;
}
