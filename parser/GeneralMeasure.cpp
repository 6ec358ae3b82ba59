/*
 * Checks the layout and decimal checksum of a frame and reports only its overload, leaving the
 * weight digits unread.
 */
#include "GeneralMeasure.h"

#include "Campos.h"
#include "Control.h"

bool LeerGeneralMeasure(std::u16string_view t, TLecturaTrama& L) {
    if (t.size() < 7 || t[0] != kSTX || !EsCifra(t[1]) || !EsCifra(t[2]) || !EsCifra(t[3]))
        return false;
    const std::size_t n = t.size();
    if (!EsCifra(t[n - 2]) || !EsCifra(t[n - 1]))
        return false;
    const bool estado = t[4] == u'@';
    if (estado ? (n != 14 || t[5] < 0x40 || t[5] > 0x7F) : !EsLetraAZ(t[4]))
        return false;
    unsigned suma = 0;
    for (char16_t c : t.substr(0, n - 2))
        suma += c;
    // In "<STX>011OCZOK38" the bytes before the check add up to 538, which leaves 38. A mismatch
    // still returns true, so the frame counts as placed but rejected.
    if (suma % 100 != static_cast<unsigned>((t[n - 2] - u'0') * 10 + (t[n - 1] - u'0'))) {
        L.Rechazar();
        return true;
    }
    if (estado && (t[5] & 0x02))
        L.PonerEstado(TEstadoPeso::Sobrecarga);
    return true;
}
