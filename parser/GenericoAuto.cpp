#include "GenericoAuto.h"

#include <array>
#include <cstdint>

#include "Campos.h"
#include "text.h"

namespace {

enum : std::uint16_t {
    kEstable = 1 << 0,
    kMovimiento = 1 << 1,
    kNeto = 1 << 2,
    kSobrecarga = 1 << 3,
    kBajoCero = 1 << 4,
    kError = 1 << 5,
    kNoEsPeso = 1 << 6,
    kImpreso = 1 << 7,  // a line of a printout that is not the load: totals, counters
    kConocida = 1 << 8, // a word placed, that says nothing more
};

struct TPalabra {
    std::u16string_view Mayusculas;
    std::uint16_t Marca;
};

constexpr TPalabra kPalabras[] = {
    {u"ST", kEstable},
    {u"OK", kEstable},
    {u"ESTABLE", kEstable},
    {u"STABLE", kEstable},
    {u"US", kMovimiento},
    {u"MOV", kMovimiento},
    {u"MOVING", kMovimiento},
    {u"MOTION", kMovimiento},
    {u"DYN", kMovimiento},
    {u"DYNAMIC", kMovimiento},
    {u"M", kMovimiento},
    {u"D", kMovimiento},
    {u"INESTABLE", kMovimiento},
    {u"UNSTABLE", kMovimiento},
    {u"NT", kNeto},
    {u"NET", kNeto},
    {u"N", kNeto},
    {u"OL", kSobrecarga},
    {u"OVER", kSobrecarga},
    {u"OVERLOAD", kSobrecarga},
    {u"UL", kBajoCero},
    {u"UNDER", kBajoCero},
    {u"UNDERLOAD", kBajoCero},
    {u"ERR", kError},
    {u"ERROR", kError},
    {u"QT", kNoEsPeso},
    {u"TR", kNoEsPeso},
    {u"TARE", kNoEsPeso},
    {u"PT", kNoEsPeso},
    {u"TOTAL", kImpreso},
    // Headers and legends that name the weight without saying more of it.
    {u"S", kConocida},
    {u"G", kConocida},
    {u"GS", kConocida},
    {u"GROSS", kConocida},
    {u"BRUTO", kConocida},
    {u"NETO", kNeto},
    {u"W", kConocida},
    {u"WT", kConocida},
    {u"PESO", kConocida},
    {u"TARA", kNoEsPeso},
};

constexpr char16_t Mayuscula(char16_t c) {
    return static_cast<char16_t>(c & ~0x20);
}

std::uint16_t Marca(std::u16string_view Run) {
    if (Run.size() > 9)
        return 0;
    for (const TPalabra& p : kPalabras) {
        if (p.Mayusculas.size() != Run.size())
            continue;
        std::size_t i = 0;
        while (i < Run.size() && Mayuscula(Run[i]) == p.Mayusculas[i])
            ++i;
        if (i == Run.size())
            return p.Marca;
    }
    return 0;
}

constexpr bool EsSeparador(char16_t c) {
    return c == u'.' || c == u',';
}

struct TLector {
    std::u16string_view t;
    std::uint16_t marcas = 0;
    std::u16string_view unidadAntes;   // the last unit word before the number
    std::u16string_view unidadDespues; // the first one after it
    bool despues = false;              // a word after the number was read
    // A run of letters no word or unit names, or letters between digits (a code, a
    // checksum): it may be the unit, so no unit can be trusted.
    bool desconocida = false;

    // Reads the run of letters at i and returns where it ends.
    std::size_t Palabra(std::size_t i, bool Despues) {
        std::size_t f = i;
        while (f < t.size() && EsLetraAZ(t[f]))
            ++f;
        const std::u16string_view run = t.substr(i, f - i);
        if (i > 0 && EsCifra(t[i - 1]) && f < t.size() && EsCifra(t[f]))
            desconocida = true; // "kg3D", "01GA234": letters inside a run of digits
        const bool primera = Despues && !despues;
        despues = despues || Despues;
        std::u16string_view u;
        // N: newtons in the unit's place, right after the number; a net mark elsewhere.
        if (run.size() == 1 && Mayuscula(run[0]) == u'N') {
            if (primera && unidadDespues.empty())
                unidadDespues = u"N";
            else
                marcas |= kNeto;
            return f;
        }
        switch (LeerUnidad(run, u)) {
        case TClaseUnidad::Peso:
            // Before the number a lone G or T is a legend (gross, tare), not a unit.
            if (!Despues) {
                if (run.size() > 1)
                    unidadAntes = u;
            } else if (unidadDespues.empty()) {
                unidadDespues = u;
            } else if (u != unidadDespues && !(run.size() == 2 && Mayuscula(run[0]) == u'G' &&
                                               Mayuscula(run[1]) == u'R')) {
                // A second unit: a compound one ("lb oz", "oz.t") or two that disagree.
                // After a unit, GR is the gross legend.
                desconocida = true;
            }
            return f;
        case TClaseUnidad::NoEsPeso:
            marcas |= kNoEsPeso;
            return f;
        case TClaseUnidad::Desconocida:
            break;
        }
        const std::uint16_t marca = Marca(run);
        marcas |= marca;
        bool conocida = marca != 0;
        // "No." numbers a printout's lines; "U," marks a moving frame.
        if (f < t.size() && run.size() <= 2) {
            if (t[f] == u'.' && Mayuscula(run[0]) == u'N' && run.size() == 2 &&
                Mayuscula(run[1]) == u'O') {
                marcas |= kImpreso;
                conocida = true;
            }
            if (t[f] == u',' && run.size() == 1 && Mayuscula(run[0]) == u'U') {
                marcas |= kMovimiento;
                conocida = true;
            }
        }
        desconocida = desconocida || !conocida;
        return f;
    }

