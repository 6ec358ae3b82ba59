#include "Radwag.h"

#include "Campos.h"

namespace {

bool EsMarca(char16_t c) {
    return c == u' ' || c == u'?' || c == u'^' || c == u'v';
}

// From the marker on: marker, blank, sign, mass (9 characters, 11 on verified
// balances with the unverified digit in brackets), blank, unit.
bool Linea(std::u16string_view t, std::size_t Base, TLecturaTrama& L) {
    if (t.size() < 14 || !EsMarca(t[0]) || t[1] != u' ' || (t[2] != u' ' && t[2] != u'-'))
        return false;
    std::size_t masa = 3;
    while (masa < t.size() && t[masa] == u' ')
        ++masa;
    std::size_t u = masa;
    while (u < t.size() && t[u] != u' ' && !EsLetraAZ(t[u]))
        ++u;
    if (u == masa || u - 3 < 9 || u - 3 > 11 || u == t.size() || t[u] != u' ')
        return false;
    switch (t[0]) {
    case u'^':
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    case u'v':
        L.PonerEstado(TEstadoPeso::BajoCero);
        return true;
    default:
        break;
    }
    double valor = 0;
    TLecturaTrama l;
    if (!LeerNumero(t.substr(masa, u - masa), valor, &l, Base + masa, true) || l.Negativo)
        return true;
    if (t[2] == u'-') {
        valor = -valor;
        l.Negativo = true;
    }
    const std::u16string_view unidad = Recortar(t.substr(u + 1));
    if (unidad.empty())
        return true;
    if (PonerPeso(l, valor, unidad,
                  t[0] == u'?' ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable))
        L = l;
    return true;
}

} // namespace

bool LeerRadwag(std::u16string_view Trama, TLecturaTrama& L) {
    const std::u16string_view r = Recortar(Trama);
    // A range error while printing: the marker alone.
    if (r == u"^" || r == u"v") {
        L.PonerEstado(r == u"^" ? TEstadoPeso::Sobrecarga : TEstadoPeso::BajoCero);
        return true;
    }
    std::size_t i = 0;
    while (i < Trama.size() && Trama[i] < 32)
        ++i;
    const std::u16string_view t = Trama.substr(i);
    if (t.empty())
        return false;
    // A marker that says something; a blank one is any indented line.
    if (t[0] != u' ' && EsMarca(t[0]))
        return Linea(t, i, L);
    if (t.size() < 4)
        return false;
    const std::u16string_view prefijo = t.substr(0, 3);
    const bool orden =
        prefijo == u"S  " || prefijo == u"SI " || prefijo == u"SU " || prefijo == u"SUI";
    const bool plataforma = t[0] == u'P' && EsCifra(t[1]) && t[2] == u' ';
    if (!orden && !plataforma)
        return false;
    // Command answers that carry no mass: "S A", "SI I", "S ^", "S v", "S E", ...
    const std::u16string_view resto = Recortar(t.substr(2));
    if (orden && resto.size() <= 2 && t.size() <= 6) {
        if (resto == u"^" || resto == u"v")
            L.PonerEstado(resto == u"^" ? TEstadoPeso::Sobrecarga : TEstadoPeso::BajoCero);
        return true;
    }
    return Linea(t.substr(3), i + 3, L);
}
