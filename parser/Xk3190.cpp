#include "Xk3190.h"

#include "Campos.h"
#include "Control.h"

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

constexpr bool EsHex(char16_t c) {
    return EsCifra(c) || (c >= u'A' && c <= u'F');
}

constexpr bool EsMayuscula(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

constexpr bool EsSigno(char16_t c) {
    return c == u'+' || c == u'-';
}

// A checksum nibble as most models send it (A-F for 10 to 15), and as the A22 does
// (30h added whatever the nibble).
constexpr char16_t Nibble(unsigned n) {
    return static_cast<char16_t>(n < 10 ? u'0' + n : u'A' + n - 10);
}
constexpr char16_t Nibble30(unsigned n) {
    return static_cast<char16_t>(u'0' + n);
}

unsigned Xor(std::u16string_view s) {
    unsigned x = 0;
    for (char16_t c : s)
        x ^= c;
    return x;
}

// Whether Alto and Bajo, the two characters after Datos, are the XOR of Datos.
bool SumaVale(std::u16string_view Datos, char16_t Alto, char16_t Bajo) {
    const unsigned x = Xor(Datos);
    return x <= 0xFF && Alto == Nibble(x >> 4) && Bajo == Nibble(x & 15);
}
bool SumaVale30(std::u16string_view Datos, char16_t Alto, char16_t Bajo) {
    const unsigned x = Xor(Datos);
    return x <= 0xFF && Alto == Nibble30(x >> 4) && Bajo == Nibble30(x & 15);
}

// The XOR over [1, size - 2) checked by the last two characters.
bool SumaFinal(std::u16string_view T, std::size_t Desde) {
    const std::size_t n = T.size();
    return SumaVale(T.substr(Desde, n - 2 - Desde), T[n - 2], T[n - 1]);
}

bool SoloCifras(std::u16string_view s) {
    for (char16_t c : s)
        if (!EsCifra(c))
            return false;
    return true;
}

unsigned long long Entero(std::u16string_view s) {
    unsigned long long v = 0;
    for (char16_t c : s)
        v = v * 10 + static_cast<unsigned>(c - u'0');
    return v;
}

// Digits with at most one point among them and at least one digit.
bool Cifras(const char16_t* c, std::size_t n, double& Valor, bool Negativo) {
    unsigned long long m = 0;
    std::size_t cifras = 0;
    std::size_t punto = npos;
    for (std::size_t i = 0; i < n; ++i) {
        if (EsCifra(c[i])) {
            m = m * 10 + static_cast<unsigned>(c[i] - u'0');
            ++cifras;
        } else if (c[i] == u'.' && punto == npos) {
            punto = cifras;
        } else {
            return false;
        }
    }
    if (cifras == 0)
        return false;
    Valor = ValorDecimal(m, punto == npos ? 0 : cifras - punto, Negativo);
    return true;
}

bool CifrasOPunto(std::u16string_view s) {
    bool punto = false;
    for (char16_t c : s) {
        if (c == u'.') {
            if (punto)
                return false;
            punto = true;
        } else if (!EsCifra(c)) {
            return false;
        }
    }
    return true;
}

void PonerPesoXk(TLecturaTrama& L, double Valor, std::u16string_view Unidad = {},
                 bool Neto = false) {
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = Valor;
    L.Unidad = Unidad;
    L.Neto = Neto;
    L.Estabilidad = TEstabilidadTrama::Historial; // no frame of the family says
}

// <STX>, sign, six digits, decimals 0-4, two checksum characters.
bool EsDoce(std::u16string_view T) {
    return T.size() == 11 && T[0] == kSTX && EsSigno(T[1]) && SoloCifras(T.substr(2, 6)) &&
           T[8] >= u'0' && T[8] <= u'4' && EsHex(T[9]) && EsHex(T[10]);
}

// An answer or a request: <STX>, address letter, command (A to I, or EOT for a
// command the indicator does not know), its data, two checksum characters.
bool EsComando(std::u16string_view T) {
    const std::size_t n = T.size();
    if (n < 5 || n > 15 || T[0] != kSTX || !EsMayuscula(T[1]) || !EsHex(T[n - 2]) ||
        !EsHex(T[n - 1]))
        return false;
    for (std::size_t i = 3; i + 2 < n; ++i)
        if (T[i] < 0x20 || T[i] > 0x7E)
            return false;
    const std::size_t datos = n - 5;
    switch (T[2]) {
    case u'A':
    case kEOT:
        return datos == 0;
    case u'B':
        return datos == 0 || datos == 8 || datos == 10; // the H2B sends eight digits
    case u'C':
    case u'D':
        return datos == 0 || datos == 8;
    case u'E':
        return datos == 0 || datos == 5;
    case u'F':
    case u'G':
    case u'H':
    case u'I':
        return datos == 0 || datos == 3;
    default:
        return false;
    }
}

// The weight in an answer to B, C or D: sign, digits, decimals.
bool PesoDeRespuesta(std::u16string_view T, double& Valor) {
    const std::size_t n = T.size();
    if ((n != 13 && n != 15) || T[2] < u'B' || T[2] > u'D' || !EsSigno(T[3]) ||
        !SoloCifras(T.substr(4, n - 7)) || T[n - 3] < u'0' || T[n - 3] > u'4')
        return false;
    Valor = ValorDecimal(Entero(T.substr(4, n - 7)), T[n - 3] - u'0', T[3] == u'-');
    return true;
}

// The A22's requests: zero, tare, read; their nibbles are + 30h.
bool EsPeticionA22(std::u16string_view T) {
    return T.size() == 5 && T[0] == kSTX && EsMayuscula(T[1]) &&
           (T[2] == u'0' || T[2] == u'T' || T[2] == u'R' || T[2] == u'r') &&
           (SumaVale30(T.substr(1, 2), T[3], T[4]) || SumaVale(T.substr(1, 2), T[3], T[4]));
}

// "W", G or N, seven characters of weight, "kg", checksum; or nine blanks, OL or LO,
// checksum (over or under range).
bool EsW(std::u16string_view T) {
    return T.size() == 13 && T[0] == u'W' && (T[1] == u'G' || T[1] == u'N') && T[9] == u'k' &&
           T[10] == u'g' && EsHex(T[11]) && EsHex(T[12]);
}
bool EsFueraDeRangoW(std::u16string_view T) {
    return T.size() == 13 && T.substr(0, 9) == u"         " &&
           (T.substr(9, 2) == u"OL" || T.substr(9, 2) == u"LO") && EsHex(T[11]) && EsHex(T[12]);
}

// The weight field of the "W" frame: "-" first when negative, a blank last when the
// display has no point.
bool PesoW(std::u16string_view c, double& Valor) {
    const bool negativo = c[0] == u'-';
    std::size_t a = negativo ? 1 : 0;
    std::size_t b = c.size();
    if (c[b - 1] == u' ')
        --b;
    return a < b && Cifras(c.data() + a, b - a, Valor, negativo);
}

// The shapes of the "=" frames: which orders can have sent them.
struct TFormas {
    bool Invertido = false;
    bool Normal = false;
};

// Nine bytes: reversed, the first byte after "=" is a digit (the rightmost of the
// display) and the last the sign (0, "-", or the A22's 1); in reading order the sign
// comes first (0 or "-") and the last byte is a digit.
TFormas FormasNueve(std::u16string_view T) {
    TFormas f;
    f.Invertido = EsCifra(T[1]) && CifrasOPunto(T.substr(1, 7)) &&
                  (T[8] == u'0' || T[8] == u'-' || T[8] == u'1');
    f.Normal = (T[1] == u'0' || T[1] == u'-') && CifrasOPunto(T.substr(2, 7)) && EsCifra(T[8]);
    return f;
}

// Eight bytes (Trumax FOX IV): six characters and a blank, no sign; either end may
// hold the least significant digit.
TFormas FormasOcho(std::u16string_view T) {
    TFormas f;
    const bool campo = T[7] == u' ' && CifrasOPunto(T.substr(1, 6));
    f.Invertido = campo && EsCifra(T[1]);
    f.Normal = campo && EsCifra(T[6]);
    return f;
}

// Weight, unit, ";", unit price, ";", amount: one order only.
bool EsPrecio(std::u16string_view T) {
    if (T.size() != 27 || (T[1] != u'0' && T[1] != u'-') || !CifrasOPunto(T.substr(2, 7)) ||
        T[11] != u';' || !CifrasOPunto(T.substr(12, 7)) || T[19] != u';' ||
        !CifrasOPunto(T.substr(20, 7)))
        return false;
    const std::u16string_view u = T.substr(9, 2);
    return u == u"kg" || u == u"lb" || u == u"pc";
}

bool EsIgual(std::u16string_view T) {
    if (T.empty() || T[0] != u'=')
        return false;
    switch (T.size()) {
    case 8: {
        const TFormas f = FormasOcho(T);
        return f.Invertido || f.Normal;
    }
    case 9: {
        const TFormas f = FormasNueve(T);
        return f.Invertido || f.Normal;
    }
    case 27:
        return EsPrecio(T);
    default:
        return false;
    }
}

constexpr bool EsMarca(char16_t c) {
    return c == kCR || c == kLF || c == kSTX || c == kETX;
}

} // namespace

