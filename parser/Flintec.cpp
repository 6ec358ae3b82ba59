#include "Flintec.h"

#include "Campos.h"
#include "Control.h"
#include "Hex.h"

namespace {

constexpr bool EsEstado(char16_t c) {
    return std::u16string_view(u"ADEHILNOSX+-").find(c) != std::u16string_view::npos;
}

// Sign and eight characters of digits with the point and leading zeros.
bool Campo(std::u16string_view c, double& v) {
    if (c.size() != 9 || (c[0] != u'+' && c[0] != u'-'))
        return false;
    for (char16_t x : c.substr(1))
        if (!EsCifra(x) && x != u'.' && x != u' ')
            return false;
    return LeerNumero(c, v);
}

// The status letter of an answer without a weight, or with one that is no weight.
void Estado(char16_t s, TLecturaTrama& L) {
    switch (s) {
    case u'+':
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        break;
    case u'-':
        L.PonerEstado(TEstadoPeso::BajoCero);
        break;
    case u'O': // converter out of range
    case u'E':
    case u'H': // supply voltage high or low
    case u'L':
        L.PonerEstado(TEstadoPeso::Error);
        break;
    default: // acknowledged, refused, syntax error, in range: no weight said
        break;
    }
}

bool Peso(char16_t Estado_, double v, TLecturaTrama& L) {
    if (Estado_ != u'S' && Estado_ != u'D') {
        Estado(Estado_, L);
        return true;
    }
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = v;
    L.Estabilidad = Estado_ == u'S' ? TEstabilidadTrama::Estable : TEstabilidadTrama::Movimiento;
    return true;
}

} // namespace

bool LeerFlintec(std::u16string_view t, TLecturaTrama& L) {
    if (t.empty())
        return false;
    if (t[0] == kSTX) {
        // Fast continuous output: status S, D, +, - or O, then the weight.
        double v = 0;
        const char16_t s = t.size() == 11 ? t[1] : 0;
        if ((s != u'S' && s != u'D' && s != u'+' && s != u'-' && s != u'O') ||
            !Campo(t.substr(2), v))
            return false;
        return Peso(s, v, L);
    }
    const bool direccion = t.size() >= 4 && EsCifra(t[0]) && EsCifra(t[1]);
    const std::size_t i = direccion ? 2 : 0;
    if (t.size() < i + 2 || t[i] < u'A' || t[i] > u'Z' || !EsEstado(t[i + 1]))
        return false;
    const char16_t orden = t[i];
    const char16_t estado = t[i + 1];
    if (orden == u'G') {
        // The supply voltage ("01GA234" is 23.4 V): no weight.
        for (char16_t c : t.substr(i + 2))
            if (ValorHex(c) < 0)
                return false;
        return direccion && estado == u'A';
    }
    const bool conPeso = orden == u'I' || orden == u'B' || orden == u'P' || orden == u'X';
    // The weight fields: one, or net, tare and gross after A.
    const std::size_t campos = orden == u'A' ? 3 : conPeso ? 1 : 0;
    std::size_t datos = i + 2;
    const bool pesoEnviado = campos > 0 && (estado == u'S' || estado == u'D');
    if (pesoEnviado)
        datos += 9 * campos;
    if (t.size() != datos && t.size() != datos + 2)
        return false;
    if (!direccion && !pesoEnviado &&
        (campos == 0 || (estado != u'+' && estado != u'-' && estado != u'O' && estado != u'E')))
        return false; // "ES", "EL": other families' answers are as short
    if (t.size() == datos + 2) {
        const int chk = ByteHex(t[datos], t[datos + 1]);
        if (chk < 0)
            return false;
        unsigned suma = static_cast<unsigned>(chk);
        for (char16_t c : t.substr(0, datos))
            suma += c;
        if ((suma & 0xFF) != 0) {
            L.Rechazar();
            return true;
        }
    }
    double v[3] = {};
    for (std::size_t k = 0; pesoEnviado && k < campos; ++k)
        if (!Campo(t.substr(i + 2 + 9 * k, 9), v[k]))
            return false;
    if (!pesoEnviado) {
        Estado(estado, L);
        return true;
    }
    if (orden == u'X')
        return true; // the weight at ten times the display's resolution: not what it shows
    Peso(estado, v[0], L);
    if (orden == u'A') {
        // Net, tare, gross: the scale holds the tare.
        L.Neto = true;
        L.ConTara = true;
        L.Tara = v[1];
    }
    return true;
}
