/*
 * Reads weight frames of several scale makers, told apart by their terminator, their length and
 * the characters at fixed positions. LeerTramaStx picks the candidate layouts from the terminator
 * and tries them until one returns true; LeerLineaCodigos tells two line layouts without <STX>
 * apart. True means the layout was recognised, not that L holds a weight: a refused unit can leave
 * L without a reading. The terminator is not part of the view, so positions count from <STX> where
 * there is one.
 */
#include "TramaStx.h"

#include "Campos.h"
#include "Control.h"

namespace {

// The sign comes as its own one-character slice because padding may stand between it and the
// digits: "-" with "  12.50" gives -12.5.
bool Numero(std::u16string_view Signo, std::u16string_view Campo, double& Valor) {
    if (Signo != u" " && Signo != u"-" && Signo != u"+")
        return false;
    if (!LeerNumero(Campo, Valor))
        return false;
    if (Signo == u"-")
        Valor = -Valor;
    return true;
}

// The unit is stored unchecked, so callers pass a fixed literal, or an empty one where the format
// names none. Tare fields are left alone.
void Peso(TLecturaTrama& L, double Valor, std::u16string_view Unidad, bool Neto,
          TEstabilidadTrama E) {
    L.Clase = TLecturaTrama::TClase::Peso;
    L.Peso = Valor;
    L.Unidad = Unidad;
    L.Neto = Neto;
    L.Estabilidad = E;
}


// Gram PC0: status (0x20 + bits: 0 gross, 1 tare, 3 zero, 6 stable), sign, weight
// (7), unit (2).
bool Gram(std::u16string_view t, TLecturaTrama& L) {
    // 0x4B is bits 0, 1, 3 and 6; another bit set means this is not Gram's status byte. For
    // example 0x61 gives s = 0x41, gross and stable.
    if (t.size() != 12 || t[1] < 0x20 || t[1] > 0x7F || ((t[1] - 0x20) & ~0x4Bu) != 0 ||
        !EsLetraAZ(t[10]))
        return false;
    double v = 0;
    if (!Numero(t.substr(2, 1), t.substr(3, 7), v))
        return false;
    const std::u16string_view palabra = Recortar(t.substr(10, 2));
    // RLWS frames also have 12 characters but carry an upper-case G or N at position 10; asking
    // for lower case leaves them to Rlws.
    for (char16_t c : palabra)
        if (c < u'a' || c > u'z')
            return false;
    const unsigned s = t[1] - 0x20u;
    // The layout already matched, so a refused unit still claims the frame and Rlws is not tried.
    if (!PonerPeso(L, v, palabra,
                   (s & 0x40) ? TEstabilidadTrama::Estable : TEstabilidadTrama::Movimiento))
        return true;
    L.Neto = !(s & 0x01);
    return true;
}

// RLWS: sign, weight (7), unit letter, G/N, status (blank valid, I invalid, M motion,
// O over or under, Z centre of zero).
bool Rlws(std::u16string_view t, TLecturaTrama& L) {
    std::u16string_view u;
    if (t.size() != 12 || !UnidadLetra(t[9], u) || (t[10] != u'G' && t[10] != u'N'))
        return false;
    double v = 0;
    // The number must read even under status O or I, where its value is then dropped: it is part
    // of recognising the layout.
    if (!Numero(t.substr(1, 1), t.substr(2, 7), v))
        return false;
    switch (t[11]) {
    case u' ':
    case u'Z':
        Peso(L, v, u, t[10] == u'N', TEstabilidadTrama::Estable);
        return true;
    case u'M':
        Peso(L, v, u, t[10] == u'N', TEstabilidadTrama::Movimiento);
        return true;
    case u'O':
        L.PonerEstado(t[1] == u'-' ? TEstadoPeso::BajoCero : TEstadoPeso::Sobrecarga);
        return true;
    case u'I':
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    default:
        return false;
    }
}

// Rinstrum status letter: gross, net, underload, overload, motion, error.
bool EstadoRinstrum(char16_t s, double v, std::u16string_view u, TLecturaTrama& L) {
    switch (s) {
    case u'G':
    case u'N':
        Peso(L, v, u, s == u'N', TEstabilidadTrama::Estable);
        return true;
    case u'M':
        // M stands in the place of G or N, so the frame cannot tell net from gross and Neto is set
        // to false.
        Peso(L, v, u, false, TEstabilidadTrama::Movimiento);
        return true;
    case u'U':
        L.PonerEstado(TEstadoPeso::BajoCero);
        return true;
    case u'O':
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    case u'E':
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    default:
        return false;
    }
}

// Rinstrum format 1: sign, weight (7), status letter. No unit.
bool Rinstrum1(std::u16string_view t, TLecturaTrama& L) {
    double v = 0;
    // The length test has to come first, since substr throws when its start lies past the end.
    return t.size() == 10 && Numero(t.substr(1, 1), t.substr(2, 7), v) &&
           EstadoRinstrum(t[9], v, {}, L);
}

// Rinstrum format 2: sign, weight (7), S1 G/N/U/O/E, S2 M or blank, S3 Z or blank,
// S4 range, unit (3, blank while unstable).
bool Rinstrum2(std::u16string_view t, TLecturaTrama& L) {
    if (t.size() != 16 || (t[10] != u'M' && t[10] != u' ') || (t[11] != u'Z' && t[11] != u' ') ||
        (t[12] != u'-' && t[12] != u'1' && t[12] != u'2'))
        return false;
    double v = 0;
    if (!Numero(t.substr(1, 1), t.substr(2, 7), v))
        return false;
    const std::u16string_view palabra = Recortar(t.substr(13, 3));
    // Filled apart from L, so that a refused unit or a wrong status letter leaves the caller's
    // reading untouched.
    TLecturaTrama l;
    // EstadoRinstrum accepts M for format 1, but here motion belongs to S2, so M in S1 is another
    // layout.
    if (!EstadoRinstrum(t[9], v, {}, l) || t[9] == u'M')
        return false;
    if (l.Clase == TLecturaTrama::TClase::Peso) {
        if (!PonerPeso(l, v, palabra,
                       t[10] == u'M' ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable))
            return true;
        l.Neto = t[9] == u'N';
    }
    L = l;
    return true;
}

// Rinstrum format 3: weight (8, signed), G/N, M/S, I/O/U (in range, over, under),
// Z or blank, two blanks.
bool Rinstrum3(std::u16string_view t, TLecturaTrama& L) {
    if (t.size() != 15 || (t[9] != u'G' && t[9] != u'N') || (t[10] != u'M' && t[10] != u'S') ||
        (t[12] != u'Z' && t[12] != u' ') || t.substr(13) != u"  ")
        return false;
    double v = 0;
    // The sign lies inside the eight characters here, so LeerNumero handles it and Numero is not
    // used.
    if (!LeerNumero(t.substr(1, 8), v))
        return false;
    switch (t[11]) {
    case u'I':
        Peso(L, v, {}, t[9] == u'N',
             t[10] == u'M' ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable);
        return true;
    case u'O':
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    case u'U':
        L.PonerEstado(TEstadoPeso::BajoCero);
        return true;
    default:
        return false;
    }
}

// Brecknell's STX format: a code (40-42 gross, net, tare in lb; 43-45 in kg), a blank,
// the weight.
bool Brecknell(std::u16string_view t, TLecturaTrama& L) {
    // The weight has no fixed length, only at least one character, so the fixed-length Rinstrum
    // formats are tried before this one.
    if (t.size() < 5 || t[1] != u'4' || t[2] < u'0' || t[2] > u'5' || t[3] != u' ')
        return false;
    double v = 0;
    if (!LeerNumero(t.substr(4), v))
        return false;
    // The remainder by 3 gives gross, net or tare, and the half gives the unit: code 44 is 4, so
    // kg, and 4 % 3 = 1, net. A tare is reported as NoEsPeso so that it is not taken for the load.
    const unsigned codigo = t[2] - u'0';
    if (codigo % 3 == 2)
        L.PonerEstado(TEstadoPeso::NoEsPeso);
    else
        Peso(L, v, codigo < 3 ? u"lb" : u"kg", codigo % 3 == 1, TEstabilidadTrama::Historial);
    return true;
}

// Cardinal: sign, weight (6, floating point), status (blank, m motion, o over or
// under), blank, unit (2), blank, g/n, two blanks.
bool Cardinal(std::u16string_view t, TLecturaTrama& L) {
    // Cardinal sends no <STX>, so position 0 is the sign and the positions are one lower than in
    // the other layouts.
    if (t.size() != 15 || t[8] != u' ' || t[11] != u' ' || (t[12] != u'g' && t[12] != u'n') ||
        t.substr(13) != u"  ")
        return false;
    double v = 0;
    if (!Numero(t.substr(0, 1), t.substr(1, 6), v))
        return false;
    switch (t[7]) {
    case u'o':
        L.PonerEstado(t[0] == u'-' ? TEstadoPeso::BajoCero : TEstadoPeso::Sobrecarga);
        return true;
    case u' ':
    case u'm':
        break;
    default:
        return false;
    }
    const std::u16string_view palabra = Recortar(t.substr(9, 2));
    // A blank unit claims the frame without giving a reading.
    if (palabra.empty())
        return true;
    if (PonerPeso(L, v, palabra,
                  t[7] == u'm' ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable))
        L.Neto = t[12] == u'n';
    return true;
}

} // namespace

