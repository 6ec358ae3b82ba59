// The window's tare and scales that tare themselves: net frames have the window's tare
// taken off as gross ones do, unless the scale took the window's T; then the scale
// holds the tare and its net is shown, with the tare its frame carries or the window's,
// and clearing the window's tare leaves the scale's.
#include <gtest/gtest.h>

#include "Grabadora.h"

namespace {

constexpr const char16_t* kF3 = nullptr; // the operator's tare (F3)
constexpr char16_t kMarcaF4[] = u"F4";
constexpr const char16_t* kF4 = kMarcaF4; // the operator's clear tare (F4)

struct Paso {
    const char16_t* trama; // kF3: HacerTara; kF4: BorrarTara
    double neto, bruto, tara;
};

struct Caso {
    const char* nombre;
    std::vector<Paso> pasos;
    const char16_t* unidad = u"kg";
};

void Comprobar(const Caso& c) {
    TBasculaParser p;
    TGrabadora g(p);
    for (std::size_t i = 0; i < c.pasos.size(); ++i) {
        const Paso& s = c.pasos[i];
        const std::size_t antes = g.lecturas.size();
        if (s.trama == kF3)
            p.HacerTara();
        else if (s.trama == kF4)
            p.BorrarTara();
        else
            p.FeedData(String(s.trama) + u"\r\n");
        ASSERT_EQ(g.lecturas.size(), antes + 1) << c.nombre << " step " << i;
        const TLectura& l = g.lecturas.back();
        EXPECT_NEAR(l.neto, s.neto, 1e-9) << c.nombre << " step " << i;
        EXPECT_NEAR(l.bruto, s.bruto, 1e-9) << c.nombre << " step " << i;
        EXPECT_NEAR(l.tara, s.tara, 1e-9) << c.nombre << " step " << i;
        EXPECT_NEAR(p.UltimaTara(), s.tara, 1e-9) << c.nombre << " step " << i;
        EXPECT_EQ(l.unidad, c.unidad) << c.nombre << " step " << i;
    }
}

} // namespace

