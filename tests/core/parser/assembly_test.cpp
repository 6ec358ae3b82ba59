// Cutting received text into frames, the raw-data event and the order of events.
#include <gtest/gtest.h>

#include <cstdint>

#include "Grabadora.h"

namespace {

// Protocol 99 names no decoder, so every non-blank frame becomes a reading: the
// readings then show exactly which frames were cut.
class Corte : public ::testing::Test {
  protected:
    // p must be declared before g: members are built in that order, and g installs its handlers on
    // p as it is constructed.
    TBasculaParser p;
    TGrabadora g{p};
    void SetUp() override { p.SetProtocolo(static_cast<TProtocoloBascula>(99)); }
};

String Repetir(char16_t c, std::size_t n) {
    return String(n, c);
}

// The cutting rules written as plainly as possible, to compare the parser against.
struct TCortador {
    String buffer;
    std::vector<String> tramas;
    // Appends the piece, then cuts frames until no line end is left. Without one, up to 64
    // characters wait for more text and a longer rest becomes a frame as it is.
    void Alimentar(const String& d) {
        if (d.empty())
            return;
        buffer += d;
        for (;;) {
            const auto p = buffer.find_first_of(u"\r\n");
            if (p == String::npos) {
                if (buffer.size() > 64) {
                    tramas.push_back(buffer);
                    buffer.clear();
                }
                return;
            }
            String t = buffer.substr(0, p);
            buffer.erase(0, p + 1);
            // Two line end characters in a row count as one, whichever they are. In "A\r\r\r\rB\n"
            // the first ends A, the second is dropped here, the third ends an empty frame and the
            // fourth is dropped again.
            if (!buffer.empty() && (buffer[0] == u'\r' || buffer[0] == u'\n'))
                buffer.erase(0, 1);
            // Trim only decides whether the frame is blank; the frame is kept with its spaces.
            // This also hides a pair split between two calls, whose second half just ends an empty
            // frame.
            if (!Trim(t).empty())
                tramas.push_back(t);
        }
    }
};

} // namespace

TEST_F(Corte, EmptyTextRaisesNothingAndKeepsTheBuffer) {
    p.FeedData(u"12");
    // Clears the "R" of the first call, so what is compared next comes from the empty text alone.
    g.orden.clear();
    p.FeedData(u"");
    EXPECT_EQ(g.orden, "");
    EXPECT_EQ(p.Buffer(), u"12");
}

TEST_F(Corte, FrameCompletedByALaterPiece) {
    p.SetProtocolo(TProtocoloBascula::pbAuto);
    p.FeedData(u"12.5");
    EXPECT_EQ(p.Buffer(), u"12.5");
    p.FeedData(u"0\r\n");
    // Each call raises its own raw event with just the piece it was given, while the reading
    // carries the joined frame without its line end.
    ASSERT_EQ(g.crudas.size(), 2u);
    EXPECT_EQ(g.crudas[0].texto, u"12.5");
    EXPECT_EQ(g.crudas[0].hex, u"31 32 2E 35");
    EXPECT_EQ(g.crudas[1].texto, u"0\r\n");
    EXPECT_EQ(g.crudas[1].hex, u"30 0D 0A");
    ASSERT_EQ(g.lecturas.size(), 1u);
    EXPECT_EQ(g.lecturas[0].trama, u"12.50");
    EXPECT_EQ(g.lecturas[0].bruto, 12.5);
    EXPECT_EQ(p.Buffer(), u"");
    EXPECT_EQ(g.orden, "RRP");
}

TEST_F(Corte, LineEndsCutFramesAndPairsCountOnce) {
    struct Caso {
        const char16_t* datos;
        std::vector<String> tramas;
        String resto;
    } casos[] = {
        {u"A\rB\n\nC", {u"A", u"B"}, u"C"},
        {u"\r\n\r\n", {}, u""},
        {u"A\n\rB\r\rC\n\nD\r\n", {u"A", u"B", u"C", u"D"}, u""},
        {u"A\r\r\r\rB\n", {u"A", u"B"}, u""},
        {u"\x02 \x03\r\nX\r\n", {u"X"}, u""},
        {u"  A  \r\n", {u"  A  "}, u""},
        {u"A\r\nB", {u"A"}, u"B"},
    };
    for (const auto& c : casos) {
        // A new parser for each row, so that the text one row leaves in the buffer cannot run into
        // the next.
        TBasculaParser q;
        q.SetProtocolo(static_cast<TProtocoloBascula>(99));
        TGrabadora h(q);
        q.FeedData(c.datos);
        EXPECT_EQ(h.Tramas(), c.tramas) << U8(c.datos);
        EXPECT_EQ(q.Buffer(), c.resto) << U8(c.datos);
        // One call gives one raw event, however many frames it holds, even none.
        EXPECT_EQ(h.crudas.size(), 1u);
    }
}

