// The automatic reading and each family's own protocol against what the indicators'
// manuals document: every example frame of the reference, and frames built from its
// field tables, each with the meaning its maker gives it. A frame reads exactly that,
// or nothing; a family's protocol reads its own frames as the automatic reading does
// and every other family's frames as nothing.
#include <gtest/gtest.h>

#include "Familia.h"
#include "Grabadora.h"

namespace {

using E = TEstabilidadTrama;
using S = TEstadoPeso;

enum class TQue : std::uint8_t { Peso, Estado, Nada };

struct Fila {
    const char16_t* bytes; // as they arrive, framing included
    TQue que;
    double neto = 0;
    const char16_t* unidad = u"xx"; // "xx": the frame names none, the current one stays
    E estabilidad = E::Historial;
    double tara = 0;  // as shown: the tare the frame carries
    double bruto = 0; // as shown
    S estado = S::Peso;
};

Fila P(const char16_t* b, double peso, const char16_t* unidad, E e) {
    return {b, TQue::Peso, peso, unidad, e, 0, peso};
}
// A net weight of a scale tared on its own keypad, with the tare its frame carries.
Fila PN(const char16_t* b, double neto, const char16_t* unidad, E e, double tara) {
    return {b, TQue::Peso, neto, unidad, e, tara, neto + tara};
}
Fila X(const char16_t* b, S estado) {
    return {b, TQue::Estado, 0, u"xx", E::Historial, 0, 0, estado};
}
Fila N(const char16_t* b) {
    return {b, TQue::Nada};
}

struct TRegistro {
    std::vector<TLectura> lecturas;
    std::vector<TEstadoPeso> estados;
};

using Pr = TProtocoloBascula;

// Every family's protocol, so that a family added reads none of these rows as its own.
constexpr const auto& kFamilias = kProtocolosDeFamilia;

// A fresh parser with the unit "xx", fed the bytes in one piece.
TRegistro Leer(const String& bytes, TBasculaParser& p) {
    TRegistro r;
    p.SetUnidad(u"xx");
    p.OnPeso = [&](TBasculaParser*, double neto, double bruto, double tara, bool estable,
                   const String& unidad, const String& trama) {
        r.lecturas.push_back({neto, bruto, tara, estable, unidad, trama});
    };
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso e, const String&) { r.estados.push_back(e); };
    p.FeedData(bytes);
    return r;
}

// The same bytes in pieces of one character: the framing waits for what it needs.
void CompararPorPiezas(const Fila& f, const TRegistro& entero, Pr protocolo) {
    TBasculaParser p;
    p.SetProtocolo(protocolo);
    TRegistro r;
    p.SetUnidad(u"xx");
    p.OnPeso = [&](TBasculaParser*, double neto, double bruto, double tara, bool estable,
                   const String& unidad, const String& trama) {
        r.lecturas.push_back({neto, bruto, tara, estable, unidad, trama});
    };
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso e, const String&) { r.estados.push_back(e); };
    for (const char16_t* c = f.bytes; *c; ++c)
        p.FeedData(String(1, *c));
    ASSERT_EQ(r.lecturas.size(), entero.lecturas.size()) << U8(f.bytes);
    EXPECT_EQ(r.estados, entero.estados) << U8(f.bytes);
    for (std::size_t i = 0; i < r.lecturas.size(); ++i) {
        EXPECT_EQ(r.lecturas[i].neto, entero.lecturas[i].neto) << U8(f.bytes);
        EXPECT_EQ(r.lecturas[i].trama, entero.lecturas[i].trama) << U8(f.bytes);
    }
}