char16_t LetraDireccion(int Direccion) {
    return static_cast<char16_t>(u'A' + (Direccion < 1 ? 0 : Direccion > 26 ? 25 : Direccion - 1));
}

String PeticionXk3190(const TOpcionesXk3190& O) {
    const char16_t a = LetraDireccion(O.Direccion);
    const char16_t c = O.A22 ? u'R' : u'B';
    const unsigned x = a ^ c;
    String s;
    s += kSTX;
    s += a;
    s += c;
    s += O.A22 ? Nibble30(x >> 4) : Nibble(x >> 4);
    s += O.A22 ? Nibble30(x & 15) : Nibble(x & 15);
    s += kETX;
    return s;
}

bool FallaSumaXk3190Trama(std::u16string_view T) {
    if (EsDoce(T))
        return !SumaVale(T.substr(1, 8), T[9], T[10]);
    if (EsComando(T))
        return !SumaFinal(T, 1);
    if (EsW(T) || EsFueraDeRangoW(T))
        return !SumaFinal(T, 0);
    return false;
}

TCorteIgual CortarIgual(std::u16string_view t, std::size_t Pos, bool Respuesta) {
    using Q = TCorteIgual::TQue;
    const std::size_t n = t.size();
    std::size_t i = Pos + 1;
    for (; i < n && i - Pos < 27; ++i) {
        if (t[i] == u'=')
            break;
        if (EsMarca(t[i]))
            return {Q::Linea, i};
        // The 8-byte frame ends with its blank; no 9-byte frame has one there.
        if (i - Pos == 7 && t[i] == u' ') {
            ++i;
            break;
        }
    }
    const std::size_t largo = i - Pos;
    const bool completa = (i < n && t[i] == u'=') || largo == 27 ||
                          (largo == 8 && t[Pos + 7] == u' ') || (Respuesta && largo == 9);
    if (!completa)
        return {Q::Esperar, n};
    return {EsIgual(t.substr(Pos, largo)) ? Q::Trama : Q::Saltar, i};
}

