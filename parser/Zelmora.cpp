#include "Zelmora.h"

#include <cmath>
#include <cstddef>

#include "Control.h"
#include "Decimal.h"
#include "text.h"

namespace {

constexpr char16_t ComaPorPunto(char16_t c) {
    return c == u'.' ? u',' : c;
}

// Modes 0 and 1: drop every "= ", keep the first 7 characters, trim, read.
bool LeerPrefijoIgual(std::u16string_view t, double& Peso) {
    char16_t buf[7];
    std::size_t n = 0;
    for (std::size_t i = 0; i < t.size() && n < 7;) {
        if (t[i] == u'=' && i + 1 < t.size() && t[i + 1] == u' ') {
            i += 2;
            continue;
        }
        buf[n++] = ComaPorPunto(t[i++]);
    }
    std::size_t b = 0;
    while (b < n && EsBlanco(buf[b]))
        ++b;
    while (n > b && EsBlanco(buf[n - 1]))
        --n;
    return LeerDecimalVista(std::u16string_view(buf + b, n - b), u',', Peso);
}

// Mode 2: without "=" and "+", an STX and then five characters from the sixth on.
bool LeerSTX(std::u16string_view t, double& Peso) {
    char16_t buf[10];
    std::size_t n = 0;
    for (std::size_t i = 0; i < t.size() && n < 10; ++i)
        if (t[i] != u'=' && t[i] != u'+')
            buf[n++] = ComaPorPunto(t[i]);
    if (n < 10 || buf[0] != kSTX)
        return false;
    return LeerDecimalVista(std::u16string_view(buf + 5, 5), u',', Peso);
}

// Modes 3 and 4: the digits and commas among the first Ancho characters.
bool LeerDigitos(std::u16string_view t, std::size_t Ancho, double& Peso) {
    char16_t buf[12];
    std::size_t n = 0;
    for (std::size_t i = 0; i < t.size() && i < Ancho; ++i) {
        const char16_t c = ComaPorPunto(t[i]);
        if ((c >= u'0' && c <= u'9') || c == u',')
            buf[n++] = c;
    }
    return LeerDecimalVista(std::u16string_view(buf, n), u',', Peso);
}

} // namespace

bool LeerZelmora(int Modo, std::u16string_view Trama, double& Peso) {
    double v = 0;
    bool ok = false;
    switch (Modo) {
    case 0:
        // Scaled by 100, a value near the top of the double range would become infinite.
        ok = LeerPrefijoIgual(Trama, v) && std::isfinite(v *= 100);
        break;
    case 1:
        ok = LeerPrefijoIgual(Trama, v);
        break;
    case 2:
        ok = LeerSTX(Trama, v);
        break;
    case 3:
        ok = LeerDigitos(Trama, 12, v);
        break;
    case 4:
        ok = LeerDigitos(Trama, 9, v);
        break;
    default:
        break;
    }
    if (ok)
        Peso = v;
    return ok;
}
