// Stability from the history of gross weights; tare and zero.
#include <gtest/gtest.h>

#include "Grabadora.h"

namespace {

// Bare numbers carry no stability word, so every one of them is judged by the history.
class Historial : public ::testing::Test {
protected:
    TBasculaParser p;
    TGrabadora g{p};

    // Feeds the weights oldest first and gives one flag per weight. A weight without a reading
    // fails the expectation and still adds false, so the flags line up with the list.
    std::vector<bool> Estabilidades(std::initializer_list<const char16_t*> pesos) {
        std::vector<bool> r;
        for (const char16_t* peso : pesos) {
            const auto l = Leer(p, g, peso);
            EXPECT_TRUE(l.has_value()) << U8(peso);
            r.push_back(l && l->estable);
        }
        return r;
    }
};

using VB = std::vector<bool>;

} // namespace

TEST_F(Historial, FourNewestWithinTwoSteps) {
    struct Caso {
        int decimales;
        std::initializer_list<const char16_t*> pesos;
        VB esperado;
    };
    // A step is one unit of the last decimal: with 3 decimals 12.453 - 12.450 is 0.003, over the
    // 0.002 allowed; with -1 the step is 10, so a spread of 20 passes and 21 does not. The rows
    // with 4 and 9 decimals pass a spread of 0.0015, so their limit is not two of their own finer
    // steps.
    const Caso casos[] = {
        {3, {u"12.450", u"12.451", u"12.450", u"12.451"}, {false, false, false, true}},
        {3, {u"12.450", u"12.453", u"12.450", u"12.451"}, {false, false, false, false}},
        // 12.452 - 12.45 is a hair above 0.002 as doubles; 12.451 - 12.45 is within.
        {3, {u"12.45", u"12.452", u"12.45", u"12.45"}, {false, false, false, false}},
        {3, {u"12.45", u"12.451", u"12.45", u"12.45"}, {false, false, false, true}},
        {2, {u"12.35", u"12.37", u"12.36", u"12.35"}, {false, false, false, true}},
        {2, {u"12.35", u"12.38", u"12.36", u"12.35"}, {false, false, false, false}},
        {4, {u"12.4500", u"12.4515", u"12.4500", u"12.4500"}, {false, false, false, true}},
        {9, {u"1.000", u"1.0015", u"1.001", u"1.000"}, {false, false, false, true}},
        {0, {u"10", u"12", u"11", u"10"}, {false, false, false, true}},
        {0, {u"10", u"12.5", u"11", u"10"}, {false, false, false, false}},
        {-1, {u"100", u"120", u"110", u"100"}, {false, false, false, true}},
        {-1, {u"100", u"121", u"110", u"100"}, {false, false, false, false}},
        // Only the four newest count: an old outlier drops out.
        {3, {u"5", u"12.45", u"12.45", u"12.45", u"12.45"}, {false, false, false, false, true}},
    };
    for (const auto& c : casos) {
        // One parser serves all rows, so the history must be emptied first, or weights of the row
        // before would count towards the four.
        p.Reset();
        p.SetDecimales(c.decimales);
        EXPECT_EQ(Estabilidades(c.pesos), c.esperado) << "decimals " << c.decimales;
    }
}

TEST_F(Historial, JumpNeedsFourNewWeights) {
    EXPECT_EQ(Estabilidades({u"12.45", u"12.45", u"12.45", u"12.45"}),
              (VB{false, false, false, true}));
    // No Reset in between: until the fourth 20.0 arrives, at least one 12.45 is still among the
    // four newest and the spread is 7.55.
    EXPECT_EQ(Estabilidades({u"20.0", u"20.0", u"20.0", u"20.0"}), (VB{false, false, false, true}));
}

TEST_F(Historial, FillsNewestFirstAndStopsAtTen) {
    for (int i = 1; i <= 12; ++i) {
        Leer(p, g, FromAscii(std::to_string(i)));
        EXPECT_EQ(p.HistorialCount(), std::min(i, 10));
    }
    // Slot 0 holds the newest weight, so after 1 to 12 the ten slots run from 12 down to 3.
    EXPECT_EQ(p.HistorialPesos()[0], 12);
    EXPECT_EQ(p.HistorialPesos()[9], 3);
}

TEST_F(Historial, ResetRestartsTheCountButKeepsTheSlots) {
    Estabilidades({u"1", u"1", u"1", u"1"});
    p.Reset();
    EXPECT_EQ(p.HistorialCount(), 0);
    // The old 1 is still in its slot and equals the weights fed next; their three false flags show
    // that the count decides, not what the slots hold.
    EXPECT_EQ(p.HistorialPesos()[3], 1);
    EXPECT_EQ(Estabilidades({u"1", u"1", u"1", u"1"}), (VB{false, false, false, true}));
}

