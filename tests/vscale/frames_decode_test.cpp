// Every format the virtual scale sends must read back, through the window's own parser, as
// the weight the scale shows; otherwise trying Pesalink with vscale would mislead.
#include "frames.h"
#include "uBasculaParser.h"

#include <gtest/gtest.h>

namespace {

using vscale::FrameFormat;

using P = TProtocoloBascula;

struct DecodeCase {
    const char* name;
    FrameFormat format;
    TProtocoloBascula protocol;
    bool statesStability; // the frame itself says stable, so the first reading is stable
    bool keepsSign;
    bool checksum = false;
};

// The bytes as the line delivers them, one character each.
String Bytes(const std::string& s) {
    String r;
    for (unsigned char c : s)
        r += static_cast<char16_t>(c);
    return r;
}

// A Toledo frame without checksum is known complete by the next frame's <STX>.
String Stream(FrameFormat f, const std::string& frame) {
    return Bytes(frame) + (f == FrameFormat::Toledo ? u"\x02" : u"");
}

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
    {"SicsNamed", FrameFormat::Sics, P::pbMtSics, true, true},
    {"Toledo", FrameFormat::Toledo, P::pbToledoContinuo, true, true},
    {"ToledoChecksum", FrameFormat::Toledo, P::pbToledoContinuo, true, true, true},
    {"ToledoAuto", FrameFormat::Toledo, P::pbAuto, true, true, true},
    {"Cas22", FrameFormat::Cas22, P::pbCabecerasComas, true, true},
    {"Cas22Auto", FrameFormat::Cas22, P::pbAuto, true, true},
    {"Dini485", FrameFormat::Dini485, P::pbCabecerasComas, true, true},
    {"Dini485Auto", FrameFormat::Dini485, P::pbAuto, true, true},
    {"Sbi", FrameFormat::Sbi, P::pbSartoriusSbi, true, true},
    {"SbiAuto", FrameFormat::Sbi, P::pbAuto, true, true},
    {"Nci", FrameFormat::Nci, P::pbNci, true, true},
    {"NciAuto", FrameFormat::Nci, P::pbAuto, true, true},
    {"Sma", FrameFormat::Sma, P::pbSma, true, true},
    {"SmaAuto", FrameFormat::Sma, P::pbAuto, true, true},
    {"Rlws", FrameFormat::Rlws, P::pbStxCodigos, true, true},
    {"RlwsAuto", FrameFormat::Rlws, P::pbAuto, true, true},
    {"Cardinal", FrameFormat::Cardinal, P::pbStxCodigos, true, true},
    {"CardinalAuto", FrameFormat::Cardinal, P::pbAuto, true, true},
    {"Flintec", FrameFormat::Flintec, P::pbFlintecDireccion, true, true},
    {"FlintecAuto", FrameFormat::Flintec, P::pbAuto, true, true},
    {"FlintecContinuo", FrameFormat::FlintecContinuo, P::pbFlintecContinuo, true, true},
    {"FlintecContinuoAuto", FrameFormat::FlintecContinuo, P::pbAuto, true, true},
    {"Condec", FrameFormat::Condec, P::pbCondec, true, true},
    {"CondecAuto", FrameFormat::Condec, P::pbAuto, true, true},
    {"Btek", FrameFormat::Btek, P::pbBilanciai, true, true},
    {"BtekAuto", FrameFormat::Btek, P::pbAuto, true, true},
    {"Pavone", FrameFormat::Pavone, P::pbPavone, true, true},
    {"PavoneAuto", FrameFormat::Pavone, P::pbAuto, true, true},
    {"Laumas", FrameFormat::Laumas, P::pbLaumas, false, true},
    {"DigiStar", FrameFormat::DigiStar, P::pbDigiStar, false, true},
    {"DigiStarAuto", FrameFormat::DigiStar, P::pbAuto, false, true},
    {"Shimadzu", FrameFormat::Shimadzu, P::pbShinkoShimadzu, true, true},
    {"ShimadzuAuto", FrameFormat::Shimadzu, P::pbAuto, true, true},
    {"Mobba", FrameFormat::Mobba, P::pbMobba, true, false},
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
        parser.SetDecimalesTrama(s.decimals); // as set for a format without a point
        int readings = 0;
        parser.OnPeso = [&](TBasculaParser*, double, double, double, bool, const String&,
                            const String&) { ++readings; };
        vscale::Reading r;
        r.gross = s.weight;
        r.unit = s.unit;
        r.decimals = s.decimals;
        r.checksum = c.checksum;
        const std::string frame = vscale::FormatFrame(c.format, r, "\r\n");
        if (frame.empty()) {
            // Marques sends nothing at zero.
            EXPECT_TRUE(c.format == FrameFormat::Mobba && s.weight <= 0);
            continue;
        }
        parser.FeedData(Stream(c.format, frame));
        ASSERT_EQ(readings, 1) << frame;
        EXPECT_NEAR(parser.UltimoPesoBruto(), s.weight, 1e-9) << frame;
        EXPECT_EQ(ToUtf8(parser.Unidad()), s.unit) << frame;
        if (c.statesStability) {
            EXPECT_TRUE(parser.Estable()) << frame;
            if (c.protocol == P::pbContinuoCRLF)
                continue; // the plain reader knows the words for stable only
            // The same weight, moving: the frame says so.
            r.stable = false;
            if (c.format == FrameFormat::Mobba)
                continue; // it sends stable weights only
            const std::string moving = vscale::FormatFrame(c.format, r, "\r\n");
            parser.FeedData(Stream(c.format, moving));
            ASSERT_EQ(readings, 2) << moving;
            EXPECT_FALSE(parser.Estable()) << moving;
            EXPECT_TRUE(parser.EnMovimiento()) << moving;
        }
    }
}

