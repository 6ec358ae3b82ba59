#include "Pavone.h"

#include "Campos.h"
#include "Control.h"
#include "Hex.h"

namespace {

bool Todo(std::u16string_view c, char16_t x) {
    return c.find_first_not_of(x) == std::u16string_view::npos;
}

} // namespace

bool EsPavone(std::u16string_view t) {
    if (t.size() != 10 && t.size() != 11)
        return false;
    if (t[0] != kSTX || (t.size() == 11 && (t[1] < 0x80 || t[1] > 0xFF)))
        return false;
    const std::size_t s = t.size() - 9;
    if (t[s] < 0x30 || t[s] > 0x3F)
        return false;
    // Right-justified without leading zeros: the field opens with a blank unless it
    // is a fill of over- or underweight.
    const char16_t primero = t[s + 1];
    if (primero != u' ' && primero != u'^' && primero != u'_')
        return false;
    for (char16_t c : t.substr(s + 1))
        if (!EsCifra(c) && c != u' ' && c != u'.' && c != u'-' && c != u'^' && c != u'_' &&
            c != u'O' && c != u'L')
            return false;
    return true;
}

bool LeerPavone(std::u16string_view t, std::u16string_view Cola, TLecturaTrama& L) {
    if (!EsPavone(t))
        return false;
    const int chk = Cola.size() == 2 ? ByteHex(Cola[0], Cola[1]) : -1;
    unsigned x = 0;
    for (char16_t c : t.substr(1))
        x ^= c;
    if (chk < 0 || (static_cast<unsigned>(chk) != (x ^ kSTX) && static_cast<unsigned>(chk) != x)) {
        L.Rechazar();
        return true;
    }
    const std::size_t s = t.size() - 9;
    const unsigned estado = t[s];
    const std::u16string_view campo = t.substr(s + 1);
    if (Todo(campo, u'^')) {
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    }
    // Underscores: "weight over 99999" to one manual, "negative" or "underweight" to
    // the others; " O-L ": a reading error. Neither is a weight.
    if (Todo(campo, u'_') || campo.find(u'O') != std::u16string_view::npos) {
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    }
    double v = 0;
    if (!LeerNumero(campo, v))
        return true;
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = v;
    L.Estabilidad = (estado & 0x02) ? TEstabilidadTrama::Estable : TEstabilidadTrama::Movimiento;
    return true;
}
