// Generic decoding of free-form continuous frames: status word, signed number, unit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "Decimal.h"
#include "FormaTrama.h"
#include "uBasculaParser.h"

namespace {

// Plain comparisons: codes from 128 up (accented letters included) fall outside every
// range by themselves.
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

// Units by precedence: a frame naming kilograms anywhere is in kilograms, and so on.
enum class TUnidadLeida : std::uint8_t { Ninguna, G, Lb, Kg };

struct TPalabras {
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

// Stability words. "ST", "OK" and "ESTABLE" count anywhere in the frame ("ESTABLE"
// holds "ST", so the "ST" test finds it). "S," counts only as the whole first status
// field ("S,GS,..." after leading blanks): as a plain substring it would also match
// inside "US," and "GS,", and every "US,GS," frame of a moving scale would read as
// stable. The unstable words "US", "U,", "MOV" and "DYN" overrule any stable word: a
// frame that says it is moving is never stable by word. A frame they mark is judged
// by the history, exactly like a frame without any word.
//
// Every word but "U," and "S," is made of letters only, so it lies inside one run of
// letters. Within a run an automaton follows the words, one table step per letter: its
// state is the longest tail of the run that begins a word.
// The first kEstables say stable, the rest moving.
constexpr std::u16string_view kPalabrasDeEstado[] = {u"ST", u"OK", u"US", u"MOV", u"DYN"};
constexpr std::size_t kEstables = 2;
constexpr std::u16string_view kComienzos[] = {u"", u"S", u"O", u"U", u"M", u"MO", u"D", u"DY"};
constexpr std::uint8_t kEnU = 3;
constexpr std::uint8_t kSaleEstable = 0x08;
constexpr std::uint8_t kSaleInestable = 0x10;

constexpr bool TerminaEn(std::u16string_view s, std::u16string_view cola) {
    return s.size() >= cola.size() && s.substr(s.size() - cola.size()) == cola;
}

// Entry [state * 26 + letter]: the next state in the low three bits, plus the words the
// letter completes.
constexpr std::array<std::uint8_t, 8 * 26> kAutomata = [] {
    std::array<std::uint8_t, 8 * 26> t{};
    for (std::size_t e = 0; e < 8; ++e) {
        for (char16_t l = u'A'; l <= u'Z'; ++l) {
            char16_t texto[4] = {};
            std::size_t n = 0;
            for (char16_t c : kComienzos[e])
                texto[n++] = c;
            texto[n++] = l;
            const std::u16string_view s(texto, n);
            std::uint8_t salida = 0;
            for (std::size_t k = 0; k < std::size(kPalabrasDeEstado); ++k)
                if (TerminaEn(s, kPalabrasDeEstado[k]))
                    salida |= k < kEstables ? kSaleEstable : kSaleInestable;
            std::uint8_t siguiente = 0;
            for (std::uint8_t k = 1; k < 8; ++k)
                if (TerminaEn(s, kComienzos[k]) &&
                    kComienzos[k].size() > kComienzos[siguiente].size())
                    siguiente = k;
            t[e * 26 + (l - u'A')] = siguiente | salida;
        }
    }
    return t;
}();

// Reads the run of letters that starts at p and returns its last letter.
inline const char16_t* LeerRun(const char16_t* p, const char16_t* const fin, std::uint8_t& salidas,
                               TPalabras& w) {
    const char16_t* const ini = p;
    std::uint64_t clave = 0;
    std::uint8_t estado = 0;
    do {
        const unsigned letra = static_cast<unsigned>(MayusculaDeLetra(*p) - u'A');
        clave = (clave << 16) | (letra + u'A');
        const std::uint8_t paso = kAutomata[estado * 26 + letra];
        estado = paso & 7;
        salidas |= paso;
    } while (++p != fin && EsLetra(*p));
    LeerPalabra(clave, static_cast<std::size_t>(p - ini), w);
    if (estado == kEnU && p != fin && *p == u',')
        salidas |= kSaleInestable;
    return p - 1;
}

bool EmpiezaConS(std::u16string_view t) {
    std::size_t i = 0;
    while (i < t.size() && EsBlanco(t[i]))
        ++i;
    return i + 1 < t.size() && (t[i] == u'S' || t[i] == u's') && t[i + 1] == u',';
}

// What each ASCII code starts in the frame; every code from 128 up is "other".
enum : std::uint8_t { kOtro, kCifra, kSeparador, kMenos, kMas, kLetra };

constexpr std::array<std::uint8_t, 128> kClases = [] {
    std::array<std::uint8_t, 128> k{};
    for (std::size_t c = 0; c < 128; ++c)
        k[c] = EsCifra(static_cast<char16_t>(c))       ? kCifra
               : EsSeparador(static_cast<char16_t>(c)) ? kSeparador
               : EsLetra(static_cast<char16_t>(c))     ? kLetra
                                                       : kOtro;
    k['-'] = kMenos;
    k['+'] = kMas;
    return k;
}();

constexpr std::uint8_t Clase(char16_t c) {
    return c < 128 ? kClases[c] : std::uint8_t{kOtro};
}

// A number of up to this many significant digits goes straight into an integer; one
// more digit after it sends the number to the general conversion.
constexpr std::uint64_t kDiezA18 = 1'000'000'000'000'000'000ULL;

} // namespace

bool TBasculaParser::ParsearGenerico(std::u16string_view Trama, double& Peso, bool& Estable,
                                     std::u16string_view& Unidad, bool& Neto) {
    TFormaTrama::TPalabras leidas;
    if (FFormaGenerica.Releer(Trama, Peso, leidas)) {
        Estable = leidas.Estable;
        Unidad = leidas.Unidad;
        Neto = leidas.Neto;
        return true;
    }

    // The number: the last sign before it, then one run of digits and separators. A
    // separator belongs to it only with a digit after it. The words before it are read
    // on the way.
    TPalabras w;
    std::uint8_t salidas = 0; // the stability words met

    const std::size_t n = Trama.size();
    const char16_t* const t = Trama.data();
    const char16_t* const tope = t + n;
    bool negativo = false;
    const char16_t* p = t;
    for (;; ++p) {
        if (p == tope)
            return false;
        const std::uint8_t k = Clase(*p);
        if (k == kOtro)
            continue;
        if (k == kLetra) {
            p = LeerRun(p, tope, salidas, w);
            continue;
        }
        if (k == kCifra)
            break;
        if (k == kSeparador) {
            if (p + 1 != tope && EsCifra(p[1]))
                break;
            continue;
        }
        negativo = k == kMenos;
    }
    const std::size_t ini = static_cast<std::size_t>(p - t);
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

    for (p = t + fin; p != tope; ++p)
        if (EsLetra(*p))
            p = LeerRun(p, tope, salidas, w);
    Peso = valor;
    Estable = (EmpiezaConS(Trama) || (salidas & kSaleEstable)) && !(salidas & kSaleInestable);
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
    FFormaGenerica.Guardar(Trama, ini, fin, separador, negativo, {Estable, false, Neto, Unidad});
    return true;
}
