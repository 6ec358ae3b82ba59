/*
 * Decodes one balance line by its length and fixed columns. LeerSbi strips control characters from
 * both ends, tries error and status lines first, then a 20-character line with an ID code, then
 * the bare 14 characters; Cuerpo reads sign, number and unit for both weight forms. True means the
 * line was recognised, even if it brings no reading; on false L is left as it was.
 */
#include "Sbi.h"

#include "Campos.h"

namespace {

enum class TId : std::uint8_t { Bruto, Neto, NoEsPeso, Otro };

// ID codes of indicators and lab balances. Only gross and net lines carry the load;
// counts and percentages are no weight; tares, totals, set points, statistics are
// lines of a printout, not the load.
bool Id(std::u16string_view id, TId& r) {
    static constexpr std::u16string_view kOtros[] = {
        u"T",    u"T1",     u"T2",     u"PT2",   u"nRef",   u"pRef",   u"wRef", u"Setp",
        u"Min",  u"Max",    u"W.Diff", u"Lim",   u"Cont.T", u"Tot.cp", u"n",    u"*G",
        u"*N",   u"Ser.no", u"N1",     u"Total", u"Avg.",   u"s",      u"srel", u"Diff",
        u"Time", u"Res",    u"Mul",    u"x-Net", u"x-Res",
    };
    if (id == u"G#")
        r = TId::Bruto;
    else if (id == u"N")
        r = TId::Neto;
    else if (id == u"Qnt" || id == u"Prc" || id == u"D")
        r = TId::NoEsPeso;
    else {
        r = TId::Otro;
        for (std::u16string_view o : kOtros)
            if (id == o)
                return true;
        // Numbered families: Class1, Lim2, Comp001 ...
        for (std::u16string_view o : {u"Class", u"Lim", u"Comp"})
            if (id.size() > o.size() && id.substr(0, o.size()) == o)
                return true;
        // r already holds Otro here, so the caller must test the result before using it.
        return false;
    }
    return true;
}

// The 14 characters after the ID: sign, blank or "[", the weight (8), blank or "]",
// the unit (3, blank while not stable).
bool Cuerpo(std::u16string_view c, bool ConId, std::size_t Base, TLecturaTrama& L) {
    // A blank in the sign column passes only behind an ID code; a bare line must state its sign.
    if (c.size() != 14 || (c[0] != u'+' && c[0] != u'-' && !(ConId && c[0] == u' ')))
        return false;
    double valor = 0;
    // "+   123.45 g  " gives 123.45 from columns 1 to 10 and "g" from column 11 on. The sign comes
    // from column 0, so another minus inside the number field rejects the line.
    if (!LeerNumero(c.substr(1, 10), valor, &L, Base + 1, true) || L.Negativo)
        return false;
    if (c[0] == u'-') {
        valor = -valor;
        L.Negativo = true;
    }
    const std::u16string_view unidad = Recortar(c.substr(11));
    if (unidad.empty()) {
        L.Clase = TLecturaTrama::TClase::Peso;
        L.Peso = valor;
        L.Estabilidad = TEstabilidadTrama::Movimiento;
        return true;
    }
    PonerPeso(L, valor, unidad, TEstabilidadTrama::Estable);
    return true;
}

bool EsError(std::u16string_view t) {
    // "Err 101": a number after the word.
    if (t.size() < 5 || t.substr(0, 3) != u"Err" || t[3] != u' ')
        return false;
    const std::u16string_view n = Recortar(t.substr(3));
    for (char16_t c : n)
        if (!EsCifra(c))
            return false;
    return !n.empty();
}

} // namespace

bool LeerSbi(std::u16string_view Trama, TLecturaTrama& L) {
    std::u16string_view t = Trama;
    while (!t.empty() && t.front() < 32)
        t.remove_prefix(1);
    // Blanks must stay: three trailing ones are the empty unit field of a moving balance and count
    // towards the lengths tested below.
    while (!t.empty() && t.back() < 32)
        t.remove_suffix(1);
    // Offset of t within Trama, so number positions refer to the whole frame: after one leading
    // control character, a line with an ID has its number field at 1 + 6 + 1 = 8.
    const std::size_t base = static_cast<std::size_t>(t.data() - Trama.data());
    const std::u16string_view r = Recortar(t);
    if (EsError(r)) {
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    }
    if (r.size() >= 4 && r.substr(0, 4) == u"Stat" && (r.size() == 4 || r[4] == u' ')) {
        const std::u16string_view codigo = Recortar(r.substr(4));
        if (codigo.substr(0, 3) == u"Err")
            L.PonerEstado(TEstadoPeso::Error);
        else if (codigo == u"H" || codigo == u"HH")
            L.PonerEstado(TEstadoPeso::Sobrecarga);
        else if (codigo == u"L" || codigo == u"LL")
            L.PonerEstado(TEstadoPeso::BajoCero);
        return true; // "--" final readout, "C" adjustment, taring: no reading
    }
    if (t.size() == 20) {
        TId id;
        // An unknown ID falls through to the 14-character test, which 20 characters fail, so the
        // result is false.
        if (Id(Recortar(t.substr(0, 6)), id)) {
            // Cuerpo can write to its reading before it fails; a local one keeps L clean.
            TLecturaTrama l;
            if (!Cuerpo(t.substr(6), true, base + 6, l))
                return true;
            if (id == TId::Otro)
                return true;
            if (id == TId::NoEsPeso)
                l.PonerEstado(TEstadoPeso::NoEsPeso);
            l.Neto = id == TId::Neto;
            L = l;
            return true;
        }
    }
    TLecturaTrama l;
    if (t.size() != 14 || !Cuerpo(t, false, base, l))
        return false;
    L = l;
    return true;
}
