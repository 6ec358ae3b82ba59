#include "TextoVisible.h"

namespace {

int ValorHex(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The character an escape letter stands for, or 0 when it is no escape of ours.
char16_t Escapado(QChar letra) {
    switch (letra.unicode()) {
    case u'\\':
        return u'\\';
    case u'r':
        return u'\r';
    case u'n':
        return u'\n';
    case u't':
        return u'\t';
    default:
        return 0;
    }
}

} // namespace

QString EscaparControles(const QString& Texto) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString r;
    r.reserve(Texto.size());
    for (const QChar c : Texto) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            r += QLatin1String("\\\\");
        else if (u == u'\r')
            r += QLatin1String("\\r");
        else if (u == u'\n')
            r += QLatin1String("\\n");
        else if (u == u'\t')
            r += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7F) {
            r += QLatin1String("\\x");
            r += QLatin1Char(kHex[u >> 4]);
            r += QLatin1Char(kHex[u & 15]);
        } else
            r += c;
    }
    return r;
}

QString DesescaparControles(const QString& Texto) {
    QString r;
    r.reserve(Texto.size());
    const qsizetype n = Texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Texto[i];
        if (c != u'\\' || i + 1 == n) {
            r += c;
            continue;
        }
        if (const char16_t e = Escapado(Texto[i + 1])) {
            r += QChar(e);
            ++i;
        } else if (Texto[i + 1] == u'x' && i + 3 < n && ValorHex(Texto[i + 2]) >= 0 &&
                   ValorHex(Texto[i + 3]) >= 0) {
            r += QChar(static_cast<char16_t>(ValorHex(Texto[i + 2]) * 16 + ValorHex(Texto[i + 3])));
            i += 3;
        } else {
            r += c;
        }
    }
    return r;
}
