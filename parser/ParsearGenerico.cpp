// Generic decoding of free-form continuous frames: status word, signed number, unit.
#include <cstddef>
#include <cstdint>

#include "Decimal.h"
#include "uBasculaParser.h"

namespace {

// Plain comparisons rather than tables: each costs a subtraction and one test, and
// codes from 128 up (accented letters included) fall outside every range by themselves.
constexpr bool EsCifra(char16_t c) {
    return static_cast<unsigned>(c - u'0') < 10;
}

constexpr bool EsSeparador(char16_t c) {
    return c == u'.' || c == u',';
}

constexpr bool EsLetra(char16_t c) {
    return static_cast<unsigned>((c | 0x20) - u'a') < 26;
}

// Upper case of a letter A-Z or a-z.
constexpr char16_t MayusculaDeLetra(char16_t c) {
    return static_cast<char16_t>(c & ~0x20);
}

// Up to four upper-case characters packed 16 bits each, the last one lowest, so a
// word is found with one comparison.
constexpr std::uint64_t Clave(std::u16string_view w) {
    std::uint64_t k = 0;
    for (char16_t c : w)
        k = (k << 16) | c;
    return k;
}

// The letters that end a status word found inside a run: sT, oK, uS, moV, dyN.
constexpr std::uint32_t kCierran = 1u << ('T' - 'A') | 1u << ('K' - 'A') | 1u << ('S' - 'A') |
                                   1u << ('V' - 'A') | 1u << ('N' - 'A');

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
    const char16_t* p = t.data();
    const char16_t* const fin = p + t.size();
    while (p != fin && EsBlanco(*p))
        ++p;
    if (fin - p >= 2 && (p[0] == u'S' || p[0] == u's') && p[1] == u',')
        w.estable = true;

    constexpr std::uint64_t kDos = 0xFFFF'FFFF;
    constexpr std::uint64_t kTres = 0xFFFF'FFFF'FFFF;
    for (p = t.data(); p != fin; ++p) {
        if (!EsLetra(*p))
            continue;
        const char16_t* const ini = p;
        std::uint64_t run = 0;
        do {
            const char16_t c = MayusculaDeLetra(*p);
            run = (run << 16) | c;
            if (kCierran >> (c - u'A') & 1) {
                const std::uint64_t dos = run & kDos;
                const std::uint64_t tres = run & kTres;
                w.estable |= dos == Clave(u"ST") || dos == Clave(u"OK");
                w.inestable |=
                    dos == Clave(u"US") || tres == Clave(u"MOV") || tres == Clave(u"DYN");
            }
        } while (++p != fin && EsLetra(*p));
        LeerPalabra(run, static_cast<std::size_t>(p - ini), w);
        if (p == fin)
            break;
        if (*p == u',' && (run & 0xFFFF) == u'U')
            w.inestable = true;
    }
    return w;
}

// A number of up to this many significant digits goes straight into an integer; one
// more digit after it sends the number to the general conversion.
constexpr std::uint64_t kDiezA18 = 1'000'000'000'000'000'000ULL;

} // namespace

bool TBasculaParser::ParsearGenerico(std::u16string_view Trama, double& Peso, bool& Estable,
                                     std::u16string_view& Unidad, bool& Neto) const {
    // The number: the last sign before it, then one run of digits and separators. A
    // separator belongs to it only with a digit after it.
    const std::size_t n = Trama.size();
    const char16_t* const t = Trama.data();
    bool negativo = false;
    std::size_t ini = 0;
    for (;; ++ini) {
        if (ini == n)
            return false;
        const char16_t c = t[ini];
        if (EsCifra(c))
            break;
        if (c == u'-')
            negativo = true;
        else if (c == u'+')
            negativo = false;
        else if (EsSeparador(c) && ini + 1 < n && EsCifra(t[ini + 1]))
            break;
    }
    std::size_t fin = ini;
    std::size_t separador = n;
    std::uint64_t mantisa = 0;
    bool largo = false; // more than 19 significant digits
    for (; fin < n; ++fin) {
        const char16_t c = t[fin];
        if (EsCifra(c)) {
            if (mantisa < kDiezA18)
                mantisa = mantisa * 10 + static_cast<unsigned>(c - u'0');
            else
                largo = true;
        } else if (EsSeparador(c) && fin + 1 < n && EsCifra(t[fin + 1])) {
            // In "+0012.50,kg" the comma is the field separator before the unit.
            if (separador != n)
                return false; // a second separator: no readable number
            separador = fin;
        } else {
            break;
        }
    }
    const std::size_t decimales = separador == n ? 0 : fin - separador - 1;
    double valor = 0;
    if (!largo && mantisa <= (std::uint64_t{1} << 53) && decimales <= 22) {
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
