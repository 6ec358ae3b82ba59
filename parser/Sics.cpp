#include "Sics.h"

#include "Campos.h"

namespace {

// "S S", "Z A", "T I": the command, one blank, one status character.
bool EsRespuestaCorta(std::u16string_view t, std::u16string_view Orden) {
    return t.size() >= Orden.size() + 2 && t.substr(0, Orden.size()) == Orden &&
           t[Orden.size()] == u' ' && t[Orden.size() + 1] != u' ' &&
           (t.size() == Orden.size() + 2 || t[Orden.size() + 2] == u' ');
}

} // namespace

bool LeerSics(std::u16string_view Trama, TLecturaTrama& L) {
    const std::u16string_view t = Recortar(Trama);
    // Error lines: syntax, transmission, logic. None is a reading.
    if (t == u"ES" || t == u"ET" || t == u"EL")
        return true;
    for (std::u16string_view orden : {u"Z", u"ZI", u"T", u"TI", u"TA", u"TAC", u"@"})
        if (EsRespuestaCorta(t, orden))
            return true;
    if (t.size() >= 3 && t[0] == u'I' && EsCifra(t[1]) &&
        (t[2] == u' ' || (EsCifra(t[2]) && t.size() > 3 && t[3] == u' ')))
        return true; // I0..I99: identification answers
    if (!EsRespuestaCorta(t, u"S"))
        return false;
    switch (t[2]) {
    case u'+':
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    case u'-':
        L.PonerEstado(TEstadoPeso::BajoCero);
        return true;
    case u'S':
    case u'D':
        break;
    default:
        return true; // I: not executable now; A, E: KERN's accepted, timeout
    }
    // "S S" / "S D", the weight right-aligned, one blank, the unit.
    const std::u16string_view resto = t.substr(3);
    const std::size_t blanco = resto.find_last_of(u' ');
    if (blanco == std::u16string_view::npos)
        return true;
    double valor = 0;
    TLecturaTrama l;
    const std::size_t base = static_cast<std::size_t>(resto.data() - Trama.data());
    if (!LeerNumero(resto.substr(0, blanco), valor, &l, base))
        return true;
    const std::u16string_view unidad = resto.substr(blanco + 1);
    if (unidad.empty())
        return true;
    l.Clase = TLecturaTrama::TClase::Nada;
    if (PonerPeso(l, valor, unidad,
                  t[2] == u'S' ? TEstabilidadTrama::Estable : TEstabilidadTrama::Movimiento))
        L = l;
    return true;
}