void Comprobar(const Fila& f, Pr protocolo = Pr::pbAuto) {
    TBasculaParser p;
    p.SetProtocolo(protocolo);
    const TRegistro r = Leer(f.bytes, p);
    CompararPorPiezas(f, r, protocolo);
    const std::string nombre = U8(f.bytes) + " #" + std::to_string(static_cast<int>(protocolo));
    switch (f.que) {
    case TQue::Nada:
        EXPECT_TRUE(r.lecturas.empty()) << nombre;
        EXPECT_TRUE(r.estados.empty()) << nombre;
        return;
    case TQue::Estado:
        EXPECT_TRUE(r.lecturas.empty()) << nombre;
        ASSERT_EQ(r.estados.size(), 1u) << nombre;
        EXPECT_EQ(r.estados[0], f.estado) << nombre;
        EXPECT_EQ(p.Estado(), f.estado) << nombre;
        return;
    case TQue::Peso:
        break;
    }
    EXPECT_TRUE(r.estados.empty()) << nombre;
    ASSERT_EQ(r.lecturas.size(), 1u) << nombre;
    const TLectura& l = r.lecturas[0];
    EXPECT_DOUBLE_EQ(l.neto, f.neto) << nombre;
    EXPECT_DOUBLE_EQ(l.tara, f.tara) << nombre;
    EXPECT_DOUBLE_EQ(l.bruto, f.bruto) << nombre;
    EXPECT_EQ(l.unidad, f.unidad) << nombre;
    // A fresh parser's history never says stable: only the frame can.
    EXPECT_EQ(l.estable, f.estabilidad == E::Estable) << nombre;
    EXPECT_EQ(p.EnMovimiento(), f.estabilidad == E::Movimiento) << nombre;
    EXPECT_EQ(p.HistorialCount(), f.estabilidad == E::Estable ? 0 : 1) << nombre;
    EXPECT_EQ(p.Estado(), S::Peso) << nombre;
}

// Rows of one family (pbAuto: of none): the automatic reading and the family's own
// protocol read each as documented, every other family's protocol reads nothing.
// A frame that reads something is one of its family's; no other family takes it as
// its own.
void ComprobarFamilia(Pr familia, std::initializer_list<Fila> filas) {
    for (const Fila& f : filas) {
        Comprobar(f, Pr::pbAuto);
        for (Pr otra : kFamilias) {
            Comprobar(otra == familia ? f : N(f.bytes), otra);
            TBasculaParser p;
            p.SetProtocolo(otra);
            p.FeedData(f.bytes);
            if (otra != familia) {
                EXPECT_EQ(p.TramasDeLaFamilia(), 0u) << U8(f.bytes) << static_cast<int>(otra);
            } else if (f.que != TQue::Nada) {
                EXPECT_EQ(p.TramasDeLaFamilia(), 1u) << U8(f.bytes);
            }
        }
    }
}

} // namespace

// Toledo continuous: status words, implied decimals, tare field, checksum. Each frame
// is followed by the <STX> of the next, which tells that no checksum came.
TEST(Referencia, ToledoContinuo) {
    ComprobarFamilia(
        Pr::pbToledoContinuo,
        {
            P(u"\x02,0 001234000000\r+\x02", 12.34, u"kg", E::Estable),
            P(u"\x02,8 001234000000\r#\x02", 12.34, u"kg", E::Movimiento),
            PN(u"\x02,3 000500001734\r\x1E\x02", -5, u"kg", E::Estable, 17.34),
            X(u"\x02,4 000000000000\r1\x02", S::Sobrecarga),
            X(u"\x02,6 000000000000\r/\x02", S::BajoCero), // out of range, negative
            P(u"\x02:  001250000000\r/\x02", 1250, u"lb", E::Estable),
            PN(u"\x02,1 019999002000\r\r\x02", 199.99, u"kg", E::Estable, 20),
            P(u"\x02,  001234000000\r\x02", 12.34, u"lb", E::Estable),
            P(u"\x02,  001234000000\r\n", 12.34, u"lb", E::Estable),
            // Leading zeros as blanks; x10 and x100 dummy zeros; grams, tonnes, ounces.
            P(u"\x02,0   1234     0\r\x02", 12.34, u"kg", E::Estable),
            P(u"\x02!0 001234000000\r\x02", 12340, u"kg", E::Estable),
            P(u"\x02 0 001234000000\r\x02", 123400, u"kg", E::Estable),
            P(u"\x02-0!001234000000\r\x02", 1.234, u"g", E::Estable),
            P(u"\x02-0\"001234000000\r\x02", 1.234, u"t", E::Estable),
            P(u"\x02-0#001234000000\r\x02", 1.234, u"oz", E::Estable),
            // Parity bits set on the status words.
            P(u"\x02\u00AC\u00B0\u00A0001234000000\r\x02", 12.34, u"kg", E::Estable),
            // Cardinal's short form without the tare field.
            P(u"\x02,0 001234\r\x02", 12.34, u"kg", E::Estable),
            // A checksum that fails; no units; expanded display.
            N(u"\x02,0 001234000000\r*\x02"),
            N(u"\x02,0'001234000000\r\x02"),
            N(u"\x02,00001234000000\r\x02"),
        });
}

