// The automatic reading of frames no family claims reads a weight only when it placed
// every field it uses: the number, the unit and the words. Frames from the traps a
// reader by words falls into, each with the rule that keeps it right, beside frames
// that show where each rule stops.
#include <gtest/gtest.h>

#include <chrono>

#include "Grabadora.h"
#include "VigiaFormato.h"

namespace {

using E = TEstabilidadTrama;

struct Fila {
    const char* regla;
    const char16_t* bytes; // as they arrive
    bool lee;
    double peso = 0;
    const char16_t* unidad = u"xx"; // "xx": the frame names none, the configured one stays
    bool estable = false;
};

Fila Nada(const char* regla, const char16_t* bytes) {
    return {regla, bytes, false};
}
Fila Lee(const char* regla, const char16_t* bytes, double peso, const char16_t* unidad,
         bool estable = false) {
    return {regla, bytes, true, peso, unidad, estable};
}

// A stream without line ends, as its scale repeats it: the reader cuts it only once it
// is longer than any frame.
String Repetida(const char16_t* trama) {
    String r;
    while (r.size() < 70)
        r += trama;
    return r;
}

void Comprobar(const Fila& f) {
    TBasculaParser p;
    TGrabadora g(p);
    p.SetUnidad(u"xx");
    std::vector<TEstadoPeso> estados;
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso e, const String&) { estados.push_back(e); };
    p.FeedData(f.bytes);
    const std::string nombre = std::string(f.regla) + ": " + U8(f.bytes);
    EXPECT_TRUE(estados.empty()) << nombre;
    if (!f.lee) {
        EXPECT_TRUE(g.lecturas.empty()) << nombre << " read " << g.lecturas[0].bruto;
        EXPECT_EQ(p.HistorialCount(), 0) << nombre;
        return;
    }
    ASSERT_EQ(g.lecturas.size(), 1u) << nombre;
    EXPECT_DOUBLE_EQ(g.lecturas[0].bruto, f.peso) << nombre;
    EXPECT_EQ(g.lecturas[0].unidad, f.unidad) << nombre;
    EXPECT_EQ(g.lecturas[0].estable, f.estable) << nombre;
}

} // namespace

