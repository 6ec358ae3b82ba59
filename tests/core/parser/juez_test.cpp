// Naming the family of what a scale sends: the family whose protocol reads the most
// frames, with how many of how many.
#include <gtest/gtest.h>

#include "JuezFamilia.h"

namespace {

using Pr = TProtocoloBascula;

struct Caso {
    const char* nombre;
    const char16_t* texto;
    bool reconocida;
    Pr protocolo;
    unsigned long leidas, tramas;
    bool sinLectura = false; // a family's answers, none with a reading
};

const Caso kCasos[] = {
    {"toledo", u"\x02,0 001234000000\r+\x02,8 001234000000\r#\x02,0 001234000000\r", true,
     Pr::pbToledoContinuo, 2, 2}, // the last waits for what follows its <CR>
    {"toledo_suma_fallida", u"\x02,0 001234000000\r*\x02,0 001234000000\r+\x02", true,
     Pr::pbToledoContinuo, 1, 2},
    {"cabeceras", u"ST,GS,+0012.34kg\r\nUS,GS,+0012.40kg\r\nOL,GS,+    .  kg\r\n", true,
     Pr::pbCabecerasComas, 3, 3},
    {"cas22", u"ST,GS,1\u00E4,000013.5 kg\r\nST,GS,1\u00E4,000013.5 kg\r\n", true,
     Pr::pbCabecerasComas, 2, 2},
    {"sics", u"S S     100.00 g\r\nS D     101.00 g\r\nS +\r\n", true, Pr::pbMtSics, 3, 3},
    {"sbi", u"+   1255.7 g  \r\n-     12.5    \r\n", true, Pr::pbSartoriusSbi, 2, 2},
    {"nci", u"\n  12.34lb\r\n00\r\x03\n02\r\x03", true, Pr::pbNci, 2, 2},
    {"sma", u"\n 1G       5.025lb \r\n 1GM      7.650kg \r", true, Pr::pbSma, 2, 2},
    {"stx", u"\x02   12.34LG \r\n\r+001234  lb g  \x03", true, Pr::pbStxCodigos, 2, 2},
    {"xk3190", u"\x02+00123421D\x03\x02-000500119\x03", true, Pr::pbXk3190Continuo, 2, 2},
    {"xk3190_w", u"WG004.139kg3D\r\n         OL23\r\n", true, Pr::pbXk3190Continuo, 2, 2},
    // Every "=" frame is the family's, whether or not its order is known yet.
    {"xk3190_igual", u"=000.3000=000.3000=543.2100=", true, Pr::pbXk3190Continuo, 3, 3},
    // A line opened amid the stream, and a stray line: the family still wins, and the
    // count says how sure.
    {"sics_con_ruido", u"0 g\r\nS S     100.00 g\r\nhola\r\nS S     100.00 g\r\n", true,
     Pr::pbMtSics, 2, 4},
    // Answers that carry no reading name no family: the scale said only that it has
    // no weight to give.
    {"sics_ocupada", u"S I\r\nS I\r\n", false, Pr::pbAuto, 0, 2, true},
    {"nci_desconoce", u"\n?\r\x03", false, Pr::pbAuto, 0, 1, true},
    // One with a reading among them does.
    {"nci_desconoce_y_pesa", u"\n?\r\x03\n  12.34lb\r\n00\r\x03", true, Pr::pbNci, 2, 2},
    // Makers' formats: the family whose protocol reads them, Toledo's not for Flintec's;
    // a frame whose checksum fails counts among the frames, not the family's.
    {"flintec", u"01IS+000123.4\r\n01I+\r\n", true, Pr::pbFlintecDireccion, 2, 2},
    {"flintec_continuo", u"\x02l10  1234   200\r(\x02l10  1234   200\r\xA8\x02", true,
     Pr::pbFlintecContinuo, 1, 2},
    {"condec", u"\x02   125.50LG \r\n\x02-   12.50KNM\r\n", true, Pr::pbCondec, 2, 2},
    {"bilanciai", u"$101250\r$  +12.340    +2.000 kg 0210\r\n", true, Pr::pbBilanciai, 2, 2},
    {"pavone", u"\x02" u"2  1234.5\x03" u"2F\x04\x02" u"0^^^^^^^^\x03" u"32\x04", true,
     Pr::pbPavone, 2, 2},
    {"laumas", u"&N001250L001250\\02\r001250\r\n", true, Pr::pbLaumas, 2, 2},
    {"digistar", u"\x02 1530\r\x02 153-\r", true, Pr::pbDigiStar, 2, 2},
    {"shimadzu", u"-  186.65g \rU   1234.5g \r\n", true, Pr::pbShinkoShimadzu, 2, 2},
    {"libre", u"12.5 kg\r\n   1.500 lb OK\r\n", false, Pr::pbAuto, 0, 2},
    {"nada", u"", false, Pr::pbAuto, 0, 0},
};

class Juez : public testing::TestWithParam<Caso> {};

TEST_P(Juez, NombraLaFamilia) {
    const Caso& c = GetParam();
    // In one piece and one character at a time: the verdict is the same.
    for (bool porPiezas : {false, true}) {
        TJuezFamilia j;
        const String texto(c.texto);
        if (porPiezas) {
            for (char16_t ch : texto)
                j.Recibir(String(1, ch));
        } else if (!texto.empty()) {
            j.Recibir(texto);
        }
        const TJuezFamilia::TVeredicto v = j.Veredicto();
        EXPECT_EQ(v.Reconocida, c.reconocida) << porPiezas;
        if (c.reconocida) {
            EXPECT_EQ(v.Protocolo, c.protocolo) << porPiezas;
        }
        EXPECT_EQ(v.Leidas, c.leidas) << porPiezas;
        EXPECT_EQ(v.Tramas, c.tramas) << porPiezas;
        EXPECT_EQ(j.Tramas(), c.tramas) << porPiezas;
        EXPECT_EQ(j.SinLectura(), c.sinLectura) << porPiezas;
    }
}

INSTANTIATE_TEST_SUITE_P(Flujos, Juez, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<Caso>& i) { return i.param.nombre; });

