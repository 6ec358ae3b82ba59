// The POSIX mapping of the line settings onto termios.
#include <gtest/gtest.h>

#include "SerialTermios_posix.h"

namespace {

// The On masks must be fully set afterwards and the Off masks fully clear; a bit in neither is not
// checked. Off matters where values share bits: on Linux CS7 is octal 040 and CS8 is 060, so an
// eight-bit line would pass the On check for seven bits, and only the leftover 020 in Off exposes
// it.
struct TermiosCase {
    const char* Name;
    TParityType Parity;
    TStopBitsType Stop;
    TFlowControlType Flow;
    std::uint8_t DataBits;
    tcflag_t CflagOn, CflagOff, IflagOn, IflagOff;
};

class TermiosMapping : public ::testing::TestWithParam<TermiosCase> {};

// Parity is spread over three bits: PARENB turns it on, PARODD picks odd, and CMSPAR makes the bit
// constant, with PARODD then choosing mark over space.
constexpr tcflag_t kParityBits = PARENB | PARODD | CMSPAR;

} // namespace

TEST_P(TermiosMapping, SetsExactlyTheLineFlags) {
    const TermiosCase& c = GetParam();
    TCommState st;
    ApplyLineSettings(st, 9600, c.DataBits, c.Parity, c.Stop, c.Flow);
    termios t{};
    // Start from a cooked, flow-controlled line so that leftovers would show.
    t.c_cflag = CRTSCTS | PARENB | PARODD | CMSPAR | CSTOPB | CS5 | HUPCL;
    t.c_iflag = IXON | IXOFF | IXANY | INPCK | ISTRIP | ICRNL;
    t.c_lflag = ICANON | ECHO | ISIG;
    t.c_oflag = OPOST | ONLCR;
    // Starts as the opposite of what 9600 should give, so the check also shows that BuildTermios
    // writes the flag.
    bool custom = true;
    ASSERT_TRUE(BuildTermios(t, st, custom));
    EXPECT_FALSE(custom);
    EXPECT_EQ(t.c_cflag & c.CflagOn, c.CflagOn);
    EXPECT_EQ(t.c_cflag & c.CflagOff, 0u);
    EXPECT_EQ(t.c_iflag & c.IflagOn, c.IflagOn);
    EXPECT_EQ(t.c_iflag & c.IflagOff, 0u);
    // Raw: no line editing, echo, signals, or output processing; reads return at once.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP | IXANY), 0u);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
}

using P = TParityType;
using S = TStopBitsType;
using F = TFlowControlType;
// Each row gives name, parity, stop bits, flow control and data bits, then the On and Off masks
// for c_cflag and for c_iflag. One and a half stop bits expects the same CSTOPB as two, since
// termios has a single flag for more than one. The names become test name suffixes, so they must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Choices, TermiosMapping,
    ::testing::Values(
        TermiosCase{"Plain8N1", P::ptNone, S::sbtOne, F::fctNone, 8, CS8,
                    kParityBits | CSTOPB | CRTSCTS, 0, INPCK | IXON | IXOFF},
        TermiosCase{"SevenBits", P::ptNone, S::sbtOne, F::fctNone, 7, CS7, (CSIZE & ~CS7), 0, 0},
        TermiosCase{"Odd", P::ptOdd, S::sbtOne, F::fctNone, 8, PARENB | PARODD, CMSPAR, INPCK, 0},
        TermiosCase{"Even", P::ptEven, S::sbtOne, F::fctNone, 8, PARENB, PARODD | CMSPAR, INPCK, 0},
        TermiosCase{"Mark", P::ptMark, S::sbtOne, F::fctNone, 8, PARENB | CMSPAR | PARODD, 0, INPCK,
                    0},
        TermiosCase{"Space", P::ptSpace, S::sbtOne, F::fctNone, 8, PARENB | CMSPAR, PARODD, INPCK,
                    0},
        TermiosCase{"TwoStop", P::ptNone, S::sbtTwo, F::fctNone, 8, CSTOPB, 0, 0, 0},
        TermiosCase{"OnePointFiveStop", P::ptNone, S::sbtOnePointFive, F::fctNone, 8, CSTOPB, 0, 0,
                    0},
        TermiosCase{"RtsCts", P::ptNone, S::sbtOne, F::fctRtsCts, 8, CRTSCTS, 0, 0, IXON | IXOFF},
        TermiosCase{"XonXoff", P::ptNone, S::sbtOne, F::fctXonXoff, 8, 0, CRTSCTS, IXON | IXOFF,
                    0}),
    [](const auto& info) { return std::string(info.param.Name); });

// A rate without a termios constant still builds; it is only reported through the custom flag, and
// StandardSpeed gives 0 for it.
TEST(TermiosRates, StandardRatesUseTheirConstantsAndOthersNeedTheCustomPath) {
    struct Row {
        std::int32_t Baud;
        bool Custom;
    };
    for (const Row r : {Row{300, false}, Row{9600, false}, Row{115200, false}, Row{921600, false},
                        Row{12345, true}, Row{250000, true}}) {
        TCommState st;
        ApplyLineSettings(st, r.Baud, 8, P::ptNone, S::sbtOne, F::fctNone);
        termios t{};
        // Preset to the wrong answer for each row: 250000 starts at false and has to come back
        // true, 9600 the other way round.
        bool custom = !r.Custom;
        ASSERT_TRUE(BuildTermios(t, st, custom)) << r.Baud;
        EXPECT_EQ(custom, r.Custom) << r.Baud;
        EXPECT_EQ(StandardSpeed(r.Baud) == 0, r.Custom) << r.Baud;
    }
}

// Every row spoils one value and keeps the other valid, so a refusal can be traced to the rate or
// to the data bits. The bit counts 4 and 9 lie just outside the range CS5 to CS8.
TEST(TermiosRates, WhatTermiosCannotSayIsRefused) {
    struct Row {
        const char* Name;
        std::int32_t Baud;
        std::uint8_t Bits;
    };
    for (const Row r : {Row{"zero rate", 0, 8}, Row{"negative rate", -9600, 8},
                        Row{"four bits", 9600, 4}, Row{"nine bits", 9600, 9}}) {
        TCommState st;
        ApplyLineSettings(st, r.Baud, r.Bits, P::ptNone, S::sbtOne, F::fctNone);
        termios t{};
        bool custom = false;
        EXPECT_FALSE(BuildTermios(t, st, custom)) << r.Name;
    }
}
