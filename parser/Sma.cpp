/*
 * Checks the fixed columns of a scale answer (status, digit, weight class, motion, one printable
 * character, weight, unit), then lets the status decide before the number is read. Recognised
 * lines return true even without a reading; L changes only for a state or for a weight that
 * PonerPeso accepts.
 */
#include "Sma.h"

#include "Campos.h"

namespace {

constexpr std::u16string_view kEstados = u" ZOUEIeT";
constexpr std::u16string_view kClases = u"GNTgn";

} // namespace

bool LeerSma(std::u16string_view Trama, TLecturaTrama& L) {
    std::u16string_view t = Trama;
    while (!t.empty() && t.front() < 32)
        t.remove_prefix(1);
    while (!t.empty() && t.back() < 32)
        t.remove_suffix(1);
    // The "about" answers: level, maker, model, revision.
    for (std::u16string_view w : {u"SMA:", u"MFG:", u"MOD:", u"REV:"})
        if (t.substr(0, 4) == w)
            return true;
    // The length test comes first, as the indexing after it relies on it: 5 leading columns plus
    // 10 of weight make 15.
    if (t.size() < 15 || kEstados.find(t[0]) == std::u16string_view::npos || !EsCifra(t[1]) ||
        kClases.find(t[2]) == std::u16string_view::npos || (t[3] != u' ' && t[3] != u'M') ||
        t[4] < 32 || t[4] > 126)
        return false;
    // The weight field: ten characters (eleven on some indicators), then the unit.
    std::size_t u = 5;
    while (u < t.size() && (EsCifra(t[u]) || t[u] == u' ' || t[u] == u'.' || t[u] == u'-'))
        ++u;
    std::u16string_view unidad;
    // The scan takes blanks too, so it reaches the end when the unit field is blank. Such a line
    // can still report a state below, but no weight.
    if (u < t.size()) {
        if (u - 5 < 10 || u - 5 > 11)
            return false;
        unidad = Recortar(t.substr(u));
    } else if (t.size() - 5 < 10 || t.size() - 5 > 14) {
        return false; // a blank unit field after the weight, or nothing
    }
    switch (t[0]) {
    case u'O':
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    case u'U':
        L.PonerEstado(TEstadoPeso::BajoCero);
        return true;
    case u'E':
    case u'I':
    case u'T':
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    case u'e': // weight not displayed
        return true;
    default:
        break;
    }
    // Tested after the status, so a tare line marked "O" reports Sobrecarga.
    if (t[2] == u'T') {
        L.PonerEstado(TEstadoPeso::NoEsPeso);
        return true;
    }
    double valor = 0;
    TLecturaTrama l;
    const std::size_t base = static_cast<std::size_t>(t.data() - Trama.data()) + 5;
    if (unidad.empty() || !LeerNumero(t.substr(5, u - 5), valor, &l, base))
        return true; // dashes: stability timeout
    // L is replaced whole, and only once the unit has been accepted.
    if (PonerPeso(l, valor, unidad,
                  t[3] == u'M' ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable)) {
        l.Neto = t[2] == u'N' || t[2] == u'n';
        L = l;
    }
    return true;
}
