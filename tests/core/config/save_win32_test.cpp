// What only Windows can show: a file held open by another program cannot be replaced.
#include <gtest/gtest.h>

#include <windows.h>

#include "TempDir.h"
#include "uConfigBascula.h"

TEST(SaveWin32, FileHeldOpenByAnotherProgramStaysAsItWas) {
    TTempDir dir;
    const auto file = dir.Path() / "bascula_config.ini";
    const std::string old = "[Bascula]\r\nDecimales=2\r\n";
    WriteBytes(file, old);

    // An editor that opened the file without letting anyone delete or rename it.
    const HANDLE editor = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(editor, INVALID_HANDLE_VALUE);
    TBasculaConfig c(file);
    c.Load();
    c.SetPort(u"COM9");
    std::string what;
    try {
        c.Save();
    } catch (const EConfigWriteError& e) {
        what = e.what();
    }
    CloseHandle(editor);

    EXPECT_EQ(
        what.rfind("No se pudo escribir el archivo de configuración " + file.string() + ": ", 0),
        0u)
        << what;
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"bascula_config.ini"});

    c.Save();
    TBasculaConfig reloaded(file);
    reloaded.Load();
    EXPECT_EQ(reloaded.Port(), u"COM9");
    EXPECT_EQ(reloaded.Decimales(), 2);
}
