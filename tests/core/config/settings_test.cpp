/*
 * Runs TBasculaConfig against real files in a temporary directory and checks both the values it
 * holds and the bytes it leaves on disk. SetFields pushes a whole TFields into an object and
 * FieldsOf takes one out, so a single comparison covers a load or a round trip. Load tests start
 * from Seed, which makes a value taken from the file distinct from one left alone; save tests
 * compare exact bytes or read the file back through a second object. Failure tests expect
 * EConfigWriteError, with the old content still in place and no extra file in the directory. The
 * last test takes its input from the sample files in PESALINK_INI_DATA.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>

#include "TempDir.h"
#include "uConfigBascula.h"

namespace {

namespace fs = std::filesystem;

// The fifteen fields, comparable and printable, so one assertion shows every difference.
struct TFields {
    // The order of these members is a contract: Defaults, Seed, FieldsOf and some cases fill them
    // by position. Swapping two neighbouring ints would still compile. In Defaults, 9600, 8, 0, 0,
    // 0, 0 land in BaudRate, DataBits, Parity, StopBits, FlowControl and Protocolo.
    String Port, BluetoothDeviceName;
    int BaudRate, DataBits, Parity, StopBits, FlowControl, Protocolo;
    bool PollingEnabled;
    String PollingCommand;
    int PollingIntervalMs;
    bool AutoConnect;
    String Unidad;
    int Decimales;
    bool Simulacion;
    // Compares member by member, so a field added here joins the comparison by itself, but
    // FieldsOf, SetFields and the printer must be extended by hand. DecimalesTrama is not among
    // the members and has its own round trip test.
    bool operator==(const TFields&) const = default;
};

TFields FieldsOf(const TBasculaConfig& c) {
    return {c.Port(),
            c.BluetoothDeviceName(),
            c.BaudRate(),
            c.DataBits(),
            c.Parity(),
            c.StopBits(),
            c.FlowControl(),
            c.Protocolo(),
            c.PollingEnabled(),
            c.PollingCommand(),
            c.PollingIntervalMs(),
            c.AutoConnect(),
            c.Unidad(),
            c.Decimales(),
            c.Simulacion()};
}

// GoogleTest finds this operator through the argument's type and uses it when an EXPECT_EQ on
// TFields fails. The command goes through HexRender because it may hold control characters, such
// as the CR and LF of the default.
std::ostream& operator<<(std::ostream& os, const TFields& f) {
    return os << "{Port=" << ToUtf8(f.Port) << " BT=" << ToUtf8(f.BluetoothDeviceName)
              << " Baud=" << f.BaudRate << " Data=" << f.DataBits << " Par=" << f.Parity
              << " Stop=" << f.StopBits << " Flow=" << f.FlowControl << " Prot=" << f.Protocolo
              << " PollOn=" << f.PollingEnabled
              << " PollCmd=" << ToUtf8(HexRender(f.PollingCommand))
              << " PollMs=" << f.PollingIntervalMs << " Auto=" << f.AutoConnect
              << " Unidad=" << ToUtf8(f.Unidad) << " Dec=" << f.Decimales << " Sim=" << f.Simulacion
              << "}";
}

// The counterpart of FieldsOf: it sets each member of TFields, so none of them keeps its
// constructor value. A field missed here would stay at its default and make the tests that start
// from Seed fail.
void SetFields(TBasculaConfig& c, const TFields& f) {
    c.SetPort(f.Port);
    c.SetBluetoothDeviceName(f.BluetoothDeviceName);
    c.SetBaudRate(f.BaudRate);
    c.SetDataBits(f.DataBits);
    c.SetParity(f.Parity);
    c.SetStopBits(f.StopBits);
    c.SetFlowControl(f.FlowControl);
    c.SetProtocolo(f.Protocolo);
    c.SetPollingEnabled(f.PollingEnabled);
    c.SetPollingCommand(f.PollingCommand);
    c.SetPollingIntervalMs(f.PollingIntervalMs);
    c.SetAutoConnect(f.AutoConnect);
    c.SetUnidad(f.Unidad);
    c.SetDecimales(f.Decimales);
    c.SetSimulacion(f.Simulacion);
}

// The command here ends in a real CR and LF; in the file the same two characters stand as the
// escapes \r and \n.
const TFields Defaults{u"COM1", u"DSD TECH SH-B35", 9600, 8,     0,     0, 0,    0,
                       false,   u"P\r\n",           300,  false, u"kg", 3, false};

// Every field away from its default, so a key that is read shows, and one that is not, too.
const TFields Seed{u"X", u"Y", 1200, 7, 4, 2, 2, 6, true, u"Q", 999, false, u"lb", 1, true};

#ifdef _WIN32
constexpr bool ReadOnlyBindsEveryone = true; // the read-only attribute stops every user
#else
constexpr bool ReadOnlyBindsEveryone = false; // root writes files without write permission
#endif

// GoogleTest builds a new fixture for each test, so no test sees a file written by another. Within
// one test the loops over cases do share File, and each round overwrites, extends or removes what
// the round before left.
class Settings : public ::testing::Test {
  protected:
    TTempDir Dir;
    // Must stay below Dir: members are initialised in the order of declaration, and this path is
    // built from Dir. Only the path is made here; the file does not exist until a test or a Save
    // writes it.
    fs::path File = Dir.Path() / "bascula_config.ini";
};

} // namespace

TEST_F(Settings, FreshObjectHoldsTheDefaults) {
    EXPECT_EQ(FieldsOf(TBasculaConfig(File)), Defaults);
}

TEST_F(Settings, DefaultPathIsBesideTheExecutable) {
    // Only the path is asked for, without Load or Save, so the test does not touch settings lying
    // beside the executable. The folder is recognised by the test program in it, with or without
    // the .exe ending.
    const fs::path path = TBasculaConfig().ConfigFilePath();
    EXPECT_EQ(path.filename(), "bascula_config.ini");
    EXPECT_TRUE(fs::exists(path.parent_path() / "config_settings_test") ||
                fs::exists(path.parent_path() / "config_settings_test.exe"))
        << path;
    EXPECT_EQ(TBasculaConfig(File).ConfigFilePath(), File);
}

TEST_F(Settings, WithoutAFileLoadKeepsEverythingAndCreatesNothing) {
    TBasculaConfig c(File);
    c.Load();
    EXPECT_EQ(FieldsOf(c), Defaults);
    // The first Load alone would also pass if a missing file reset the object to its defaults.
    // Starting again from Seed shows that the values in memory are really left alone.
    SetFields(c, Seed);
    c.Load();
    EXPECT_EQ(FieldsOf(c), Seed);
    EXPECT_TRUE(Dir.Names().empty());
}

TEST_F(Settings, OnlyBasculaDecimalesLeavesEveryOtherDefault) {
    WriteBytes(File, "[Bascula]\r\nDecimales=2\r\n");
    TBasculaConfig c(File);
    c.Load();
    TFields expected = Defaults;
    expected.Decimales = 2;
    EXPECT_EQ(FieldsOf(c), expected);
}

TEST_F(Settings, LoadTakesWhatTheFileHolds) {
    // Each case names only the difference from Seed. BaudRate=abc must leave 1200, neither the
    // default 9600 nor 0, while 0x2580 and $2580 are both hexadecimal for 9600 (2 * 4096 + 5 * 256
    // + 8 * 16).
    struct Case {
        const char* name;
        std::string file;
        std::function<void(TFields&)> change; // applied to Seed
    } cases[] = {
        {"BaudRate=abc keeps the value", "[Comunicacion]\nBaudRate=abc\n", [](TFields&) {}},
        {"BaudRate=0x2580", "[Comunicacion]\nBaudRate=0x2580\n",
         [](TFields& f) { f.BaudRate = 9600; }},
        {"BaudRate=$2580", "[Comunicacion]\nBaudRate=$2580\n",
         [](TFields& f) { f.BaudRate = 9600; }},
        {"BaudRate empty keeps the value", "[Comunicacion]\nBaudRate=\n", [](TFields&) {}},
        {"AutoConnect=2 is true", "[Comunicacion]\nAutoConnect=2\n",
         [](TFields& f) { f.AutoConnect = true; }},
        {"AutoConnect=true keeps the value", "[Comunicacion]\nAutoConnect=true\n", [](TFields&) {}},
        {"PollingEnabled=0 is false", "[Bascula]\nPollingEnabled=0\n",
         [](TFields& f) { f.PollingEnabled = false; }},
        {"Simulacion empty keeps the value", "[Bascula]\nSimulacion=\n", [](TFields&) {}},
        {"Port= empty", "[Comunicacion]\nPort=\n", [](TFields& f) { f.Port = u""; }},
        {"Port= COM5 ", "[Comunicacion]\nPort= COM5 \n", [](TFields& f) { f.Port = u"COM5"; }},
        {"quoted with a space", "[Comunicacion]\nPort=\"COM5 \"\n",
         [](TFields& f) { f.Port = u"COM5 "; }},
        {"single quotes", "[Bascula]\nUnidad='g'\n", [](TFields& f) { f.Unidad = u"g"; }},
        {"ANSI text", "[Bascula]\nUnidad=\xb5g\n", [](TFields& f) { f.Unidad = u"µg"; }},
        {"names in other case", "[comunicacion]\nport=COM7\nBAUDRATE=19200\n",
         [](TFields& f) {
             f.Port = u"COM7";
             f.BaudRate = 19200;
         }},
        {"keys in the other section are not read",
         "[Bascula]\nPort=COM9\n[Comunicacion]\nProtocolo=3\n", [](TFields&) {}},
        {"duplicate key: the first wins", "[Comunicacion]\nPort=COM2\nPort=COM3\n",
         [](TFields& f) { f.Port = u"COM2"; }},
        {"values without range checks",
         "[Comunicacion]\nParity=7\nBaudRate=0\n[Bascula]\n"
         "Protocolo=9\nDecimales=-2\n",
         [](TFields& f) {
             // Load hands on numbers that make no sense for a scale or a port, so code that uses
             // these fields cannot rely on a range.
             f.Parity = 7;
             f.BaudRate = 0;
             f.Protocolo = 9;
             f.Decimales = -2;
         }},
        {"command then an empty line", "[Bascula]\r\nPollingCommand=P\r\n\r\n",
         [](TFields& f) { f.PollingCommand = u"P"; }},
        {"keys before any section", "Port=COM4\n[Comunicacion]\n", [](TFields&) {}},
        {"lines that are no keys", "[Comunicacion]\n;Port=COM4\nPort\ngarbage\n", [](TFields&) {}},
        {"every key, LF ends, no final line end",
         "[Comunicacion]\nPort=COM3\nBluetoothDeviceName=HC-05\nBaudRate=115200\nDataBits=7\n"
         "Parity=2\nStopBits=1\nFlowControl=1\nAutoConnect=1\n[Bascula]\nProtocolo=4\n"
         "PollingEnabled=1\nPollingCommand=W\nPollingIntervalMs=1000\nUnidad=lb\nDecimales=0\n"
         "Simulacion=0",
         [](TFields& f) {
             // Simulacion=0 is the last line and has no line end. Seed holds true there, so the
             // false expected here proves that an unterminated last line is read.
             f = {u"COM3", u"HC-05", 115200, 7,    2,     1, 1,    4,
                  true,    u"W",     1000,   true, u"lb", 0, false};
         }},
    };
    for (const auto& c : cases) {
        WriteBytes(File, c.file);
        TBasculaConfig config(File);
        // Must come before Load; afterwards it would overwrite what the file gave.
        SetFields(config, Seed);
        config.Load();
        TFields expected = Seed;
        c.change(expected);
        EXPECT_EQ(FieldsOf(config), expected) << c.name;
    }
}

TEST_F(Settings, DefaultsAreSavedInThisLayout) {
    TBasculaConfig(File).Save();
    // Pins the whole file: section and key order, CRLF ends, one empty line between the sections
    // and nothing in front of the first bracket. DecimalesTrama is absent because it was never
    // set.
    EXPECT_EQ(ReadBytes(File), "[Comunicacion]\r\n"
                               "Port=COM1\r\n"
                               "BluetoothDeviceName=DSD TECH SH-B35\r\n"
                               "BaudRate=9600\r\n"
                               "DataBits=8\r\n"
                               "Parity=0\r\n"
                               "StopBits=0\r\n"
                               "FlowControl=0\r\n"
                               "AutoConnect=0\r\n"
                               "\r\n"
                               "[Bascula]\r\n"
                               "Protocolo=0\r\n"
                               "PollingEnabled=0\r\n"
                               "PollingCommand=P\\r\\n\r\n"
                               "PollingIntervalMs=300\r\n"
                               "Unidad=kg\r\n"
                               "Decimales=3\r\n"
                               "Simulacion=0\r\n");
    // The settings file must be the only entry, so a helper file used while saving may not remain.
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"bascula_config.ini"});
}

TEST_F(Settings, SavedDefaultsLoadBackWithTheCommandWhole) {
    TBasculaConfig(File).Save();
    TBasculaConfig c(File);
    // Without this the object would already hold the defaults and the comparison would pass even
    // if Load read nothing.
    SetFields(c, Seed);
    c.Load();
    EXPECT_EQ(FieldsOf(c), Defaults);
}

// The decimals of frames without a point: kept across a restart once set, back to the
// formats' own defaults (-1) too; a file that never set them gains no line.
TEST_F(Settings, DecimalesTramaRoundTrip) {
    TBasculaConfig(File).Save();
    EXPECT_EQ(ReadBytes(File).find("DecimalesTrama"), std::string::npos);
    // The order matters: by the time -1 is saved the line already exists from the earlier rounds,
    // so -1 has to be written over the 0. Leaving the line out or untouched would bring back the
    // old number.
    for (int v : {2, 0, -1}) {
        TBasculaConfig c(File);
        c.SetDecimalesTrama(v);
        c.Save();
        TBasculaConfig leido(File);
        leido.Load();
        EXPECT_EQ(leido.DecimalesTrama(), v);
        // The line ends on both sides make this match a whole line; without the closing one, a
        // search for 2 would also accept 20.
        EXPECT_NE(ReadBytes(File).find("\r\nDecimalesTrama=" + std::to_string(v) + "\r\n"),
                  std::string::npos)
            << ReadBytes(File);
    }
}

// The request command keeps every character across a restart, or the scale is asked with
// a request it does not answer.
TEST_F(Settings, PollingCommandReadsBackExactly) {
    // A blank is escaped where it stands at an end of the command. Of a matching pair of quotes
    // only the opening one is escaped, which is enough to stop the reader from taking the pair
    // off; the mixed pair "P' is no pair and is stored bare.
    struct Case {
        String command;
        const char* stored; // the value as the file holds it
    } cases[] = {
        {u"P\r\n", "P\\r\\n"},
        {u"W\r\n", "W\\r\\n"},
        {u"\x05", "\\x05"},
        {u"\x02P\x03", "\\x02P\\x03"},
        {u"\r", "\\r"},
        {u"S\tI\x7F", "S\\tI\\x7F"},
        {u"a\\r", "a\\\\r"}, // a real backslash before an r
        {u"\\x41", "\\\\x41"},
        {u" P ", "\\x20P\\x20"}, // the reader would trim them
        {u" ", "\\x20"},
        {u"\"P\"", "\\x22P\""}, // and take off the quotes
        {u"'P'", "\\x27P'"},
        {u"\"P'", "\"P'"},
        {u"", ""},
        {u"READ", "READ"},
    };
    for (const auto& c : cases) {
        TBasculaConfig saved(File);
        saved.SetPollingCommand(c.command);
        saved.Save();
        // Checks the stored form as well as the value read back below, since an encoder and a
        // decoder with the same mistake would still agree with each other.
        EXPECT_NE(ReadBytes(File).find(std::string("\r\nPollingCommand=") + c.stored + "\r\n"),
                  std::string::npos)
            << ToUtf8(HexRender(c.command)) << "\n"
            << ReadBytes(File);
        TBasculaConfig loaded(File);
        loaded.Load();
        EXPECT_EQ(loaded.PollingCommand(), c.command) << ToUtf8(HexRender(c.command));
    }
}

// Files written before the escapes hold the bare command; a backslash that starts no
// escape stays as it is.
// Whether the file held a command: an empty one counts, a missing key or file does not.
TEST_F(Settings, PollingCommandStoredOrNot) {
    // The command's value cannot answer this question, because a fresh object already holds P with
    // CR and LF. The key counts only in its own section, and the case of section and key names
    // does not matter.
    const struct {
        const char* file; // nullptr: no file
        bool stored;
    } cases[] = {
        {nullptr, false},
        {"[Bascula]\r\nDecimales=2\r\n", false},
        {"[Comunicacion]\r\nPollingCommand=Q\r\n", false},
        {"[Bascula]\r\nPollingCommand=\r\n", true},
        {"[bascula]\r\npollingcommand=SI\\r\\n\r\n", true},
    };
    for (const auto& c : cases) {
        if (c.file)
            WriteBytes(File, c.file);
        else
            fs::remove(File);
        TBasculaConfig loaded(File);
        // The flag tells about the last Load, not about the disk: it is false here even when the
        // file already holds a command.
        EXPECT_FALSE(loaded.PollingCommandGuardado());
        loaded.Load();
        EXPECT_EQ(loaded.PollingCommandGuardado(), c.stored) << (c.file ? c.file : "no file");
    }
}

TEST_F(Settings, PollingCommandOfAnOlderFile) {
    // A backslash is kept when what follows makes no escape: the d in C:\dir, the end of the text,
    // or \x with a single digit. In the last case the outer blanks are trimmed, yet the CR and LF
    // written as escapes survive.
    struct Case {
        const char* value;
        String command;
    } cases[] = {
        {"P", u"P"},     {"", u""},         {"C:\\dir", u"C:\\dir"},
        {"P\\", u"P\\"}, {"\\x4", u"\\x4"}, {" P\\r\\n ", u"P\r\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(File, std::string("[Bascula]\r\nPollingCommand=") + c.value + "\r\n");
        TBasculaConfig loaded(File);
        loaded.Load();
        EXPECT_EQ(loaded.PollingCommand(), c.command) << c.value;
    }
}

TEST_F(Settings, SaveThenLoadGivesTheSameValues) {
    // The second row holds the limits of int, signs of the file's own syntax inside a value, and
    // an empty Unidad that must not come back as kg. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int.
    const TFields values[] = {
        Seed,
        {u"/dev/ttyUSB0", u"Báscula ñ €", -1, 0, -2147483647 - 1, 2147483647, -7, 123, true,
         u"READ;=[x]", 0, true, u"", -3, true},
    };
    for (const auto& v : values) {
        TBasculaConfig saved(File);
        SetFields(saved, v);
        saved.Save();
        TBasculaConfig loaded(File);
        loaded.Load();
        EXPECT_EQ(FieldsOf(loaded), v);
    }
}

TEST_F(Settings, TextsThatTheFileCannotHold) {
    // Unlike the polling command, Port is stored without escapes, so it comes back only up to its
    // first CR or LF and without outer blanks or quotes. A character the file's encoding lacks
    // becomes a question mark.
    struct Case {
        String saved;
        String loaded;
    } cases[] = {
        {u"P\r\n", u"P"}, {u"x\r\n[Bascula]\r\nProtocolo=5", u"x"},
        {u"a\rb", u"a"},  {u" COM5 ", u"COM5"},
        {u"\"q\"", u"q"}, {u"中", u"?"},
    };
    for (const auto& c : cases) {
        TBasculaConfig saved(File);
        saved.SetPort(c.saved);
        saved.Save();
        TBasculaConfig loaded(File);
        loaded.Load();
        TFields expected = Defaults;
        expected.Port = c.loaded;
        // Compares all fields, not just Port: if the text after the line break reached the file as
        // lines of its own, Protocolo would load as 5 instead of 0.
        EXPECT_EQ(FieldsOf(loaded), expected) << ToUtf8(c.saved);
    }
}

TEST_F(Settings, SaveKeepsEveryOtherLineByteForByte) {
    WriteBytes(File, "; Pesalink\n"
                     "[Ventana]\n"
                     "  Ancho = 800 \n"
                     "\n"
                     "[comunicacion]\n"
                     "port=COM3\n"
                     "Extra=\"sin tocar\"\n"
                     "[Otra]\n"
                     "Port=COM9\n"
                     "junk line\xff\x01\n"
                     "\n"
                     "[Bascula]\n"
                     "Unidad=lb\n"
                     "Decimales=2\n"
                     "Nota=x\n"
                     "Unidad=oz\n"
                     "\n"
                     "[Fin]\n"
                     "K=1");
    TBasculaConfig c(File);
    c.Load();
    c.SetPort(u"COM4");
    c.Save();
    // A known key is changed in place and keeps its spelling, as port does. Missing keys go after
    // the section's last filled line, before the empty line that closes it, and take the file's LF
    // ends. The second Unidad stays because only the first one counts.
    EXPECT_EQ(ReadBytes(File), "; Pesalink\n"
                               "[Ventana]\n"
                               "  Ancho = 800 \n"
                               "\n"
                               "[comunicacion]\n"
                               "port=COM4\n"
                               "Extra=\"sin tocar\"\n"
                               "BluetoothDeviceName=DSD TECH SH-B35\n"
                               "BaudRate=9600\n"
                               "DataBits=8\n"
                               "Parity=0\n"
                               "StopBits=0\n"
                               "FlowControl=0\n"
                               "AutoConnect=0\n"
                               "[Otra]\n"
                               "Port=COM9\n"
                               "junk line\xff\x01\n"
                               "\n"
                               "[Bascula]\n"
                               "Unidad=lb\n"
                               "Decimales=2\n"
                               "Nota=x\n"
                               "Unidad=oz\n"
                               "Protocolo=0\n"
                               "PollingEnabled=0\n"
                               "PollingCommand=P\\r\\n\n"
                               "PollingIntervalMs=300\n"
                               "Simulacion=0\n"
                               "\n"
                               "[Fin]\n"
                               "K=1");
    const std::string once = ReadBytes(File);
    // The keys added by the first save must now be found and reused; a second save that appended
    // them again would make the file grow each time.
    c.Save();
    EXPECT_EQ(ReadBytes(File), once);
}

TEST_F(Settings, DirectoryInPlaceOfTheFile) {
    fs::create_directory(File);
    WriteBytes(File / "inside", "[Bascula]\nDecimales=2\n");
    TBasculaConfig c(File);
    SetFields(c, Seed);
    c.Load();
    EXPECT_EQ(FieldsOf(c), Seed);
    try {
        c.Save();
        // FAIL records the failure and returns from the test, so the handler below sees only what
        // Save throws.
        FAIL() << "Save into a directory succeeded";
    } catch (const EConfigWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("No se pudo escribir el archivo de configuración " +
                                             File.string() + ": "),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(fs::is_directory(File));
    EXPECT_EQ(ReadBytes(File / "inside"), "[Bascula]\nDecimales=2\n");
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"bascula_config.ini"});
}

// A folder that cannot be written whatever the user's rights: its path runs through a file.
TEST_F(Settings, FolderThatCannotBeWritten) {
    WriteBytes(Dir.Path() / "carpeta", "a file, not a folder");
    const fs::path file = Dir.Path() / "carpeta" / "bascula_config.ini";
    TBasculaConfig c(file);
    c.Load();
    EXPECT_EQ(FieldsOf(c), Defaults);
    try {
        c.Save();
        FAIL() << "Save succeeded";
    } catch (const EConfigWriteError& e) {
        const std::string what = e.what();
        const std::string prefix =
            "No se pudo escribir el archivo de configuración " + file.string() + ": ";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The reason after the prefix is the system's and varies, so it only has to be
        // present.
        EXPECT_EQ(what.rfind(prefix, 0), 0u) << what;
        EXPECT_GT(what.size(), prefix.size()) << "no reason given";
    }
    EXPECT_EQ(ReadBytes(Dir.Path() / "carpeta"), "a file, not a folder");
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"carpeta"});
}

TEST_F(Settings, WriteProtectedFileIsLeftAlone) {
    const std::string old = "[Bascula]\r\nDecimales=2\r\n";
    WriteBytes(File, old);
    fs::permissions(File, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Tries the protection itself instead of asking for the user's identity. Opening for append
    // and writing nothing leaves the content as it was.
    if (!ReadOnlyBindsEveryone && std::ofstream(File, std::ios::app)) {
        fs::permissions(File, fs::perms::owner_write, fs::perm_options::add);
        GTEST_SKIP() << "this user writes to write-protected files";
    }
    TBasculaConfig c(File);
    c.Load();
    EXPECT_EQ(c.Decimales(), 2);
    // On POSIX systems the folder is still writable, so renaming a new file over this one would
    // work. Save must respect the protection of the file itself and throw.
    EXPECT_THROW(c.Save(), EConfigWriteError);
    fs::permissions(File, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ReadBytes(File), old);
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"bascula_config.ini"});
}

TEST_F(Settings, FileTooLargeToBeSettings) {
    const std::size_t cap = 1024 * 1024;
    struct Case {
        std::size_t size;
        bool read;
    } cases[] = {{cap, true}, {cap + 1, false}, {50 * cap, false}};
    // The limit is inclusive: 1048576 bytes are still read, one byte more is not.
    for (const auto& k : cases) {
        std::string text = "[Bascula]\r\nDecimales=2\r\n";
        // The padding forms one long line of blanks without a line end. That is why the expected
        // text below has the missing [Bascula] keys in front of it and a line end after it, before
        // the new section.
        text.resize(k.size, ' ');
        WriteBytes(File, text);
        TBasculaConfig c(File);
        c.Load();
        EXPECT_EQ(c.Decimales(), k.read ? 2 : 3) << k.size;
        if (k.read) {
            c.Save();
            const std::string padding =
                text.substr(std::string("[Bascula]\r\nDecimales=2\r\n").size());
            EXPECT_EQ(ReadBytes(File),
                      "[Bascula]\r\nDecimales=2\r\nProtocolo=0\r\nPollingEnabled=0\r\n"
                      "PollingCommand=P\\r\\n\r\nPollingIntervalMs=300\r\nUnidad=kg\r\n"
                      "Simulacion=0\r\n" +
                          padding +
                          "\r\n[Comunicacion]\r\nPort=COM1\r\nBluetoothDeviceName=DSD TECH "
                          "SH-B35\r\nBaudRate=9600\r\nDataBits=8\r\nParity=0\r\nStopBits=0\r\n"
                          "FlowControl=0\r\nAutoConnect=0\r\n");
        } else {
            // The object never took in this content, so writing its values would destroy text it
            // knows nothing about.
            EXPECT_THROW(c.Save(), EConfigWriteError) << k.size;
            EXPECT_EQ(ReadBytes(File), text) << k.size;
        }
    }
}

// Files as they are found in the field. Saving settles the file: a text that began or ended
// with blanks or quotes is written bare, so it reads back trimmed once; from then on a load
// and a save change nothing.
TEST_F(Settings, RegressionInputs) {
    struct Case {
        const char* file;
        std::function<void(TFields&)> change; // applied to Defaults
    } cases[] = {
        {"written_by_windows.ini",
         [](TFields& f) {
             f.Port = u"COM3";
             f.AutoConnect = true;
             f.Protocolo = 2;
             f.PollingEnabled = true;
             f.PollingCommand = u"P";
             f.PollingIntervalMs = 500;
             f.Decimales = 2;
         }},
        {"hand_edited_lf.ini",
         [](TFields& f) {
             f.Port = u"COM5 ";
             f.BaudRate = 19200;
             f.Parity = 2;
             f.Unidad = u"lb";
             f.Decimales = 1;
             f.PollingCommand = u"";
         }},
        {"duplicates_and_split.ini",
         [](TFields& f) {
             f.Port = u"COM2";
             f.BaudRate = 19200;
         }},
        {"lone_cr.ini",
         [](TFields& f) {
             f.Port = u"COM6";
             f.DataBits = 7;
             f.Decimales = 1;
         }},
        {"no_equals_and_brackets.ini", [](TFields& f) { f.Decimales = 4; }},
        {"binary_junk.ini", [](TFields& f) { f.Decimales = 1; }},
        {"nul_bytes.ini",
         [](TFields& f) {
             // The length is given because the text contains a NUL; built from the bare literal,
             // the string would end after CO.
             f.Port = String(u"CO\0M1", 5);
             f.Unidad = u"";
         }},
    };
    std::size_t tested = 0;
    for (const auto& entry : fs::directory_iterator(PESALINK_INI_DATA)) {
        const std::string name = entry.path().filename().string();
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const Case& k) { return name == k.file; });
        // Together with the count after the loop this ties table and folder both ways: a sample
        // without an expectation stops here, and an expectation whose sample is missing leaves the
        // count too low.
        ASSERT_NE(c, std::end(cases)) << "no expectation for " << name;
        ++tested;
        fs::copy_file(entry.path(), File, fs::copy_options::overwrite_existing);
        TBasculaConfig first(File);
        first.Load();
        TFields expected = Defaults;
        c->change(expected);
        EXPECT_EQ(FieldsOf(first), expected) << name;

        first.Save();
        // The second object is the reference, not the first. A Port of "COM5 " read from quotes is
        // saved bare and comes back as COM5, so the first save may change a value; the third load
        // and save may not.
        TBasculaConfig second(File);
        second.Load();
        second.Save();
        const std::string settled = ReadBytes(File);
        TBasculaConfig third(File);
        third.Load();
        EXPECT_EQ(FieldsOf(third), FieldsOf(second)) << name;
        third.Save();
        EXPECT_EQ(ReadBytes(File), settled) << name;
    }
    EXPECT_EQ(tested, std::size(cases));
}
