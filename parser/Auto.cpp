// The automatic reading: frames cut by the framing of the family that sends them,
// each read by the first family whose signature it bears, the rest by words.
#include <cstdint>

#include "BuscarControl.h"
#include "Cabeceras.h"
#include "Control.h"
#include "Fabricantes.h"
#include "GenericoAuto.h"
#include "Nci.h"
#include "Pavone.h"
#include "Radwag.h"
#include "Sbi.h"
#include "Sics.h"
#include "Sma.h"
#include "StxEstados.h"
#include "Toledo.h"
#include "Xk3190.h"
#include "uBasculaParser.h"

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

// Text with no framing character is held until it passes this many characters.
constexpr std::size_t kMax = 64;

constexpr bool EsMarca(char16_t c) {
    return c == kCR || c == kLF || c == kSTX || c == kETX;
}

constexpr bool EsFinDeLinea(char16_t c) {
    return c == kCR || c == kLF;
}

// What opens a frame that is no plain line: <STX>, an NCI answer's <LF>, the XK3190's
// "=". One test for letters, where most lines open.
constexpr std::uint64_t kAbrenOtraTrama = (1ULL << kSTX) | (1ULL << kLF) | (1ULL << u'=');
constexpr bool AbreOtraTrama(char16_t c) {
    return c < 64 && ((kAbrenOtraTrama >> c) & 1) != 0;
}

// The next framing character.
std::size_t BuscarMarca(std::u16string_view s, std::size_t desde) {
    return buscar_control::Buscar(s, desde, [](char16_t c) { return EsMarca(c); });
}

// What the end of a Toledo frame looks like when the line opens in its middle: status
// bytes, then digits and blanks only.
bool EsColaToledo(std::u16string_view t) {
    // "$" and six digits: Bilanciai's whole frame, which ends at its <CR>.
    if (t.empty() || t.size() > 16 || (t.size() == 7 && t[0] == u'$'))
        return false;
    bool cifra = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (c <= 0xFF && (c & 0x7F) >= 0x20 && (c & 0x7F) < 0x40 && i < 3)
            continue;
        if (c != u' ' && (c < u'0' || c > u'9'))
            return false;
        cifra = cifra || c != u' ';
    }
    return cifra || t.size() <= 3;
}

TFinTrama FinDe(char16_t c) {
    switch (c) {
    case kCR:
        return TFinTrama::CR;
    case kLF:
        return TFinTrama::LF;
    case kETX:
        return TFinTrama::ETX;
    default:
        return TFinTrama::Otro;
    }
}

// Characters i to j of t, both within it: substr's range check costs as much again on
// the path every frame takes.
constexpr std::u16string_view Tramo(std::u16string_view t, std::size_t i, std::size_t j) {
    return {t.data() + i, j - i};
}

// Where the text after the line end at e begins, when that end closes a plain line
// whatever comes before it: <CR><LF> (neither an NCI answer nor a Toledo tail ends so,
// and most frames do) or <LF>, each with one more <CR> or <LF> after it if there is
// one. npos for a <CR> that may end something else, or whose next byte is not here.
// A line of Largo characters opening with "ST" (at Inicio; nullptr: not at hand) that
// ends at <LF> may be the first window of the A23P's large-display record: npos too.
inline std::size_t FinDeLineaSimple(std::u16string_view t, std::size_t e, std::size_t Largo,
                                    const char16_t* Inicio) {
    const std::size_t n = t.size();
    if (t[e] == kCR) {
        if (e + 1 == n || t[e + 1] != kLF)
            return npos;
        return e + 2;
    }
    if (t[e] != kLF || (Largo == 8 && (!Inicio || (Inicio[0] == u'S' && Inicio[1] == u'T'))))
        return npos;
    return e + 1 < n && EsFinDeLinea(t[e + 1]) ? e + 2 : e + 1;
}

} // namespace