TCorteIgual CortarPantallaA23P(std::u16string_view t, std::size_t Pos) {
    using Q = TCorteIgual::TQue;
    constexpr std::size_t kLargo = 24;
    const std::size_t n = t.size();
    for (std::size_t i = 0; i < kLargo; ++i) {
        if (Pos + i >= n)
            return {Q::Esperar, n};
        const char16_t c = t[Pos + i];
        bool vale = false;
        switch (i) {
        case 0:
            vale = c == u'S';
            break;
        case 1:
            vale = c == u'T';
            break;
        case 8:
        case 15:
            vale = c == kLF;
            break;
        case 22:
            vale = c == u'1';
            break;
        case 23:
            vale = c == kCR;
            break;
        default: // a window: what a display of digits shows
            vale = EsCifra(c) || c == u' ' || c == u'.' || c == u'-';
            break;
        }
        if (!vale)
            return {Q::Linea, Pos};
    }
    return {Q::Trama, Pos + kLargo};
}

std::size_t BuscarIgual(std::u16string_view t, std::size_t Desde) {
    for (std::size_t q = t.find(u'=', Desde); q != npos; q = t.find(u'=', q + 1))
        if (CortarIgual(t, q, false).Que == TCorteIgual::TQue::Trama)
            return q;
    return npos;
}

bool LeerXk3190Continuo(std::u16string_view T, TFinTrama Fin, int Decimales, TLecturaTrama& L) {
    if (Fin == TFinTrama::ETX && EsDoce(T)) {
        if (!SumaVale(T.substr(1, 8), T[9], T[10]))
            return false;
        PonerPesoXk(L, ValorDecimal(Entero(T.substr(2, 6)), T[8] - u'0', T[1] == u'-'));
        return true;
    }
    if (Fin == TFinTrama::CR && T.size() == 7 && T[0] == kSTX && SoloCifras(T.substr(1))) {
        // Digits only: the point is where the indicator is set to put it.
        if (Decimales >= 0)
            PonerPesoXk(L, ValorDecimal(Entero(T.substr(1)), Decimales > 6 ? 6 : Decimales, false));
        else
            L.Dudosa = true; // a weight, but not one to read without its setup
        return true;
    }
    if (Fin != TFinTrama::CR && Fin != TFinTrama::LF)
        return false;
    if (EsFueraDeRangoW(T) && SumaFinal(T, 0)) {
        L.PonerEstado(T[9] == u'O' ? TEstadoPeso::Sobrecarga : TEstadoPeso::BajoCero);
        return true;
    }
    double v = 0;
    if (!EsW(T) || !SumaFinal(T, 0) || !PesoW(T.substr(2, 7), v))
        return false;
    PonerPesoXk(L, v, u"kg", T[1] == u'N');
    return true;
}