    void Signo(char16_t c) {
        if (c == u'?')
            marcas |= kMovimiento;
        else if (c == u'^')
            marcas |= kSobrecarga;
        else if (c == u'%')
            marcas |= kNoEsPeso;
    }
};

// Symbols that, touching a number, make it a field of some family's frame and not a
// free-form weight: "$101250" (a status digit glued behind a "$"), "=000.3000" (a
// digit order the frame does not tell), "&N001250", "@A   70024".
constexpr bool EsPrefijoDeCampo(char16_t c) {
    return c == u'$' || c == u'=' || c == u'&' || c == u'@' || c == u'#' || c == u'\\';
}

// A number that may be part of a time or a date ("00:00:15", "01/02/19").
constexpr bool EsHoraOFecha(char16_t c) {
    return c == u':' || c == u'/';
}

// What each ASCII code is to the reading; every code from 128 up is "other".
enum : std::uint8_t { kOtro, kCifra, kLetra, kSeparador, kSigno, kMarcador };

constexpr std::array<std::uint8_t, 128> kClases = [] {
    std::array<std::uint8_t, 128> k{};
    for (std::size_t c = 0; c < 128; ++c)
        k[c] = EsCifra(static_cast<char16_t>(c))       ? kCifra
               : EsLetraAZ(static_cast<char16_t>(c))   ? kLetra
               : EsSeparador(static_cast<char16_t>(c)) ? kSeparador
                                                       : kOtro;
    k['+'] = k['-'] = kSigno;
    k['?'] = k['^'] = k['%'] = kMarcador; // what TLector::Signo reads
    return k;
}();

constexpr std::uint8_t Clase(char16_t c) {
    return c < 128 ? kClases[c] : std::uint8_t{kOtro};
}

// No indicator shows more digits than this: a longer run concatenates fields.
constexpr std::size_t kCifrasMax = 10;

bool EmpiezaConS(std::u16string_view t) {
    std::size_t i = 0;
    while (i < t.size() && EsBlanco(t[i]))
        ++i;
    return i + 1 < t.size() && (t[i] == u'S' || t[i] == u's') && t[i + 1] == u',';
}

} // namespace