TEST(Referencia, CabecerasConComas) {
    ComprobarFamilia(
        Pr::pbCabecerasComas,
        {
            // A&D indicators
            {u"ST,NT,+0012.34kg\r\n", TQue::Peso, 12.34, u"kg", E::Estable, 0, 12.34},
            P(u"ST,GS,+0012345kg\r\n", 12345, u"kg", E::Estable),
            P(u"US,GS,+0123.45kg\r\n", 123.45, u"kg", E::Movimiento),
            X(u"OL,GS,+    .  kg\r\n", S::Sobrecarga),
            X(u"ST,TR,+0002345kg\r\n", S::NoEsPeso),
            P(u"ST,G ,+01234,5kg\r\n", 1234.5, u"kg", E::Estable),
            X(u"ST,PT,+0000500kg\r\n", S::NoEsPeso),
            // A&D balances
            P(u"ST,+00081.72  g\r\n", 81.72, u"g", E::Estable),
            P(u"US,-00183.96  g\r\n", -183.96, u"g", E::Movimiento),
            P(u"ST,+001234.5  g\r\n", 1234.5, u"g", E::Estable),
            X(u"QT,+00012345 PC\r\n", S::NoEsPeso),
            X(u"ST,+000123.4  %\r\n", S::NoEsPeso),
            X(u"OL,+999999.9  g\r\n", S::Sobrecarga),
            X(u"OL,+9999999E+19\r\n", S::Sobrecarga),
            P(u"ST,OK,+0001.234 kg\r\n", 1.234, u"kg", E::Estable),
            P(u"WT   +123.45  g\r\n", 123.45, u"g", E::Estable),
            P(u"@23ST,+0012.345 kg\r\n", 12.345, u"kg", E::Estable),
            P(u"ST,+00012.34 oz\r\n", 12.34, u"oz", E::Estable),
            N(u"EC,E1\r\n"),
            N(u"LO,GS,+0001.234kg\r\n"), // "out of range" to one manual, "low" to another
        });
    ComprobarFamilia(Pr::pbAuto, {
                                     // CAS: 10, 18 and 22 bytes (device 01 and lamp byte E4)
                                     P(u"000013.5\r\n", 13.5, u"xx", E::Historial),
                                 });
    ComprobarFamilia(Pr::pbCabecerasComas,
                     {
                         P(u"ST,GS,000013.5kg\r\n", 13.5, u"kg", E::Estable),
                         P(u"ST,GS,1\u00E4,000013.5 kg\r\n", 13.5, u"kg", E::Estable),
                         P(u"US,GS,9\u00A4,000013.5 kg\r\n", 13.5, u"kg", E::Movimiento),
                         P(u"ST,GS,000013.5 t\r\n", 13.5, u"t", E::Estable),
                         // Dini Argeo: RS-485 code, high resolution, converter points, commands
                         P(u"ST,GS,     0.0,kg\r\n", 0, u"kg", E::Estable),
                         P(u"01ST,GS,     0.0,kg\r\n", 0, u"kg", E::Estable),
                         P(u"01US,NT,    -1.5,Kg\r\n", -1.5, u"kg", E::Movimiento),
                         P(u"ST,GX,    5.0001,kg\r\n", 5.0001, u"kg", E::Estable),
                         X(u"ST,RZ, 2018206,vv\r\n", S::NoEsPeso),
                         X(u"ST,VL,  1234.5,mV\r\n", S::NoEsPeso),
                         X(u"UL,GS,  -0.050,kg\r\n", S::BajoCero),
                         X(u"TL,GS,    12.0,kg\r\n", S::Error),
                         N(u"011ST,1, 0.0,PT 20.8, 0,vv,01/02/19 11:12:13\r\n"),
                         N(u"ERR04\r\n"),
                         N(u"01OK\r\n"),
                         // KERN
                         P(u"US,GS,+01234.56  lb\r\n", 1234.56, u"lb", E::Movimiento),
                         P(u"ST,GS,+01234567  oz\r\n", 1234567, u"oz", E::Estable),
                         X(u"ST,TR,+012.3456  kg\r\n", S::NoEsPeso),
                         X(u"OL,GS,+         \r\n", S::Sobrecarga),
                         P(u"ST,GS 1.000KG\r\n", 1, u"kg", E::Estable),
                     });
    ComprobarFamilia(Pr::pbAuto, {
                                     X(u"10PCS\r\n", S::NoEsPeso), // KERN's count, without a header
                                 });
    ComprobarFamilia(Pr::pbCabecerasComas,
                     {
                         // Tiger, AutoDA
                         P(u"ST,GS   12.34,kg\r\n", 12.34, u"kg", E::Estable),
                         P(u"US,NT  -12.34,lb\r\n", -12.34, u"lb", E::Movimiento),
                         P(u"ST, GS, +0123456\r\n", 123456, u"xx", E::Estable),
                     });
}

