/*
 * Turns the text of a frame's fields into a value, a unit spelling and a laid-out reading, with no
 * allocation: results are views into the caller's text or literals. LeerNumero gathers digits into
 * an integer mantissa and leaves the scaling to ValorDecimal, while PonerPeso passes the unit word
 * through LeerUnidad before it writes the reading. Failure is a false or Desconocida result, with
 * the output arguments left as they were.
 */
#include "Campos.h"

#include <cstdint>

#include "Decimal.h"
#include "text.h"

namespace {

// The letter test matters for "%": clearing bit 0x20 of 0x25 would give 0x05, and its case label
// would not match.
constexpr char16_t Mayuscula(char16_t c) {
    return EsLetraAZ(c) ? static_cast<char16_t>(c & ~0x20) : c;
}

// Up to three upper-case characters packed 16 bits each, so a unit is one comparison.
constexpr std::uint64_t Clave(std::u16string_view w) {
    // "KG" packs to 0x004B0047; three characters take 48 of the 64 bits, so no accepted word loses
    // its first one.
    std::uint64_t k = 0;
    for (char16_t c : w)
        k = (k << 16) | c;
    return k;
}

} // namespace

TClaseUnidad LeerUnidad(std::u16string_view Palabra, std::u16string_view& Unidad) {
    // Longer words stop here, before their packing could overflow the key.
    if (Palabra.empty() || Palabra.size() > 3)
        return TClaseUnidad::Desconocida;
    std::uint64_t k = 0;
    for (char16_t c : Palabra) {
        if (!EsLetraAZ(c) && c != u'%')
            return TClaseUnidad::Desconocida;
        k = (k << 16) | Mayuscula(c);
    }
    // Tonnes and short tons keep their own spelling: they are different units.
    switch (k) {
    case Clave(u"KG"):
        Unidad = u"kg";
        break;
    case Clave(u"G"):
    case Clave(u"GR"):
        Unidad = u"g";
        break;
    case Clave(u"LB"):
    case Clave(u"LBS"):
        Unidad = u"lb";
        break;
    case Clave(u"OZ"):
        Unidad = u"oz";
        break;
    case Clave(u"T"):
        Unidad = u"t";
        break;
    case Clave(u"TN"):
        Unidad = u"tn";
        break;
    case Clave(u"TON"):
        Unidad = u"ton";
        break;
    case Clave(u"MG"):
        Unidad = u"mg";
        break;
    case Clave(u"CT"):
        Unidad = u"ct";
        break;
    case Clave(u"OZT"):
        Unidad = u"ozt";
        break;
    case Clave(u"DWT"):
        Unidad = u"dwt";
        break;
    case Clave(u"N"):
        Unidad = u"N";
        break;
    // These leave Unidad unwritten, so callers must look at the class before using it.
    case Clave(u"PC"):
    case Clave(u"PCS"):
    case Clave(u"%"):
    case Clave(u"MV"):
    case Clave(u"VV"):
        return TClaseUnidad::NoEsPeso;
    default:
        return TClaseUnidad::Desconocida;
    }
    return TClaseUnidad::Peso;
}

// Returns a view into the same text, so it lives no longer than s does. The second loop stops at
// a, which makes an all-blank field come out empty.
std::u16string_view Recortar(std::u16string_view s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && EsBlanco(s[a]))
        ++a;
    while (b > a && EsBlanco(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

double ValorDecimal(unsigned long long Mantisa, std::size_t Decimales, bool Negativo) {
    // Decimales indexes the table and must not exceed 22.
    const double v = static_cast<double>(Mantisa) / kPotenciasDeDiez[Decimales];
    return Negativo ? -v : v;
}

bool LeerNumero(std::u16string_view Campo, double& Valor, TLecturaTrama* L, std::size_t Base,
                bool Corchetes) {
    const std::size_t n = Campo.size();
    std::size_t i = 0;
    while (i < n && Campo[i] == u' ')
        ++i;
    bool negativo = false;
    if (i < n && (Campo[i] == u'+' || Campo[i] == u'-')) {
        negativo = Campo[i] == u'-';
        ++i;
        while (i < n && Campo[i] == u' ')
            ++i;
    }
    const std::size_t inicio = i;
    // n is no valid position, so it stands for "no separator met".
    std::size_t separador = n;
    std::size_t cifras = 0;
    std::size_t enteras = 0; // the digits before the separator, once it is met
    bool simple = true;
    std::uint64_t mantisa = 0;
    for (; i < n; ++i) {
        const char16_t c = Campo[i];
        if (EsCifra(c)) {
            // Eighteen digits stay below 10^18, so the mantissa cannot overflow its 64 bits.
            if (cifras == 18)
                return false; // no scale shows that many digits
            mantisa = mantisa * 10 + static_cast<unsigned>(c - u'0');
            ++cifras;
        } else if (c == u'.' || c == u',') {
            if (separador != n)
                return false;
            separador = i;
            enteras = cifras;
        } else if (Corchetes && (c == u'[' || c == u']')) {
            simple = false;
        } else {
            break;
        }
    }
    // Counts digits, not positions, so brackets do not shift the point: "12.[3]" has enteras 2 and
    // cifras 3, hence one decimal.
    const std::size_t decimales = separador != n ? cifras - enteras : 0;
    const std::size_t fin = i;
    while (i < n && Campo[i] == u' ')
        ++i;
    if (i != n || cifras == 0 || decimales > 18)
        return false;
    Valor = ValorDecimal(mantisa, decimales, negativo);
    // For " -0012.34" with Base 6 this gives Inicio 8, Separador 12 and Fin 15, and Valor is
    // -12.34. Numbers such as ".5" or "12." are read too, but leave Cifras false.
    if (L) {
        // Read again from its digits, the number must begin and end with one.
        L->Cifras = simple && EsCifra(Campo[inicio]) && EsCifra(Campo[fin - 1]);
        L->Inicio = Base + inicio;
        L->Fin = Base + fin;
        L->Separador = Base + (separador == n ? fin : separador);
        L->Negativo = negativo;
    }
    return true;
}

bool PonerPeso(TLecturaTrama& L, double Valor, std::u16string_view Palabra,
               TEstabilidadTrama Estabilidad) {
    std::u16string_view unidad;
    // An empty word is accepted and leaves the unit empty, which keeps the current one.
    if (!Palabra.empty()) {
        switch (LeerUnidad(Palabra, unidad)) {
        case TClaseUnidad::Peso:
            break;
        case TClaseUnidad::NoEsPeso:
            // True here means the frame was understood: L carries a state, and Valor is dropped.
            L.PonerEstado(TEstadoPeso::NoEsPeso);
            return true;
        case TClaseUnidad::Desconocida:
            return false;
        }
    }
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = Valor;
    L.Unidad = unidad;
    L.Estabilidad = Estabilidad;
    return true;
}
