// Frame texts per format: the exact bytes an indicator of each family sends.
#include "frames.h"

#include <gtest/gtest.h>

namespace {

using vscale::FormatFrame;
using vscale::FrameFormat;
using vscale::Reading;

// Builds an untared reading; the defaults are a stable one in kg with three decimals, so table
// rows spell out only what differs.
Reading R(double gross, bool stable = true, std::string unit = "kg", int decimals = 3) {
    Reading r;
    r.gross = gross;
    r.stable = stable;
    r.unit = std::move(unit);
    r.decimals = decimals;
    return r;
}

// Takes gross and tare, not net: the formatter has to subtract, so Tared(12.45, 2.45) must print
// 10.000. Unit and decimals stay at R's defaults.
Reading Tared(double gross, double tare, bool stable = true) {
    Reading r = R(gross, stable);
    r.tare = tare;
    r.tareActive = true;
    return r;
}

struct FrameCase {
    const char* name;
    FrameFormat format;
    Reading reading;
    std::string text; // without the line end
};

class FrameText : public testing::TestWithParam<FrameCase> {};

// Compares the whole frame, padding and control bytes included, after adding the line end that the
// rows leave out.
TEST_P(FrameText, IsExact) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(FormatFrame(c.format, c.reading, "\r\n"), c.text + "\r\n");
}

// Widths are fixed, so numbers give way to them. Generic has eight places after the sign:
// 123456.789 needs ten and is rounded to 123456.8. A value that rounds to zero loses its minus, as
// -0.0004 does. Zelmora0 divides by 100 and allows seven characters: 12.45 becomes 0.12450, but
// -12.45 has to drop a digit to give -0.1245. Zelmora2 fills with zeros up to five characters,
// then with blanks up to seven, so 1250 becomes 01250 after two blanks. In Zelmora4 the minus
// takes the first of eight places, giving -001.500.
const FrameCase kCases[] = {
    {"GenericStable", FrameFormat::Generic, R(12.45), "ST,GS,+  12.450kg"},
    {"GenericMoving", FrameFormat::Generic, R(12.635, false), "US,GS,+  12.635kg"},
    {"GenericNegative", FrameFormat::Generic, R(-0.5), "ST,GS,-   0.500kg"},
    {"GenericNetAfterTare", FrameFormat::Generic, Tared(12.45, 2.45), "ST,NT,+  10.000kg"},
    {"GenericNegativeNet", FrameFormat::Generic, Tared(1, 2.5, false), "US,NT,-   1.500kg"},
    {"GenericNoMinusZero", FrameFormat::Generic, R(-0.0004), "ST,GS,+   0.000kg"},
    {"GenericGrams", FrameFormat::Generic, R(1234.5, true, "g", 1), "ST,GS,+  1234.5g"},
    {"GenericTooWideLosesDecimals", FrameFormat::Generic, R(123456.789), "ST,GS,+123456.8kg"},
    {"AnDGrams", FrameFormat::AnD, R(1234.5, true, "g", 1), "ST,+001234.5  g"},
    {"AnDKilograms", FrameFormat::AnD, R(12.45, true, "kg", 2), "ST,+00012.45 kg"},
    {"AnDMoving", FrameFormat::AnD, R(12.45, false, "kg", 2), "US,+00012.45 kg"},
    {"AnDNegative", FrameFormat::AnD, R(-3.2, true, "g", 1), "ST,-000003.2  g"},
    {"AnDNetAfterTare", FrameFormat::AnD, Tared(12.45, 2.45), "ST,+0010.000 kg"},
    {"SicsStable", FrameFormat::Sics, R(12.345, true, "g", 3), "S S     12.345 g"},
    {"SicsDynamic", FrameFormat::Sics, R(12.345, false, "g", 3), "S D     12.345 g"},
    {"SicsNegative", FrameFormat::Sics, R(-1.5), "S S     -1.500 kg"},
    {"OhausStable", FrameFormat::Ohaus, R(12.345), "    12.345 kg"},
    {"OhausMoving", FrameFormat::Ohaus, R(12.345, false), "    12.345 kg ?"},
    {"OhausNetMoving", FrameFormat::Ohaus, Tared(12.345, 2.345, false), "    10.000 kg ? N"},
    {"Zelmora0SendsHundredths", FrameFormat::Zelmora0, R(12.56, true, "kg", 2), "=  0.1256"},
    {"Zelmora0ThreeDecimals", FrameFormat::Zelmora0, R(12.45), "= 0.12450"},
    {"Zelmora0NegativeFitsSeven", FrameFormat::Zelmora0, R(-12.45), "= -0.1245"},
    {"Zelmora1", FrameFormat::Zelmora1, R(12.56, true, "kg", 2), "=   12.56"},
    {"Zelmora1FitsSeven", FrameFormat::Zelmora1, R(1234.567), "= 1234.57"},
    {"Zelmora2Decimals", FrameFormat::Zelmora2, R(12.5, true, "kg", 2), "\x02S   12.50\x03"},
    {"Zelmora2Integer", FrameFormat::Zelmora2, R(1250, true, "kg", 0), "\x02S   01250\x03"},
    {"Zelmora2MovingNet", FrameFormat::Zelmora2, Tared(3.5, 2.266, false), "\x02MN  1.234\x03"},
    {"Zelmora2Negative", FrameFormat::Zelmora2, R(-1.5, true, "kg", 2), "\x02S   -1.50\x03"},
    {"Zelmora3", FrameFormat::Zelmora3, R(12.45), "ST    12.450kg"},
    {"Zelmora3Moving", FrameFormat::Zelmora3, R(12.45, false), "US    12.450kg"},
    {"Zelmora4", FrameFormat::Zelmora4, R(12.345), "0012.345kg"},
    {"Zelmora4Grams", FrameFormat::Zelmora4, R(123.4, true, "g", 1), "000123.4g "},
    {"Zelmora4Negative", FrameFormat::Zelmora4, R(-1.5), "-001.500kg"},
};