TEST(Referencia, SicsSbiRadwag) {
    ComprobarFamilia(Pr::pbMtSics, {
                                       // MT-SICS
                                       P(u"S S     100.00 g\r\n", 100, u"g", E::Estable),
                                       P(u"S S     129.09 kg\r\n", 129.09, u"kg", E::Estable),
                                       P(u"S D     114.87 kg\r\n", 114.87, u"kg", E::Movimiento),
                                       P(u"S S    -  0.25 lb\r\n", -0.25, u"lb", E::Estable),
                                       N(u"S I\r\n"),
                                       X(u"S +\r\n", S::Sobrecarga),
                                       X(u"S -\r\n", S::BajoCero),
                                       N(u"ES\r\n"),
                                       N(u"EL\r\n"),
                                       N(u"Z A\r\n"),
                                       N(u"I4 A \"0123456789\"\r\n"),
                                   });
    ComprobarFamilia(
        Pr::pbSartoriusSbi,
        {
            // Sartorius SBI
            P(u"+   1255.7 g  \r\n", 1255.7, u"g", E::Estable),
            {u"N     +   123.56 g  \r\n", TQue::Peso, 123.56, u"g", E::Estable, 0, 123.56},
            P(u"G#    +   1255.7 g  \r\n", 1255.7, u"g", E::Estable),
            P(u"+  123.5[6]g  \r\n", 123.56, u"g", E::Estable),
            P(u"-     12.5    \r\n", -12.5, u"xx", E::Movimiento), // no unit while unstable
            X(u"Stat        H       \r\n", S::Sobrecarga),
            X(u"Stat        LL      \r\n", S::BajoCero),
            X(u"Stat     Err 101    \r\n", S::Error),
            X(u"Err 101\r\n", S::Error),
            N(u"Stat        --      \r\n"),
            X(u"+      253 pcs\r\n", S::NoEsPeso),
            X(u"Qnt   +      253 pcs\r\n", S::NoEsPeso),
            N(u"T     +    100.0 g  \r\n"), // the tare line of a printout
        });
    ComprobarFamilia(Pr::pbAuto, {
                                     // Radwag, KERN PLJ
                                     P(u"      1832.0 g  \r\n", 1832, u"g", E::Historial),
                                     P(u"? -    2.237 lb \r\n", -2.237, u"lb", E::Movimiento),
                                     X(u"^      0.000 kg \r\n", S::Sobrecarga),
                                     X(u"v      0.000 kg \r\n", S::BajoCero),
                                     P(u"S    -      8.5 g  \r\n", -8.5, u"g", E::Estable),
                                     P(u"SI ?       18.5 kg \r\n", 18.5, u"kg", E::Movimiento),
                                     P(u"P2         36.2 kg \r\n", 36.2, u"kg", E::Estable),
                                     X(u"^\r\n", S::Sobrecarga),
                                     N(u"SI I\r\n"),
                                 });
}

