/*
 * Converts decimal text to the nearest double. LeerDecimalVista splits the text into sign, integer
 * digits, fraction digits and exponent, and ConvertirDecimal turns those pieces into a value.
 * Short numbers take a single multiplication or division by an exact power of ten; the others are
 * rewritten as ASCII digits with an exponent and handed to std::from_chars. Valor is written only
 * on success.
 */
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

#include "Decimal.h"
#include "uBasculaParser.h"

namespace {

constexpr bool EsDigito(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Beyond this many significant digits the rest only matters as "some non-zero digit
// follows", which one extra 1 records; the conversion stays correctly rounded.
constexpr std::size_t kDigitosMax = 800;

// A decimal exponent this large already puts any kept mantissa out of range.
constexpr long long kExponenteTope = 1'000'000;

} // namespace

bool ConvertirDecimal(std::u16string_view Entero, std::u16string_view Fraccion, long long Exponente,
                      bool Negativo, double& Valor) {
    // The clamp keeps the later sums with digit counts far from overflow.
    if (Exponente > kExponenteTope)
        Exponente = kExponenteTope;
    else if (Exponente < -kExponenteTope)
        Exponente = -kExponenteTope;

    // The digits as one mantissa M, value M * 10^(Exponente - digits after the point).
    std::uint64_t m = 0;
    // Counts from the first non-zero digit, so leading zeros cost nothing. Nineteen digits always
    // fit in 64 bits; a twentieth clears corto and sends the number to the long path.
    int cifras = 0;
    bool corto = true;
    for (std::u16string_view parte : {Entero, Fraccion}) {
        for (char16_t c : parte) {
            if (cifras == 0 && c == u'0')
                continue;
            if (cifras == 19) {
                corto = false;
                break;
            }
            m = m * 10 + static_cast<unsigned>(c - u'0');
            ++cifras;
        }
    }
    if (corto) {
        // Zero is settled before the exponent is looked at, so "0e999999" is 0 and not out of
        // range. It also means the long path has at least one non-zero digit.
        if (m == 0) {
            Valor = Negativo ? -0.0 : 0.0;
            return true;
        }
        const long long e = Exponente - static_cast<long long>(Fraccion.size());
        // Both operands are exact doubles within these limits, so the one operation rounds once.
        // "12.34" gives m 1234 and e -2, hence 1234 / 100.
        if (m <= (std::uint64_t{1} << 53) && e >= -22 && e <= 22) {
            const double v = e < 0 ? static_cast<double>(m) / kPotenciasDeDiez[-e]
                                   : static_cast<double>(m) * kPotenciasDeDiez[e];
            Valor = Negativo ? -v : v;
            return true;
        }
    }

    const std::size_t total = Entero.size() + Fraccion.size();
    // Indexes both parts as if they were one run of digits, without copying them together.
    auto digito = [&](std::size_t i) {
        return i < Entero.size() ? Entero[i] : Fraccion[i - Entero.size()];
    };
    std::size_t i = 0;
    while (i < total && digito(i) == u'0')
        ++i;

    // Room for the kept digits, the extra 1, the "e" and the exponent with its sign.
    char ascii[kDigitosMax + 2 + 24];
    std::size_t n = 0;
    const std::size_t significativos = total - i;
    const std::size_t guardados = significativos < kDigitosMax ? significativos : kDigitosMax;
    for (std::size_t k = 0; k < guardados; ++k)
        ascii[n++] = static_cast<char>(digito(i + k));
    long long escala = -static_cast<long long>(Fraccion.size());
    if (guardados < significativos) {
        bool restoNoCero = false;
        for (std::size_t k = i + guardados; k < total && !restoNoCero; ++k)
            restoNoCero = digito(k) != u'0';
        // Each dropped digit raises the scale by one, and the appended 1 takes one place back. An
        // 805-digit integer with a non-zero tail keeps 800 digits plus the 1, with escala 4: still
        // 805 digits in size. Without that 1, a value just above a halfway point could round down.
        escala += static_cast<long long>(significativos - guardados);
        if (restoNoCero) {
            ascii[n++] = '1';
            --escala;
        }
    }

    long long e10 = Exponente + escala;
    // The value lies in [10^(magnitud-1), 10^magnitud).
    const long long magnitud = static_cast<long long>(n) + e10;
    // Settles the hopeless sizes early: from 10^310 up no double can hold the value, and below
    // 10^-331 it is under half the smallest subnormal and rounds to zero.
    if (magnitud > 310)
        return false;
    if (magnitud < -330) {
        Valor = Negativo ? -0.0 : 0.0;
        return true;
    }

    ascii[n++] = 'e';
    const auto r = std::to_chars(ascii + n, ascii + sizeof ascii, e10);
    n = static_cast<std::size_t>(r.ptr - ascii);

    double v = 0;
    const auto res = std::from_chars(ascii, ascii + n, v);
    // The same error code reports too large and too small, so the sign of magnitud tells them
    // apart.
    if (res.ec == std::errc::result_out_of_range) {
        if (magnitud > 0)
            return false;
        v = 0; // below the smallest subnormal: rounds to zero
    } else if (res.ec != std::errc() || res.ptr != ascii + n) {
        return false;
    }
    Valor = Negativo ? -v : v;
    return true;
}

bool LeerDecimalVista(std::u16string_view Texto, char16_t Separador, double& Valor) {
    const std::size_t n = Texto.size();
    std::size_t i = 0;
    while (i < n && Texto[i] == u' ')
        ++i;
    bool negativo = false;
    if (i < n && (Texto[i] == u'+' || Texto[i] == u'-')) {
        negativo = Texto[i] == u'-';
        ++i;
    }
    // No blanks are skipped after the sign, unlike in LeerNumero: "- 5" fails.
    const std::size_t iniEntero = i;
    while (i < n && EsDigito(Texto[i]))
        ++i;
    const std::u16string_view entero = Texto.substr(iniEntero, i - iniEntero);
    std::u16string_view fraccion;
    bool conSeparador = false;
    if (i < n && Texto[i] == Separador) {
        conSeparador = true;
        const std::size_t iniFraccion = ++i;
        while (i < n && EsDigito(Texto[i]))
            ++i;
        fraccion = Texto.substr(iniFraccion, i - iniFraccion);
    }
    // Digits may be absent on one side of the separator, so ".5" and "5." both pass.
    if (entero.empty() && !conSeparador)
        return false;

    long long exponente = 0;
    if (i < n && (Texto[i] == u'E' || Texto[i] == u'e')) {
        ++i;
        bool expNegativo = false;
        if (i < n && (Texto[i] == u'+' || Texto[i] == u'-')) {
            expNegativo = Texto[i] == u'-';
            ++i;
        }
        while (i < n && EsDigito(Texto[i])) {
            // The exponent stops growing once it reaches the limit, at 9,999,999 at most, but its
            // remaining digits are still consumed so that the end check below can pass.
            if (exponente < kExponenteTope)
                exponente = exponente * 10 + (Texto[i] - u'0');
            ++i;
        }
        if (expNegativo)
            exponente = -exponente;
    }
    while (i < n && Texto[i] == u' ')
        ++i;
    // Anything left over, such as a unit or a second separator, rejects the whole text.
    if (i != n)
        return false;
    return ConvertirDecimal(entero, fraccion, exponente, negativo, Valor);
}

bool LeerDecimal(const String& Texto, char16_t Separador, double& Valor) {
    return LeerDecimalVista(Texto, Separador, Valor);
}