INSTANTIATE_TEST_SUITE_P(Formats, FrameText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FrameCase>& i) { return i.param.name; });

// The line end is appended exactly as passed, even when empty, and for Zelmora2 it comes after the
// closing \x03. The 01.00 there is 1.00 filled to five characters.
TEST(FrameLineEnd, IsTheConfiguredOne) {
    EXPECT_EQ(FormatFrame(FrameFormat::Generic, R(1), "\r"), "ST,GS,+   1.000kg\r");
    EXPECT_EQ(FormatFrame(FrameFormat::Generic, R(1), ""), "ST,GS,+   1.000kg");
    EXPECT_EQ(FormatFrame(FrameFormat::Zelmora2, R(1, true, "kg", 2), "\n"), "\x02S   01.00\x03\n");
}

// Eight characters of number and two of unit make the ten. The weights try both ends: 0.0 needs
// filling, while 12345.678 has nine characters and must lose a decimal. The one-letter unit must
// be padded with a blank.
TEST(FrameLength, Zelmora4IsAlwaysTenCharacters) {
    for (double w : {0.0, 0.005, 1.0, 99.999, 12345.678, -3.0})
        for (const char* unit : {"kg", "g", "lb"})
            EXPECT_EQ(FormatFrame(FrameFormat::Zelmora4, R(w, true, unit), "").size(), 10u)
                << w << " " << unit;
}

TEST(FrameFormatNames, RoundTrip) {
    for (const char* n : {"generic", "and", "sics", "ohaus", "zelmora0", "zelmora1", "zelmora2",
                          "zelmora3", "zelmora4"}) {
        const auto f = vscale::FrameFormatFromName(n);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(f.has_value()) << n;
        EXPECT_EQ(vscale::FrameFormatName(*f), n);
    }
    // Names are matched with their case, so only the lower-case spelling is accepted.
    EXPECT_FALSE(vscale::FrameFormatFromName("Generic").has_value());
    EXPECT_FALSE(vscale::FrameFormatFromName("zelmora5").has_value());
}

} // namespace