void LeerGenerico(std::u16string_view Trama, TLecturaTrama& L) {
    TLector r;
    r.t = Trama;
    const std::u16string_view t = Trama;
    const std::size_t n = t.size();

    // Up to the number: words, markers, the last sign. A separator begins the number
    // only when a digit follows and it does not follow a letter or another separator.
    std::size_t i = 0;
    bool negativo = false;
    std::size_t signo = n; // where that sign stands
    for (bool numero = false; !numero && i < n;) {
        const char16_t c = t[i];
        switch (Clase(c)) {
        case kCifra:
            numero = true;
            continue;
        case kLetra:
            i = r.Palabra(i, false);
            continue;
        case kSeparador:
            numero = i + 1 < n && EsCifra(t[i + 1]) &&
                     (i == 0 || (!EsLetraAZ(t[i - 1]) && !EsSeparador(t[i - 1])));
            if (numero)
                continue;
            break;
        case kSigno:
            negativo = c == u'-';
            signo = i;
            break;
        case kMarcador:
            r.Signo(c);
            break;
        default:
            break;
        }
        ++i;
    }
    bool conNumero = i < n;
    const std::size_t inicio = i;
    std::size_t separador = n;
    std::size_t cifras = 0;
    unsigned long long mantisa = 0;
    std::size_t decimales = 0;
    for (; i < n; ++i) {
        const char16_t c = t[i];
        if (EsCifra(c)) {
            if (cifras < 18)
                mantisa = mantisa * 10 + static_cast<unsigned>(c - u'0');
            ++cifras;
            if (separador != n)
                ++decimales;
        } else if (EsSeparador(c) && i + 1 < n && EsCifra(t[i + 1])) {
            if (separador != n) {
                conNumero = false; // a second separator: no readable number
                break;
            }
            separador = i;
        } else {
            break;
        }
    }
    const std::size_t fin = i;
    // Whether the number can be the weight, by what touches it and by its length.
    bool confianza = cifras <= kCifrasMax;

    // Right before it, or before its sign: letters glued to it ("WG004.139kg3D" is
    // glued to letters on both sides), or a symbol of a family's field.
    const std::size_t pegado = signo + 1 == inicio ? signo : inicio;
    const bool letraAntes = pegado > 0 && EsLetraAZ(t[pegado - 1]);
    if (conNumero && pegado > 0 && EsPrefijoDeCampo(t[pegado - 1]))
        confianza = false;

    // Right after it: an exponent is a display's overload filler; a sign is a trailing
    // sign, a motion mark in place of the last digit, or a second number ("12-3",
    // "153-"); any word stuck to it must be a unit ("12.34GG" is grams and gross to
    // one indicator and nothing this reader can place; "123421D" is a checksum).
    if (conNumero && i + 2 < n && (t[i] == u'E' || t[i] == u'e') &&
        (t[i + 1] == u'+' || t[i + 1] == u'-') && EsCifra(t[i + 2])) {
        if (t[i + 1] == u'+')
            r.marcas |= kSobrecarga;
        else
            conNumero = false;
        i += 2;
    } else if (conNumero && i < n && (t[i] == u'+' || t[i] == u'-')) {
        confianza = false;
    } else if (conNumero && i < n && EsLetraAZ(t[i])) {
        const std::u16string_view unidad = r.unidadDespues;
        const std::uint16_t noEsPeso = r.marcas & kNoEsPeso;
        i = r.Palabra(i, true);
        if (letraAntes || (r.unidadDespues == unidad && (r.marcas & kNoEsPeso) == noEsPeso))
            confianza = false;
    }
    // The rest: words and markers. Another number makes the weight uncertain, unless it
    // is a time or a date after the unit ("176.30 g ? 00:00:15"): a second weight, a
    // tare, status digits that may say overload, an address.
    bool otroNumero = false;
    for (; i < n; ++i) {
        const char16_t c = t[i];
        switch (Clase(c)) {
        case kLetra:
            i = r.Palabra(i, true) - 1;
            break;
        case kCifra: {
            std::size_t f = i;
            while (f < n && EsCifra(t[f]))
                ++f;
            const bool hora = EsHoraOFecha(t[i - 1]) || (f < n && EsHoraOFecha(t[f]));
            otroNumero = otroNumero || !hora || r.unidadDespues.empty();
            i = f - 1;
            break;
        }
        case kMarcador:
            r.Signo(c);
            break;
        default:
            break;
        }
    }

    if (r.marcas & kError)
        L.PonerEstado(TEstadoPeso::Error);
    else if (r.marcas & kSobrecarga)
        L.PonerEstado(TEstadoPeso::Sobrecarga);
    else if (r.marcas & kBajoCero)
        L.PonerEstado(TEstadoPeso::BajoCero);
    else if (r.marcas & kNoEsPeso)
        L.PonerEstado(TEstadoPeso::NoEsPeso);
    if (L.Clase != TLecturaTrama::TClase::Nada || (r.marcas & kImpreso))
        return;
    const std::u16string_view unidad = r.unidadDespues.empty() ? r.unidadAntes : r.unidadDespues;
    // Digits padded with zeros and no point, with no unit: a field whose decimals the
    // indicator's setup places ("001250" may be 12.50), not a display's weight.
    const bool implicitos = separador == n && cifras > 1 && t[inicio] == u'0' && unidad.empty();
    if (!conNumero || cifras == 0 || !confianza || otroNumero || r.desconocida || implicitos) {
        // A number or a code no rule places: the format is not one this reader knows.
        L.Dudosa = cifras > 0 || r.desconocida;
        return;
    }

    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = ValorDecimal(mantisa, decimales, negativo);
    L.Unidad = unidad;
    L.Neto = r.marcas & kNeto;
    L.Estabilidad = (r.marcas & kMovimiento)                      ? TEstabilidadTrama::Movimiento
                    : (r.marcas & kEstable) || EmpiezaConS(Trama) ? TEstabilidadTrama::Estable
                                                                  : TEstabilidadTrama::Historial;
    // Read again from its digits only when no digit's value decides: a whole number
    // without a unit does (a leading zero).
    L.Cifras = !(separador == n && unidad.empty());
    L.Inicio = inicio;
    L.Fin = fin;
    L.Separador = separador == n ? fin : separador;
    L.Negativo = negativo;
}
