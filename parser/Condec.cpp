/*
 * Reads a frame that starts with STX, choosing by length: 16 characters go to Demanda, 12 or 13
 * are split up in LeerCondec. Both paths share Campo, which yields either a number or a state such
 * as overload. A state takes precedence over the number, and a false return means the layout did
 * not match.
 */
#include "Condec.h"

#include "Campos.h"
#include "Control.h"
#include "TramaStx.h"

namespace {

// For a letter that is no weight this succeeds without setting u, so u counts only when Peso is
// true.
bool Unidad(char16_t c, std::u16string_view& u, bool& Peso) {
    // Newtons, pieces, a custom unit: no weight.
    Peso = c != u'N' && c != u'P' && c != u'C';
    return !Peso || UnidadLetra(c, u);
}

bool Todo(std::u16string_view c, char16_t x) {
    return !c.empty() && c.find_first_not_of(x) == std::u16string_view::npos;
}

// The weight field and what its polarity and fill say.
bool Campo(char16_t Polaridad, std::u16string_view c, double& v, TLecturaTrama& L, bool& Estado) {
    // True tells the caller that a state was set and v was not, so it must be tested before v is
    // used.
    Estado = true;
    if (Polaridad == u'^' || Todo(c, u'&') || Recortar(c) == u"OVERFL") {
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    }
    if (Polaridad == u']' || Todo(c, u'=')) {
        L.PonerEstado(TEstadoPeso::BajoCero);
        return true;
    }
    Estado = false;
    if (Polaridad != u' ' && Polaridad != u'-')
        return false;
    // Polaridad carries the sign, so a sign or comma inside the field is refused before LeerNumero
    // could accept it.
    for (char16_t x : c)
        if (!EsCifra(x) && x != u'.' && x != u' ')
            return false;
    if (!LeerNumero(c, v))
        return false;
    if (Polaridad == u'-')
        v = -v;
    return true;
}

// Demand: polarity, 8 characters, blank, LB/KG, blank, GR/NT.
bool Demanda(std::u16string_view t, TLecturaTrama& L) {
    if (t.size() != 16 || t[10] != u' ' || t[13] != u' ')
        return false;
    const std::u16string_view modo = t.substr(14, 2);
    if (modo != u"GR" && modo != u"NT" && modo != u"gr" && modo != u"nt")
        return false;
    std::u16string_view u;
    if (LeerUnidad(t.substr(11, 2), u) != TClaseUnidad::Peso)
        return false;
    double v = 0;
    bool estado = false;
    if (!Campo(t[1], t.substr(2, 8), v, L, estado))
        return false;
    if (estado)
        return true;
    // This layout has no status character, so L.Estabilidad stays as it came.
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = v;
    L.Unidad = u;
    L.Neto = modo[0] == u'N' || modo[0] == u'n';
    return true;
}

} // namespace

bool LeerCondec(std::u16string_view t, TLecturaTrama& L) {
    if (t.empty() || t[0] != kSTX)
        return false;
    if (t.size() == 16)
        return Demanda(t, L);
    if (t.size() != 12 && t.size() != 13)
        return false;
    // Unit, mode and status are the last three characters. A frame of 12 gives u = 9 and a
    // 7-character weight; 13 gives u = 10 and 8.
    const std::size_t u = t.size() - 3;
    std::u16string_view unidad;
    bool esPeso = false;
    const char16_t modo = t[u + 1];
    const char16_t s = t[u + 2];
    if (!Unidad(t[u], unidad, esPeso) || (modo != u'G' && modo != u'N') ||
        (s != u' ' && s != u'M' && s != u'O' && s != u'I' && s != u'Z'))
        return false;
    double v = 0;
    bool estado = false;
    TLecturaTrama l;
    if (!Campo(t[1], t.substr(2, u - 2), v, l, estado))
        return false;
    // A number that parsed is still dropped here: 'O' with polarity '-' gives BajoCero, with a
    // blank Sobrecarga.
    if (estado || s == u'O' || s == u'I') {
        if (!estado)
            l.PonerEstado(s == u'I'   ? TEstadoPeso::Error
                          : t[1] == u'-' ? TEstadoPeso::BajoCero
                                         : TEstadoPeso::Sobrecarga);
        L = l;
        return true;
    }
    if (!esPeso) {
        L.PonerEstado(TEstadoPeso::NoEsPeso);
        return true;
    }
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = v;
    L.Unidad = unidad;
    L.Neto = modo == u'N';
    L.Estabilidad = s == u'M' ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable;
    return true;
}