TEST_F(Historial, DecimalsChangeTakesEffectAtOnce) {
    p.SetDecimales(3);
    EXPECT_EQ(Estabilidades({u"1.00", u"1.01", u"1.00", u"1.01"}),
              (VB{false, false, false, false}));
    p.SetDecimales(2);
    // The earlier weights stay in the history, so one more reading is enough: the spread of 0.01
    // was over 0.002 but is within 0.02.
    EXPECT_EQ(Estabilidades({u"1.01"}), (VB{true}));
}

TEST_F(Historial, TareTakesTheGrossAndAppliesToLaterReadings) {
    p.SetUnidad(u"lb");
    Leer(p, g, u"12.45");
    const int cuenta = p.HistorialCount();
    g.lecturas.clear();
    p.HacerTara();
    ASSERT_EQ(g.lecturas.size(), 1u);
    const TLectura& t = g.lecturas[0];
    EXPECT_EQ(t.neto, 0);
    EXPECT_EQ(t.bruto, 12.45);
    EXPECT_EQ(t.tara, 12.45);
    EXPECT_FALSE(t.estable);
    EXPECT_EQ(t.unidad, u"lb");
    EXPECT_EQ(t.trama, u"TARA MANUAL");
    // The tare reports a reading but adds no weight to the history, so repeating it cannot make up
    // the four weights.
    EXPECT_EQ(p.HistorialCount(), cuenta);

    const auto l = Leer(p, g, u"12.50");
    ASSERT_TRUE(l);
    // The comparison is exact, so the expected net is the same subtraction; the literal 0.05 is a
    // different double.
    EXPECT_EQ(l->neto, 12.50 - 12.45);
    EXPECT_EQ(l->tara, 12.45);
}

TEST_F(Historial, ClearTareShowsGrossAsNet) {
    Leer(p, g, u"ST 8.5");
    p.HacerTara();
    const int cuenta = p.HistorialCount();
    p.BorrarTara();
    const TLectura& t = g.lecturas.back();
    EXPECT_EQ(t.trama, u"TARA BORRADA");
    EXPECT_EQ(t.tara, 0);
    EXPECT_EQ(t.neto, 8.5);
    EXPECT_EQ(t.bruto, 8.5);
    EXPECT_TRUE(t.estable);
    EXPECT_EQ(p.TaraManual(), 0);
    EXPECT_EQ(p.HistorialCount(), cuenta);
}

TEST_F(Historial, ZeroReportsZerosStableUntilTheNextReading) {
    p.SetTaraManual(3);
    Leer(p, g, u"7.25 g");
    ASSERT_FALSE(p.Estable());
    const int cuenta = p.HistorialCount();
    p.PonerCero();
    const TLectura& t = g.lecturas.back();
    EXPECT_EQ(t.trama, u"PUESTA A CERO");
    EXPECT_EQ(t.neto, 0);
    EXPECT_EQ(t.bruto, 0);
    EXPECT_EQ(t.tara, 0);
    EXPECT_TRUE(t.estable);
    EXPECT_EQ(t.unidad, u"g");
    EXPECT_TRUE(p.Estable());
    EXPECT_EQ(p.HistorialCount(), cuenta);
    // Zeroing drops the tare of 3 but sets no offset: the next 7.25 comes through whole as gross
    // and net, and with two weights in the history it is unstable again.
    const auto l = Leer(p, g, u"7.25");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->bruto, 7.25);
    EXPECT_EQ(l->neto, 7.25);
    EXPECT_FALSE(p.Estable());
}

TEST_F(Historial, TareOfANegativeOrMissingReading) {
    p.HacerTara();
    EXPECT_EQ(p.TaraManual(), 0);
    Leer(p, g, u"-2");
    p.HacerTara();
    EXPECT_EQ(p.TaraManual(), -2);
    const auto l = Leer(p, g, u"3");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->neto, 5);
}

TEST(OperatorActions, WorkWithoutAHandler) {
    TBasculaParser p;
    // No recorder is attached, so the results are read from the parser, whose last weights must
    // change with each action.
    p.FeedData(u"ST 4.5\r\n");
    p.HacerTara();
    EXPECT_EQ(p.TaraManual(), 4.5);
    EXPECT_EQ(p.UltimoPesoNeto(), 0);
    p.BorrarTara();
    EXPECT_EQ(p.TaraManual(), 0);
    EXPECT_EQ(p.UltimoPesoNeto(), 4.5);
    p.HacerTara();
    p.PonerCero();
    EXPECT_EQ(p.TaraManual(), 0);
    EXPECT_EQ(p.UltimoPesoBruto(), 0);
    EXPECT_EQ(p.UltimoPesoNeto(), 0);
    EXPECT_TRUE(p.Estable());
}

TEST(OperatorActions, ResetKeepsTheTare) {
    TBasculaParser p;
    p.FeedData(u"ST 4.5\r\n");
    p.HacerTara();
    p.Reset();
    EXPECT_EQ(p.TaraManual(), 4.5);
    p.FeedData(u"ST 5\r\n");
    EXPECT_EQ(p.UltimoPesoNeto(), 0.5);
}