TEST_F(Corte, LineEndPairSplitAcrossCalls) {
    p.FeedData(u"A\r");
    // The leading "\n" belongs to the "\r" of the call before and must not produce a frame of its
    // own between A and B.
    p.FeedData(u"\nB\r");
    p.FeedData(u"\n");
    EXPECT_EQ(g.Tramas(), (std::vector<String>{u"A", u"B"}));
    EXPECT_EQ(p.Buffer(), u"");
}

TEST_F(Corte, FrameSpanningSeveralCalls) {
    p.FeedData(u"AB");
    p.FeedData(u"CD");
    p.FeedData(u"EF\nGH");
    EXPECT_EQ(g.Tramas(), (std::vector<String>{u"ABCDEF"}));
    EXPECT_EQ(p.Buffer(), u"GH");
}

TEST_F(Corte, SixtyFourCharactersWaitTheNextOneFlushes) {
    // The limit is passed at 65 characters, not reached at 64: the full 64 still wait, and the "b"
    // sends them out together with itself.
    p.FeedData(Repetir(u'a', 64));
    EXPECT_TRUE(g.lecturas.empty());
    EXPECT_EQ(p.Buffer().size(), 64u);
    p.FeedData(u"b");
    ASSERT_EQ(g.lecturas.size(), 1u);
    EXPECT_EQ(g.lecturas[0].trama, Repetir(u'a', 64) + u"b");
    EXPECT_EQ(p.Buffer(), u"");
}

TEST_F(Corte, LongTextWithoutLineEndIsOneFrame) {
    p.FeedData(Repetir(u'x', 100));
    ASSERT_EQ(g.lecturas.size(), 1u);
    EXPECT_EQ(g.lecturas[0].trama.size(), 100u);
    EXPECT_EQ(p.Buffer(), u"");

    // 40 characters wait and the next 40 make 80, over the limit, so both pieces leave as one
    // frame and not as one cut at 64.
    p.FeedData(Repetir(u'y', 40));
    p.FeedData(Repetir(u'z', 40));
    ASSERT_EQ(g.lecturas.size(), 2u);
    EXPECT_EQ(g.lecturas[1].trama, Repetir(u'y', 40) + Repetir(u'z', 40));
}

TEST_F(Corte, FrameThenLongTailInOneCall) {
    // The line end is dealt with first and gives X; only then is the rest measured, and its 70
    // characters go out without a line end.
    p.FeedData(u"X\r" + Repetir(u'7', 70));
    EXPECT_EQ(g.Tramas(), (std::vector<String>{u"X", Repetir(u'7', 70)}));
    EXPECT_EQ(p.Buffer(), u"");
}

