#include "Cabeceras.h"

#include "Campos.h"

namespace {

bool Es(std::u16string_view t, std::size_t i, std::u16string_view w) {
    return t.substr(i, w.size()) == w;
}

std::size_t SaltarEspacios(std::u16string_view t, std::size_t i) {
    while (i < t.size() && t[i] == u' ')
        ++i;
    return i;
}

// "ERR04", "01ERR04", "OK", "01OK", "EC,E1": answers to commands, no reading.
bool EsRespuesta(std::u16string_view t) {
    std::size_t i = 0;
    if (t.size() >= 2 && EsCifra(t[0]) && EsCifra(t[1]))
        i = 2;
    const std::u16string_view r = t.substr(i);
    if (r == u"OK")
        return true;
    if (r.size() == 5 && Es(r, 0, u"ERR") && EsCifra(r[3]) && EsCifra(r[4]))
        return true;
    return t.size() >= 4 && Es(t, 0, u"EC,E");
}

enum class TPrimera : std::uint8_t {
    Estable,
    Movimiento,
    Sobrecarga,
    BajoCero,
    Error,
    Cuenta,
    Dudosa
};

// Header 1. "LO" is "out of range" on one indicator and a checkweighing result on
// others, so it reads nothing.
bool Primera(std::u16string_view h, TPrimera& p) {
    if (h == u"ST" || h == u"WT")
        p = TPrimera::Estable;
    else if (h == u"US")
        p = TPrimera::Movimiento;
    else if (h == u"OL")
        p = TPrimera::Sobrecarga;
    else if (h == u"UL")
        p = TPrimera::BajoCero;
    else if (h == u"TL") // not level
        p = TPrimera::Error;
    else if (h == u"QT")
        p = TPrimera::Cuenta;
    else if (h == u"LO")
        p = TPrimera::Dudosa;
    else
        return false;
    return true;
}

enum class TSegunda : std::uint8_t { Bruto, Neto, NoEsPeso };

// Header 2: gross, net, tare, preset tare, high resolution, converter readings, or a
// checkweighing result standing where other indicators put gross/net.
bool Segunda(std::u16string_view h, TSegunda& s) {
    if (h == u"GS" || h == u"G " || h == u"GX" || h == u"OK" || h == u"LO" || h == u"HI" ||
        h == u"--")
        s = TSegunda::Bruto;
    else if (h == u"NT" || h == u"N ")
        s = TSegunda::Neto;
    else if (h == u"TR" || h == u"T " || h == u"PT" || h == u"VL" || h == u"RZ" || h == u"VT")
        s = TSegunda::NoEsPeso;
    else
        return false;
    return true;
}

} // namespace

bool LeerCabeceras(std::u16string_view Trama, TLecturaTrama& L) {
    const std::u16string_view t = Recortar(Trama);
    const std::size_t desde = static_cast<std::size_t>(t.data() - Trama.data());
    if (EsRespuesta(t))
        return true;

    // Address: "@23" (A&D), or the RS-485 instrument code and scale number (Dini).
    std::size_t i = 0;
    if (!t.empty() && t[0] == u'@')
        ++i;
    const std::size_t cifras = i;
    while (i < t.size() && i - cifras < 3 && EsCifra(t[i]))
        ++i;
    if (i == 1 && t[0] == u'@')
        return false;

    TPrimera primera;
    if (t.size() < i + 3 || !Primera(t.substr(i, 2), primera))
        return false;
    const bool dp = t[i] == u'W'; // A&D DP: "WT", blanks, the signed number
    i += 2;
    if (dp ? t[i] != u' ' : t[i] != u',')
        return false;
    if (!dp)
        ++i;

    // From here the frame is of this kind: whatever cannot be placed reads nothing.
    i = SaltarEspacios(t, i);
    TSegunda segunda = TSegunda::Bruto;
    if (!dp && i + 1 < t.size() && !EsCifra(t[i]) && t[i] != u'+' && t[i] != u'-' && t[i] != u'.' &&
        t[i] != u',') {
        if (!Segunda(t.substr(i, 2), segunda))
            return true;
        i += 2;
        if (i < t.size() && t[i] == u',') {
            ++i;
            // CAS 22 bytes: device byte and lamp byte (bit 7 set), maybe a relay byte.
            const std::size_t coma = t.find(u',', i);
            if (coma != std::u16string_view::npos && coma - i >= 2 && coma - i <= 3) {
                bool lampara = false;
                for (std::size_t k = i; k < coma; ++k)
                    lampara = lampara || t[k] >= 0x80;
                if (lampara)
                    i = coma + 1;
            }
        }
    }

    switch (primera) {
    case TPrimera::Sobrecarga:
        L.PonerEstado(TEstadoPeso::Sobrecarga);
        return true;
    case TPrimera::BajoCero:
        L.PonerEstado(TEstadoPeso::BajoCero);
        return true;
    case TPrimera::Error:
        L.PonerEstado(TEstadoPeso::Error);
        return true;
    case TPrimera::Cuenta:
        L.PonerEstado(TEstadoPeso::NoEsPeso);
        return true;
    case TPrimera::Dudosa:
        L.Dudosa = true; // two manuals, two meanings
        return true;
    default:
        break;
    }
    if (segunda == TSegunda::NoEsPeso) {
        L.PonerEstado(TEstadoPeso::NoEsPeso);
        return true;
    }

    // The number runs to the unit or to a field comma; a comma between digits is the
    // decimal comma of indicators set to show one.
    i = SaltarEspacios(t, i);
    std::size_t fin = i;
    bool separador = false;
    for (; fin < t.size(); ++fin) {
        const char16_t c = t[fin];
        if (EsCifra(c) || c == u' ' || c == u'+' || c == u'-')
            continue;
        if (c == u'.' && !separador) {
            separador = true;
            continue;
        }
        if (c == u',' && !separador && fin > i && EsCifra(t[fin - 1]) && fin + 1 < t.size() &&
            EsCifra(t[fin + 1])) {
            separador = true;
            continue;
        }
        break;
    }
    std::size_t u = fin;
    if (u < t.size() && t[u] == u',')
        ++u;
    u = SaltarEspacios(t, u);
    const std::u16string_view palabra = t.substr(u);
    for (char16_t c : palabra)
        if (!EsLetraAZ(c) && c != u'%')
            return true; // more fields than a reading has
    double valor = 0;
    TLecturaTrama l;
    if (!LeerNumero(t.substr(i, fin - i), valor, &l, desde + i))
        return true;
    const TEstabilidadTrama estabilidad = primera == TPrimera::Movimiento
                                              ? TEstabilidadTrama::Movimiento
                                              : TEstabilidadTrama::Estable;
    if (!PonerPeso(L, valor, palabra, estabilidad))
        return true;
    L.Neto = segunda == TSegunda::Neto;
    L.Cifras = l.Cifras;
    L.Inicio = l.Inicio;
    L.Fin = l.Fin;
    L.Separador = l.Separador;
    L.Negativo = l.Negativo;
    return true;
}
