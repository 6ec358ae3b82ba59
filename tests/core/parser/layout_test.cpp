// Frames that repeat a layout with other digits read as if each were read alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Grabadora.h"

namespace {

// Layouts of frames; each '#' becomes a digit, or now and then a blank, a point, a sign
// or a character from beyond ASCII (digits of other scripts, a code whose low bits
// spell a digit), so the number's place and length move too.
const char16_t* const kFormas[] = {
    u"ST,GS,+  ##.###kg",
    u"US,GS,+  ##.###kg",
    u"US,NT,-  ##.###kg",
    u"ST,NT,+###.##,kg",
    u"   #.### lb OK",
    u"##.# g",
    u"W.T. ##.#",
    u"+00##,###KG",
    u".#",
    u"##-#",
    u"ST# ##.#",
    u"N. #",
    u"#e#",
    u"#,###.#kg",
    u"##.#.#",
    u"OVERLOAD #",
    u"##",
    u"-.#",
    u" \x02s, #.#",
    u"MOV # ST",
    u"#.# kg N",
    u"################.#",
    u"#################",
    u"##.## US,",
    // Families the automatic reading recognises on plain lines.
    u"S S    ##.### kg",
    u"S D    ##.### kg",
    u"+   ####.# g  ",
    u"-     ##.#     ",
    u"G#    +   ###.## g  ",
    u"? -    #.### lb ",
    u"SI ?       ##.# kg ",
    u" #G       #.###lb ",
    u" #NM     ##.###kg ",
    u"0#ST,GS,    ##.#,kg",
    u"ST,GS,#\u00E4,0000##.# kg",
};

struct TAzar {
    std::uint32_t s;
    unsigned operator()(unsigned n) {
        s = s * 1103515245u + 12345u;
        return (s >> 16) % n;
    }
};

String Rellenar(const char16_t* forma, TAzar& azar) {
    static constexpr char16_t kOtros[] = {u' ', u'.', u'-', u',', u'\u0663', u'\uFF15', u'\u8035'};
    String t;
    for (const char16_t* c = forma; *c; ++c)
        t += *c != u'#'      ? *c
             : azar(12) == 0 ? kOtros[azar(std::size(kOtros))]
                             : static_cast<char16_t>(u'0' + azar(10));
    return t;
}

} // namespace

// A parser fed a long stream must read each frame exactly as a fresh parser reads it
// alone: weight, unit and net mark from the frame itself, and stability by word (a
// frame with no stable word goes to the history with its gross weight).
TEST(Forma, EachFrameReadsAsIfAlone) {
    constexpr double kTara = 5;
    TBasculaParser p;
    TGrabadora g(p);
    p.SetTaraManual(kTara);
    TAzar azar{7};
    std::size_t forma = 0;
    std::size_t otra = 1;
    std::size_t leidas = 0;
    for (int i = 0; i < 20000; ++i) {
        // Mostly one layout for a while, now and then a second one between, at times
        // a change for good.
        const unsigned r = azar(20);
        if (r == 0)
            forma = azar(std::size(kFormas));
        else if (r == 1)
            otra = azar(std::size(kFormas));
        const String trama = Rellenar(kFormas[r < 5 ? otra : forma], azar);

        TBasculaParser solo;
        TGrabadora gs(solo);
        solo.SetTaraManual(kTara);
        solo.SetUnidad(p.Unidad());
        const int cuenta = p.HistorialCount();
        const auto esperada = Leer(solo, gs, trama);
        const auto l = Leer(p, g, trama);
        ASSERT_EQ(l.has_value(), esperada.has_value()) << U8(trama);
        if (!l)
            continue;
        ++leidas;
        ASSERT_EQ(l->bruto, esperada->bruto) << U8(trama);
        ASSERT_EQ(l->neto, esperada->neto) << U8(trama);
        ASSERT_EQ(l->unidad, esperada->unidad) << U8(trama);
        if (esperada->estable) {
            ASSERT_TRUE(l->estable) << U8(trama);
            ASSERT_EQ(p.HistorialCount(), cuenta) << U8(trama);
        } else {
            ASSERT_EQ(p.HistorialPesos()[0], l->bruto) << U8(trama);
            ASSERT_EQ(p.HistorialCount(), std::min(cuenta + 1, 10)) << U8(trama);
        }
    }
    EXPECT_GT(leidas, 10000u); // most layouts make readings
}
