// The Windows DCB the port writes for each choice of parity, stop bits and flow.
#include <gtest/gtest.h>

#include <cstring>

#include "SerialDcb_win32.h"

namespace {

// What a driver might report: every switch on, reserved bits dirty, its own
// limits and characters.
DCB DirtyDriverDcb() {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    // Rate and size differ from the 19200 and 7 that the test applies, so a field left unwritten
    // shows.
    dcb.BaudRate = 1200;
    dcb.ByteSize = 5;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = dcb.fParity = dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = 1;
    // Neither this nor the RTS toggle below is expected in any row, so a leftover of the driver's
    // mode fails every case.
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fDsrSensitivity = dcb.fTXContinueOnXoff = dcb.fOutX = dcb.fInX = 1;
    dcb.fErrorChar = dcb.fNull = dcb.fAbortOnError = 1;
    dcb.fRtsControl = RTS_CONTROL_TOGGLE;
    // Fills all 17 bits of the reserved field.
    dcb.fDummy2 = 0x1FFFF;
    // The two limits differ, as do the characters, so a pair swapped in conversion is caught.
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = '?';
    dcb.EofChar = 0x1A;
    dcb.EvtChar = '\n';
    return dcb;
}

// Name and the three choices go in; the codes and switches after them are what the DCB must then
// hold. Name also ends the test's name, so it must be unique and made of letters, digits or
// underscores.
struct DcbCase {
    const char* Name;
    TParityType Parity;
    TStopBitsType Stop;
    TFlowControlType Flow;
    BYTE ParityCode, StopCode;
    DWORD fParity, fOutxCtsFlow, fRtsControl, fOutX, fInX;
};

class DcbSwitches : public ::testing::TestWithParam<DcbCase> {};

} // namespace

TEST_P(DcbSwitches, AreBinaryModePlusTheChosenOnes) {
    const DcbCase& c = GetParam();
    // Starts from the driver's state rather than an empty one, as only then can a switch that
    // should have been cleared show up.
    TCommState st = CommStateFromDcb(DirtyDriverDcb());
    ApplyLineSettings(st, 19200, 7, c.Parity, c.Stop, c.Flow);
    const DCB dcb = DcbFromCommState(st);

    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, 19200u);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, c.ParityCode);
    EXPECT_EQ(dcb.StopBits, c.StopCode);

    EXPECT_EQ(dcb.fBinary, 1u);
    // Expected on for every parity but ptNone, along with the parity code itself.
    EXPECT_EQ(dcb.fParity, c.fParity);
    EXPECT_EQ(dcb.fOutxCtsFlow, c.fOutxCtsFlow);
    // The switches expected as 0 whatever the row were all 1 in the driver's DCB, so each must be
    // actively cleared.
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fTXContinueOnXoff, 0u);
    EXPECT_EQ(dcb.fOutX, c.fOutX);
    EXPECT_EQ(dcb.fInX, c.fInX);
    EXPECT_EQ(dcb.fErrorChar, 0u);
    EXPECT_EQ(dcb.fNull, 0u);
    EXPECT_EQ(dcb.fRtsControl, c.fRtsControl);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    EXPECT_EQ(dcb.fDummy2, 0u);

    // The driver's limits and characters go back as they came.
    const DCB driver = DirtyDriverDcb();
    // Compared with a fresh copy of the driver's DCB, so the values are written down in one place
    // only.
    EXPECT_EQ(dcb.XonLim, driver.XonLim);
    EXPECT_EQ(dcb.XoffLim, driver.XoffLim);
    EXPECT_EQ(dcb.XonChar, driver.XonChar);
    EXPECT_EQ(dcb.XoffChar, driver.XoffChar);
    EXPECT_EQ(dcb.ErrorChar, driver.ErrorChar);
    EXPECT_EQ(dcb.EofChar, driver.EofChar);
    EXPECT_EQ(dcb.EvtChar, driver.EvtChar);
}

using P = TParityType;
using S = TStopBitsType;
using F = TFlowControlType;
// Each row departs from the first in one choice, so a failing name points at the setting to blame.
// RtsCts, for example, turns on fOutxCtsFlow and the RTS handshake but leaves fOutX and fInX at 0,
// while XonXoff does the reverse. The lambda makes Name the end of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Choices, DcbSwitches,
    ::testing::Values(DcbCase{"NoneOneNone", P::ptNone, S::sbtOne, F::fctNone, NOPARITY, ONESTOPBIT,
                              0, 0, RTS_CONTROL_DISABLE, 0, 0},
                      DcbCase{"Odd", P::ptOdd, S::sbtOne, F::fctNone, ODDPARITY, ONESTOPBIT, 1, 0,
                              RTS_CONTROL_DISABLE, 0, 0},
                      DcbCase{"Even", P::ptEven, S::sbtOne, F::fctNone, EVENPARITY, ONESTOPBIT, 1,
                              0, RTS_CONTROL_DISABLE, 0, 0},
                      DcbCase{"Mark", P::ptMark, S::sbtOne, F::fctNone, MARKPARITY, ONESTOPBIT, 1,
                              0, RTS_CONTROL_DISABLE, 0, 0},
                      DcbCase{"Space", P::ptSpace, S::sbtOne, F::fctNone, SPACEPARITY, ONESTOPBIT,
                              1, 0, RTS_CONTROL_DISABLE, 0, 0},
                      DcbCase{"OnePointFive", P::ptNone, S::sbtOnePointFive, F::fctNone, NOPARITY,
                              ONE5STOPBITS, 0, 0, RTS_CONTROL_DISABLE, 0, 0},
                      DcbCase{"Two", P::ptNone, S::sbtTwo, F::fctNone, NOPARITY, TWOSTOPBITS, 0, 0,
                              RTS_CONTROL_DISABLE, 0, 0},
                      DcbCase{"RtsCts", P::ptNone, S::sbtOne, F::fctRtsCts, NOPARITY, ONESTOPBIT, 0,
                              1, RTS_CONTROL_HANDSHAKE, 0, 0},
                      DcbCase{"XonXoff", P::ptNone, S::sbtOne, F::fctXonXoff, NOPARITY, ONESTOPBIT,
                              0, 0, RTS_CONTROL_DISABLE, 1, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// No settings are applied here: the DCB goes to TCommState and straight back, so a difference can
// only come from the two conversions.
TEST(DcbRoundTrip, ReadingADcbKeepsEveryField) {
    const DCB driver = DirtyDriverDcb();
    DCB back = DcbFromCommState(CommStateFromDcb(driver));
    back.fDummy2 = driver.fDummy2; // reserved bits are the one thing not carried
    // Comparing raw bytes covers every field without listing them, including the reserved words,
    // which DCB{} left at zero in the driver's copy.
    EXPECT_EQ(std::memcmp(&back, &driver, sizeof(DCB)), 0);
}
