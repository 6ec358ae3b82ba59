#include "Nci.h"

#include <array>
#include <initializer_list>

#include "Campos.h"

namespace {

// Bits 4 and 5 are always 1: the bytes are "0" to "?", or "p" and up when bit 6
// announces another byte.
bool EsByteEstado(char16_t c) {
    return c < 0x80 && (c & 0x30) == 0x30;
}

// The characters of the weight field: digits, blanks, the point, and the fill
// characters that stand for over capacity, under capacity, zeroing error. A table,
// as every frame's field is walked twice (framing, reading).
constexpr std::array<bool, 128> kDelCampo = [] {
    std::array<bool, 128> k{};
    for (char16_t c = u'0'; c <= u'9'; ++c)
        k[c] = true;
    for (char16_t c : {u' ', u'.', u'-', u'^', u'_'})
        k[c] = true;
    return k;
}();

// Where the unit begins: after the field's characters.
std::size_t FinCampo(std::u16string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] < kDelCampo.size() && kDelCampo[t[i]])
        ++i;
    return i;
}

} // namespace

bool EsLineaEstadoNci(std::u16string_view t) {
    if (!t.empty() && t[0] == u'S')
        t.remove_prefix(1);
    if (t.size() < 2 || t.size() > 5)
        return false;
    for (char16_t c : t)
        if (!EsByteEstado(c))
            return false;
    return true;
}

bool EsLineaPesoNci(std::u16string_view t) {
    if (t.empty() || t.size() > 24)
        return false;
    const std::size_t f = FinCampo(t);
    if (f == 0 || f == t.size())
        return false;
    for (char16_t c : t.substr(f))
        if (!EsLetraAZ(c) && c != u' ' && c != u':' && c != u'%')
            return false;
    return true;
}

void LeerNci(std::u16string_view Peso, std::u16string_view Estado, TLecturaTrama& L) {
    if (!Estado.empty() && !EsLineaEstadoNci(Estado))
        return; // "?": a command it does not know
    if (!Estado.empty() && Estado[0] == u'S')
        Estado.remove_prefix(1);
    unsigned b[4] = {};
    for (std::size_t i = 0; i < Estado.size() && i < 4; ++i)
        b[i] = Estado[i] & 0x0F;
    if ((b[0] & 0x0C) || (b[1] & 0x0C)) { // RAM, EEPROM, ROM, calibration
        L.PonerEstado(TEstadoPeso::Error);
        return;
    }
    if (b[1] & 0x02) {
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return;
    }
    if (b[1] & 0x01) {
        L.PonerEstado(TEstadoPeso::BajoCero);
        return;
    }
    const std::u16string_view t = Recortar(Peso);
    if (t.empty())
        return;
    const std::size_t f = FinCampo(t);
    const std::u16string_view campo = Recortar(t.substr(0, f));
    if (!campo.empty()) {
        const char16_t c = campo[0];
        if ((c == u'^' || c == u'_' || c == u'-') &&
            campo.find_first_not_of(c) == std::u16string_view::npos) {
            if (campo.size() > 1 || c != u'-') {
                L.PonerEstado(c == u'^'   ? TEstadoPeso::Sobrecarga
                              : c == u'_' ? TEstadoPeso::BajoCero
                                          : TEstadoPeso::Error);
                return;
            }
        }
    }
    double valor = 0;
    if (!LeerNumero(campo, valor))
        return;
    // Without a status line the answer says nothing of motion.
    const TEstabilidadTrama e = Estado.empty()  ? TEstabilidadTrama::Historial
                                : (b[0] & 0x01) ? TEstabilidadTrama::Movimiento
                                                : TEstabilidadTrama::Estable;
    if (!PonerPeso(L, valor, Recortar(t.substr(f)), e))
        return;
    // The third byte's bit 2 says net.
    L.Neto = Estado.size() >= 3 && (b[2] & 0x04);
}