TEST(Referencia, NciYSma) {
    ComprobarFamilia(Pr::pbNci, {
                                    // NCI: the weight line, then its status bytes
                                    P(u"\n  12.34lb\r\n00\r\x03", 12.34, u"lb", E::Estable),
                                    P(u"\n   0.00lb\r\n20\r\x03", 0, u"lb", E::Estable),
                                    P(u"\n  12.34lb\r\n10\r\x03", 12.34, u"lb", E::Movimiento),
                                    X(u"\n^^^^^^lb\r\n02\r\x03", S::Sobrecarga),
                                    X(u"\n______lb\r\n01\r\x03", S::BajoCero),
                                    X(u"\n  12.34lb\r\n80\r\x03", S::Error), // RAM error
                                    {u"\n  12.34kg\r\np04\r\x03", TQue::Peso, 12.34, u"kg",
                                     E::Estable, 0, 12.34},
                                    P(u"\n  12.34LB\r\nS00\r\x03", 12.34, u"lb", E::Estable),
                                    N(u"\n?\r\x03"),
                                    N(u"\n00\r\x03"),
                                    X(u"\n02\r\x03", S::Sobrecarga),
                                });
    ComprobarFamilia(
        Pr::pbSma,
        {
            // SMA
            P(u"\n 1G       5.025lb \r", 5.025, u"lb", E::Estable),
            {u"\n 1N      100000lb \r", TQue::Peso, 100000, u"lb", E::Estable, 0, 100000},
            P(u"\n 1g      5.0025lb \r", 5.0025, u"lb", E::Estable),
            P(u"\nZ1G       0.000lb \r", 0, u"lb", E::Estable),
            P(u"\n 1GM      7.650kg \r", 7.65, u"kg", E::Movimiento),
            N(u"\n 1G  ----------   \r"),
            X(u"\nO1G     999.999kg \r", S::Sobrecarga),
            X(u"\nE1G  ----------   \r", S::Error),
            X(u"\n 1T      10.000kg \r", S::NoEsPeso),
            P(u"\n 1G  1234567.891lb \r", 1234567.891, u"lb", E::Estable), // 11 characters
            N(u"\nSMA:2/1.0\r"),
            N(u"\nMFG:Maker\r"),
        });
}

TEST(Referencia, OtrosFabricantes) {
    ComprobarFamilia(
        Pr::pbAuto,
        {
            // Ohaus balances and indicators
            P(u"        0.00 g     \r\n", 0, u"g", E::Historial),
            P(u"       12.73 g    ?\r\n", 12.73, u"g", E::Movimiento),
            P(u"      0.4500 oz    \r\n", 0.45, u"oz", E::Historial),
            X(u"           3 PCS  ?\r\n", S::NoEsPeso),
            P(u"       0.211 kg ?\r\n", 0.211, u"kg", E::Movimiento),
            {u"    12.34 kg    NET\r\n", TQue::Peso, 12.34, u"kg", E::Historial, 0, 12.34},
            N(u"     207.80 g TOTAL\r\n"),
            P(u"     176.30 g ? 00:00:15\r\n", 176.3, u"g", E::Movimiento),
            // Adam: a ticket with a counter and a total; format 2; pieces
            P(u"GROSS   123.45 g \r\nNo.         01\r\nTotal   123.45 g \r\n\r\n\r\n", 123.45, u"g",
              E::Historial),
            P(u"       123.45 g \r\n", 123.45, u"g", E::Historial),
            X(u"          125PCS\r\n", S::NoEsPeso),
        });
    ComprobarFamilia(
        Pr::pbStxCodigos,
        {
            // Rinstrum
            P(u"\x02   12.34G\x03", 12.34, u"xx", E::Estable),
            P(u"\x02  -12.34M\x03", -12.34, u"xx", E::Movimiento),
            X(u"\x02   12.34O\x03", S::Sobrecarga),
            X(u"\x02   12.34E\x03", S::Error),
            {u"\x02   12.34N  - kg\x03", TQue::Peso, 12.34, u"kg", E::Estable, 0, 12.34},
            P(u"\x02   12.34GM -   \x03", 12.34, u"xx", E::Movimiento),
            P(u"\x02  12.340GSI   \x03", 12.34, u"xx", E::Estable),
            X(u"\x02  99.999GSO   \x03", S::Sobrecarga),
        });
    ComprobarFamilia(
        Pr::pbAuto,
        {
            P(u"   12.34KG \r\n", 12.34, u"kg", E::Historial),
            N(u"   12.34GG \r\n"), // grams and gross to one indicator, gross grams nowhere
            N(u"   12.34LG \r\n"),
            N(u"-00001.0,01,006\r\n"),
            N(u"\u201300001.0,01,006\r\n"),
        });
    ComprobarFamilia(Pr::pbStxCodigos, {
                                           // Rice Lake, Cardinal, Avery Weigh-Tronix, Brecknell
                                           P(u"\x02   12.34LG \r\n", 12.34, u"lb", E::Estable),
                                           P(u"\x02   12.34GGM\r\n", 12.34, u"g", E::Movimiento),
                                           X(u"\x02   99.99KGO\r\n", S::Sobrecarga),
                                           P(u"\r+001234  lb g  \x03", 1234, u"lb", E::Estable),
                                           P(u"\r-001.25m kg n  \x03", -1.25, u"kg", E::Movimiento),
                                           X(u"\r+999999o lb g  \x03", S::Sobrecarga),
                                       });
    ComprobarFamilia(Pr::pbAuto, {
                                     P(u" g+001234 lb\r\n", 1234, u"lb", E::Historial),
                                     P(u" G+13233 lb\r\n", 13233, u"lb", E::Historial),
                                 });
    ComprobarFamilia(
        Pr::pbStxCodigos,
        {
            P(u"\x02"
              u"40 323334\x03",
              323334, u"lb", E::Historial),
            X(u"\x02"
              u"42 001000\x03",
              S::NoEsPeso),
            // Gram PC0
            P(u"\x02i   0.000kg\r\x03", 0, u"kg", E::Estable),
            P(u"\x02!   1.250kg\r\x03", 1.25, u"kg", E::Movimiento),
            {u"\x02j   0.000kg\r\x03", TQue::Peso, 0, u"kg", E::Estable, 0, 0},
            // Marques (decimals implied by setup), Brecknell 8213 invalid, Fairbanks POLLID
            N(u"\x02"
              u"000001250\x03"),
            X(u"\x02?2\r", S::Sobrecarga),
        });
    ComprobarFamilia(Pr::pbAuto, {
                                     X(u" --oL-- lb GR\r\n", S::Sobrecarga),
                                     X(u" --uL-- lb GR\r\n", S::BajoCero),
                                 });
}