// Frames: <STX> to <ETX>, <CR> or <LF> (a Toledo frame takes the checksum after its
// <CR>); an NCI answer from <LF> to <ETX> over its two lines; a line up to <CR> or <LF>;
// text that ends at <ETX> only after a line end (Cardinal). Text before an <STX> and
// text ending at <ETX> without a start are tails of frames begun before the line was
// opened, and read nothing. A record not yet complete waits in the buffer.
void TBasculaParser::CortarAuto(std::u16string_view Datos) {
    const unsigned generacion = FGeneracion;
    std::u16string_view t = Datos;
    std::size_t pos = 0;
    char16_t previo = FPrevio;

    // The marks of a plain line, by its end and by whether a line end came before it:
    // built once, not per line.
    constexpr auto marco = [](TFinTrama Fin, bool TrasFinDeLinea) {
        TMarco m;
        m.Fin = Fin;
        m.TrasFinDeLinea = TrasFinDeLinea;
        return m;
    };
    static constexpr TMarco kLineas[2][2] = {
        {marco(TFinTrama::CR, false), marco(TFinTrama::CR, true)},
        {marco(TFinTrama::LF, false), marco(TFinTrama::LF, true)}};
    // Reads a plain line that ends at Texto[e], the next frame beginning at Texto[Sig];
    // false when a handler fed or reset the parser, which then has taken the rest over.
    const auto leerLinea = [&](std::u16string_view Linea, std::u16string_view Texto, std::size_t e,
                               std::size_t Sig) {
        const TMarco& m = kLineas[Texto[e] == kLF][EsFinDeLinea(previo)];
        previo = Texto[Sig - 1];
        FPrevio = previo;
        FPendiente = Tramo(Texto, Sig, Texto.size());
        ProcesarTrama(Linea, m);
        return generacion == FGeneracion;
    };

    if (!FBuffer.empty()) {
        // Usually the buffer holds the start of a plain line (FLineaEnEspera) and the
        // new text goes on with it: the line still waits, or the new text has its
        // <CR><LF> or <LF>. Then the line is read from the buffer and the text up to
        // its end, and the rest straight from Datos, so the rest is neither copied nor
        // searched twice. Anything else is cut from the two joined.
        const std::size_t e = FLineaEnEspera ? BuscarMarca(Datos, 0) : npos;
        if (FLineaEnEspera && e == npos && FBuffer.size() + Datos.size() <= kMax) {
            FBuffer.append(Datos);
            return;
        }
        const std::size_t sig =
            e == npos ? npos
                      : FinDeLineaSimple(Datos, e, FBuffer.size() + e,
                                         FBuffer.size() >= 2 ? FBuffer.data() : nullptr);
        if (sig == npos) {
            FTrabajo.assign(FBuffer).append(Datos);
            FBuffer.clear();
            t = FTrabajo;
        } else {
            // The line is completed in the buffer, which then becomes the frame text
            // the handlers get: what was buffered is not copied again.
            FBuffer.append(Tramo(Datos, 0, e));
            FTrama.swap(FBuffer);
            FBuffer.clear();
            if (!leerLinea(FTrama, Datos, e, sig))
                return;
            pos = sig;
        }
    }
    const std::size_t n = t.size();
    bool lineaEnEspera = false;
    while (pos < n) {
        if (!AbreOtraTrama(t[pos])) {
            // A plain line, as most frames are: it waits for its end, or it ends the
            // usual way and is read; other ends are for the cutting below.
            const std::size_t e = BuscarMarca(t, pos);
            if (e == npos && n - pos <= kMax) {
                lineaEnEspera = true;
                break;
            }
            const std::size_t sig =
                e == npos ? npos : FinDeLineaSimple(t, e, e - pos, t.data() + pos);
            if (sig != npos) {
                if (!leerLinea(Tramo(t, pos, e), t, e, sig))
                    return;
                pos = sig;
                continue;
            }
        }
        TMarco m;
        m.TrasFinDeLinea = EsFinDeLinea(previo);
        std::size_t fin = 0;
        std::size_t sig = 0;
        bool leer = true;
        bool esperar = false;
        const char16_t c = t[pos];
        bool linea = false;

        if (c == kSTX) {
            FCola = {};
            const std::size_t e = BuscarMarca(t, pos + 1);
            if (e == npos) {
                esperar = n - pos <= kMax;
                fin = sig = n;
                leer = false; // no frame is that long
            } else {
                fin = e;
                sig = e + 1;
                m.Fin = FinDe(t[e]);
                if (t[e] == kSTX) {
                    sig = e;
                    leer = false;
                } else if (t[e] == kCR && (EsToledo(Tramo(t, pos, e)) ||
                                           EsFlintecContinuo(Tramo(t, pos, e)))) {
                    m.Toledo = true;
                    if (e + 1 == n) {
                        esperar = true;
                    } else {
                        const char16_t b = t[e + 1];
                        if (b != kSTX) {
                            ++sig;
                            FCola = Tramo(t, e + 1, e + 2);
                            if (b == kLF && EsFlintecContinuo(Tramo(t, pos, e)) &&
                                !CierraFlintec(Tramo(t, pos, e), b)) {
                                // Flintec FT-111: <CR><LF>, then its checksum.
                                if (e + 2 == n)
                                    esperar = true;
                                else if (t[e + 2] != kSTX)
                                    FCola = Tramo(t, e + 1, ++sig);
                            }
                            // A byte that neither checks the frame nor ends a line is
                            // a checksum that failed.
                            leer = SumaToledo(t.substr(pos, e - pos), b) || EsFinDeLinea(b);
                            FTramasRechazadas += leer ? 0 : 1;
                        }
                    }
                } else if (t[e] == kETX && EsPavone(Tramo(t, pos, e))) {
                    // Pavone: two hex characters of checksum and <EOT> after <ETX>.
                    std::size_t k = e + 1;
                    while (k < n && k < e + 3 && t[k] != kSTX && t[k] != kEOT)
                        ++k;
                    if (k == n) {
                        esperar = true;
                    } else if (k == e + 3 && t[k] == kEOT) {
                        FCola = Tramo(t, e + 1, k);
                        sig = k + 1;
                    }
                } else if (t[e] == kETX && PuedeSerStxXk3190(Tramo(t, pos, e))) {
                    // An XK3190 frame: read by its layout, or refused when its XOR fails.
                    m.Xk3190 = true;
                    leer = !FallaSumaXk3190Trama(Tramo(t, pos, e));
                    FTramasRechazadas += leer ? 0 : 1;
                } else if (sig < n && (t[sig] == kLF || (t[e] == kCR && t[sig] == kETX))) {
                    ++sig;
                }
            }
        } else if (c == kLF && previo != kCR) {
            // NCI: a weight line and a status line, or one of them alone, then <ETX>.
            const std::size_t e = BuscarMarca(t, pos + 1);
            linea = true;
            if (e == npos) {
                esperar = n - pos <= kMax;
                linea = !esperar;
            } else if (t[e] == kCR) {
                const std::u16string_view w = t.substr(pos + 1, e - pos - 1);
                const bool estado = EsLineaEstadoNci(w) || w == u"?";
                const bool peso = !estado && EsLineaPesoNci(w);
                if ((estado || peso) && e + 1 == n) {
                    esperar = true;
                } else if ((estado || peso) && t[e + 1] == kETX) {
                    linea = false;
                    m.Nci = true;
                    (peso ? m.PesoNci : m.EstadoNci) = w;
                    fin = e + 2;
                    sig = e + 2;
                } else if (peso && t[e + 1] == kLF) {
                    const std::size_t e2 = BuscarMarca(t, e + 2);
                    const std::u16string_view s = t.substr(e + 2, (e2 == npos ? n : e2) - e - 2);
                    if (e2 == npos || (t[e2] == kCR && e2 + 1 == n)) {
                        esperar = s.size() <= 6;
                    } else if (t[e2] == kCR && t[e2 + 1] == kETX && EsLineaEstadoNci(s)) {
                        linea = false;
                        m.Nci = true;
                        m.PesoNci = w;
                        m.EstadoNci = s;
                        fin = e2 + 2;
                        sig = e2 + 2;
                    }
                }
            }
            if (linea && !esperar) {
                // Not an NCI answer: the line feed was only a line end.
                linea = false;
                fin = sig = pos + 1;
                leer = false;
            }
        } else if (c == u'=') {
            // The XK3190 "=" streams: no line end, the next frame's "=" ends each.
            const TCorteIgual k =
                CortarIgual(t, pos, FProtocolo == TProtocoloBascula::pbXk3190Comandos);
            switch (k.Que) {
            case TCorteIgual::TQue::Esperar:
                esperar = true;
                break;
            case TCorteIgual::TQue::Trama:
            case TCorteIgual::TQue::Saltar:
                m.Igual = true;
                leer = k.Que == TCorteIgual::TQue::Trama;
                fin = sig = k.Fin;
                break;
            case TCorteIgual::TQue::Linea:
                linea = true;
                break;
            }
        } else {
            linea = true;
        }

        if (linea && !esperar) {
            const std::size_t e = BuscarMarca(t, pos);
            if (e == npos) {
                esperar = n - pos <= kMax;
                fin = sig = n;
                // Too long for a line: the tail of a "=" frame begun before the line
                // was opened, then the "=" stream itself.
                if (const std::size_t q = esperar ? npos : BuscarIgual(t, pos + 1); q != npos) {
                    fin = sig = q;
                    leer = false;
                }
            } else {
                fin = e;
                sig = e + 1;
                m.Fin = FinDe(t[e]);
                switch (t[e]) {
                case kCR:
                case kLF:
                    if (const std::size_t s = FinDeLineaSimple(t, e, e - pos, t.data() + pos);
                        s != npos) {
                        sig = s;
                        break;
                    }
                    if (t[e] == kLF && e - pos == 8 && t[pos] == u'S' && t[pos + 1] == u'T') {
                        const TCorteIgual k = CortarPantallaA23P(t, pos);
                        if (k.Que == TCorteIgual::TQue::Esperar) {
                            esperar = true;
                            break;
                        }
                        if (k.Que == TCorteIgual::TQue::Trama) {
                            m.Fin = TFinTrama::Otro;
                            m.PantallaA23P = true;
                            fin = sig = k.Fin;
                            break;
                        }
                    }
                    if (t[e] == kCR && EsLineaEstadoNci(t.substr(pos, e - pos))) {
                        // An NCI status line whose answer began on a line end.
                        if (e + 1 == n) {
                            esperar = n - pos <= kMax;
                        } else if (t[e + 1] == kETX) {
                            m.Nci = true;
                            m.EstadoNci = t.substr(pos, e - pos);
                            fin = sig = e + 2;
                            break;
                        }
                    }
                    if (t[e] == kCR && (e + 1 == n || t[e + 1] != kLF) &&
                        EsColaToledo(t.substr(pos, e - pos))) {
                        // The tail of a Toledo frame: its checksum, if any, and the
                        // next frame's <STX> come right after the <CR>.
                        if (e + 2 >= n) {
                            esperar = n - pos <= kMax;
                            break;
                        }
                        const std::size_t stx = t[e + 1] == kSTX   ? e + 1
                                                : t[e + 2] == kSTX ? e + 2
                                                                   : npos;
                        if (stx != npos && !EsFinDeLinea(t[e + 1])) {
                            sig = stx;
                            leer = false;
                            break;
                        }
                    }
                    if (sig < n && EsFinDeLinea(t[sig]))
                        ++sig;
                    break;
                case kSTX:
                    sig = e;
                    leer = false;
                    break;
                default:
                    leer = m.TrasFinDeLinea;
                    break;
                }
            }
        }
        if (esperar)
            break;

        previo = t[sig - 1];
        FPrevio = previo;
        FPendiente = t.substr(sig);
        if (leer)
            ProcesarTrama(t.substr(pos, fin - pos), m);
        if (generacion != FGeneracion)
            return;
        pos = sig;
    }
    FPendiente = {};
    FPrevio = previo;
    FBuffer.assign(t.substr(pos));
    FLineaEnEspera = lineaEnEspera;
}