TEST_F(Corte, SameFramesWhereverThePiecesAreCut) {
    // A stream with pairs, runs of line ends, blank frames and runs far past 64.
    String flujo;
    // A fixed seed gives the same stream and the same pieces on each run, so a failure can be
    // repeated.
    std::uint32_t semilla = 12345;
    // Unsigned arithmetic wraps around by definition. The upper 16 bits, reduced modulo n, give a
    // number from 0 to n - 1, so n must not be 0.
    auto azar = [&semilla](std::uint32_t n) {
        semilla = semilla * 1103515245u + 12345u;
        return (semilla >> 16) % n;
    };
    // The line ends appear twice to make them more frequent, which yields pairs and blank frames.
    const char16_t alfabeto[] = u"\r\n\r\n 0123456789.,+-ABCkg\x02\x03\t\u20AC";
    for (int i = 0; i < 4000; ++i) {
        // About one round in 50 adds a run of 30 to 149 characters without a line end, so that the
        // limit of 64 is often passed.
        if (azar(50) == 0)
            flujo += Repetir(u'#', 30 + azar(120));
        // The - 1 leaves out the null that ends the literal.
        flujo += alfabeto[azar(sizeof alfabeto / sizeof alfabeto[0] - 1)];
    }
    for (std::uint32_t maxPieza : {1u, 3u, 17u, 64u, 200u}) {
        TBasculaParser q;
        q.SetProtocolo(static_cast<TProtocoloBascula>(99));
        TGrabadora h(q);
        // The plain cutter gets the same pieces as the parser because a long run is cut according
        // to how it arrives: 100 characters in one piece are one frame, but one at a time they go
        // out after 65.
        TCortador ref;
        String unido;
        for (std::size_t i = 0; i < flujo.size();) {
            const std::size_t n = 1 + azar(maxPieza);
            const String pieza = flujo.substr(i, n);
            // Advances by the real length of the piece, since substr returns fewer than n
            // characters at the end of the stream.
            i += pieza.size();
            q.FeedData(pieza);
            ref.Alimentar(pieza);
            unido += pieza;
            // Comparing after each piece stops the test at the first difference instead of at the
            // end of the stream.
            ASSERT_EQ(q.Buffer(), ref.buffer) << "pieces up to " << maxPieza;
            ASSERT_LE(q.Buffer().size(), 64u);
        }
        EXPECT_EQ(h.Tramas(), ref.tramas) << "pieces up to " << maxPieza;
        String crudo;
        for (const auto& c : h.crudas)
            crudo += c.texto;
        EXPECT_EQ(crudo, unido);
    }
}

TEST_F(Corte, RawEventComesFirstWithTheWholeText) {
    p.SetProtocolo(TProtocoloBascula::pbAuto);
    p.FeedData(u"ST,GS,+  12.450kg\r\n");
    EXPECT_EQ(g.orden, "RP");
    ASSERT_EQ(g.crudas.size(), 1u);
    EXPECT_EQ(g.crudas[0].texto, u"ST,GS,+  12.450kg\r\n");
    EXPECT_EQ(g.crudas[0].hex, u"53 54 2C 47 53 2C 2B 20 20 31 32 2E 34 35 30 6B 67 0D 0A");
    ASSERT_EQ(g.lecturas.size(), 1u);
    EXPECT_EQ(g.lecturas[0].trama, u"ST,GS,+  12.450kg");

    // Three frames in one call add one R and three P to the "RP" already recorded.
    p.FeedData(u"1\r\n2\r\n3\r\n");
    EXPECT_EQ(g.orden, "RPRPPP");
}

TEST_F(Corte, HexShowsEveryCodeWithAtLeastTwoDigits) {
    // The length is given because the text starts with a null character, which would otherwise end
    // it at once.
    p.FeedData(String(u"\0\x1F\u00FF\u0100\u20AC", 5));
    ASSERT_EQ(g.crudas.size(), 1u);
    EXPECT_EQ(g.crudas[0].hex, u"00 1F FF 100 20AC");
}

TEST_F(Corte, WithoutHexTheRawEventStillCarriesTheTextAndFramesAreCut) {
    EXPECT_TRUE(p.ConHex()); // rendered unless told otherwise
    // Switched between two calls while "C" waits in the buffer: the setting changes the hex of
    // each event but not the frame, which is still joined to "CD".
    p.SetConHex(false);
    p.FeedData(u"AB\r\nC");
    p.SetConHex(true);
    p.FeedData(u"D\n");
    ASSERT_EQ(g.crudas.size(), 2u);
    EXPECT_EQ(g.crudas[0].texto, u"AB\r\nC");
    EXPECT_EQ(g.crudas[0].hex, u"");
    EXPECT_EQ(g.crudas[1].texto, u"D\n");
    EXPECT_EQ(g.crudas[1].hex, u"44 0A");
    EXPECT_EQ(g.Tramas(), (std::vector<String>{u"AB", u"CD"}));
    EXPECT_EQ(g.orden, "RPRP");
}

TEST_F(Corte, OddCharactersPassThroughUntouched) {
    String trama(u"\0\x01\x7F\u00E9\uFFFF?A", 7);
    // Set by index, over the "?" that holds its place, because a literal cannot name a lone
    // surrogate.
    trama[5] = 0xD800; // a lone surrogate, as a broken decoder might leave
    p.FeedData(trama + u"\n");
    ASSERT_EQ(g.lecturas.size(), 1u);
    EXPECT_EQ(g.lecturas[0].trama, trama);
}