// Net frames: the ones above that are net say so to the tare logic.
TEST(Referencia, TramasNetas) {
    for (const char16_t* t :
         {u"ST,NT,+0012.34kg\r\n", u"N     +   123.56 g  \r\n", u"\n 1N      100000lb \r",
          u"    12.34 kg    NET\r\n", u"\x02j   0.000kg\r\x03", u"\n  12.34kg\r\np04\r\x03"}) {
        TBasculaParser p;
        Leer(t, p);
        p.SetTaraManual(1);
        const TRegistro r = Leer(t, p);
        ASSERT_EQ(r.lecturas.size(), 1u) << U8(t);
        // A keypad-tared scale: the window's tare comes off its net as off a gross.
        EXPECT_DOUBLE_EQ(r.lecturas[0].neto, r.lecturas[0].bruto - 1) << U8(t);
    }
}

// The worked examples of the generic reading give the same through the automatic one.
TEST(Referencia, EjemplosGenericos) {
    const Fila filas[] = {
        P(u"ST,GS,+  12.450kg\r\n", 12.45, u"kg", E::Estable),
        P(u"ST,GS,-   0.500kg\r\n", -0.5, u"kg", E::Estable),
        P(u"+0012,345KG\r\n", 12.345, u"kg", E::Historial),
        P(u"   1.500 lb OK\r\n", 1.5, u"lb", E::Estable),
        P(u"12.5 g\r\n", 12.5, u"g", E::Historial),
        P(u"W.T. 12.5\r\n", 12.5, u"xx", E::Historial),
        N(u"1,234.5kg\r\n"),
    };
    for (const Fila& f : filas)
        Comprobar(f);
}

// Streams framed by <STX> ... <ETX> carry no line end: each frame reads as it ends.
TEST(Referencia, FlujoStxSinFinDeLinea) {
    TBasculaParser p;
    TGrabadora g(p);
    p.FeedData(u"\x02   12.34G\x03\x02   12.35G\x03\x02   12.3");
    ASSERT_EQ(g.lecturas.size(), 2u);
    EXPECT_EQ(g.lecturas[1].bruto, 12.35);
    p.FeedData(u"6G\x03");
    ASSERT_EQ(g.lecturas.size(), 3u);
    EXPECT_EQ(g.lecturas[2].bruto, 12.36);
}

// A line opened in the middle of a stream: the tail of the frame under way reads
// nothing, whatever its digits.
TEST(Referencia, ColaDeTramaAlConectar) {
    const struct {
        const char16_t* bytes;
        std::size_t lecturas;
    } casos[] = {
        {u"3 000500001734\r\x1E\x02,0 001234000000\r+\x02", 1},
        {u"000\r+\x02,0 001234000000\r+\x02", 1},
        {u"2.34G\x03\x02   12.34G\x03", 1},
        {u"b g  \x03\r+001234  lb g  \x03", 1},
    };
    for (const auto& c : casos) {
        TBasculaParser p;
        TGrabadora g(p);
        p.FeedData(c.bytes);
        ASSERT_EQ(g.lecturas.size(), c.lecturas) << U8(c.bytes);
        EXPECT_EQ(g.lecturas[0].bruto, g.lecturas[0].unidad == u"lb" ? 1234 : 12.34) << U8(c.bytes);
    }
}