TEST(Confianza, CadaReglaConSuTrampa) {
    const String igualInverso = Repetida(u"=000.3000");
    const String signoDetras = Repetida(u"=00.1000-");
    const Fila filas[] = {
        // A run of digits longer than any display: fields run together.
        Nada("long digit run", u"29450000000000000\r\n"),
        Nada("long digit run", u" 001234000000\r\n"),
        Nada("long digit run", u"ST 12345678901234 kg\r\n"),
        Lee("long digit run", u"  1234567.891 lb\r\n", 1234567.891, u"lb"),

        // Several numbers: the weight is the one the unit names, the others explained.
        Nada("several numbers", igualInverso.c_str()),
        Nada("several numbers", u"$  +12.340    +2.000 kg 0210\r\n"), // the unit names the tare
        Nada("several numbers", u"$  +99.999    +0.000 kg 0440\r\n"), // overload in the status
        Nada("several numbers", u"01AS+000123.4+000111.1+000234.5\r\n"),
        Nada("several numbers", u"\x02"
                                u"2  1234.5\x03"
                                u"2F\x04"),
        Nada("several numbers", u"0001 12.50 kg\r\n"), Nada("several numbers", u"12.50 kg 3\r\n"),
        Nada("several numbers", u"5 6\r\n"),
        Lee("several numbers", u"     176.30 g ? 00:00:15\r\n", 176.3, u"g"), // a time after it

        // Letters glued to the number on both sides.
        Nada("glued both sides", u"WG004.139kg3D\r\n"),
        Nada("glued both sides", u"WN-01.250kg20\r\n"),
        Lee("glued both sides", u"+0012,345KG\r\n", 12.345, u"kg"),
        Lee("glued both sides", u" g+001234 lb\r\n", 1234, u"lb"),

        // Letters glued behind it must be its unit.
        Nada("glued letters", u"\x02+00123421D\x03"), Nada("glued letters", u"01IS+000123.4\r\n"),
        Nada("glued letters", u"   12.34GG \r\n"), Nada("code between digits", u"01GA234\r\n"),
        Nada("code between digits", u"$01t75\r"), Lee("glued letters", u"10.5lb\r\n", 10.5, u"lb"),

        // A sign right after the digits: a trailing sign, a mark in place of the last
        // digit, a second number.
        Nada("sign after the digits", signoDetras.c_str()),
        Nada("sign after the digits", u"\x02  153-\r"),
        Nada("sign after the digits", u"\x02 15-0\r"), Nada("sign after the digits", u"12-3\r\n"),
        Lee("sign after the digits", u"\x02- 142.5\r", -142.5, u"xx"),

        // A letter code no word names, where a unit could stand: it may be the unit.
        Nada("unknown code", u"-65.4321KG U\r\n"), Nada("unknown code", u"U   1234.5g \r\n"),
        Nada("unknown code", u"12.5 xyz\r\n"), Nada("unknown code", u"  12.5 kgf\r\n"),
        Nada("unknown code", u"\x02"
                             u"011@A   70024\r\n"),
        Lee("known words", u"W.T. 12.5\r\n", 12.5, u"xx"),
        Lee("known words", u"GROSS   123.45 g \r\n", 123.45, u"g"),
        Lee("known words", u"+00123.4 G S\r\n", 123.4, u"g"),
        Lee("known words", u"   1.500 lb OK\r\n", 1.5, u"lb", true),
        Lee("no letters", u"\x02 1530\r", 1530, u"xx"),

        // A symbol of a family's field touching the number.
        Nada("field symbol", u"$101250\r"), Nada("field symbol", u"$300000\r"),
        Nada("field symbol", u"=0003.000\r\n"), Nada("field symbol", u"&N001250L001250\\02\r"),
        Lee("field symbol", u"\x02$ 1530\r", 1530, u"xx"),

        // Zero-padded digits without a point or a unit: decimals set in the indicator.
        Nada("implied decimals", u"\x02"
                                 u"001250\r\n\x03"),
        Nada("implied decimals", u"\x02"
                                 u"01250\x03"),
        Nada("implied decimals", u"\x02-000500119\x03"), Nada("implied decimals", u"001250\r\n"),
        Lee("implied decimals", u"0012.50\r\n", 12.5, u"xx"),
        Lee("implied decimals", u"+0012345 kg\r\n", 12345, u"kg"),
        Lee("implied decimals", u"  1250\r\n", 1250, u"xx"),

        // Two decimal points in one value, two units: compound units (lb and oz).
        Nada("two points", u"  1.23.456 lb\r\n"), Nada("two units", u"  1.5 lb oz\r\n"),
        Lee("two units", u"  12.5 lb GR\r\n", 12.5, u"lb"), // GR: the gross legend
    };
    for (const Fila& f : filas)
        Comprobar(f);
}

// A code the reader cannot place never takes the unit of the frame before it.
TEST(Confianza, UnCodigoNoHeredaLaUnidad) {
    TBasculaParser p;
    TGrabadora g(p);
    ASSERT_TRUE(Leer(p, g, u"   2.000 lb"));
    EXPECT_FALSE(Leer(p, g, u"   2.500 oz.t"));
    EXPECT_FALSE(Leer(p, g, u"   2.500 q"));
    const auto l = Leer(p, g, u"   2.500");
    ASSERT_TRUE(l); // no letters at all: the unit in force
    EXPECT_EQ(l->unidad, u"lb");
}

// The plain generic protocol keeps its own rules: the first number, the configured unit.
TEST(Confianza, ElGenericoSimpleNoCambia) {
    const struct {
        const char16_t* trama;
        double bruto;
    } casos[] = {{u"5 6", 5}, {u"12-3", 12}, {u"$101250", 101250}, {u"12.5 xyz", 12.5}};
    for (const auto& c : casos) {
        TBasculaParser p;
        TGrabadora g(p);
        p.SetProtocolo(TProtocoloBascula::pbContinuoCRLF);
        const auto l = Leer(p, g, c.trama);
        ASSERT_TRUE(l) << U8(c.trama);
        EXPECT_EQ(l->bruto, c.bruto) << U8(c.trama);
    }
}

namespace {

using TReloj = TVigiaFormato::TReloj;

} // namespace

