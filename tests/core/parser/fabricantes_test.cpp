// The makers' formats against their manuals: each example frame and frames built from
// the field tables, with the meaning the maker gives them, under the automatic reading,
// under the family's protocol, and as nothing under every other protocol.
#include "TablaReferencia.h"

// The "ST,GS," family's Latin-American members and Trumax AQUA: the comma headers'
// protocol reads them, compound values (catty and tael, pounds and ounces) read
// nothing, tare and overload frames are states.
TEST(Fabricantes, CabecerasStGs) {
    ComprobarFamilia(
        Pr::pbCabecerasComas,
        {
            P(u"ST,GS,+011.120kg\r\n", 11.12, u"kg", E::Estable),
            P(u"ST,GS,+000.876kg\r\n", 0.876, u"kg", E::Estable),
            {u"US,NT,-001.568lb\r\n", TQue::Peso, -1.568, u"lb", E::Movimiento, 0, -1.568},
            N(u"ST,NT,+15.06.24tl.T\r\n"),
            N(u"ST,NT,+15.06.24hkg\r\n"),
            N(u"ST,GS,+1.23.456lboz\r\n"),
            N(u"ST,NT,+12.34.56Tl.g\r\n"),
            P(u"US,GS,+0123.456  lb\r\n", 123.456, u"lb", E::Movimiento),
            X(u"ST,TR,+012.3456  kg\r\n", S::NoEsPeso),
            X(u"OL,GS,+            \r\n", S::Sobrecarga),
            X(u"OL,GS,-            \r\n", S::Sobrecarga),
            P(u"ST,GS,+1234.56g\r\n", 1234.56, u"g", E::Estable),
            P(u"ST,GS, 1234.56,kg\r\n", 1234.56, u"kg", E::Estable),
            P(u"01ST,GS,   12.50,kg\r\n", 12.5, u"kg", E::Estable),
            // Trumax AQUA: one header; counts and out-of-range filler are no weight
            P(u"ST,+00123.45 kg\r\n", 123.45, u"kg", E::Estable),
            X(u"QT,+00012345 PC\r\n", S::NoEsPeso),
            X(u"OL,+99999.99 kg\r\n", S::Sobrecarga),
            X(u"OL,+99999999 PC\r\n", S::Sobrecarga),
        });
}

// General Measure M02: scale and channel digits, status bytes, a decimal-sum check.
// The weight carries no point, so no protocol takes it; a wrong check is counted.
TEST(Fabricantes, GeneralMeasure) {
    ComprobarFamilia(Pr::pbAuto, {
                                     N(u"\x02" u"011@A   70024\r\n"),
                                     N(u"\x02" u"011OCZOK38\r\n"),
                                     X(u"\x02" u"011@C  OFL 00\r\n", S::Sobrecarga),
                                 });
    TBasculaParser p;
    p.FeedData(u"\x02" u"011@A   70025\r\n");
    EXPECT_EQ(p.TramasRechazadas(), 1u);
}

// Status-byte STX frames: Flintec's (status A with bits 5 and 6, status C "0", a byte
// sum of zero, FT-111 with <LF> before its checksum), and those of Tufner, Vector and
// T Scale, whose bits are Toledo's and which Toledo's protocol reads.
TEST(Fabricantes, StxConBytesDeEstado) {
    ComprobarFamilia(Pr::pbFlintecContinuo,
                     {
                         PN(u"\x02}10  0750   250\r\n\x06", 0.75, u"xx", E::Estable, 0.25),
                         PN(u"\x02l10  1234   200\r(", 12.34, u"xx", E::Estable, 2),
                         // gross, in motion; overload with its own checksum
                         P(u"\x02l80  1234     0\rC", 12.34, u"xx", E::Movimiento),
                         X(u"\x02l50  1234   200\r$", S::Sobrecarga),
                         // FT-111's bit 2: an error message, not a load
                         X(u"\x02}40  0750   250\r\n\x03", S::Error),
                         // a sum off by one in the eighth bit that Toledo's seven miss
                         N(u"\x02l10  1234   200\r\xA8"),
                         // FT-111's messages in the weight's place: no digits to read
                         X(u"\x02}40TILT     250\r\n\x92", S::Error),
                         X(u"\x02}40OVER     250\r\n\x93", S::Sobrecarga),
                         X(u"\x02l50UNDER    200\r\x90", S::BajoCero),
                     });
    ComprobarFamilia(Pr::pbToledoContinuo,
                      {
                          P(u"\x02# !012345000000\r\n", 1234.5, u"g", E::Estable),
                          P(u"\x02\x24\x30\x20  1250     0\r\n", 12.5, u"kg", E::Estable),
                      });
}

