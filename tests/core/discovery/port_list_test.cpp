// The port list made of a device map and a name probe, on every platform.
#include <gtest/gtest.h>

#include "PortList.h"

namespace {

// Runs AssemblePortList on a device map and a list of probed ports and compares the result, order
// included, with a table of expected lists. Each row of the table becomes one named test through
// the parameterized fixture, so a new case needs only a new row. A separate test pins how
// NaturalLess orders names that contain digits.
struct AssemblyCase {
    const char* name;
    std::vector<TDeviceMapEntry> map;
    // These pairs run the other way round from the map: port name first, device target second.
    std::vector<TProbedPort> probed;
    std::vector<String> expected;
};

// Map entries come first, in map order and tagged with their device, or with Bluetooth SPP when
// the device carries a mark such as BthModem in that exact case. Probed ports follow only if their
// name is not listed yet, ignoring case: com3 in the map absorbs COM3, but COM30 is still added.
// Repeats are judged on the whole entry, so one port on two devices stays twice.
const AssemblyCase kAssembly[] = {
    {"MapFirstProbeAddsNothingListed",
     {{u"\\Device\\Serial0", u"COM1"}, {u"\\Device\\BthModem0", u"COM5"}},
     {{u"COM1", u"\\Device\\Serial0"}, {u"COM5", u"\\Device\\BthModem0"}},
     {u"COM1 [\\Device\\Serial0]", u"COM5 [Bluetooth SPP]"}},
    {"MapOrderKeptNotSorted",
     {{u"\\Device\\VCP0", u"COM9"}, {u"\\Device\\Serial0", u"COM2"}},
     {},
     {u"COM9 [\\Device\\VCP0]", u"COM2 [\\Device\\Serial0]"}},
    {"BluetoothMarksAreCaseExact",
     {{u"\\Device\\BthEnumX", u"COM3"},
      {u"USB Bluetooth link", u"COM4"},
      {u"\\Device\\bthmodem1", u"COM6"},
      {u"\\Device\\BLUETOOTH", u"COM7"}},
     {},
     {u"COM3 [Bluetooth SPP]", u"COM4 [Bluetooth SPP]", u"COM6 [\\Device\\bthmodem1]",
      u"COM7 [\\Device\\BLUETOOTH]"}},
    {"ProbeOnlyBthenumInAnyCase",
     {},
     {{u"COM8", u"\\Device\\BthEnum\\x"},
      {u"COM11", u"\\device\\bthenum_rfcomm"},
      {u"COM12", u"BTHENUM"}},
     {u"COM8 [Bluetooth SPP]", u"COM11 [Bluetooth SPP]", u"COM12 [Bluetooth SPP]"}},
    {"ProbeOnlyOtherIsBare",
     {},
     {{u"COM7", u"\\Device\\Serial6"}, {u"COM10", u""}},
     {u"COM7", u"COM10"}},
    {"PortsAboveCom64OnlyFromMap",
     {{u"\\Device\\VCP3", u"COM65"}, {u"\\Device\\BthModem9", u"COM200"}},
     {{u"COM2", u"\\Device\\Serial1"}},
     {u"COM65 [\\Device\\VCP3]", u"COM200 [Bluetooth SPP]", u"COM2"}},
    {"NothingFoundGivesCom1", {}, {}, {u"COM1"}},
    {"DuplicateMapEntriesGiveOne",
     {{u"\\Device\\Serial0", u"COM1"},
      {u"\\Device\\Serial0", u"com1"},
      {u"\\Device\\BthModem0", u"COM5"},
      {u"\\Device\\BthModem1", u"COM5"}},
     {},
     {u"COM1 [\\Device\\Serial0]", u"COM5 [Bluetooth SPP]"}},
    {"SamePortTwoDevicesStayTwoEntries",
     {{u"\\Device\\Serial0", u"COM1"}, {u"\\Device\\Serial9", u"COM1"}},
     {},
     {u"COM1 [\\Device\\Serial0]", u"COM1 [\\Device\\Serial9]"}},
    {"ProbeMatchesMapPortIgnoringCase",
     {{u"\\Device\\Serial2", u"com3"}},
     {{u"COM3", u"\\Device\\BthEnum"}, {u"COM30", u"\\Device\\Serial3"}},
     {u"com3 [\\Device\\Serial2]", u"COM30"}},
    {"PortWithoutTagMatchesWholeEntry",
     {},
     {{u"COM4", u"x"}, {u"COM4", u"\\Device\\BthEnum"}},
     {u"COM4"}},
    {"LinuxPathsKeepTheirForm",
     {{u"ftdi_sio", u"/dev/ttyUSB0"}, {u"Bluetooth RFCOMM", u"/dev/rfcomm0"}},
     {{u"/dev/ttyV0", u"/dev/pts/3"}},
     {u"/dev/ttyUSB0 [ftdi_sio]", u"/dev/rfcomm0 [Bluetooth SPP]", u"/dev/ttyV0"}},
};

class Assembly : public testing::TestWithParam<AssemblyCase> {};

TEST_P(Assembly, GivesTheEntriesInOrder) {
    const AssemblyCase& c = GetParam();
    // Starting with a stale entry shows whether the list is replaced or only appended to.
    std::vector<String> list{u"stale entry"};
    AssemblePortList(c.map, c.probed, list);
    std::vector<std::string> got;
    for (const String& s : list)
        got.push_back(ToUtf8(s));
    std::vector<std::string> want;
    for (const String& s : c.expected)
        want.push_back(ToUtf8(s));
    EXPECT_EQ(got, want);
}

// The row's name becomes the test's suffix, so it must be unique, not empty and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Table, Assembly, testing::ValuesIn(kAssembly),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NaturalOrder, NumbersInsideNamesCompareAsNumbers) {
    // Digit runs compare by value: character by character, ttyS10 would come before ttyS2, because
    // 1 sorts before 2.
    EXPECT_TRUE(NaturalLess(u"/dev/ttyS2", u"/dev/ttyS10"));
    EXPECT_FALSE(NaturalLess(u"/dev/ttyS10", u"/dev/ttyS2"));
    // The letters S and U decide before a number is reached.
    EXPECT_TRUE(NaturalLess(u"/dev/ttyS10", u"/dev/ttyUSB0"));
    EXPECT_TRUE(NaturalLess(u"/dev/ttyS", u"/dev/ttyS0"));
    EXPECT_FALSE(NaturalLess(u"/dev/ttyS0", u"/dev/ttyS0"));
    EXPECT_TRUE(NaturalLess(u"hci2", u"hci10"));
    // Equal values still get a strict order.
    EXPECT_TRUE(NaturalLess(u"x1", u"x01"));
    EXPECT_FALSE(NaturalLess(u"x01", u"x1"));
    // 99 against 100 settles it, so the b is not compared with a digit.
    EXPECT_TRUE(NaturalLess(u"a99b", u"a100"));
    EXPECT_TRUE(NaturalLess(u"COM9", u"COM10"));
}

} // namespace