void TBasculaParser::LeerAuto(std::u16string_view T, const TMarco& M, TLecturaTrama& L) {
    if (M.Nci) {
        LeerNci(M.PesoNci, M.EstadoNci, L);
        return;
    }
    if (T[0] == kSTX) {
        if (M.Fin == TFinTrama::CR && M.Toledo) {
            if (EsFlintecContinuo(T))
                LeerStxEstados(T, FCola, L);
            else
                LeerCamposToledo(T, L); // the cutting checked the layout
            return;
        }
        if (M.Fin == TFinTrama::CR && LeerToledo(T, L))
            return;
        // The XK3190 frames: the decimals digit and the checksum are no digits of the
        // weight; bare digits without the indicator's point read nothing here.
        if ((M.Xk3190 || (M.Fin == TFinTrama::CR && T.size() == 7)) &&
            (LeerXk3190Continuo(T, M.Fin, -1, L) || LeerXk3190Comando(T, M.Fin, 0, L)))
            return;
        if (!LeerTramaStx(T, M.Fin, L) && !LeerAutoStx(T, M.Fin, FCola, L))
            LeerGenerico(T, L);
        return;
    }
    if (M.Fin >= TFinTrama::ETX) { // not a line: one compare on the lines' path
        if (M.Fin == TFinTrama::ETX) {
            if (!LeerTramaStx(T, M.Fin, L))
                LeerGenerico(T, L);
            return;
        }
        if (M.Igual) {
            // Until the stream shows its order its digits read two ways: the operator
            // is told, as for any frame that cannot be read with confidence.
            if (FIgualAuto.Leer(T, L) && FIgualAuto.Orden() == 0 &&
                L.Clase == TLecturaTrama::TClase::Nada)
                L.Dudosa = true;
            return;
        }
        if (M.PantallaA23P)
            return;
    }

    // A line laid out like one of the last read is read from its digits (no kept
    // layout is an XK3190 "W" frame: those are read below, never by words).
    TFormaTrama::TPalabras p;
    if (FFormaAuto[0].Releer(T, L.Peso, p) || FFormaAuto[1].Releer(T, L.Peso, p)) {
        L.Clase = TLecturaTrama::TClase::Peso;
        L.Estabilidad = p.Movimiento ? TEstabilidadTrama::Movimiento
                        : p.Estable  ? TEstabilidadTrama::Estable
                                     : TEstabilidadTrama::Historial;
        L.Neto = p.Neto;
        L.Unidad = p.Unidad;
        return;
    }
    // The XK3190 "W" frame: the checksum after "kg" is no digit of the weight. One
    // whose XOR fails is refused, as the cutting refuses the <STX> frames.
    if (T.size() == 13) {
        if (FallaSumaXk3190Linea(T)) {
            ++FTramasRechazadas;
            --FTramas;
            return;
        }
        if (LeerXk3190Continuo(T, M.Fin, -1, L))
            return;
    }
    if (!LeerAutoLinea(T, M.Fin, L) && !LeerCabeceras(T, L) && !LeerSics(T, L) &&
        !LeerRadwag(T, L) && !LeerSbi(T, L) && !LeerSma(T, L))
        LeerGenerico(T, L);
    if (L.Clase == TLecturaTrama::TClase::Peso && L.Cifras && !L.ConTara) {
        const TFormaTrama::TPalabras leidas{L.Estabilidad == TEstabilidadTrama::Estable,
                                            L.Estabilidad == TEstabilidadTrama::Movimiento, L.Neto,
                                            L.Unidad};
        if (!FFormaAuto[0].Guardar(T, L.Inicio, L.Fin, L.Separador, L.Negativo, leidas))
            FFormaAuto[1].Guardar(T, L.Inicio, L.Fin, L.Separador, L.Negativo, leidas);
    }
}
