#include "SinPunto.h"

#include "Campos.h"
#include "Control.h"

namespace {

// The digits after <STX>, all of them, as a stable weight.
bool Cifras(std::u16string_view t, int Decimales, TLecturaTrama& L) {
    unsigned long long v = 0;
    for (char16_t c : t.substr(1)) {
        if (!EsCifra(c))
            return false;
        v = v * 10 + static_cast<unsigned>(c - u'0');
    }
    if (Decimales < 0 || Decimales > 6) {
        L.Dudosa = true; // a weight, but not one to read without its setup
        return true;
    }
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = ValorDecimal(v, static_cast<std::size_t>(Decimales), false);
    L.Estabilidad = TEstabilidadTrama::Estable;
    return true;
}

bool Todo(std::u16string_view c, char16_t x) {
    return c.find_first_not_of(x) == std::u16string_view::npos;
}

} // namespace

bool LeerMobba(std::u16string_view t, int Decimales, TLecturaTrama& L) {
    return t.size() == 10 && t[0] == kSTX && Cifras(t, Decimales, L);
}

bool LeerPrix(std::u16string_view t, int Decimales, TLecturaTrama& L) {
    if (t.size() != 6 || t[0] != kSTX)
        return false;
    const std::u16string_view c = t.substr(1);
    if (Todo(c, u'I'))
        return true; // unstable: no weight sent
    if (Todo(c, u'N')) {
        L.PonerEstado(TEstadoPeso::BajoCero);
        return true;
    }
    if (Todo(c, u'S')) {
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    }
    return Cifras(t, Decimales, L);
}
