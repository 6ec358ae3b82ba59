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
    for (Pr p : {Pr::pbAuto, Pr::pbToledoContinuo, Pr::pbZelmoraModo0, Pr::pbStxCodigos})
        EXPECT_EQ(String(PeticionDeFamilia(p)), u"") << static_cast<int>(p);
}

} // namespace

// The families' table: in the order of their protocol numbers after the seven general
// ones (the selector lists it so, and its index is the number stored), each named.
TEST(TablaDeFamilias, UnaFilaPorProtocolo) {
    for (std::size_t i = 0; i < std::size(kFamilias); ++i) {
        const TFamilia& f = kFamilias[i];
        EXPECT_EQ(static_cast<std::size_t>(f.Protocolo),
                  static_cast<std::size_t>(Pr::pbToledoContinuo) + i);
        EXPECT_EQ(FamiliaDe(f.Protocolo), &f);
        EXPECT_NE(String(f.Nombre), u"");
        EXPECT_TRUE(EsProtocoloDeFamilia(f.Protocolo));
    }
    EXPECT_EQ(FamiliaDe(Pr::pbAuto), nullptr);
    EXPECT_EQ(FamiliaDe(Pr::pbZelmoraModo4), nullptr);
}