// A Flintec frame whose checksum fails is dropped and counted, under the automatic
// reading as under its protocol; the next frame reads.
TEST(Fabricantes, FlintecSumaQueFalla) {
    for (Pr protocolo : {Pr::pbAuto, Pr::pbFlintecContinuo}) {
        TBasculaParser p;
        p.SetProtocolo(protocolo);
        TGrabadora g(p);
        p.FeedData(u"\x02l10  1234   200\r\xA8\x02l10  1234   200\r(");
        ASSERT_EQ(g.lecturas.size(), 1u);
        EXPECT_EQ(g.lecturas[0].neto, 12.34);
        EXPECT_EQ(p.TramasRechazadas(), 1u);
        EXPECT_EQ(p.Tramas(), 1u);
        EXPECT_EQ(p.TramasDeLaFamilia(), protocolo == Pr::pbAuto ? 0u : 1u);
    }
}

// Flintec FT-10 and Baykon, addressed: the address is no weight, nor is the supply
// voltage or the weight at ten times the resolution; the checksum, when sent, is
// checked.
TEST(Fabricantes, FlintecConDireccion) {
    ComprobarFamilia(Pr::pbFlintecDireccion,
                     {
                         P(u"01IS+000123.4\r\n", 123.4, u"xx", E::Estable),
                         P(u"01ID+000123.4\r\n", 123.4, u"xx", E::Movimiento),
                         X(u"01I+\r\n", S::Sobrecarga),
                         P(u"01BS+000123.4\r\n", 123.4, u"xx", E::Estable),
                         X(u"01B-\r\n", S::BajoCero),
                         PN(u"01AS+000123.4+000111.1+000234.5\r\n", 123.4, u"xx", E::Estable,
                            111.1),
                         X(u"01AO\r\n", S::Error),
                         N(u"01XS+00123.41\r\n"),
                         N(u"01GA234\r\n"),
                         P(u"01PS+000123.449\r\n", 123.4, u"xx", E::Estable),
                         P(u"01IS+000123.450\r\n", 123.4, u"xx", E::Estable),
                         P(u"IS-000012.5\r\n", -12.5, u"xx", E::Estable), // address 00
                         P(u"\x02S+000123.4\r\n", 123.4, u"xx", E::Estable),
                         N(u"01IS+000123.451\r\n"), // checksum fails
                         N(u"01FA\r\n"),
                     });
    TBasculaParser p;
    p.FeedData(u"01IS+000123.451\r\n01P4F\r\n");
    EXPECT_EQ(p.TramasRechazadas(), 1u);
}

// Condec-type: 8-character (Transcell) and 7-character (Rice Lake, the same as its
// RLWS stream) weights, polarity and fill marks of overload and under range, the
// demand answer.
TEST(Fabricantes, Condec) {
    ComprobarFamilia(Pr::pbCondec,
                     {
                         P(u"\x02   125.50LG \r\n", 125.5, u"lb", E::Estable),
                         {u"\x02-   12.50KNM\r\n", TQue::Peso, -12.5, u"kg", E::Movimiento, 0, -12.5},
                         X(u"\x02^&&&&&&&KGO\r\n", S::Sobrecarga),
                         X(u"\x02]=======KGO\r\n", S::BajoCero),
                         X(u"\x02    12.50KGI\r\n", S::Error),
                         X(u"\x02    12.50PG \r\n", S::NoEsPeso),
                         P(u"\x02   125.50 LB GR\r\n", 125.5, u"lb", E::Historial),
                         P(u"\x02    25.60 lb GR\r\n", 25.6, u"lb", E::Historial),
                     });
    ComprobarFamilias({Pr::pbCondec, Pr::pbStxCodigos},
                      {
                          {u"\x02-  12.34KNM\r\n", TQue::Peso, -12.34, u"kg", E::Movimiento, 0,
                           -12.34},
                      });
}