// u is written only for a known letter. T gives "ton" here; LeerLineaCodigos handles T itself,
// because its format means tonnes.
bool UnidadLetra(char16_t c, std::u16string_view& u) {
    switch (c) {
    case u'L':
        u = u"lb";
        return true;
    case u'K':
        u = u"kg";
        return true;
    case u'T':
        u = u"ton";
        return true;
    case u'G':
        u = u"g";
        return true;
    case u'O':
        u = u"oz";
        return true;
    default:
        return false;
    }
}

bool LeerTramaStx(std::u16string_view t, TFinTrama Fin, TLecturaTrama& L) {
    // The empty test guards t[0]. A frame without <STX> can only be Cardinal's, and only when
    // <ETX> ended it.
    if (t.empty() || t[0] != kSTX)
        return Fin == TFinTrama::ETX && Cardinal(t, L);
    switch (Fin) {
    case TFinTrama::CR:
    case TFinTrama::LF:
        // Brecknell 8213: "?" and a status byte when the weight is invalid.
        if (t.size() == 3 && t[1] == u'?') {
            // Bit 1 wins when both are set; with neither, the frame is claimed and L stays as it
            // was.
            if (t[2] & 0x02)
                L.PonerEstado(TEstadoPeso::Sobrecarga);
            else if (t[2] & 0x04)
                L.PonerEstado(TEstadoPeso::BajoCero);
            return true;
        }
        return Gram(t, L) || Rlws(t, L);
    case TFinTrama::ETX:
        return Rinstrum1(t, L) || Rinstrum2(t, L) || Rinstrum3(t, L) || Brecknell(t, L);
    case TFinTrama::Otro:
        break;
    }
    return false;
}