// After Reiniciar only what comes next counts, and a frame half received before it
// does not join the text after it.
TEST(JuezReiniciar, JuzgaSoloLoQueSigue) {
    TJuezFamilia j;
    j.Recibir(u"S S     100.00 g\r\nS S     100.00 g\r\nS S  ");
    EXPECT_EQ(j.Veredicto().Protocolo, Pr::pbMtSics);
    j.Reiniciar();
    EXPECT_EQ(j.Tramas(), 0u);
    EXPECT_FALSE(j.Veredicto().Reconocida);
    j.Recibir(u"   100.00 g\r\n\n 1G       5.025lb \r");
    const TJuezFamilia::TVeredicto v = j.Veredicto();
    EXPECT_EQ(v.Protocolo, Pr::pbSma);
    EXPECT_EQ(v.Leidas, 1u);
    EXPECT_EQ(v.Tramas, 2u);
}

// The request each family answers, where it has one.
TEST(PeticionDeFamilia, LasDocumentadas) {
    EXPECT_EQ(String(PeticionDeFamilia(Pr::pbMtSics)), u"SI\r\n");
    EXPECT_EQ(String(PeticionDeFamilia(Pr::pbNci)), u"W\r");
    EXPECT_EQ(String(PeticionDeFamilia(Pr::pbSma)), u"\nW\r");
    EXPECT_EQ(String(PeticionDeFamilia(Pr::pbFlintecDireccion)), u"01I\r\n");
    EXPECT_EQ(String(PeticionDeFamilia(Pr::pbBilanciai)), u"\x01" u"01XW\r");
    EXPECT_EQ(String(PeticionDeFamilia(Pr::pbMobba)), u"\x16");
    EXPECT_EQ(String(PeticionDeFamilia(Pr::pbPrix)), u"\x05");
    for (Pr p : {Pr::pbAuto, Pr::pbToledoContinuo, Pr::pbZelmoraModo0, Pr::pbStxCodigos,
                 Pr::pbCondec, Pr::pbPavone, Pr::pbDigiStar})
        EXPECT_EQ(String(PeticionDeFamilia(p)), u"") << static_cast<int>(p);
}

} // namespace

// The families' table: one row per family protocol, in the order of their numbers,
// each named.
TEST(TablaDeFamilias, UnaFilaPorProtocolo) {
    for (std::size_t i = 0; i < std::size(kFamilias); ++i) {
        const TFamilia& f = kFamilias[i];
        if (i > 0) {
            EXPECT_GT(f.Protocolo, kFamilias[i - 1].Protocolo);
        }
        EXPECT_EQ(FamiliaDe(f.Protocolo), &f);
        EXPECT_NE(String(f.Nombre), u"");
        EXPECT_TRUE(EsProtocoloDeFamilia(f.Protocolo));
    }
    EXPECT_EQ(FamiliaDe(Pr::pbAuto), nullptr);
    EXPECT_EQ(FamiliaDe(Pr::pbZelmoraModo4), nullptr);
    // A family's protocol left out of the table would be neither listed nor judged.
    for (int n = 0; n < 256; ++n)
        if (EsProtocoloDeFamilia(static_cast<Pr>(n))) {
            EXPECT_NE(FamiliaDe(static_cast<Pr>(n)), nullptr) << n;
        }
}