// Bilanciai and B-Tek: a status digit touching five digits without a point (Cb), and
// the extended string whose status digits say overload while its digits look like a
// weight.
TEST(Fabricantes, Bilanciai) {
    ComprobarFamilia(Pr::pbBilanciai,
                     {
                         SinAuto(P(u"$001250\r", 1250, u"xx", E::Estable)),
                         SinAuto(P(u"$101250\r", 1250, u"xx", E::Movimiento)),
                         X(u"$300000\r", S::Error),
                         PN(u"$  +12.340    +2.000 kg 0210\r\n", 12.34, u"kg", E::Estable, 2),
                         X(u"$  +99.999    +0.000 kg 0440\r\n", S::Sobrecarga),
                         X(u"$  +12.340    +0.000 kg 0240\r\n", S::Error), // not valid
                         P(u"$  -00.500    +0.000 kg 0000\r\n", -0.5, u"kg", E::Movimiento),
                     });
    // DD700's answer to its weight request, which any reading of words takes too.
    for (Pr protocolo : {Pr::pbAuto, Pr::pbBilanciai})
        Comprobar(P(u"\x02 0012.34 kg\r\n", 12.34, u"kg", E::Historial), protocolo);
}

// Pavone: the status byte, the weight with its point, an XOR over the frame with or
// without the <STX> (the manuals differ), <EOT>.
TEST(Fabricantes, Pavone) {
    ComprobarFamilia(Pr::pbPavone, {
                                       P(u"\x02" u"2  1234.5\x03" u"2F\x04", 1234.5, u"xx",
                                         E::Estable),
                                       P(u"\x02" u"2  1234.5\x03" u"2D\x04", 1234.5, u"xx",
                                         E::Estable),
                                       P(u"\x02" u"0   -12.5\x03" u"27\x04", -12.5, u"xx",
                                         E::Movimiento),
                                       X(u"\x02" u"0^^^^^^^^\x03" u"32\x04", S::Sobrecarga),
                                       X(u"\x02" u"0________\x03" u"32\x04", S::Error),
                                       P(u"\x02\u0082" u"2  1234.5\x03" u"AD\x04", 1234.5,
                                         u"xx", E::Estable), // address 2
                                       N(u"\x02" u"2  1234.5\x03" u"2E\x04"),
                                   });
}

// Laumas: net and gross with the XOR between "&" and "\"; without a point the
// decimals are the protocol's; the bare fast string only under the protocol.
TEST(Fabricantes, Laumas) {
    ComprobarFamilia(Pr::pbLaumas,
                     {
                         SinAuto(P(u"&N001250L001250\\02\r", 1250, u"xx", E::Historial)),
                         SinAuto(P(u"&T001250P001250\\04\r", 1250, u"xx", E::Historial)),
                         SinAuto(PN(u"&N001000L001250\\05\r", 1000, u"xx", E::Historial, 250)),
                         P(u"&N012.50L012.50\\02\r", 12.5, u"xx", E::Historial),
                         X(u"&N^^^^^^L^^^^^^\\02\r", S::Sobrecarga),
                         N(u"&N001250L001250\\03\r"),
                     });
    for (const Fila& f : {P(u"001250\r\n", 1250, u"xx", E::Historial),
                          P(u"-00125\r\n", -125, u"xx", E::Historial),
                          X(u"_ER_OL\r\n", S::Sobrecarga)})
        Comprobar(f, Pr::pbLaumas);
}

