#include "Laumas.h"

#include "Campos.h"
#include "Decimal.h"
#include "Hex.h"

namespace {

enum class TCampo : std::uint8_t { Peso, SinPunto, Alarma, Nada };

// Six characters: digits, "-" first when negative, the point if the indicator sends
// it; or an alarm message in their place.
TCampo Campo(std::u16string_view c, int Decimales, double& v) {
    if (c.size() != 6)
        return TCampo::Nada;
    bool punto = false;
    bool cifra = false;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const char16_t x = c[i];
        if (EsCifra(x))
            cifra = true;
        else if (x == u'.' && !punto)
            punto = true;
        else if (!(x == u'-' && i == 0) && !(x == u' ' && !cifra))
            return c.find_first_of(u"_^O") != std::u16string_view::npos ? TCampo::Alarma
                                                                         : TCampo::Nada;
    }
    if (!cifra || !LeerNumero(c, v))
        return TCampo::Nada;
    if (punto)
        return TCampo::Peso;
    if (Decimales < 0 || Decimales > 5)
        return TCampo::SinPunto;
    v /= kPotenciasDeDiez[Decimales];
    return TCampo::Peso;
}

void Alarma(std::u16string_view c, TLecturaTrama& L) {
    L.PonerEstado(c == u"^^^^^^" || c == u"_ER_OL" || c == u"__O-L_" ? TEstadoPeso::Sobrecarga
                                                                       : TEstadoPeso::Error);
}

} // namespace

bool LeerLaumas(std::u16string_view t, bool Rapida, int Decimales, TLecturaTrama& L) {
    if (t.size() == 6) {
        if (!Rapida)
            return false;
        double v = 0;
        switch (Campo(t, Decimales, v)) {
        case TCampo::Peso:
            L.Clase = TLecturaTrama::TClase::Peso;
            L.Peso = v;
            return true;
        case TCampo::Alarma:
            Alarma(t, L);
            return true;
        case TCampo::SinPunto:
            L.Dudosa = true; // a weight, but not one to read without its setup
            return true;
        case TCampo::Nada:
            return false;
        }
    }
    // "&", N or T, six, L or P, six, "\", two hex.
    if (t.size() != 18 || t[0] != u'&' || t[15] != u'\\' ||
        !((t[1] == u'N' && t[8] == u'L') || (t[1] == u'T' && t[8] == u'P')))
        return false;
    const int chk = ByteHex(t[16], t[17]);
    if (chk < 0)
        return false;
    unsigned x = 0;
    for (char16_t c : t.substr(1, 14))
        x ^= c;
    if (x != static_cast<unsigned>(chk)) {
        L.Rechazar();
        return true;
    }
    double primero = 0;
    double segundo = 0;
    const TCampo a = Campo(t.substr(2, 6), Decimales, primero);
    const TCampo b = Campo(t.substr(9, 6), Decimales, segundo);
    if (a == TCampo::Nada || b == TCampo::Nada)
        return false;
    if (a == TCampo::Alarma || b == TCampo::Alarma) {
        Alarma(a == TCampo::Alarma ? t.substr(2, 6) : t.substr(9, 6), L);
        return true;
    }
    if (a != TCampo::Peso || b != TCampo::Peso)
        return true; // digits without a point and no decimals configured
    L.Clase = TLecturaTrama::TClase::Peso;
    if (t[1] == u'N') {
        // Net, then gross: a tare the indicator holds is their difference.
        L.Peso = primero;
        if (segundo != primero) {
            L.Neto = true;
            L.ConTara = true;
            L.Tara = segundo - primero;
        }
    } else {
        L.Peso = primero; // both fields described as the gross weight
    }
    return true;
}
