// Every format the virtual scale sends must read back, through the window's own parser, as
// the weight the scale shows; otherwise trying Pesalink with vscale would mislead.
#include "frames.h"
#include "uBasculaParser.h"

#include <gtest/gtest.h>

namespace {

using vscale::FrameFormat;

struct DecodeCase {
    const char* name;
    FrameFormat format;
    TProtocoloBascula protocol;
    bool statesStability; // the frame itself says stable, so the first reading is stable
    bool keepsSign;
};

const DecodeCase kCases[] = {
    {"Generic", FrameFormat::Generic, TProtocoloBascula::pbAuto, true, true},
    {"GenericContinuous", FrameFormat::Generic, TProtocoloBascula::pbContinuoCRLF, true, true},
    {"AnD", FrameFormat::AnD, TProtocoloBascula::pbAuto, true, true},
    {"Sics", FrameFormat::Sics, TProtocoloBascula::pbAuto, false, true},
    {"Ohaus", FrameFormat::Ohaus, TProtocoloBascula::pbAuto, false, true},
    {"Zelmora0", FrameFormat::Zelmora0, TProtocoloBascula::pbZelmoraModo0, false, true},
    {"Zelmora1", FrameFormat::Zelmora1, TProtocoloBascula::pbZelmoraModo1, false, true},
    {"Zelmora2", FrameFormat::Zelmora2, TProtocoloBascula::pbZelmoraModo2, false, true},
    {"Zelmora3", FrameFormat::Zelmora3, TProtocoloBascula::pbZelmoraModo3, false, false},
    {"Zelmora4", FrameFormat::Zelmora4, TProtocoloBascula::pbZelmoraModo4, false, false},
};

class FrameDecode : public testing::TestWithParam<DecodeCase> {};

struct Shown {
    double weight;
    const char* unit;
    int decimals;
};

TEST_P(FrameDecode, ReadsTheShownWeight) {
    const DecodeCase& c = GetParam();
    const Shown shown[] = {{12.45, "kg", 3}, {0.5, "kg", 3},   {7.25, "kg", 2},
                           {234.5, "g", 1},  {-2.75, "kg", 3}, {0, "kg", 3}};
    for (const Shown& s : shown) {
        if (s.weight < 0 && !c.keepsSign)
            continue;
        TBasculaParser parser;
        parser.SetProtocolo(c.protocol);
        parser.SetUnidad(FromAscii(s.unit));
        int readings = 0;
        parser.OnPeso = [&](TBasculaParser*, double, double, double, bool, const String&,
                            const String&) { ++readings; };
        vscale::Reading r;
        r.gross = s.weight;
        r.unit = s.unit;
        r.decimals = s.decimals;
        const std::string frame = vscale::FormatFrame(c.format, r, "\r\n");
        parser.FeedData(FromAscii(frame));
        ASSERT_EQ(readings, 1) << frame;
        EXPECT_NEAR(parser.UltimoPesoBruto(), s.weight, 1e-9) << frame;
        EXPECT_EQ(ToUtf8(parser.Unidad()), s.unit) << frame;
        if (c.statesStability) {
            EXPECT_TRUE(parser.Estable()) << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameDecode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecodeCase>& i) { return i.param.name; });

// TARA tares the window and sends "T"; a scale that obeys turns from gross to net
// frames: those that mark themselves net then read as the net weight, the window's
// tare added back for gross. A net frame without that tare (a scale tared on its own
// keypad) has the window's tare come off it as off a gross one.
TEST(FrameDecodeTare, NetFrameReadsAsTheNetWeight) {
    for (const FrameFormat f : {FrameFormat::Generic, FrameFormat::Ohaus}) {
        for (const bool tara : {false, true}) {
            TBasculaParser parser;
            vscale::Reading r;
            r.gross = 2.45;
            parser.FeedData(FromAscii(vscale::FormatFrame(f, r, "\r\n")));
            if (tara)
                parser.HacerTara();
            r.gross = 12.45;
            r.tare = 2.45;
            r.tareActive = true;
            const std::string frame = vscale::FormatFrame(f, r, "\r\n");
            parser.FeedData(FromAscii(frame));
            EXPECT_NEAR(parser.UltimoPesoNeto(), 10.0, 1e-9) << frame;
            EXPECT_NEAR(parser.UltimoPesoBruto(), tara ? 12.45 : 10.0, 1e-9) << frame;
            EXPECT_NEAR(parser.UltimaTara(), tara ? 2.45 : 0, 1e-9) << frame;
        }
    }
}

} // namespace