bool LeerXk3190Comando(std::u16string_view T, TFinTrama Fin, char16_t Direccion, TLecturaTrama& L) {
    if (Fin != TFinTrama::ETX || T.size() < 5 || T[0] != kSTX ||
        (Direccion != 0 && T[1] != Direccion))
        return false;
    if (EsPeticionA22(T))
        return true; // a request seen on the line: no weight
    if (!EsComando(T) || !SumaFinal(T, 1))
        return false;
    double v = 0;
    if (!PesoDeRespuesta(T, v))
        return true; // handshake, vehicle or cargo number, unknown command
    if (T[2] == u'C')
        L.PonerEstado(TEstadoPeso::NoEsPeso); // the tare, not the load
    else
        PonerPesoXk(L, v, {}, T[2] == u'D');
    return true;
}

namespace {

// A "=" frame of 8 or 9 bytes whose shapes are f, or one of 27.
bool LeerIgualFormas(std::u16string_view T, TFormas f, TOrdenIgual Orden, bool A22,
                     TLecturaTrama& L) {
    double v = 0;
    if (T.size() == 27) {
        if (T.substr(9, 2) == u"pc") {
            L.PonerEstado(TEstadoPeso::NoEsPeso); // a count, priced per piece
            return true;
        }
        if (!Cifras(T.data() + 2, 7, v, T[1] == u'-'))
            return false;
        PonerPesoXk(L, v, T[9] == u'k' ? u"kg" : u"lb");
        return true;
    }
    const bool invertido = Orden == TOrdenIgual::Invertido;
    if (!(invertido ? f.Invertido : f.Normal))
        return false;
    const std::size_t campo = T.size() == 9 ? 7 : 6; // characters of the display
    std::array<char16_t, 7> c{};
    bool negativo = false;
    if (invertido) {
        for (std::size_t i = 0; i < campo; ++i)
            c[i] = T[campo - i];
        if (T.size() == 9) {
            if (T[8] == u'1' && !A22)
                return false; // "1" is a sign only to the A22
            negativo = T[8] != u'0';
        }
    } else {
        const std::size_t desde = T.size() == 9 ? 2 : 1;
        for (std::size_t i = 0; i < campo; ++i)
            c[i] = T[desde + i];
        negativo = T.size() == 9 && T[1] == u'-';
    }
    if (!Cifras(c.data(), campo, v, negativo))
        return false;
    PonerPesoXk(L, v);
    return true;
}

TFormas Formas(std::u16string_view T) {
    switch (T.size()) {
    case 8:
        return FormasOcho(T);
    case 9:
        return FormasNueve(T);
    default:
        return {};
    }
}

} // namespace

bool LeerIgual(std::u16string_view T, TOrdenIgual Orden, bool A22, TLecturaTrama& L) {
    return EsIgual(T) && LeerIgualFormas(T, Formas(T), Orden, A22, L);
}

bool TDecisionIgual::Leer(std::u16string_view T, TLecturaTrama& L) {
    if (T.empty() || T[0] != u'=')
        return false;
    if (T.size() == 27)
        return EsPrecio(T) && LeerIgualFormas(T, {}, TOrdenIgual::Normal, false, L);
    const TFormas f = Formas(T);
    if (!f.Invertido && !f.Normal)
        return false;
    if (FLargo != T.size()) {
        *this = TDecisionIgual();
        FLargo = static_cast<std::uint8_t>(T.size());
    }
    if (f.Invertido != f.Normal) {
        // A sign, or a digit where the other order has its sign.
        FOrden = f.Invertido ? 1 : 2;
    } else if (T.size() == 8 && FPrevia[0] == u'=') {
        // No sign: the least significant digit is the one that moves with the load.
        // One move says little (a change of the leading digit alone looks alike), so
        // the order is taken after three at one end and none at the other.
        const bool primero = T[1] != FPrevia[1];
        const bool ultimo = T[6] != FPrevia[6];
        if (primero != ultimo)
            ++FVotos[ultimo ? 1 : 0];
        if (FVotos[0] >= 3 && FVotos[1] == 0)
            FOrden = 1;
        else if (FVotos[1] >= 3 && FVotos[0] == 0)
            FOrden = 2;
        else if (FVotos[0] != 0 && FVotos[1] != 0)
            FOrden = 0;
    }
    for (std::size_t i = 0; i < T.size(); ++i)
        FPrevia[i] = T[i];
    if (FOrden != 0)
        LeerIgualFormas(T, f, FOrden == 1 ? TOrdenIgual::Invertido : TOrdenIgual::Normal, true, L);
    return true;
}