TEST_F(Corte, UnknownProtocolReportsZeroNotStableUnitKept) {
    for (int valor : {99, 200, 255}) {
        TBasculaParser q;
        TGrabadora h(q);
        q.SetProtocolo(static_cast<TProtocoloBascula>(valor));
        q.SetUnidad(u"lb");
        q.SetTaraManual(1.5);
        // The second frame is only a space and a control character, so it counts as blank and a
        // single reading is expected. Its gross is 0 whatever the digits say, so the net is 0 -
        // 1.5 = -1.5, and nothing enters the history.
        q.FeedData(u"ST 12.5 kg\r\n \x02\r\n");
        ASSERT_EQ(h.lecturas.size(), 1u) << valor;
        EXPECT_EQ(h.lecturas[0].bruto, 0);
        EXPECT_EQ(h.lecturas[0].neto, -1.5);
        EXPECT_FALSE(h.lecturas[0].estable);
        EXPECT_EQ(h.lecturas[0].unidad, u"lb");
        EXPECT_EQ(q.HistorialCount(), 0);
    }
}

TEST_F(Corte, NetIsGrossMinusTheTareInForce) {
    p.SetProtocolo(TProtocoloBascula::pbAuto);
    p.SetTaraManual(2);
    p.FeedData(u"ST 12.45\r\n");
    ASSERT_EQ(g.lecturas.size(), 1u);
    EXPECT_EQ(g.lecturas[0].bruto, 12.45);
    EXPECT_EQ(g.lecturas[0].tara, 2);
    // Written as the same subtraction, not as 10.45, because EXPECT_EQ compares doubles exactly
    // and the rounded result may differ from the literal.
    EXPECT_EQ(g.lecturas[0].neto, 12.45 - 2.0);
    EXPECT_EQ(p.UltimoPesoNeto(), 12.45 - 2.0);
    EXPECT_EQ(p.UltimoPesoBruto(), 12.45);
    EXPECT_TRUE(p.Estable());
}

TEST_F(Corte, RejectedFrameLeavesTheLastReading) {
    p.SetProtocolo(TProtocoloBascula::pbAuto);
    p.FeedData(u"ST 3.5 lb\r\n");
    // This frame raises its raw event but no weight event, and its "kg" must not replace the "lb"
    // of the last good reading.
    p.FeedData(u"OVERLOAD kg\r\n");
    EXPECT_EQ(g.lecturas.size(), 1u);
    EXPECT_EQ(g.orden, "RPR");
    EXPECT_EQ(p.UltimoPesoBruto(), 3.5);
    EXPECT_EQ(p.Unidad(), u"lb");
}

TEST_F(Corte, ProtocolChangeKeepsBufferTareAndHistory) {
    p.SetProtocolo(TProtocoloBascula::pbAuto);
    p.SetTaraManual(1);
    // The "=" stays in the buffer across the change of protocol and becomes the start of the frame
    // that the new one reads. The tare of 1 still applies: 7.5 - 1 = 6.5.
    p.FeedData(u"5\r\n=");
    p.SetProtocolo(TProtocoloBascula::pbZelmoraModo1);
    EXPECT_EQ(p.Buffer(), u"=");
    p.FeedData(u" 7.5\r\n");
    ASSERT_EQ(g.lecturas.size(), 2u);
    EXPECT_EQ(g.lecturas[1].bruto, 7.5);
    EXPECT_EQ(g.lecturas[1].neto, 6.5);
    EXPECT_EQ(p.HistorialCount(), 2);
}

