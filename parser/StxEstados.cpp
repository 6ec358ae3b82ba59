#include "StxEstados.h"

#include "Control.h"
#include "Toledo.h"

namespace {

constexpr unsigned Bajo(char16_t c) {
    return c & 0x7Fu;
}

// FT-111 puts its error messages (UNDER, OVER, A.OUT, L-VOLT, TILT) left-aligned in
// the indicated weight's place.
bool EsMensaje(std::u16string_view c) {
    bool letra = false;
    for (char16_t x : c) {
        if (x >= u'A' && x <= u'Z')
            letra = true;
        else if (x != u'.' && x != u'-' && x != u' ')
            return false;
    }
    return letra && c[0] != u' ';
}

bool CifrasOBlancos(std::u16string_view c) {
    for (char16_t x : c)
        if (x != u' ' && (x < u'0' || x > u'9'))
            return false;
    return true;
}

} // namespace

bool EsFlintecContinuo(std::u16string_view T) {
    return T.size() == 16 && T[0] == 2 && (Bajo(T[1]) & 0x60) == 0x60 && Bajo(T[3]) == u'0' &&
           (Bajo(T[2]) & 0x30) == 0x30 &&
           (EsToledo(T) || (EsMensaje(T.substr(4, 6)) && CifrasOBlancos(T.substr(10, 6))));
}

bool CierraFlintec(std::u16string_view T, char16_t Byte) {
    unsigned suma = kCR + Byte;
    for (char16_t c : T)
        suma += c;
    return (suma & 0xFF) == 0;
}

bool LeerStxEstados(std::u16string_view T, std::u16string_view Cola, TLecturaTrama& L) {
    if (!EsFlintecContinuo(T))
        return false; // Tufner's, Vector's, T Scale's: Toledo's protocol reads them
    // FT-111 puts <LF> before its checksum and sums it; FT-13 stops at <CR>. The byte
    // is always sent: a frame without it is no Flintec frame as sent.
    const bool conLf = !Cola.empty() && Cola[0] == kLF;
    if (Cola.size() != (conLf ? 2u : 1u)) {
        L.Rechazar();
        return true;
    }
    if (!CierraFlintec(T, static_cast<char16_t>(conLf ? kLF + Cola[1] : Cola[0])) ||
        Cola.back() > 0xFF) {
        L.Rechazar();
        return true;
    }
    if (EsMensaje(T.substr(4, 6))) {
        const std::u16string_view m = T.substr(4, 5);
        L.PonerEstado(m == u"OVER " ? TEstadoPeso::Sobrecarga
                      : m == u"UNDER" ? TEstadoPeso::BajoCero
                                      : TEstadoPeso::Error);
        return true;
    }
    const unsigned b = Bajo(T[2]);
    const bool negativo = b & 0x02;
    if (b & 0x04) {
        // FT-13: overload; FT-111: an error message (UNDER, OVER, A.OUT, ...).
        L.PonerEstado(conLf ? TEstadoPeso::Error
                      : negativo ? TEstadoPeso::BajoCero
                                 : TEstadoPeso::Sobrecarga);
        return true;
    }
    const unsigned a = Bajo(T[1]);
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = ValorToledo(T.substr(4, 6), a, negativo);
    L.Estabilidad = (b & 0x08) ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable;
    L.Neto = b & 0x01;
    L.ConTara = true;
    L.Tara = ValorToledo(T.substr(10, 6), a, false);
    return true; // no unit in these frames: the configured one stays
}
