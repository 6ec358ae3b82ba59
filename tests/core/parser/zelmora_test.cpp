// The five fixed-layout Zelmora modes.
#include <gtest/gtest.h>

#include "Grabadora.h"

namespace {

struct Caso {
    int modo;
    String trama;
    bool aceptada;
    double bruto;
};

// Counts on the five modes standing next to each other in the enum, in order from pbZelmoraModo0.
TProtocoloBascula Modo(int m) {
    return static_cast<TProtocoloBascula>(static_cast<int>(TProtocoloBascula::pbZelmoraModo0) + m);
}

void Comprobar(const Caso& c) {
    TBasculaParser p;
    TGrabadora g(p);
    p.SetProtocolo(Modo(c.modo));
    p.SetUnidad(u"oz");
    const auto l = Leer(p, g, c.trama);
    ASSERT_EQ(l.has_value(), c.aceptada) << "mode " << c.modo << ": " << U8(c.trama);
    // The parser is new for each frame, so a count of 0 shows that a rejected frame leaves the
    // history untouched.
    EXPECT_EQ(p.HistorialCount(), c.aceptada ? 1 : 0);
    if (!l)
        return;
    EXPECT_EQ(l->bruto, c.bruto) << "mode " << c.modo << ": " << U8(c.trama);
    EXPECT_EQ(l->unidad, u"oz");
    EXPECT_FALSE(l->estable);
    EXPECT_EQ(l->trama, c.trama);
}

// Kept apart from the text because a hex escape takes in the hex digits after it: with an A behind
// it, \x02A would be one character.
const String STX(1, u'\x02');
const String ETX(1, u'\x03');

} // namespace

TEST(Zelmora, WorkedFrames) {
    // Mode 0 multiplies by 100, so 12.56 gives 1256. Mode 1 reads seven characters once "= " is
    // gone: 0012.345 gives 12.34. Mode 2 needs STX first and skips four characters after it. Mode
    // 3 joins digits and points and drops the sign: N1 12.5 gives 112.5.
    const Caso casos[] = {
        {0, u"=  12.56", true, 1256},
        {1, u"=  12.56", true, 12.56},
        {1, u"= -12.5", true, -12.5},
        {1, u"= 0012.345", true, 12.34},
        {1, u"=0012.34", false, 0},
        {2, STX + u"A   01250" + ETX, true, 1250},
        {2, STX + u"=+A   12.50" + ETX, true, 12.5},
        {2, u" " + STX + u"A   01250", false, 0},
        {2, STX + u"A 01250", false, 0},
        {3, u"ST  0012.34kg", true, 12.34},
        {3, u"   -12.5 kg", true, 12.5},
        {3, u"N1 12.5", true, 112.5},
        {3, u"1.234.5", false, 0},
        {4, u"0012.345kg", true, 12.345},
        {4, u"ABCDEFGHI123", false, 0},
    };
    for (const auto& c : casos)
        Comprobar(c);
}

TEST(Zelmora, EdgeFrames) {
    // A comma counts as the decimal point. In mode 3 a digit outside ASCII is dropped, which
    // leaves the 5, and of fifteen digits the first twelve count.
    const Caso casos[] = {
        {1, u"= 12,5", true, 12.5},
        {3, u"12,5kg", true, 12.5},
        {1, u"1= 2.5", true, 12.5}, // "= " goes wherever it stands
        {0, u"== 3", false, 0},     // one pass: the first "=" stays
        {0, u"= = 3", true, 300},
        {2, STX + u"ABCD  1,5", true, 1.5},
        {2, STX + u"ABCDX5678", false, 0},
        {2, STX + u"ABCD 1e2 ", true, 100},
        {2, STX + u"ABCD-12,5", true, -12.5},
        {4, u"    12.559", true, 12.55}, // the tenth character is beyond the nine
        {3, u"123456789012345", true, 123456789012.0},
        {4, u"", false, 0},
        {1, u"= kg", false, 0},
        {1, u"= 1e3", true, 1000},
        {0, u"= 1e306", true, 1e308},
        {0, u"= 1e308", false, 0}, // times 100 would be infinite
        {1, u"= 1e999", false, 0},
        {0, u"\t12.5\x03", true, 1250}, // trimmed of control codes
        {3, u"\u0661 5", true, 5},
    };
    for (const auto& c : casos)
        Comprobar(c);
}

TEST(Zelmora, EveryModeStartsUnstableAfterReset) {
    const String tramas[] = {u"= 1.25", u"= 1.25", STX + u"A   01250", u"1.25", u"1.25"};
    for (int m = 0; m < 5; ++m) {
        TBasculaParser p;
        TGrabadora g(p);
        p.SetProtocolo(Modo(m));
        // Five equal weights are more than the four needed; without the Reset the first flag after
        // them would be true.
        for (int i = 0; i < 5; ++i)
            Leer(p, g, tramas[m]);
        p.Reset();
        std::vector<bool> vistas;
        for (int i = 0; i < 4; ++i)
            vistas.push_back(Leer(p, g, tramas[m]).value().estable);
        EXPECT_EQ(vistas, (std::vector<bool>{false, false, false, true})) << "mode " << m;
    }
}

TEST(Zelmora, UnitNeverComesFromTheFrame) {
    TBasculaParser p;
    TGrabadora g(p);
    p.SetProtocolo(TProtocoloBascula::pbZelmoraModo3);
    p.SetUnidad(u"kg");
    // Neither lb nor ST gets through: the unit is the one set, and a single weight is too few to
    // be stable.
    const auto l = Leer(p, g, u"12.5lb ST");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->unidad, u"kg");
    EXPECT_FALSE(l->estable);
}
