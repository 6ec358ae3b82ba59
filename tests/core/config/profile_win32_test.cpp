// The settings reader beside Windows' own profile reader: a file edited by hand or written by
// another Windows tool must read the same in both. GetPrivateProfileStringW is the measure.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "IniFile.h"
#include "TempDir.h"

namespace {

String ReadByWindows(const std::filesystem::path& File) {
    wchar_t buf[256];
    const DWORD n = GetPrivateProfileStringW(L"S", L"K", L"<none>", buf, 256, File.c_str());
    return String(reinterpret_cast<const char16_t*>(buf), n);
}

String ReadByUs(const std::string& Bytes) {
    const TIniFile ini({reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size()});
    String v = u"<none>";
    ini.ReadString(u"S", u"K", v);
    return v;
}

} // namespace

// Which codes are trimmed off the ends of a value. CR and LF end the line instead, and NUL
// ends the text for the Windows reader, so those three are no trimming question.
TEST(ProfileWin32, ValuesAreTrimmedOfTheSameCharacters) {
    TTempDir dir;
    std::string stripped;
    for (int code = 1; code <= 0xFF; ++code) {
        if (code == '\r' || code == '\n' ||
            (code > ' ' && code != 0x7F && code != 0x85 && code != 0xA0 && code != 0xAD))
            continue;
        const char c = static_cast<char>(code);
        const std::string bytes = std::string("[S]\r\nK=") + c + c + "x" + c + "y" + c + c + "\r\n";
        // A file of its own each time: the system may keep a file it has read in memory.
        const auto file = dir.Path() / ("probe" + std::to_string(code) + ".ini");
        WriteBytes(file, bytes);
        const String windows = ReadByWindows(file);
        EXPECT_EQ(ReadByUs(bytes), windows) << "code " << code;
        if (windows.size() == 3)
            stripped.append(1, ' ').append(std::to_string(code));
    }
    // The measurement, for the record.
    std::printf("profile reader trims codes:%s\n", stripped.c_str());
}

// The same blanks before a section line and around a key's name.
TEST(ProfileWin32, NamesAreTrimmedOfTheSameCharacters) {
    TTempDir dir;
    for (int code = 1; code <= ' '; ++code) {
        if (code == '\r' || code == '\n')
            continue;
        const char c = static_cast<char>(code);
        const std::string bytes = std::string(1, c) + "[S]\r\n" + c + "K" + c + "=v\r\n";
        const auto file = dir.Path() / ("names" + std::to_string(code) + ".ini");
        WriteBytes(file, bytes);
        EXPECT_EQ(ReadByUs(bytes), ReadByWindows(file)) << "code " << code;
    }
}
