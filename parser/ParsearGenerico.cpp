// Generic decoding of free-form continuous frames: status word, signed number, unit.
#include <array>
#include <cstddef>
#include <cstdint>

#include "Decimal.h"
#include "uBasculaParser.h"

namespace {

// What each ASCII code means to the generic decoder; every code from 128 up is "other".
enum : std::uint8_t {
    kOtro = 0,
    kDigito = 1,
    kSeparador = 2, // "." or ","
    kMenos = 3,
    kMas = 4,
    kPalabra = 5, // first letter of a stability word: D M O S U, either case
};

constexpr std::array<std::uint8_t, 128> kClases = [] {
    std::array<std::uint8_t, 128> t{};
    for (char c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = kDigito;
    t['.'] = t[','] = kSeparador;
    t['-'] = kMenos;
    t['+'] = kMas;
    for (char c : {'D', 'M', 'O', 'S', 'U'})
        t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c + ('a' - 'A'))] = kPalabra;
    return t;
}();

constexpr std::uint8_t Clase(char16_t c) {
    return c < 128 ? kClases[c] : std::uint8_t{kOtro};
}

// Upper-cases a-z only; every other code, accented letters included, stays as it is.
constexpr char16_t Mayuscula(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

constexpr bool EsLetra(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Units by precedence: a frame naming kilograms anywhere is in kilograms, and so on.
enum class TUnidadLeida : std::uint8_t { Ninguna, G, Lb, Kg };

struct TPalabras {
    bool estable = false;
    bool inestable = false;
    bool neto = false;
    TUnidadLeida unidad = TUnidadLeida::Ninguna;
};

bool EsPalabra(std::u16string_view Run, std::u16string_view Palabra) {
    if (Run.size() != Palabra.size())
        return false;
    for (std::size_t i = 0; i < Run.size(); ++i)
        if (Mayuscula(Run[i]) != Palabra[i])
            return false;
    return true;
}

// A whole run of letters, so the G of a "GS" status field is no unit, nor the LB of "LBX".
// "NT", "NET" and a lone "N" are the net markers of the status fields indicators send
// ("ST,NT,+...", "NET 12.5 kg", "12.5 kg N").
void LeerPalabra(std::u16string_view Run, TPalabras& w) {
    TUnidadLeida u = TUnidadLeida::Ninguna;
    if (EsPalabra(Run, u"KG"))
        u = TUnidadLeida::Kg;
    else if (EsPalabra(Run, u"LB") || EsPalabra(Run, u"LBS"))
        u = TUnidadLeida::Lb;
    else if (EsPalabra(Run, u"G") || EsPalabra(Run, u"GR"))
        u = TUnidadLeida::G;
    else
        w.neto |= EsPalabra(Run, u"NT") || EsPalabra(Run, u"NET") || EsPalabra(Run, u"N");
    if (u > w.unidad)
        w.unidad = u;
}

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
        if (EsLetra(t[i]) && (i == 0 || !EsLetra(t[i - 1]))) {
            std::size_t fin = i + 1;
            while (fin < n && EsLetra(t[fin]))
                ++fin;
            LeerPalabra(t.substr(i, fin - i), w);
        }
        if (Clase(t[i]) != kPalabra)
            continue;
        const char16_t c = Mayuscula(t[i]);
        const char16_t s = i + 1 < n ? Mayuscula(t[i + 1]) : u'\0';
        switch (c) {
        case u'S':
            w.estable |= s == u'T';
            break;
        case u'O':
            w.estable |= s == u'K';
            break;
        case u'U':
            w.inestable |= s == u'S' || s == u',';
            break;
        case u'M':
            w.inestable |= s == u'O' && i + 2 < n && Mayuscula(t[i + 2]) == u'V';
            break;
        default: // 'D'
            w.inestable |= s == u'Y' && i + 2 < n && Mayuscula(t[i + 2]) == u'N';
            break;
        }
    }
    return w;
}

} // namespace

bool TBasculaParser::ParsearGenerico(std::u16string_view Trama, double& Peso, bool& Estable,
                                     std::u16string_view& Unidad, bool& Neto) const {
    // The number: the last sign before it, then one run of digits and separators.
    const std::size_t n = Trama.size();
    bool negativo = false;
    std::size_t ini = 0;
    for (;; ++ini) {
        if (ini == n)
            return false;
        const std::uint8_t k = Clase(Trama[ini]);
        if (k == kDigito || (k == kSeparador && ini + 1 < n && Clase(Trama[ini + 1]) == kDigito))
            break;
        if (k == kMenos)
            negativo = true;
        else if (k == kMas)
            negativo = false;
    }
    // Up to 19 significant digits go straight into an integer, the usual case.
    std::size_t fin = ini;
    std::size_t separador = n;
    std::uint64_t mantisa = 0;
    int cifras = 0;
    for (; fin < n; ++fin) {
        const std::uint8_t k = Clase(Trama[fin]);
        if (k == kDigito) {
            const unsigned d = Trama[fin] - u'0';
            if (cifras < 19) {
                mantisa = mantisa * 10 + d;
                cifras += mantisa != 0;
            } else {
                cifras = 20;
            }
        } else if (k == kSeparador && fin + 1 < n && Clase(Trama[fin + 1]) == kDigito) {
            // Only a separator between digits belongs to the number: in "+0012.50,kg" the
            // comma is the field separator before the unit.
            if (separador != n)
                return false; // a second separator: no readable number
            separador = fin;
        } else {
            break;
        }
    }
    const std::size_t decimales = separador == n ? 0 : fin - separador - 1;
    double valor = 0;
    if (cifras <= 19 && mantisa <= (std::uint64_t{1} << 53) && decimales <= 22) {
        valor = static_cast<double>(mantisa) / kPotenciasDeDiez[decimales];
        if (negativo)
            valor = -valor;
    } else {
        const bool leido =
            separador == n
                ? ConvertirDecimal(Trama.substr(ini, fin - ini), {}, 0, negativo, valor)
                : ConvertirDecimal(Trama.substr(ini, separador - ini),
                                   Trama.substr(separador + 1, decimales), 0, negativo, valor);
        if (!leido)
            return false;
    }

    const TPalabras w = BuscarPalabras(Trama);
    Peso = valor;
    Estable = w.estable && !w.inestable;
    Neto = w.neto;
    switch (w.unidad) {
    case TUnidadLeida::Kg:
        Unidad = u"kg";
        break;
    case TUnidadLeida::Lb:
        Unidad = u"lb";
        break;
    case TUnidadLeida::G:
        Unidad = u"g";
        break;
    case TUnidadLeida::Ninguna:
        Unidad = {};
        break;
    }
    return true;
}