TEST_F(Corte, ResetEmptiesBufferAndReadingKeepsTareAndSettings) {
    p.SetProtocolo(TProtocoloBascula::pbAuto);
    p.SetDecimales(2);
    p.FeedData(u"12.5 lb\r\n");
    // Takes the current 12.5 as tare. The "13" fed next has no line end, so the reset has both a
    // reading and a waiting text to clear.
    p.HacerTara();
    p.FeedData(u"13");
    const auto pesos = p.HistorialPesos();
    g.orden.clear();
    p.Reset();
    EXPECT_EQ(g.orden, "");
    EXPECT_EQ(p.Buffer(), u"");
    EXPECT_EQ(p.UltimoPesoBruto(), 0);
    EXPECT_EQ(p.UltimoPesoNeto(), 0);
    EXPECT_FALSE(p.Estable());
    EXPECT_EQ(p.HistorialCount(), 0);
    // The reset sets the count to 0 but leaves the stored weights as they were, so the count tells
    // how many of them are valid.
    EXPECT_EQ(p.HistorialPesos(), pesos);
    EXPECT_EQ(p.TaraManual(), 12.5);
    EXPECT_EQ(p.Unidad(), u"lb");
    EXPECT_EQ(p.Decimales(), 2);
    EXPECT_EQ(p.Protocolo(), TProtocoloBascula::pbAuto);
    EXPECT_TRUE(p.OnPeso && p.OnRawData);
}

TEST_F(Corte, HandlerThatResetsStopsTheRestOfTheCall) {
    int vistas = 0;
    p.OnPeso = [&](TBasculaParser*, double, double, double, bool, const String&, const String&) {
        // Resets from inside the first event, while "B" and "CD" are still unread. Neither may
        // come out later, so the "E" of the next call has to stand alone.
        if (++vistas == 1)
            p.Reset();
    };
    p.FeedData(u"A\r\nB\r\nCD");
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(p.Buffer(), u"");
    p.FeedData(u"E\r\n");
    EXPECT_EQ(vistas, 2);
}

TEST_F(Corte, HandlerThatFeedsSeesTheUncutTextFirst) {
    std::vector<String> vistas;
    p.OnPeso = [&](TBasculaParser*, double, double, double, bool, const String&,
                   const String& trama) {
        vistas.push_back(trama);
        // At this point the buffer still holds "B\r\nC", so the new text goes behind it and makes
        // "B\r\nCX\r\nY". B and CX are cut and Y waits. The condition keeps the handler from
        // feeding again for those frames.
        if (trama == u"A")
            p.FeedData(u"X\r\nY");
    };
    p.FeedData(u"A\r\nB\r\nC");
    EXPECT_EQ(vistas, (std::vector<String>{u"A", u"B", u"CX"}));
    EXPECT_EQ(p.Buffer(), u"Y");
}

TEST_F(Corte, FeedingTheParsersOwnTextIsSafe) {
    p.FeedData(u"ab");
    // The argument may refer to the very buffer being appended to, and the text must still come
    // out doubled.
    p.FeedData(p.Buffer());
    EXPECT_EQ(p.Buffer(), u"abab");
    p.OnPeso = [&](TBasculaParser*, double, double, double, bool, const String& unidad,
                   const String& trama) {
        // Short frames come back doubled, so they grow with each nested call until 40 characters
        // end the recursion.
        if (trama.size() < 40) {
            p.FeedData(trama + trama + u"\n");
            p.FeedData(unidad);
        }
    };
    p.FeedData(u"\nzz\n");
    EXPECT_LE(p.Buffer().size(), 64u);
}

// The plain reader converts any number of digits; the automatic one reads none
// longer than a display shows.
TEST_F(Corte, HugeInputsStayBounded) {
    String enorme = u"ST ";
    // Four frames: 20000 nines with a unit, a 1 with 400 zeros, a fraction with 400 zeros before
    // its 1, and 5000 null characters.
    enorme.append(20000, u'9').append(u" kg\r\n1");
    enorme.append(400, u'0').append(u"\r\n0.");
    enorme.append(400, u'0').append(u"1\r\n");
    enorme.append(5000, u'\0').append(u"\n");
    for (TProtocoloBascula protocolo :
         {TProtocoloBascula::pbContinuoCRLF, TProtocoloBascula::pbAuto}) {
        TBasculaParser q;
        TGrabadora h(q);
        q.SetProtocolo(protocolo);
        q.FeedData(enorme);
        if (protocolo == TProtocoloBascula::pbContinuoCRLF) {
            // Of the four, the fraction is too small for a double and becomes 0, which is the one
            // reading. The two large numbers are beyond its range and give none, and the null
            // characters count as blank.
            ASSERT_EQ(h.lecturas.size(), 1u);
            EXPECT_EQ(h.lecturas[0].bruto, 0);
        } else {
            EXPECT_TRUE(h.lecturas.empty());
        }
        EXPECT_EQ(q.Buffer(), u"");
    }
}
