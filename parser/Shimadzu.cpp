/*
 * Recognises one line from a laboratory balance by its fixed character positions and writes the
 * weight or state it carries into L. Three readers are tried in turn, and the first to return true
 * ends the search. No line fits both weight layouts: Shinko's ends in a blank and a lone status
 * letter, while Shimadzu's needs two to four characters from the start of the unit to the end.
 */
#include "Shimadzu.h"

#include "Campos.h"

namespace {

// A minus is refused because Shimadzu takes the sign from the first position; a blank field fails
// for want of a digit.
bool SoloNumero(std::u16string_view c) {
    bool cifra = false;
    for (char16_t x : c) {
        if (EsCifra(x))
            cifra = true;
        else if (x != u' ' && x != u'.' && x != u'[' && x != u']')
            return false;
    }
    return cifra;
}

bool Shinko(std::u16string_view t, TLecturaTrama& L) {
    if ((t.size() != 12 && t.size() != 13) || (t[0] != u'+' && t[0] != u'-'))
        return false;
    // The last four characters are unit (2), blank and status, so the number ends at u: "+00123.4
    // G S" has 12 characters and u = 8.
    const std::size_t u = t.size() - 4;
    if (t[u + 2] != u' ' || (t[u + 3] != u'S' && t[u + 3] != u'U' && t[u + 3] != u'E'))
        return false;
    const std::u16string_view campo = t.substr(1, u - 1);
    for (char16_t x : campo)
        if (!EsCifra(x) && x != u'.')
            return false;
    const std::u16string_view palabra = Recortar(t.substr(u, 2));
    std::u16string_view unidad;
    if (palabra.empty() || LeerUnidad(palabra, unidad) == TClaseUnidad::Desconocida)
        return false;
    // Tested before the number is read: an error frame gives a state, not a weight.
    if (t[u + 3] == u'E') {
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    }
    double v = 0;
    if (!LeerNumero(t.substr(0, u), v))
        return false;
    PonerPeso(L, v, palabra,
              t[u + 3] == u'S' ? TEstabilidadTrama::Estable : TEstabilidadTrama::Movimiento);
    return true;
}

bool Shimadzu(std::u16string_view t, TLecturaTrama& L) {
    // Without a leading S or U the line says nothing about motion, so Historial stays. Dropping
    // the letter lets the positions below count from the sign in both forms.
    TEstabilidadTrama e = TEstabilidadTrama::Historial;
    if (!t.empty() && (t[0] == u'S' || t[0] == u'U')) {
        e = t[0] == u'S' ? TEstabilidadTrama::Estable : TEstabilidadTrama::Movimiento;
        t.remove_prefix(1);
    }
    if (t.size() < 11 || (t[0] != u' ' && t[0] != u'-'))
        return false;
    // The value in 8 or 9 characters, two more with the brackets of a verified
    // balance; the unit after it, letters then blanks.
    std::size_t u = t.size();
    while (u > 0 && t[u - 1] == u' ')
        --u;
    std::size_t a = u;
    while (a > 0 && EsLetraAZ(t[a - 1]))
        --a;
    const std::size_t letras = u - a;
    // At most four characters from a on, in a line of at least 11, keep a at 7 or more, so the
    // width subtractions below cannot wrap.
    if (letras == 0 || letras > 3 || t.size() - a > 4 || t.size() - a < 2)
        return false;
    // The sign is not counted: "-  186.65g " has a = 9 and a width of 8.
    std::size_t ancho = a - 1;
    const bool corchetes = t.substr(1, ancho).find(u'[') != std::u16string_view::npos;
    if (corchetes)
        ancho -= 2;
    if (ancho != 8 && ancho != 9)
        return false;
    const std::u16string_view campo = t.substr(1, a - 1);
    // Right-justified: an 8-character value ends with its last digit (AP-W and AUW may
    // leave the ninth position blank).
    if (ancho == 8 && !EsCifra(campo.back()) && campo.back() != u']')
        return false;
    if (Recortar(campo) == u"OL")
        return false;
    if (!SoloNumero(campo))
        return false;
    double v = 0;
    if (!LeerNumero(campo, v, nullptr, 0, true))
        return false;
    if (t[0] == u'-')
        v = -v;
    return PonerPeso(L, v, t.substr(a, letras), e);
}

// Shimadzu's overload: "OL" in positions 6-7, blanks elsewhere, "-" first when
// negative.
bool Sobrecarga(std::u16string_view t, TLecturaTrama& L) {
    if (t.size() != 12 && t.size() != 11)
        return false;
    if ((t[0] != u' ' && t[0] != u'-') || t.substr(5, 2) != u"OL")
        return false;
    for (std::size_t i = 1; i < t.size(); ++i)
        if ((i < 5 || i > 6) && t[i] != u' ')
            return false;
    L.PonerEstado(t[0] == u'-' ? TEstadoPeso::BajoCero : TEstadoPeso::Sobrecarga);
    return true;
}

} // namespace

bool LeerShinkoShimadzu(std::u16string_view t, TLecturaTrama& L) {
    return Shinko(t, L) || Sobrecarga(t, L) || Shimadzu(t, L);
}
