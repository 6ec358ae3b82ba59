#include "DigiStar.h"

#include "Campos.h"
#include "Control.h"

bool LeerDigiStar(std::u16string_view t, TLecturaTrama& L) {
    if (t.size() < 6 || t.size() > 8 || t[0] != kSTX)
        return false;
    std::u16string_view d = t.substr(1);
    const bool puntos = d.find(u'.') != std::u16string_view::npos;
    if (d.size() - (puntos ? 1 : 0) > 6 || d.size() - (puntos ? 1 : 0) < 5)
        return false;
    bool cifra = false;
    for (std::size_t i = 0; i < d.size(); ++i) {
        const char16_t c = d[i];
        if (EsCifra(c))
            cifra = true;
        else if (c != u' ' && c != u'.' && c != u'-' && !(c == u'$' && i == 0))
            return false;
    }
    if (!cifra)
        return false;
    // A display blanks its leading zeros: zero-padded digits are another format's
    // field (an STX frame of digits whose decimals are set in its indicator).
    const std::size_t primera = d.find_first_of(u"0123456789");
    if (d[primera] == u'0' && primera + 1 < d.size() && EsCifra(d[primera + 1]))
        return false;
    const bool fijado = d[0] == u'$';
    if (fijado)
        d.remove_prefix(1);
    // A "-" anywhere but first stands in for a digit: motion, or a TR command.
    if (d.find(u'-', 1) != std::u16string_view::npos)
        return true;
    double v = 0;
    if (!LeerNumero(d, v))
        return false;
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = v;
    L.Estabilidad = fijado ? TEstabilidadTrama::Estable : TEstabilidadTrama::Historial;
    return true;
}
