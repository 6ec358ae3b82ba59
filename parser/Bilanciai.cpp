/*
 * Turns a frame already cut from the stream into a reading in L. LeerBilanciai picks the layout by
 * length and first character, while LeerBilanciaiXW takes a single one. A false return means the
 * text does not fit; an overload or fault reported by the scale still returns true, with a state
 * in place of the weight.
 */
#include "Bilanciai.h"

#include "Campos.h"
#include "Hex.h"

namespace {

// The caller has made sure of seven characters, so v cannot pass 99999. Digits are checked before
// the status, so a non-digit rejects even a status 3 frame. "$101250" with Decimales 2 gives 1250,
// read as 12.50 in motion.
bool Cb(std::u16string_view t, int Decimales, TLecturaTrama& L) {
    unsigned long long v = 0;
    for (char16_t c : t.substr(2)) {
        if (!EsCifra(c))
            return false;
        v = v * 10 + static_cast<unsigned>(c - u'0');
    }
    switch (t[1]) {
    case u'3': // negative or overload: the digits mean nothing
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    case u'0':
    case u'1':
        break;
    default:
        return false;
    }
    if (Decimales < 0 || Decimales > 5) {
        L.Dudosa = true; // a weight, but not one to read without its setup
        return true;
    }
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = ValorDecimal(v, static_cast<std::size_t>(Decimales), false);
    L.Estabilidad = t[1] == u'0' ? TEstabilidadTrama::Estable : TEstabilidadTrama::Movimiento;
    return true;
}

// Sign, then digits with the point, right-justified in nine characters.
bool Campo(std::u16string_view c, double& v) {
    const std::u16string_view r = Recortar(c);
    return !r.empty() && (r[0] == u'+' || r[0] == u'-') && LeerNumero(r, v);
}

bool Estesa(std::u16string_view t, TLecturaTrama& L) {
    if (t[10] != u' ' || t[20] != u' ' || t[23] != u' ')
        return false;
    int s[4];
    for (int i = 0; i < 4; ++i)
        if ((s[i] = ValorHex(t[24 + i])) < 0)
            return false;
    double neto = 0;
    double tara = 0;
    std::u16string_view unidad;
    if (!Campo(t.substr(1, 9), neto) || !Campo(t.substr(11, 9), tara) ||
        LeerUnidad(Recortar(t.substr(21, 2)), unidad) != TClaseUnidad::Peso)
        return false;
    // Overload wins over the fault bits, and both over the weight. In status 0210, s[1] = 2 means
    // stable and s[2] = 1 means net with a tare.
    if (s[1] & 0x04) {
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    }
    if ((s[2] & 0x04) || (s[3] & 0x06)) { // weight not valid; converter or setup fault
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    }
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = neto;
    L.Unidad = unidad;
    L.Estabilidad = (s[1] & 0x02) ? TEstabilidadTrama::Estable : TEstabilidadTrama::Movimiento;
    if (s[2] & 0x01) { // a tare entered: the weight is net of it
        L.Neto = true;
        L.ConTara = true;
        L.Tara = tara;
    }
    return true;
}

} // namespace

bool LeerBilanciai(std::u16string_view t, int Decimales, TLecturaTrama& L) {
    if (t.size() == 7 && (t[0] == u'$' || t[0] == u'@'))
        return Cb(t, Decimales, L);
    if (t.size() == 28 && t[0] == u'$')
        return Estesa(t, L);
    return false;
}

bool LeerBilanciaiXW(std::u16string_view t, TLecturaTrama& L) {
    if (t.size() != 12 || t[0] != 2 || (t[1] != u' ' && t[1] != u'-') || t[9] != u' ')
        return false;
    // LeerNumero would also take a comma; the sign may stand only at t[1].
    for (char16_t c : t.substr(2, 7))
        if (!EsCifra(c) && c != u'.' && c != u' ')
            return false;
    double v = 0;
    if (!LeerNumero(t.substr(1, 8), v))
        return false;
    // The frame carries no status, hence Historial. A known unit that is no weight also ends in
    // false.
    return PonerPeso(L, v, Recortar(t.substr(10)), TEstabilidadTrama::Historial) &&
           L.Clase == TLecturaTrama::TClase::Peso;
}
