// Generic decoding: status word, unit and signed number of free-form frames, as the
// plain generic protocol reads them (the automatic one: referencia_test, auto_test).
#include <gtest/gtest.h>

#include "Grabadora.h"

namespace {

struct Caso {
    const char16_t* trama;
    bool aceptada;
    double bruto;
    bool estable; // on a fresh parser, so only a word can make it stable
    const char16_t* unidad;
};

// The current unit is "oz" so that a kept unit shows.
void Comprobar(const Caso& c, TProtocoloBascula Protocolo = TProtocoloBascula::pbContinuoCRLF) {
    TBasculaParser p;
    TGrabadora g(p);
    p.SetProtocolo(Protocolo);
    p.SetUnidad(u"oz");
    const auto l = Leer(p, g, c.trama);
    ASSERT_EQ(l.has_value(), c.aceptada) << U8(c.trama);
    if (!l) {
        EXPECT_EQ(p.Unidad(), u"oz");
        EXPECT_EQ(p.HistorialCount(), 0);
        return;
    }
    EXPECT_EQ(l->bruto, c.bruto) << U8(c.trama);
    EXPECT_EQ(l->estable, c.estable) << U8(c.trama);
    EXPECT_EQ(l->unidad, c.unidad) << U8(c.trama);
    EXPECT_EQ(l->trama, c.trama);
    // A stable word keeps the history out; otherwise the weight enters it.
    EXPECT_EQ(p.HistorialCount(), c.estable ? 0 : 1) << U8(c.trama);
}

} // namespace

TEST(Generico, WorkedFrames) {
    const Caso casos[] = {
        {u"ST,GS,+  12.450kg", true, 12.45, true, u"kg"},
        {u"ST,GS,-   0.500kg", true, -0.5, true, u"kg"},
        {u"+0012,345KG", true, 12.345, false, u"kg"},
        {u"   1.500 lb OK", true, 1.5, true, u"lb"},
        {u"12.5 g", true, 12.5, false, u"g"},
        {u"W.T. 12.5", true, 12.5, false, u"oz"},
        {u"1,234.5kg", false, 0, false, nullptr},
        {u"OVERLOAD", false, 0, false, nullptr},
    };
    for (const auto& c : casos) {
        Comprobar(c);
        Comprobar(c, TProtocoloBascula::pbAuto);
    }
}

TEST(Generico, NumberScan) {
    const Caso casos[] = {
        {u".5", true, 0.5, false, u"oz"},
        {u"12-3", true, 12, false, u"oz"},
        {u"--5", true, -5, false, u"oz"},
        {u"-+5", true, 5, false, u"oz"},
        {u"-.5", true, -0.5, false, u"oz"},
        {u"12.", true, 12, false, u"oz"},
        {u"N. 7", true, 7, false, u"oz"}, // a point not before a digit is passed over
        {u"1e3", true, 1, false, u"oz"},  // no exponent in a frame
        {u"- 5", true, -5, false, u"oz"},
        {u"5 6", true, 5, false, u"oz"}, // the first number only
        {u"\x02+00125.0\x03", true, 125, false, u"oz"},
        // A separator belongs to the number only with a digit after it; else it ends it.
        {u"ST,NT,+0012.50,kg", true, 12.5, true, u"kg"},
        {u"12,kg", true, 12, false, u"kg"},
        {u"1.5.kg", true, 1.5, false, u"kg"},
        {u"12..5", true, 12, false, u"oz"},
        {u"12.,5", true, 12, false, u"oz"},
        {u"1.2.3", false, 0, false, nullptr},
        {u"ST", false, 0, false, nullptr},
        {u"-.", false, 0, false, nullptr},
        {u"\u0661\u0662", false, 0, false, nullptr},
    };
    for (const auto& c : casos)
        Comprobar(c);
}

TEST(Generico, UnitWords) {
    const Caso casos[] = {
        // A unit is a whole word: the G of a GS status field names none.
        {u"ST,GS,+  1.234lb", true, 1.234, true, u"lb"},
        {u"ST,GS,+  12.5", true, 12.5, true, u"oz"},
        {u"     12.50 lb  G", true, 12.5, false, u"lb"}, // KG, then LB, then G decide
        {u"1 kg lb", true, 1, false, u"kg"},
        {u"G 1 KG", true, 1, false, u"kg"},
        {u"1 Lb", true, 1, false, u"lb"},
        {u"1 LBS", true, 1, false, u"lb"},
        {u"1 gr", true, 1, false, u"g"},
        {u"1G", true, 1, false, u"g"},
        {u"1 kilo", true, 1, false, u"oz"},
        {u"1 kgs", true, 1, false, u"oz"},
        {u"1 lbx", true, 1, false, u"oz"},
        {u"1 GRS", true, 1, false, u"oz"},
        {u"1 k g", true, 1, false, u"g"},
        {u"1 kg\u00e9", true, 1, false, u"kg"}, // only a-z make words
        {u"estable 3 kg", true, 3, true, u"kg"},
    };
    for (const auto& c : casos)
        Comprobar(c);
}