TEST(VigiaFormato, CincoTramasODosSegundos) {
    const TReloj::time_point t0{};
    const auto ms = [&](int n) { return t0 + std::chrono::milliseconds(n); };
    {
        TVigiaFormato v;
        for (unsigned long i = 1; i < TVigiaFormato::kTramas; ++i)
            EXPECT_FALSE(v.Dudosa(i, ms(10 * static_cast<int>(i)))) << i;
        v.Neutra(); // frame 5 carried nothing: the run goes on
        EXPECT_TRUE(v.Dudosa(6, ms(60)));
        EXPECT_TRUE(v.Dudosa(7, ms(70))); // and stays
        // Frame 8 read: frame 9 begins a new run.
        EXPECT_FALSE(v.Dudosa(9, ms(90)));
    }
    {
        // A slow scale: two frames two seconds apart are enough.
        TVigiaFormato v;
        EXPECT_FALSE(v.Dudosa(1, t0));
        EXPECT_FALSE(v.Dudosa(2, ms(1999)));
        EXPECT_TRUE(v.Dudosa(3, t0 + TVigiaFormato::kDuracion));
    }
    {
        // A reading between them starts the count again, and so does forgetting.
        TVigiaFormato v;
        EXPECT_FALSE(v.Dudosa(1, t0));
        EXPECT_FALSE(v.Dudosa(3, ms(2500)));
        v.Olvidar();
        EXPECT_FALSE(v.Dudosa(4, ms(5000)));
    }
}

// Frames the automatic reading cannot place: after a run of them the parser says so,
// and keeps the last weight; a readable frame ends it.
TEST(VigiaFormato, ElLectorAvisaYUnaLecturaTermina) {
    TBasculaParser p;
    TGrabadora g(p);
    std::vector<TEstadoPeso> estados;
    std::vector<String> tramas;
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso e, const String& t) {
        estados.push_back(e);
        tramas.push_back(t);
    };
    ASSERT_TRUE(Leer(p, g, u"   3.000 kg"));
    for (int i = 0; i < TVigiaFormato::kTramas - 1; ++i)
        EXPECT_FALSE(Leer(p, g, u"WG004.139kg3D"));
    EXPECT_TRUE(estados.empty());
    // A command answer that carries no weight is placed: it neither counts nor ends.
    EXPECT_FALSE(Leer(p, g, u"S I"));
    EXPECT_TRUE(estados.empty());
    EXPECT_FALSE(Leer(p, g, u"WG004.139kg3D"));
    ASSERT_EQ(estados.size(), 1u);
    EXPECT_EQ(estados[0], TEstadoPeso::FormatoNoReconocido);
    EXPECT_EQ(tramas[0], u"WG004.139kg3D");
    EXPECT_EQ(p.Estado(), TEstadoPeso::FormatoNoReconocido);
    EXPECT_EQ(p.UltimoPesoBruto(), 3);
    EXPECT_FALSE(Leer(p, g, u"$101250"));
    EXPECT_EQ(estados.size(), 2u); // every further one says it again
    // A family's frame it cannot read with confidence counts too: decimals set in the
    // indicator, a header two manuals give two meanings.
    p.FeedData(u"\x02"
               u"000001250\x03");
    EXPECT_FALSE(Leer(p, g, u"LO,GS,+0001.234kg"));
    EXPECT_EQ(estados.size(), 4u);

    ASSERT_TRUE(Leer(p, g, u"   3.500 kg"));
    EXPECT_EQ(p.Estado(), TEstadoPeso::Peso);
    EXPECT_FALSE(Leer(p, g, u"WG004.139kg3D"));
    EXPECT_EQ(estados.size(), 4u); // a new run starts from nothing

    // Reset, as on connecting, forgets the run.
    for (int i = 0; i < TVigiaFormato::kTramas - 2; ++i)
        Leer(p, g, u"$101250");
    EXPECT_EQ(estados.size(), 4u);
    p.Reset();
    Leer(p, g, u"$101250");
    EXPECT_EQ(estados.size(), 4u);
}

// Only the automatic reading judges: a named protocol reads what it reads and says
// nothing of the frames it does not take.
TEST(VigiaFormato, SoloEnLaLecturaAutomatica) {
    for (TProtocoloBascula pr : {TProtocoloBascula::pbContinuoCRLF, TProtocoloBascula::pbMtSics,
                                 TProtocoloBascula::pbZelmoraModo3}) {
        TBasculaParser p;
        p.SetProtocolo(pr);
        std::size_t estados = 0;
        p.OnEstado = [&](TBasculaParser*, TEstadoPeso, const String&) { ++estados; };
        for (int i = 0; i < 10; ++i)
            p.FeedData(u"WG004.139kg3D\r\n");
        EXPECT_EQ(estados, 0u) << static_cast<int>(pr);
        EXPECT_EQ(p.Estado(), TEstadoPeso::Peso) << static_cast<int>(pr);
    }
}
