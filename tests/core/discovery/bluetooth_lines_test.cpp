// The lines of the paired Bluetooth device listing, from what a manager reports.
#include <gtest/gtest.h>

#include "Bluetooth.h"

namespace {

// Ends with an open bracket: the expected lines add the message and the closing one. Both texts
// must stay above kLines, which copies them while the globals are initialised in order of
// definition.
const String kWarn = u"Aviso: Bluetooth no disponible o desactivado en este equipo (";
const String kNone = u"(No se detectaron dispositivos Bluetooth emparejados)";

struct LinesCase {
    const char* name;
    TBluetoothListing listing;
    std::vector<String> expected;
};

// A failure with an empty message still yields the warning, so it differs from no failure at all.
// Blanks and control characters alone count as no name, while a no-break space does count as one.
const LinesCase kLines[] = {
    {"NoDevices", {}, {kNone}},
    {"NamedDevices",
     {{{u"SH-B35", u"00:0E:0E:12:34:56"}, {u"Báscula", u"AA:BB:CC:DD:EE:FF"}}, {}},
     {u"SH-B35 (00:0E:0E:12:34:56)", u"Báscula (AA:BB:CC:DD:EE:FF)"}},
    {"EmptyOrBlankNames",
     {{{u"", u"00:00:00:00:00:01"}, {u" \t\r\n\x01", u"00:00:00:00:00:02"}}, {}},
     {u"Dispositivo Bluetooth (00:00:00:00:00:01)", u"Dispositivo Bluetooth (00:00:00:00:00:02)"}},
    {"NameWrittenWithItsBlanks",
     {{{u"SH-B35 ", u"00:0E:0E:12:34:56"}, {u"\tX", u"00:0E:0E:12:34:57"}}, {}},
     {u"SH-B35  (00:0E:0E:12:34:56)", u"\tX (00:0E:0E:12:34:57)"}},
    {"NoBreakSpaceIsAName",
     {{{u"\u00A0", u"00:00:00:00:00:03"}}, {}},
     {u"\u00A0 (00:00:00:00:00:03)"}},
    {"FailureAloneIsTheWarning",
     {{}, String(u"No such file or directory")},
     {kWarn + u"No such file or directory)"}},
    {"FailureAfterADeviceKeepsIt",
     {{{u"Uno", u"00:00:00:00:00:01"}}, String(u"Device gone")},
     {u"Uno (00:00:00:00:00:01)", kWarn + u"Device gone)"}},
    {"FailureWithEmptyMessage", {{}, String()}, {kWarn + u")"}},
};

class Lines : public testing::TestWithParam<LinesCase> {};

TEST_P(Lines, AreWrittenInOrder) {
    const LinesCase& c = GetParam();
    // The old entry must vanish, which shows that the list is replaced and not extended.
    std::vector<String> list{u"stale line"};
    FormatPairedDevices(c.listing, list);
    std::vector<std::string> got;
    for (const String& s : list)
        got.push_back(ToUtf8(s));
    std::vector<std::string> want;
    for (const String& s : c.expected)
        want.push_back(ToUtf8(s));
    EXPECT_EQ(got, want);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, Lines, testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