TEST(Tara, TablaDeBasculas) {
    const Caso casos[] = {
        // Tared on its own keypad, it sends its net; F3 tares the window on that net and
        // the scale, ignoring T, keeps sending it: no gross is made up.
        {"keypad-tared scale",
         {{u"ST,NT,+  10.000kg", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"ST,NT,+  10.000kg", 0, 10, 10},
          {u"ST,NT,+  12.000kg", 2, 12, 10}}},
        // It obeys T: gross frames turn net right after F3 (one still in flight first).
        {"scale that obeys T",
         {{u"ST,GS,+  10.000kg", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"ST,GS,+  10.000kg", 0, 10, 10},
          {u"ST,NT,+   0.000kg", 0, 10, 10},
          {u"ST,NT,+   2.000kg", 2, 12, 10},
          {u"US,NT,+   2.500kg", 2.5, 12.5, 10}}},
        // Keypad-tared and obeying T: its net falls to about zero after F3.
        {"keypad-tared scale that obeys T",
         {{u"ST,NT,+  10.000kg", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"ST,NT,+  10.000kg", 0, 10, 10}, // before it has taken the T
          {u"ST,NT,+   0.001kg", 0.001, 10.001, 10},
          {u"ST,NT,+   3.000kg", 3, 13, 10}}},
        // Toledo sends the tare it holds: that is the tare shown.
        {"Toledo that obeys T",
         {{u"\x02,0 001000000000\r\x02", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"\x02,1 000000001000\r\x02", 0, 10, 10},
          {u"\x02,1 000200001000\r\x02", 2, 12, 10}}},
        {"Toledo tared on its keypad",
         {{u"\x02,1 000200000500\r\x02", 2, 7, 5},
          {kF3, 0, 7, 7},
          {u"\x02,1 000250000500\r\x02", 0.5, 7.5, 7}}},
        // It ignores T: gross frames stay gross, the window's tare comes off them.
        {"scale that ignores T",
         {{u"ST,GS,+  10.000kg", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"ST,GS,+  10.000kg", 0, 10, 10},
          {u"ST,GS,+  12.000kg", 2, 12, 10}}},
        // F4 clears the window's tare only. A scale that took the window's T keeps its
        // own: its net stays, and the gross is that net plus the tare it holds, until
        // it sends gross again.
        {"F4 on a scale that took the T",
         {{u"ST,GS,+  10.000kg", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"ST,NT,+   0.001kg", 0.001, 10.001, 10},
          {kF4, 0.001, 10.001, 10},
          {u"ST,NT,+   0.001kg", 0.001, 10.001, 10},
          {u"ST,NT,+   2.000kg", 2, 12, 10},
          {u"ST,GS,+  12.000kg", 12, 12, 0}}},
        // Where the frames carry the scale's tare, that is the one.
        {"F4 on a Toledo that took the T",
         {{u"\x02,0 001000000000\r\x02", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"\x02,1 000000001000\r\x02", 0, 10, 10},
          {kF4, 0, 10, 10},
          {u"\x02,1 000200001000\r\x02", 2, 12, 10}}},
        {"F4 on a Toledo tared on its keypad",
         {{u"\x02,1 000200000500\r\x02", 2, 7, 5},
          {kF3, 0, 7, 7},
          {kF4, 2, 7, 5},
          {u"\x02,1 000250000500\r\x02", 2.5, 7.5, 5}}},
        // Tared on its keypad, its tare unknown: the gross is the net frame's weight.
        {"F4 on a keypad-tared scale",
         {{u"ST,NT,+  10.000kg", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"ST,NT,+  10.000kg", 0, 10, 10},
          {kF4, 10, 10, 0},
          {u"ST,NT,+  10.000kg", 10, 10, 0}}},
        {"F4 on a scale that ignores T",
         {{u"ST,GS,+  10.000kg", 10, 10, 0},
          {kF3, 0, 10, 10},
          {u"ST,GS,+  12.000kg", 2, 12, 10},
          {kF4, 12, 12, 0},
          {u"ST,GS,+  12.000kg", 12, 12, 0}}},
        // A force gauge: N right after the number is newtons, not "net".
        {"newtons",
         {{u"     12.34 N", 12.34, 12.34, 0},
          {kF3, 0, 12.34, 12.34},
          {u"      0.00 N", -12.34, 0, 12.34},
          {u"     12.34 N", 0, 12.34, 12.34}},
         u"N"},
    };
    for (const Caso& c : casos)
        Comprobar(c);
}

// The change from gross to net is looked for only right after F3: a keypad tare long
// after it is the operator's second tare, and the window's still comes off.
TEST(Tara, TaraDelTecladoMuchoDespues) {
    TBasculaParser p;
    TGrabadora g(p);
    p.FeedData(u"ST,GS,+  10.000kg\r\n");
    p.HacerTara();
    for (int i = 0; i < 40; ++i)
        p.FeedData(u"ST,GS,+  12.000kg\r\n");
    p.FeedData(u"ST,NT,+   0.000kg\r\n");
    EXPECT_EQ(p.UltimoPesoNeto(), -10);
    EXPECT_EQ(p.UltimaTara(), 10);
}

// Clearing the window's tare leaves the scale's; zeroing ends both.
TEST(Tara, BorrarYCero) {
    TBasculaParser p;
    TGrabadora g(p);
    p.FeedData(u"ST,GS,+  10.000kg\r\n");
    p.HacerTara();
    p.FeedData(u"ST,NT,+   2.000kg\r\n");
    EXPECT_EQ(p.UltimoPesoBruto(), 12);
    EXPECT_TRUE(p.TaraEnBascula());
    p.BorrarTara();
    EXPECT_EQ(p.TaraManual(), 0);
    EXPECT_TRUE(p.TaraEnBascula());
    EXPECT_EQ(g.lecturas.back().neto, 2);
    EXPECT_EQ(g.lecturas.back().tara, 10);
    p.PonerCero();
    EXPECT_EQ(p.UltimaTara(), 0);
    EXPECT_FALSE(p.TaraEnBascula());
    p.FeedData(u"ST,NT,+   2.000kg\r\n");
    EXPECT_EQ(p.UltimoPesoNeto(), 2);
    EXPECT_EQ(p.UltimoPesoBruto(), 2);
}