// Digi-Star: a "-" in place of the last digit is motion and in place of the one
// before it an active TR command, neither a weight; "$" first is a locked-on weight.
TEST(Fabricantes, DigiStar) {
    ComprobarFamilia(Pr::pbDigiStar, {
                                         P(u"\x02 1530\r", 1530, u"xx", E::Historial),
                                         P(u"\x02- 1530\r", -1530, u"xx", E::Historial),
                                         P(u"\x02$ 1530\r", 1530, u"xx", E::Estable),
                                         N(u"\x02 153-\r"),
                                         N(u"\x02  153-\r"),
                                         N(u"\x02 15-0\r"),
                                         P(u"\x02- 142.5\r", -142.5, u"xx", E::Historial),
                                         P(u"\x02  1530\r", 1530, u"xx", E::Historial),
                                     });
}

// Shinko and Shimadzu: a stability letter after the unit, or before the sign; a
// 1-letter unit followed by a blank; the overload mark in the value's place.
TEST(Fabricantes, ShinkoShimadzu) {
    ComprobarFamilia(Pr::pbShinkoShimadzu,
                     {
                         P(u"+00123.4 G S\r\n", 123.4, u"g", E::Estable),
                         P(u"-65.4321KG U\r\n", -65.4321, u"kg", E::Movimiento),
                         X(u"+00123.4 G E\r\n", S::Error),
                         P(u"-  186.65g \r", -186.65, u"g", E::Historial),
                         P(u"-123.4567 g \r", -123.4567, u"g", E::Historial),
                         X(u"     OL     \r", S::Sobrecarga),
                         X(u"-    OL     \r", S::BajoCero),
                         P(u"U   1234.5g \r\n", 1234.5, u"g", E::Movimiento),
                         P(u"S   1234.5g \r\n", 1234.5, u"g", E::Estable),
                     });
}

// Marques (MOBBA) and Prix: digits without a point, the decimals the protocol's
// setting; Prix's letters say unstable, negative, over range.
TEST(Fabricantes, SinPunto) {
    ComprobarFamilia(Pr::pbMobba, {
                                      SinAuto(P(u"\x02" u"000001250\x03", 1.25, u"xx", E::Estable)),
                                  });
    ComprobarFamilia(Pr::pbPrix, {
                                     SinAuto(P(u"\x02" u"01250\x03", 1.25, u"xx", E::Estable)),
                                     N(u"\x02IIIII\x03"),
                                     X(u"\x02NNNNN\x03", S::BajoCero),
                                     X(u"\x02SSSSS\x03", S::Sobrecarga),
                                 });
    ComprobarFamilia(Pr::pbAuto,
                     {
                         // DIALOG 06: the weight's unit is not stated anywhere
                         N(u"\x02" u"02\x1b" u"3\x1b" u"01250\x1b" u"001234\x1b" u"001543\x03"),
                         // Baxtran CHS: a binary sign-and-decimals byte among digits
                         N(u"=\x01" u"0\x01" u"00678,00678"),
                     });
}

// The decimals of a format without a point come from the setting; without one, each
// format's documented default.
TEST(Fabricantes, DecimalesDeLaTrama) {
    const struct {
        Pr protocolo;
        const char16_t* trama;
        int decimales;
        double peso;
    } casos[] = {
        {Pr::pbBilanciai, u"$001250\r", -1, 1250},
        {Pr::pbBilanciai, u"$001250\r", 2, 12.5},
        {Pr::pbLaumas, u"001250\r\n", 1, 125},
        {Pr::pbLaumas, u"&N012.50L012.50\\02\r", 3, 12.5}, // a point sent wins
        {Pr::pbMobba, u"\x02" u"000001250\x03", -1, 1.25},
        {Pr::pbMobba, u"\x02" u"000001250\x03", 0, 1250},
        {Pr::pbPrix, u"\x02" u"01250\x03", 2, 12.5},
    };
    for (const auto& c : casos) {
        TBasculaParser p;
        p.SetProtocolo(c.protocolo);
        p.SetDecimalesTrama(c.decimales);
        TGrabadora g(p);
        p.FeedData(c.trama);
        ASSERT_EQ(g.lecturas.size(), 1u) << U8(c.trama);
        EXPECT_DOUBLE_EQ(g.lecturas[0].bruto, c.peso) << U8(c.trama) << c.decimales;
    }
}