// What a family's display says instead of a weight reaches the parser as that state,
// through the family's protocol; the last weight stays.
TEST(FrameDecodeStates, OverloadErrorAndPieces) {
    using vscale::Condition;
    const struct {
        FrameFormat format;
        TProtocoloBascula protocol;
        Condition condition;
        bool pieces;
        TEstadoPeso state;
    } cases[] = {
        {FrameFormat::Sics, P::pbMtSics, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Toledo, P::pbToledoContinuo, Condition::Overload, false,
         TEstadoPeso::Sobrecarga},
        {FrameFormat::Cas22, P::pbCabecerasComas, Condition::Overload, false,
         TEstadoPeso::Sobrecarga},
        {FrameFormat::Dini485, P::pbCabecerasComas, Condition::Overload, false,
         TEstadoPeso::Sobrecarga},
        {FrameFormat::Sbi, P::pbSartoriusSbi, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Sbi, P::pbSartoriusSbi, Condition::Error, false, TEstadoPeso::Error},
        {FrameFormat::Sbi, P::pbSartoriusSbi, Condition::Normal, true, TEstadoPeso::NoEsPeso},
        {FrameFormat::Nci, P::pbNci, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Nci, P::pbNci, Condition::Error, false, TEstadoPeso::Error},
        {FrameFormat::Sma, P::pbSma, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Sma, P::pbSma, Condition::Error, false, TEstadoPeso::Error},
        {FrameFormat::Rlws, P::pbStxCodigos, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Rlws, P::pbStxCodigos, Condition::Error, false, TEstadoPeso::Error},
        {FrameFormat::Cardinal, P::pbStxCodigos, Condition::Overload, false,
         TEstadoPeso::Sobrecarga},
        {FrameFormat::Flintec, P::pbFlintecDireccion, Condition::Overload, false,
         TEstadoPeso::Sobrecarga},
        {FrameFormat::Flintec, P::pbFlintecDireccion, Condition::Error, false, TEstadoPeso::Error},
        {FrameFormat::FlintecContinuo, P::pbFlintecContinuo, Condition::Overload, false,
         TEstadoPeso::Sobrecarga},
        {FrameFormat::Condec, P::pbCondec, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Condec, P::pbCondec, Condition::Error, false, TEstadoPeso::Error},
        {FrameFormat::Btek, P::pbBilanciai, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Btek, P::pbBilanciai, Condition::Error, false, TEstadoPeso::Error},
        {FrameFormat::Pavone, P::pbPavone, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Pavone, P::pbPavone, Condition::Error, false, TEstadoPeso::Error},
        {FrameFormat::Laumas, P::pbLaumas, Condition::Overload, false, TEstadoPeso::Sobrecarga},
        {FrameFormat::Shimadzu, P::pbShinkoShimadzu, Condition::Overload, false,
         TEstadoPeso::Sobrecarga},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(vscale::FormatHas(c.format, c.condition));
        TBasculaParser parser;
        parser.SetProtocolo(c.protocol);
        vscale::Reading r;
        r.gross = 12.5;
        parser.FeedData(Stream(c.format, vscale::FormatFrame(c.format, r, "\r\n")));
        ASSERT_EQ(parser.UltimoPesoBruto(), 12.5) << vscale::FrameFormatName(c.format);
        r.condition = c.condition;
        r.pieces = c.pieces;
        const std::string frame = vscale::FormatFrame(c.format, r, "\r\n");
        parser.FeedData(Stream(c.format, frame));
        EXPECT_EQ(parser.Estado(), c.state) << frame;
        EXPECT_EQ(parser.UltimoPesoBruto(), 12.5) << frame;
    }
}

// NCI's status answers to S and Z read as the state they carry, and its answer to an
// unknown command as nothing.
TEST(FrameDecodeStates, NciStatusAnswers) {
    vscale::Reading r;
    r.gross = 3;
    TBasculaParser parser;
    parser.SetProtocolo(P::pbNci);
    parser.FeedData(Bytes(vscale::FormatFrame(FrameFormat::Nci, r, "")));
    r.condition = vscale::Condition::Overload;
    parser.FeedData(Bytes(vscale::NciStatusAnswer(r)));
    EXPECT_EQ(parser.Estado(), TEstadoPeso::Sobrecarga);
    parser.FeedData(Bytes(vscale::NciUnknownAnswer()));
    EXPECT_EQ(parser.Estado(), TEstadoPeso::Sobrecarga);
    EXPECT_EQ(parser.UltimoPesoBruto(), 3);
}

// The Toledo checksum vscale computes is the one the parser checks: a frame with a
// wrong one is dropped and counted.
TEST(FrameDecodeStates, ToledoChecksumChecks) {
    vscale::Reading r;
    r.gross = 1.5;
    r.checksum = true;
    std::string frame = vscale::FormatFrame(FrameFormat::Toledo, r, "");
    TBasculaParser parser;
    parser.SetProtocolo(P::pbToledoContinuo);
    parser.FeedData(Bytes(frame + frame));
    EXPECT_EQ(parser.Tramas(), 2u);
    frame.back() = static_cast<char>((frame.back() + 1) & 0x7F);
    parser.FeedData(Bytes(frame + "\x02"));
    EXPECT_EQ(parser.Tramas(), 2u);
    EXPECT_EQ(parser.TramasRechazadas(), 1u);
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