TEST(Generico, StabilityWords) {
    const Caso casos[] = {
        {u"ST 1", true, 1, true, u"oz"},
        {u"st 1", true, 1, true, u"oz"},
        {u"1 ok", true, 1, true, u"oz"},
        {u"1 ESTABLE", true, 1, true, u"oz"},
        // "S," counts as the leading status field only.
        {u"S,GS, 1.0kg", true, 1, true, u"kg"},
        {u" \x02s, 1.0", true, 1, true, u"oz"},
        {u"GS, 1.0", true, 1, false, u"oz"},
        {u"US,GS,+  12.450kg", true, 12.45, false, u"kg"},
        {u"1.0 S,", true, 1, false, u"oz"},
        // A word meaning "moving" overrules a stable one.
        {u"US,ST 1", true, 1, false, u"oz"},
        {u"U, 1 OK", true, 1, false, u"oz"},
        {u"MOV 1 ST", true, 1, false, u"oz"},
        {u"dyn 1 ok", true, 1, false, u"oz"},
        {u"S,MOV 1", true, 1, false, u"oz"},
        {u"S T 1", true, 1, false, u"oz"},
    };
    for (const auto& c : casos)
        Comprobar(c);
}

// The history holds gross weights, so the switch from gross to net frames at a tare
// does not look like a change of load.
TEST(Generico, NetFramesFeedTheHistoryWithTheGross) {
    TBasculaParser p;
    TGrabadora g(p);
    p.SetProtocolo(TProtocoloBascula::pbContinuoCRLF);
    for (int i = 0; i < 3; ++i)
        Leer(p, g, u"US,GS,+   5.000kg");
    p.HacerTara();
    const auto l = Leer(p, g, u"US,NT,+   0.000kg");
    ASSERT_TRUE(l);
    EXPECT_EQ(p.HistorialPesos()[0], 5);
    EXPECT_TRUE(l->estable);
    EXPECT_EQ(l->neto, 0);
}

TEST(Generico, KeepsTheCurrentUnitWhenTheFrameNamesNone) {
    TBasculaParser p;
    TGrabadora g(p);
    p.SetProtocolo(TProtocoloBascula::pbContinuoCRLF);
    Leer(p, g, u"ST 2.0 lb");
    const auto l = Leer(p, g, u"12.5");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->unidad, u"lb");
    EXPECT_EQ(p.Unidad(), u"lb");
}

TEST(Generico, HistoryJudgesOnlyFramesWithoutAStableWord) {
    TBasculaParser p;
    TGrabadora g(p);
    p.SetProtocolo(TProtocoloBascula::pbContinuoCRLF);
    auto estable = [&](const char16_t* t) { return Leer(p, g, t).value().estable; };
    EXPECT_FALSE(estable(u"10.000"));
    EXPECT_FALSE(estable(u"10.000"));
    EXPECT_TRUE(estable(u"ST 50"));
    EXPECT_TRUE(estable(u"ST 60"));
    EXPECT_EQ(p.HistorialCount(), 2);
    EXPECT_FALSE(estable(u"10.000"));
    // The fourth history weight is judged against the two stored before the run.
    EXPECT_TRUE(estable(u"10.001"));
    EXPECT_EQ(p.HistorialPesos()[2], 10);
}

// Three moving frames then one stable, with the weight changing now and then. The
// plain reader lets the history make a moving frame stable; the automatic one never.
TEST(Generico, SimulatorFramesFollowTheirRhythm) {
    const struct {
        TProtocoloBascula protocolo;
        std::vector<bool> vistas;
    } casos[] = {
        // Ticks 1-3 fill the history; 4 says ST; 5 is the fourth equal moving weight;
        // 6 jumps; 8 says ST; 10 is again four equal history weights (6, 7, 9, 10).
        {TProtocoloBascula::pbContinuoCRLF,
         {false, false, false, true, true, false, false, true, false, true, true, true}},
        {TProtocoloBascula::pbAuto,
         {false, false, false, true, false, false, false, true, false, false, false, true}},
    };
    const char16_t* pesos[] = {u"12.450", u"12.450", u"12.450", u"12.450", u"12.450", u"12.470",
                               u"12.470", u"12.470", u"12.470", u"12.470", u"12.470", u"12.470"};
    for (const auto& c : casos) {
        TBasculaParser p;
        TGrabadora g(p);
        p.SetProtocolo(c.protocolo);
        std::vector<bool> vistas;
        int tick = 0;
        for (const char16_t* peso : pesos) {
            ++tick;
            const String trama = String(tick % 4 == 0 ? u"ST" : u"US") + u",GS,+  " + peso + u"kg";
            vistas.push_back(Leer(p, g, trama).value().estable);
        }
        EXPECT_EQ(vistas, c.vistas);
    }
}