bool LeerLineaCodigos(std::u16string_view t, TLecturaTrama& L) {
    // An 11-character line with G or N at position 9 is settled inside this block: a mismatch
    // returns false without trying Avery's layout.
    if (t.size() == 11 && (t[9] == u'G' || t[9] == u'N')) {
        std::u16string_view u;
        if (t[8] == u'T')
            u = u"t"; // tonnes, as the format's three-letter units spell it
        else if (t[8] == u'O' || !UnidadLetra(t[8], u))
            return false;
        double v = 0;
        if (!Numero(t.substr(0, 1), t.substr(1, 7), v))
            return false;
        switch (t[10]) {
        case u' ':
        case u'M':
            Peso(L, v, u, t[9] == u'N',
                 t[10] == u'M' ? TEstabilidadTrama::Movimiento : TEstabilidadTrama::Estable);
            return true;
        case u'O':
            L.PonerEstado(t[0] == u'-' ? TEstadoPeso::BajoCero : TEstadoPeso::Sobrecarga);
            return true;
        case u'I':
            L.PonerEstado(TEstadoPeso::Error);
            return true;
        default:
            return false;
        }
    }
    // Avery: blank, g/n (either case), sign, five or six digits, blank, unit.
    if ((t.size() != 11 && t.size() != 12) || t[0] != u' ')
        return false;
    // Setting bit 5 folds upper case to lower: G (0x47) becomes g (0x67).
    const char16_t m = static_cast<char16_t>(t[1] | 0x20);
    // b is the blank before the two-character unit: 8 in a line of 11, leaving five digits from
    // position 3, or 9 in a line of 12, leaving six.
    const std::size_t b = t.size() - 3;
    if ((m != u'g' && m != u'n') || t[b] != u' ')
        return false;
    double v = 0;
    if (!Numero(t.substr(2, 1), t.substr(3, b - 3), v))
        return false;
    // Unlike in Gram or Cardinal, a refused unit means the line is not recognised. Nothing in this
    // layout tells motion, hence Historial.
    if (!PonerPeso(L, v, Recortar(t.substr(b + 1)), TEstabilidadTrama::Historial))
        return false;
    L.Neto = m == u'n';
    return true;
}
