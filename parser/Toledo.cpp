#include "Toledo.h"

#include <cstdint>
#include <cstring>

#include "Campos.h"
#include "Control.h"

namespace {

// Bit 7 of each byte is a parity bit on lines read with 8 data bits.
constexpr unsigned Bajo(char16_t c) {
    return c & 0x7Fu;
}

// Six digits, leading zeros sent as zeros or as blanks.
bool CampoCifras(std::u16string_view c, bool& ConCifras) {
    std::size_t i = 0;
    while (i < c.size() && Bajo(c[i]) == u' ')
        ++i;
    ConCifras = i < c.size();
    for (; i < c.size(); ++i)
        if (c[i] > 0xFF || !EsCifra(static_cast<char16_t>(Bajo(c[i]))))
            return false;
    return true;
}

unsigned long long ValorCampo(std::u16string_view c) {
    unsigned long long v = 0;
    for (char16_t x : c)
        if (Bajo(x) != u' ')
            v = v * 10 + (Bajo(x) - u'0');
    return v;
}

// Status word A, bits 2-0: where the decimal point stands, or dummy zeros.
double Escalar(unsigned long long v, unsigned Codigo, bool Negativo) {
    if (Codigo < 2) {
        const double d = static_cast<double>(v * (Codigo == 0 ? 100 : 10));
        return Negativo ? -d : d;
    }
    return ValorDecimal(v, Codigo - 2, Negativo);
}

} // namespace

bool EsToledo(std::u16string_view T) {
    if ((T.size() != 16 && T.size() != 10) || T[0] != kSTX)
        return false;
    // Status words lie in 0x20-0x3F once parity is masked; clones print other
    // constant bits, so only the range of a printable status byte is required.
    for (std::size_t i = 1; i < 4; ++i)
        if (T[i] > 0xFF || Bajo(T[i]) < 0x20)
            return false;
    bool peso = false;
    bool tara = false;
    if (!CampoCifras(T.substr(4, 6), peso) || !peso)
        return false;
    return T.size() == 10 || CampoCifras(T.substr(10, 6), tara);
}

bool SumaToledo(std::u16string_view T, char16_t Suma) {
    // Four characters at a time, each in a 16-bit lane. Only the sum's seven low bits
    // count, so each lane is kept to fourteen bits: no lane carries into the next,
    // neither while adding nor when the lanes are summed at the end.
    constexpr std::uint64_t kSieteBits = 0x007F007F007F007FULL;
    constexpr std::uint64_t kCatorceBits = 0x3FFF3FFF3FFF3FFFULL;
    std::uint64_t lanes = 0;
    std::size_t i = 0;
    for (; i + 4 <= T.size(); i += 4) {
        std::uint64_t x;
        std::memcpy(&x, T.data() + i, sizeof x);
        lanes = (lanes + (x & kSieteBits)) & kCatorceBits;
    }
    unsigned s =
        Bajo(kCR) + Bajo(Suma) + static_cast<unsigned>((lanes * 0x0001000100010001ULL) >> 48);
    for (; i < T.size(); ++i)
        s += Bajo(T[i]);
    return Suma <= 0xFF && (s & 0x7F) == 0;
}

double ValorToledo(std::u16string_view Cifras, unsigned FormatoA, bool Negativo) {
    return Escalar(ValorCampo(Cifras), FormatoA & 0x07, Negativo);
}

bool LeerToledo(std::u16string_view T, TLecturaTrama& L) {
    if (!EsToledo(T))
        return false;
    LeerCamposToledo(T, L);
    return true;
}

void LeerCamposToledo(std::u16string_view T, TLecturaTrama& L) {
    const unsigned a = Bajo(T[1]);
    const unsigned b = Bajo(T[2]);
    const unsigned c = Bajo(T[3]);
    const bool negativo = b & 0x02;
    if (b & 0x04) {
        // Out of range: over capacity or under zero, told apart by the sign.
        L.PonerEstado(negativo ? TEstadoPeso::BajoCero : TEstadoPeso::Sobrecarga);
        return;
    }
    // Expanded (x10) display: the digits are not the weight as shown.
    if (c & 0x10)
        return;
    std::u16string_view unidad;
    switch (c & 0x07) {
    case 0:
        unidad = (b & 0x10) ? u"kg" : u"lb";
        break;
    case 1:
        unidad = u"g";
        break;
    case 2:
        unidad = u"t";
        break;
    case 3:
        unidad = u"oz";
        break;
    default:
        return; // "tons" or "no units": the sources disagree, so no reading
    }
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = Escalar(ValorCampo(T.substr(4, 6)), a & 0x07, negativo);
    L.Unidad = unidad;
    L.Estabilidad = (b & 0x08) ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable;
    L.Neto = b & 0x01;
    if (T.size() == 16) {
        L.ConTara = true;
        L.Tara = Escalar(ValorCampo(T.substr(10, 6)), a & 0x07, false);
    }
}
