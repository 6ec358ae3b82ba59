// The real discovery and Bluetooth listing on Windows (here: under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "uSerialComm.h"

namespace {

// Lists the ports and paired Bluetooth devices of the running machine and checks them against what
// the system itself reports, since they cannot be known beforehand. The port test reads the
// registry's device map and asks for COM1 to COM64 by name, then looks for each in the list by the
// text before the first blank. The Bluetooth tests accept fixed line forms, and demand a single
// warning under Wine or with the library disabled.
String FromWide(const wchar_t* s) {
    // wchar_t has 16 bits on Windows, so the same UTF-16 units can be read as char16_t.
    return String(reinterpret_cast<const char16_t*>(s));
}

// The result points into `entry`, which must outlive it. An entry without a blank is returned
// whole.
std::u16string_view PortOf(std::u16string_view entry) {
    const auto blank = entry.find(u' ');
    return blank == std::u16string_view::npos ? entry : entry.substr(0, blank);
}

bool IsComName(std::u16string_view port) {
    // Four characters are the least that holds COM and one digit, so a bare COM is refused.
    if (port.size() < 4 || !SameTextAZ(port.substr(0, 3), u"COM"))
        return false;
    for (char16_t c : port.substr(3))
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool RunningUnderWine() {
    // Wine's ntdll exports this function and the one in Windows does not. GetModuleHandleW takes
    // no reference, so there is nothing to release.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The serial device map as the registry holds it: (device name, port name).
std::vector<std::pair<String, String>> DeviceMap() {
    std::vector<std::pair<String, String>> map;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return map;
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        wchar_t data[512] = {};
        // Both lengths are overwritten by each call, so they are set anew in every round. The
        // name's length counts characters, the data's counts bytes.
        DWORD nameLen = 512;
        // Registry text may come without a terminator. Holding back one character of the zeroed
        // buffer guarantees one.
        DWORD dataLen = sizeof(data) - sizeof(wchar_t);
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data),
                          &dataLen) != ERROR_SUCCESS)
            break;
        if (type == REG_SZ)
            map.emplace_back(FromWide(name), FromWide(data));
    }
    RegCloseKey(key);
    return map;
}

TEST(Win32Ports, EntriesMatchTheDeviceMapAndTheProbe) {
    std::vector<String> list{u"stale"};
    TSerialPort::GetAvailablePorts(list);
    ASSERT_FALSE(list.empty());
    std::string shown;
    for (const String& e : list)
        shown += ToUtf8(e) + "\n";

    for (const String& e : list) {
        const auto port = PortOf(e);
        // An entry is a bare port or a port with a tag of at least one character: COM1 [] has 7
        // characters, which is not more than 4 + 3, and fails.
        EXPECT_TRUE(
            port.size() == e.size() ||
            (e.size() > port.size() + 3 && e.substr(port.size(), 2) == u" [" && e.back() == u']'))
            << shown;
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            EXPECT_FALSE(SameTextAZ(list[i], list[j])) << shown;

    bool mapEntry = false;
    for (const auto& [device, port] : DeviceMap()) {
        const String plain = port + u" [" + device + u"]";
        const String bluetooth = port + u" [Bluetooth SPP]";
        bool found = false;
        // Either tag is accepted, since this test does not repeat the rule that picks between
        // them.
        for (const String& e : list)
            found = found || e == plain || e == bluetooth;
        EXPECT_TRUE(found) << ToUtf8(device) << " = " << ToUtf8(port) << "\n" << shown;
        mapEntry = true;
    }

    bool probed = false;
    for (int n = 1; n <= 64; ++n) {
        const std::wstring name = L"COM" + std::to_wstring(n);
        wchar_t target[256] = {};
        // Zero means that the name is not defined. Only that matters here; the target text is not
        // used.
        if (QueryDosDeviceW(name.c_str(), target, 255) == 0)
            continue;
        probed = true;
        int entries = 0;
        for (const String& e : list)
            entries += SameTextAZ(PortOf(e), FromWide(name.c_str())) ? 1 : 0;
        // At least one rather than exactly one, because two devices that share a port keep two
        // entries.
        EXPECT_GE(entries, 1) << "COM" << n << "\n" << shown;
    }

    if (!mapEntry && !probed)
        EXPECT_EQ(list, std::vector<String>{u"COM1"});
    else
        for (const String& e : list)
            EXPECT_TRUE(IsComName(PortOf(e))) << shown;
}

TEST(Win32Bluetooth, ListingEndsInOneOfTheLineForms) {
    std::vector<String> list{u"stale"};
    TSerialPort::GetPairedBluetoothDevices(list);
    ASSERT_FALSE(list.empty());
    const String warn = u"Aviso: Bluetooth no disponible o desactivado en este equipo (";
    if (RunningUnderWine()) {
        // Wine has no Bluetooth stack: no radio is ever found.
        ASSERT_EQ(list.size(), 1u) << ToUtf8(list[0]);
        EXPECT_EQ(list[0].rfind(warn, 0), 0u) << ToUtf8(list[0]);
        // The extra 1 is the closing parenthesis, so at least one character of message must stand
        // before it.
        EXPECT_GT(list[0].size(), warn.size() + 1) << "the system's message is missing";
        EXPECT_EQ(list[0].back(), u')');
        EXPECT_EQ(list[0].find(u'\r'), String::npos);
        EXPECT_EQ(list[0].find(u'\n'), String::npos);
        return;
    }
    for (const String& line : list)
        EXPECT_TRUE(line == u"(No se detectaron dispositivos Bluetooth emparejados)" ||
                    line.rfind(warn, 0) == 0 || line.back() == u')')
            << ToUtf8(line);
}

// Run by ctest a second time with both Bluetooth libraries disabled in Wine: the
// program must still start and the listing must say why it has nothing.
TEST(Win32Bluetooth, WithoutTheLibraryTheListingWarns) {
    if (std::getenv("PESALINK_NO_BLUETOOTH_API") == nullptr)
        GTEST_SKIP() << "the Bluetooth libraries are present";
    // Proves the premise first: if the library could still be loaded, the warning below would say
    // nothing about its absence.
    ASSERT_EQ(LoadLibraryW(L"bthprops.cpl"), nullptr);
    std::vector<String> list;
    TSerialPort::GetPairedBluetoothDevices(list);
    ASSERT_EQ(list.size(), 1u);
    const String warn = u"Aviso: Bluetooth no disponible o desactivado en este equipo (";
    EXPECT_EQ(list[0].rfind(warn, 0), 0u) << ToUtf8(list[0]);
    EXPECT_GT(list[0].size(), warn.size() + 1) << "the system's message is missing";
}

} // namespace
