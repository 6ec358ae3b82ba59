// Generic decoding of free-form continuous frames: status word, signed number, unit.
#include <cstddef>

#include "Decimal.h"
#include "uBasculaParser.h"

namespace {

constexpr bool EsDigito(char16_t c) { return c >= u'0' && c <= u'9'; }

// Upper-cases a-z only; every other code, accented letters included, stays as it is.
constexpr char16_t Mayuscula(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

struct TPalabras {
    bool estable = false;
    bool inestable = false;
    bool kg = false;
    bool g = false;
    bool lb = false;
};

// One pass over the frame, comparing case-blind, instead of an upper-case copy.
//
// Stability words. "ST", "OK" and "ESTABLE" count anywhere in the frame ("ESTABLE"
// holds "ST", so the "ST" test finds it). "S," counts only as the whole first status
// field ("S,GS,..." after leading blanks): as a plain substring it would also match
// inside "US," and "GS,", and every "US,GS," frame of a moving scale would read as
// stable. The unstable words "US", "U,", "MOV" and "DYN" overrule any stable word: a
// frame that says it is moving is never stable by word. A frame they mark is judged
// by the history, exactly like a frame without any word.
TPalabras BuscarPalabras(std::u16string_view t) {
    TPalabras w;
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n && EsBlanco(t[i]))
        ++i;
    if (i + 1 < n && Mayuscula(t[i]) == u'S' && t[i + 1] == u',')
        w.estable = true;
    for (i = 0; i < n; ++i) {
        const char16_t c = Mayuscula(t[i]);
        if (c < u'D' || c > u'U')
            continue;
        const char16_t s = i + 1 < n ? Mayuscula(t[i + 1]) : u'\0';
        switch (c) {
        case u'S':
            w.estable |= s == u'T';
            break;
        case u'O':
            w.estable |= s == u'K';
            break;
        case u'K':
            w.kg |= s == u'G';
            break;
        case u'G':
            w.g = true;
            break;
        case u'L':
            w.lb |= s == u'B';
            break;
        case u'U':
            w.inestable |= s == u'S' || s == u',';
            break;
        case u'M':
            w.inestable |= s == u'O' && i + 2 < n && Mayuscula(t[i + 2]) == u'V';
            break;
        case u'D':
            w.inestable |= s == u'Y' && i + 2 < n && Mayuscula(t[i + 2]) == u'N';
            break;
        default:
            break;
        }
    }
    return w;
}

} // namespace

bool TBasculaParser::ParsearGenerico(std::u16string_view Trama, double& Peso, bool& Estable,
                                     const char16_t*& Unidad) const {
    // The number: the last sign before it, then one run of digits and separators.
    const std::size_t n = Trama.size();
    bool negativo = false;
    std::size_t ini = n;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = Trama[i];
        if (c == u'-') {
            negativo = true;
        } else if (c == u'+') {
            negativo = false;
        } else if (EsDigito(c) ||
                   ((c == u'.' || c == u',') && i + 1 < n && EsDigito(Trama[i + 1]))) {
            ini = i;
            break;
        }
    }
    if (ini == n)
        return false;
    std::size_t fin = ini;
    std::size_t separador = n;
    for (; fin < n; ++fin) {
        const char16_t c = Trama[fin];
        if (c == u'.' || c == u',') {
            if (separador != n)
                return false; // a second separator: no readable number
            separador = fin;
        } else if (!EsDigito(c)) {
            break;
        }
    }
    double valor = 0;
    const bool leido =
        separador == n
            ? ConvertirDecimal(Trama.substr(ini, fin - ini), {}, 0, negativo, valor)
            : ConvertirDecimal(Trama.substr(ini, separador - ini),
                               Trama.substr(separador + 1, fin - separador - 1), 0, negativo,
                               valor);
    if (!leido)
        return false;

    const TPalabras w = BuscarPalabras(Trama);
    Peso = valor;
    Estable = w.estable && !w.inestable;
    if (w.kg)
        Unidad = u"kg";
    else if (w.g)
        Unidad = u"g";
    else if (w.lb)
        Unidad = u"lb";
    else
        Unidad = nullptr;
    return true;
}
