// The XK3190 indicators the virtual scale imitates: the exact bytes of each format (the
// manuals' own examples where they give one), the command mode's answers, and every
// frame read back by the window's parser as the weight the scale shows.
#include <gtest/gtest.h>

#include "frames.h"
#include "frames_xk3190.h"
#include "uBasculaParser.h"

namespace {

using vscale::FormatFrame;
using vscale::FrameFormat;
using vscale::Reading;

// Sets only the gross weight and the decimals; the rest keeps Reading's defaults, and a case that
// needs a tare or a condition changes its own copy.
Reading R(double gross, int decimals = 3) {
    Reading r;
    r.gross = gross;
    r.decimals = decimals;
    return r;
}

// Widens byte by byte through unsigned char. With a signed char, a byte from 0x80 up would be
// sign-extended into a different character.
String Bytes(const std::string& s) {
    String r;
    for (unsigned char c : s)
        r += static_cast<char16_t>(c);
    return r;
}

// In the STX rows the two characters before ETX are the XOR, in hex, of what follows STX. For 20
// with 2 decimals that is '+', "002000" and the decimals digit '2', which gives 1B. The W rows use
// the same XOR over the text before it: the tared one shows 3.5 - 4.75 = -1.25 and ends in 20. In
// the reversed rows the sign comes last, as '-' or, for the A22, as '1'.
TEST(Xk3190Frames, AreExact) {
    Reading tared = R(3.5, 2);
    tared.tare = 4.75;
    tared.tareActive = true;
    Reading over = R(1);
    over.condition = vscale::Condition::Overload;
    Reading a22 = R(-1, 2);
    a22.a22 = true;
    const struct {
        FrameFormat f;
        Reading r;
        std::string text;
    } cases[] = {
        {FrameFormat::Xk3190, R(20, 2), "\x02+00200021B\x03"},
        {FrameFormat::Xk3190, R(12.34, 2), "\x02+00123421D\x03"},
        {FrameFormat::Xk3190, R(-50, 1), "\x02-000500119\x03"},
        {FrameFormat::Xk3190, R(0), "\x02+000000318\x03"},
        {FrameFormat::Xk3190Inverso, R(3), "=000.3000"},
        {FrameFormat::Xk3190Inverso, R(-1, 2), "=00.1000-"},
        {FrameFormat::Xk3190Inverso, a22, "=00.10001"},
        {FrameFormat::Xk3190Inverso, R(1234.5, 1), "=5.432100"},
        {FrameFormat::Xk3190Normal, R(3), "=0003.000"},
        {FrameFormat::Xk3190Normal, R(-1, 2), "=-0001.00"},
        {FrameFormat::Xk3190W, R(4.139), "WG004.139kg3D\r\n"},
        {FrameFormat::Xk3190W, R(1250, 0), "WG001250 kg3A\r\n"},
        {FrameFormat::Xk3190W, tared, "WN-001.25kg20\r\n"},
        {FrameFormat::Xk3190W, over, "         OL23\r\n"},
    };
    // The CR LF passed here must not appear after the STX and "=" frames: FormatFrame adds no line
    // ending to these formats, and the W frames carry their own.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFrame(c.f, c.r, "\r\n"), c.text) << c.text;
}

// The command mode: only a request to its address whose checksum holds; the
// handshake echoed, an unknown command answered with EOT.
TEST(Xk3190Frames, CommandAnswers) {
    using vscale::Xk3190Answer;
    using vscale::Xk3190Verb;
    // A request is STX, address letter, command letter, checksum and ETX; here 'A' XOR 'B' is 03.
    // The literal is split after \x02 because a hex escape would go on to swallow "AB03" as more
    // hex digits.
    EXPECT_EQ(Xk3190Answer("\x02"
                           "AB03\x03",
                           1, false)
                  .verb,
              Xk3190Verb::Send);
    EXPECT_EQ(Xk3190Answer("\x02"
                           "AD05\x03",
                           1, false)
                  .verb,
              Xk3190Verb::Send);
    // The same valid request reaches a scale at address 2, which must stay silent because 'A' is
    // address 1.
    EXPECT_EQ(Xk3190Answer("\x02"
                           "AB03\x03",
                           2, false)
                  .verb,
              Xk3190Verb::None);
    // The right address with a wrong checksum, 04 instead of 03, gets no action either.
    EXPECT_EQ(Xk3190Answer("\x02"
                           "AB04\x03",
                           1, false)
                  .verb,
              Xk3190Verb::None);
    // Address 9 is the ninth letter, 'I', and 'I' XOR 'B' is 0B.
    EXPECT_EQ(Xk3190Answer("\x02"
                           "IB0B\x03",
                           9, false)
                  .verb,
              Xk3190Verb::Send);
    EXPECT_EQ(Xk3190Answer("\x02"
                           "AA00\x03",
                           1, false)
                  .answer,
              "\x02"
              "AA00\x03");
    // 'E' is not a known command, so the answer carries EOT in its place and a checksum of its
    // own: 0x41 XOR 0x04 is 45.
    EXPECT_EQ(Xk3190Answer("\x02"
                           "AE04\x03",
                           1, false)
                  .answer,
              "\x02"
              "A\x04"
              "45\x03");
    // The A22: + 30h nibbles, zero, tare and read.
    EXPECT_EQ(Xk3190Answer("\x02"
                           "A071\x03",
                           1, true)
                  .verb,
              Xk3190Verb::Zero);
    EXPECT_EQ(Xk3190Answer("\x02"
                           "AT15\x03",
                           1, true)
                  .verb,
              Xk3190Verb::Tare);
    EXPECT_EQ(Xk3190Answer("\x02"
                           "AR13\x03",
                           1, true)
                  .verb,
              Xk3190Verb::Send);
    // 'K' XOR '0' is 0x7B. Adding 30h to each nibble gives '7' and ';', where plain hex would give
    // "7B", the form that the next check expects to be ignored.
    EXPECT_EQ(Xk3190Answer("\x02"
                           "K07;\x03",
                           11, true)
                  .verb,
              Xk3190Verb::Zero);
    EXPECT_EQ(Xk3190Answer("\x02"
                           "K07B\x03",
                           11, true)
                  .verb,
              Xk3190Verb::None);

    // The address and command letters enter the checksum too, so the 1D that this weight has in
    // the continuous frame becomes 1E.
    Reading r = R(12.34, 2);
    EXPECT_EQ(vscale::Xk3190WeightAnswer(r, 'B', 1, false), "\x02"
                                                            "AB+00123421E\x03");
    // 'C' is answered with the tare, 2.00, and not with the weight.
    r.tare = 2;
    r.tareActive = true;
    EXPECT_EQ(vscale::Xk3190WeightAnswer(r, 'C', 1, false), "\x02"
                                                            "AC+000200219\x03");
    // 'D' is answered with the net weight: -48 less the tare of 2 is -50, sent as 000500 with one
    // decimal.
    r.gross = -48;
    r.decimals = 1;
    EXPECT_EQ(vscale::Xk3190WeightAnswer(r, 'D', 1, false), "\x02"
                                                            "AD-00050011C\x03");
    // The A22's 'R' is answered with the reversed "=" frame, without STX, letters or checksum.
    EXPECT_EQ(vscale::Xk3190WeightAnswer(R(-1, 2), 'R', 1, true), "=00.10001");

    // A request cut between two reads is held until its ETX arrives, and bytes between an ETX and
    // the next STX are dropped.
    vscale::Xk3190Requests q;
    EXPECT_TRUE(q.Feed("\x02"
                       "AB")
                    .empty());
    EXPECT_EQ(q.Feed("03\x03junk\x02"
                     "AD05\x03"),
              (std::vector<std::string>{"\x02"
                                        "AB03\x03",
                                        "\x02"
                                        "AD05\x03"}));
}

// Each format through the protocol a user of that indicator names, and through the
// automatic reading where the frame shows its own layout.
TEST(Xk3190Frames, ReadBackByTheParser) {
    using P = TProtocoloBascula;
    // A "=" frame is read in one digit order or the other according to this option. The default
    // suits the reversed frames, so only the Normal row needs it set.
    TOpcionesXk3190 normal;
    normal.Orden = TOrdenIgual::Normal;
    const struct {
        FrameFormat f;
        P protocol;
        TOpcionesXk3190 xk;
    } cases[] = {
        {FrameFormat::Xk3190, P::pbXk3190Continuo, {}},
        {FrameFormat::Xk3190, P::pbAuto, {}},
        {FrameFormat::Xk3190Inverso, P::pbXk3190Continuo, {}},
        {FrameFormat::Xk3190Normal, P::pbXk3190Continuo, normal},
        {FrameFormat::Xk3190W, P::pbXk3190Continuo, {}},
        {FrameFormat::Xk3190W, P::pbAuto, {}},
    };
    for (const auto& c : cases) {
        for (const double w : {12.345, 0.5, -2.75, 0.0, 1234.5}) {
            // A new parser for each weight, so that the frame count below covers this frame alone.
            TBasculaParser p;
            p.SetProtocolo(c.protocol);
            p.SetOpcionesXk3190(c.xk);
            // With three decimals 1234.5 would need seven digits, 1234500, and the STX frame has
            // six.
            const Reading r = R(w, w == 1234.5 ? 1 : 3);
            const std::string frame = FormatFrame(c.f, r, "");
            // The "=" frames end where the next one begins.
            const bool igual = frame[0] == '=';
            p.FeedData(Bytes(frame + (igual ? "=" : "")));
            // Exactly one: the "=" added to close the frame must not count as another.
            EXPECT_EQ(p.Tramas(), 1u) << frame;
            EXPECT_NEAR(p.UltimoPesoBruto(), w, 1e-9) << frame;
        }
    }
    // The automatic reading of a "=" stream: once a frame shows the order, all read.
    for (const FrameFormat f : {FrameFormat::Xk3190Inverso, FrameFormat::Xk3190Normal}) {
        // Three frames go in and two weights come out. The 3 at the start does not settle the
        // digit order and is not reported; 12.345 does, and the 3 after it is then read.
        TBasculaParser p;
        std::vector<double> leidas;
        p.OnPeso = [&](TBasculaParser*, double, double bruto, double, bool, const String&,
                       const String&) { leidas.push_back(bruto); };
        std::string s;
        for (const double w : {3.0, 12.345, 3.0})
            s += FormatFrame(f, R(w), "");
        p.FeedData(Bytes(s + "="));
        EXPECT_EQ(leidas, (std::vector<double>{12.345, 3})) << s;
    }
}

} // namespace
