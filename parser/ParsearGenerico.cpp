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
};

constexpr std::array<std::uint8_t, 128> kClases = [] {
    std::array<std::uint8_t, 128> t{};
    for (char c = '0'; c <= '9'; ++c)
        t[static_cast<std::size_t>(c)] = kDigito;
    t['.'] = t[','] = kSeparador;
    t['-'] = kMenos;
    t['+'] = kMas;
    return t;
}();

constexpr std::uint8_t Clase(char16_t c) {
    return c < 128 ? kClases[c] : std::uint8_t{kOtro};
}

// For the word search each ASCII code maps to its upper case (a-z only) in the low
// byte, plus a mark for letters and one for the letters that can end a status word.
// Codes from 128 up map to 0: accented letters are no letters.
constexpr std::uint16_t kLetra = 0x100;
constexpr std::uint16_t kCierra = 0x200;

constexpr std::array<std::uint16_t, 128> kRasgos = [] {
    std::array<std::uint16_t, 128> t{};
    for (std::size_t c = 0; c < 128; ++c)
        t[c] = static_cast<std::uint16_t>(c);
    for (std::size_t c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<std::uint16_t>(c - ('a' - 'A'));
    for (std::size_t c = 'A'; c <= 'Z'; ++c)
        t[c] |= kLetra;
    for (std::size_t c = 'a'; c <= 'z'; ++c)
        t[c] |= kLetra;
    for (char c : {'T', 'K', 'S', 'V', 'N'})
        t[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c + ('a' - 'A'))] |= kCierra;
    return t;
}();

constexpr std::uint16_t Rasgo(char16_t c) {
    return c < 128 ? kRasgos[c] : std::uint16_t{0};
}

// Up to four upper-case characters packed 16 bits each, the last one lowest, so a
// word is found with one comparison.
constexpr std::uint64_t Clave(std::u16string_view w) {
    std::uint64_t k = 0;
    for (char16_t c : w)
        k = (k << 16) | c;
    return k;
}

// Units by precedence: a frame naming kilograms anywhere is in kilograms, and so on.
enum class TUnidadLeida : std::uint8_t { Ninguna, G, Lb, Kg };

struct TPalabras {
    bool estable = false;
    bool inestable = false;
    bool neto = false;
    TUnidadLeida unidad = TUnidadLeida::Ninguna;
};

// A whole run of letters, so the G of a "GS" status field is no unit, nor the LB of "LBX".
// "NT", "NET" and a lone "N" are the net markers of the status fields indicators send
// ("ST,NT,+...", "NET 12.5 kg", "12.5 kg N"). No word is longer than three letters.
void LeerPalabra(std::uint64_t Run, std::size_t Largo, TPalabras& w) {
    if (Largo > 3)
        return;
    TUnidadLeida u = TUnidadLeida::Ninguna;
    switch (Run) {
    case Clave(u"KG"):
        u = TUnidadLeida::Kg;
        break;
    case Clave(u"LB"):
    case Clave(u"LBS"):
        u = TUnidadLeida::Lb;
        break;
    case Clave(u"G"):
    case Clave(u"GR"):
        u = TUnidadLeida::G;
        break;
    case Clave(u"NT"):
    case Clave(u"NET"):
    case Clave(u"N"):
        w.neto = true;
        break;
    default:
        break;
    }
    if (u > w.unidad)
        w.unidad = u;
}

// One pass over the frame, comparing case-blind, instead of an upper-case copy. Every
// word but "U," and "S," is made of letters only, so it lies inside one run of letters;
// the key of the run being read holds its last four letters.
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
    if (i + 1 < n && (Rasgo(t[i]) & 0xFF) == u'S' && t[i + 1] == u',')
        w.estable = true;

    constexpr std::uint64_t kDos = 0xFFFF'FFFF;
    constexpr std::uint64_t kTres = 0xFFFF'FFFF'FFFF;
    for (i = 0; i < n; ++i) {
        std::uint16_t r = Rasgo(t[i]);
        if (!(r & kLetra))
            continue;
        const std::size_t ini = i;
        std::uint64_t run = 0;
        do {
            run = (run << 16) | (r & 0xFF);
            if (r & kCierra) {
                const std::uint64_t dos = run & kDos;
                const std::uint64_t tres = run & kTres;
                w.estable |= dos == Clave(u"ST") || dos == Clave(u"OK");
                w.inestable |=
                    dos == Clave(u"US") || tres == Clave(u"MOV") || tres == Clave(u"DYN");
            }
        } while (++i < n && ((r = Rasgo(t[i])) & kLetra));
        LeerPalabra(run, i - ini, w);
        if (i < n && t[i] == u',' && (run & 0xFFFF) == u'U')
            w.inestable = true;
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