// A Toledo frame whose <CR> ends a batch waits for the next byte: its checksum, or
// the next frame's <STX>. A checksum that fails drops the frame and is counted.
TEST(Referencia, ToledoEsperaSuSuma) {
    for (Pr protocolo : {Pr::pbAuto, Pr::pbToledoContinuo}) {
        TBasculaParser p;
        p.SetProtocolo(protocolo);
        TGrabadora g(p);
        p.FeedData(u"\x02,0 001234000000\r");
        EXPECT_TRUE(g.lecturas.empty());
        p.FeedData(u"+");
        ASSERT_EQ(g.lecturas.size(), 1u);
        p.FeedData(u"\x02,0 001235000000\r");
        p.FeedData(u"-"); // wrong: the frame is dropped, the checksum is no frame either
        EXPECT_EQ(g.lecturas.size(), 1u);
        EXPECT_EQ(p.TramasRechazadas(), 1u);
        p.FeedData(u"\x02,0 001236000000\r");
        p.FeedData(u"\x02");
        ASSERT_EQ(g.lecturas.size(), 2u);
        EXPECT_EQ(g.lecturas[1].bruto, 12.36);
        EXPECT_EQ(p.TramasRechazadas(), 1u);
        EXPECT_EQ(p.Tramas(), 2u);
    }
}

// One stream with a frame of each family: each family's protocol reads its own frame
// and nothing else, so a scale sending stray text or another format shows no weight
// from it.
TEST(Referencia, CadaFamiliaLeeSoloLaSuya) {
    const String flujo = u"\x02,0 001234000000\r+"  // Toledo, checksum
                         u"ST,GS,+0002.50kg\r\n"    // comma headers
                         u"S S      3.75 kg\r\n"    // MT-SICS
                         u"+    4.125 kg \r\n"      // SBI
                         u"\n   5.25lb\r\n00\r\x03" // NCI
                         u"\n 1G       6.500kg \r"  // SMA
                         u"\x02    7.75LG \r\n"     // RLWS
                         u"12.5 kg\r\n";            // free-form
    const struct {
        Pr protocolo;
        double bruto;
    } casos[] = {{Pr::pbToledoContinuo, 12.34}, {Pr::pbCabecerasComas, 2.5}, {Pr::pbMtSics, 3.75},
                 {Pr::pbSartoriusSbi, 4.125},   {Pr::pbNci, 5.25},           {Pr::pbSma, 6.5},
                 {Pr::pbStxCodigos, 7.75}};
    for (const auto& c : casos) {
        TBasculaParser p;
        p.SetProtocolo(c.protocolo);
        TGrabadora g(p);
        p.FeedData(flujo);
        ASSERT_EQ(g.lecturas.size(), 1u) << static_cast<int>(c.protocolo);
        EXPECT_EQ(g.lecturas[0].bruto, c.bruto) << static_cast<int>(c.protocolo);
        EXPECT_EQ(p.Tramas(), 8u) << static_cast<int>(c.protocolo);
    }
}

// A state shows until a weight comes; the weight the display keeps is the last one.
TEST(Referencia, EstadoHastaElSiguientePeso) {
    TBasculaParser p;
    TGrabadora g(p);
    std::vector<TEstadoPeso> estados;
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso e, const String& t) {
        estados.push_back(e);
        EXPECT_EQ(t, u"OL,GS,+    .  kg");
    };
    p.FeedData(u"ST,GS,+0012.34kg\r\nOL,GS,+    .  kg\r\n");
    EXPECT_EQ(estados, std::vector<TEstadoPeso>{TEstadoPeso::Sobrecarga});
    EXPECT_EQ(p.Estado(), TEstadoPeso::Sobrecarga);
    EXPECT_EQ(p.UltimoPesoBruto(), 12.34);
    p.FeedData(u"US,GS,+0012.40kg\r\n");
    EXPECT_EQ(p.Estado(), TEstadoPeso::Peso);
    EXPECT_TRUE(p.EnMovimiento());
    EXPECT_EQ(g.lecturas.size(), 2u);
}
