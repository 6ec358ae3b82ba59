/*
 * Feeds small INI texts to TIniFile from memory and checks what it reads and which bytes it gives
 * back. The reading tests go through Doc and Read or the typed readers, while the writing tests
 * edit a document and compare Bytes() with the exact expected text. Many tests are tables whose
 * rows build a fresh document, so no row depends on an earlier one. The junk and
 * untouched-document tests hold the parser to a further rule: bytes nobody edited come back
 * unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "IniFile.h"

namespace {

// The span only points into the caller's text. Some tests build a document from a temporary string
// and read it in a later statement, so TIniFile has to keep its own copy.
std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string AsText(const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

TIniFile Doc(std::string_view s) {
    return TIniFile(AsBytes(s));
}

// Turns the bool-plus-output call into an optional. The marker text is there to prove, on each
// miss, that ReadString left the caller's variable alone, which callers that preload a default
// depend on.
std::optional<String> Read(const TIniFile& ini, std::u16string_view section,
                           std::u16string_view key) {
    String v = u"<untouched>";
    if (!ini.ReadString(section, key, v)) {
        EXPECT_EQ(v, u"<untouched>");
        return std::nullopt;
    }
    return v;
}

// Quotes a found value so that an empty one prints as "" and cannot be confused with a missing
// key, printed as none.
std::string Show(const std::optional<String>& v) {
    if (!v)
        return "none";
    std::string r(1, '"');
    r += ToUtf8(*v);
    r += '"';
    return r;
}

} // namespace

// ---- value forms ----

TEST(IniRead, ValueForms) {
    // Blanks outside quotes go first, then one matching pair of quotes. So K= "abc" gives abc, a
    // quoted " abc " keeps its inner blanks, ''abc'' still has one pair left, and a lone or
    // mismatched quote is ordinary text.
    struct Case {
        const char* line;
        std::optional<String> expected;
    } cases[] = {
        {"K=abc", u"abc"},
        {"K= abc ", u"abc"},
        {"K=\tabc\t ", u"abc"},
        // The Windows reader's blanks: space, TAB, VT, FF, Ctrl-Z; other controls are text.
        {"K=\13\14\32abc\32\14\13", u"abc"}, // VT FF ^Z, in octal
        {"K=\1abc\37", u"\1abc\37"},
        {"K= \x05 ", u"\x05"},
        {"K=\x1b[0m", u"\x1b[0m"},
        {"K=", u""},
        {"K=   ", u""},
        {"K=\"abc\"", u"abc"},
        {"K='abc'", u"abc"},
        {"K=\" abc \"", u" abc "},
        {"K= \"abc\" ", u"abc"},
        {"K=''abc''", u"'abc'"},
        {"K=\"abc'", u"\"abc'"},
        {"K=\"", u"\""},
        {"K=\"\"", u""},
        {"K=a \"b\" c", u"a \"b\" c"},
        {"K=a=b", u"a=b"},
        {" K = v", u"v"},
        {"k=v", u"v"},
        {"K\t=v", u"v"},
        {"K=caf\xe9 \xb5g", u"café µg"},
        {"K", std::nullopt},
        {";K=v", std::nullopt},
        {"KK=v", std::nullopt},
        {"=v", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("[S]\r\n") + c.line + "\r\n";
        EXPECT_EQ(Read(Doc(text), u"S", u"K"), c.expected) << c.line << " -> " << Show(c.expected);
    }
}

TEST(IniRead, EmbeddedNulIsPartOfTheValue) {
    // The explicit length of 10 is needed because a string built from the bare literal would end
    // at the NUL.
    const std::string text("[S]\nK=a\0b\n", 10);
    EXPECT_EQ(Read(Doc(text), u"S", u"K"), String(u"a\0b", 3));
}

TEST(IniRead, ValueIsCutAt2047Characters) {
    const std::string longValue(3000, 'x');
    // The value is 3002 characters with its quotes. Cutting before unquoting would drop the
    // closing quote and leave the opening one as the first character.
    const auto v = Read(Doc("[S]\nK=\"" + longValue + "\"\n"), u"S", u"K");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), TIniFile::MaxValueLength);
    EXPECT_EQ(v->front(), u'x'); // the quotes went before the cut
    // A value of exactly 2047 characters is at the limit and stays whole.
    EXPECT_EQ(Read(Doc("[S]\nK=" + std::string(2047, 'y') + "\n"), u"S", u"K")->size(), 2047u);
}

TEST(IniRead, Integers) {
    // Decimal text must fit a signed 32-bit int, so 2147483648 is refused. Hex, after 0x or $, may
    // fill all 32 bits and is taken as a bit pattern: $FFFFFFFF gives -1 and $100000000 is
    // refused. A sign before hex is refused too.
    struct Case {
        const char* value;
        std::optional<int> expected;
    } cases[] = {
        {"9600", 9600},
        {"+12", 12},
        {"-5", -5},
        {"0", 0},
        {"007", 7},
        {"0x2580", 9600},
        {"0X2580", 9600},
        {"$2580", 9600},
        {"$abcDEF", 0xABCDEF},
        {"0x7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},
        {"0x80000000", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"  42  ", 42},
        {"\"42\"", 42},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"18446744073709552000", std::nullopt},
        {"$100000000", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"0xG1", std::nullopt},
        {"-0x10", std::nullopt},
        {"-$10", std::nullopt},
        {"+", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto& c : cases) {
        const TIniFile ini = Doc(std::string("[S]\nK=") + c.value + "\n");
        // 777 stands in for a caller's default; rows with no expected number require it to survive
        // the failed read.
        int v = 777;
        const bool ok = ini.ReadInteger(u"S", u"K", v);
        EXPECT_EQ(ok, c.expected.has_value()) << c.value;
        EXPECT_EQ(v, c.expected.value_or(777)) << c.value;
    }
    int v = 777;
    EXPECT_FALSE(Doc("[S]\n").ReadInteger(u"S", u"K", v));
    EXPECT_EQ(v, 777);
}

TEST(IniRead, Booleans) {
    // In accepted rows start is the opposite of the expected value, so a reader that returned true
    // without storing anything would fail. In refused rows the two are equal, because the variable
    // must keep its value. Words such as true are refused; any nonzero integer counts as true.
    struct Case {
        const char* value;
        bool start;
        bool ok;
        bool expected;
    } cases[] = {
        {"1", false, true, true},      {"0", true, true, false},     {"2", false, true, true},
        {"-1", false, true, true},     {"$0", true, true, false},    {"0x10", false, true, true},
        {"true", false, false, false}, {"false", true, false, true}, {"", true, false, true},
        {"yes", false, false, false},
    };
    for (const auto& c : cases) {
        bool v = c.start;
        EXPECT_EQ(Doc(std::string("[S]\nB=") + c.value).ReadBool(u"S", u"B", v), c.ok) << c.value;
        EXPECT_EQ(v, c.expected) << c.value;
    }
}

// ---- sections, keys, lines ----

TEST(IniRead, SectionsKeysAndLines) {
    // A section name ends at the first closing bracket and matches without regard to ASCII case.
    // When a section appears twice, the search goes on into the later part if the first lacks the
    // key; if both have it, the earlier one wins.
    struct Case {
        const char* name;
        std::string text;
        std::optional<String> expected; // section "Bascula", key "Unidad"
    } cases[] = {
        {"case of names", "[bAsCuLa]\nuNiDaD=g\n", u"g"},
        {"blanks around the name", "  [ Bascula ]  \nUnidad=g\n", u"g"},
        {"text after the bracket", "[Bascula] ; scale\nUnidad=g\n", u"g"},
        {"a second bracket later", "[Bascula] ; [x] ]\nUnidad=g\n", u"g"},
        {"empty name", "[]\nUnidad=g\n", std::nullopt},
        {"bracket never closed", "[Bascula\nUnidad=g\n", std::nullopt},
        {"key before any section", "Unidad=g\n[Bascula]\n", std::nullopt},
        {"key in another section", "[Otra]\nUnidad=g\n[Bascula]\n", std::nullopt},
        {"section after ours", "[Bascula]\nUnidad=g\n[Otra]\nUnidad=lb\n", u"g"},
        {"duplicate key: first wins", "[Bascula]\nUnidad=g\nUnidad=lb\n", u"g"},
        {"section in two parts", "[Bascula]\nX=1\n[Otra]\n[Bascula]\nUnidad=g\n", u"g"},
        {"first part wins", "[Bascula]\nUnidad=g\n[bascula]\nUnidad=lb\n", u"g"},
        {"CR LF", "[Bascula]\r\nUnidad=g\r\n", u"g"},
        {"lone CR", "[Bascula]\rUnidad=g\r", u"g"},
        {"mixed line ends", "[Otra]\r\nA=1\n[Bascula]\rUnidad=g\r\n", u"g"},
        {"no final line end", "[Bascula]\nUnidad=g", u"g"},
        {"value then an empty line", "[Bascula]\r\nUnidad=P\r\n\r\nX=1\r\n", u"P"},
        {"empty file", "", std::nullopt},
        {"only line ends", "\n\r\n\r\r\n", std::nullopt},
        {"comment line", "[Bascula]\n;Unidad=lb\nUnidad=g\n", u"g"},
        {"line without =", "[Bascula]\nUnidad\nUnidad=g\n", u"g"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Doc(c.text), u"Bascula", u"Unidad"), c.expected) << c.name;
}

TEST(IniRead, BinaryJunkAroundAValidSection) {
    std::string junk;
    // A fixed seed gives the same junk on each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is used because the low bits of this kind of generator repeat after short
        // cycles.
        char c = static_cast<char>(seed >> 24);
        // Without brackets or line ends, the junk stays a single line and cannot open a section of
        // its own before or after the real one.
        if (c == '[' || c == '\n' || c == '\r')
            c = 'x';
        junk.push_back(c);
    }
    const std::string text = junk + "\n[Bascula]\nUnidad=g\n" + junk;
    const TIniFile ini = Doc(text);
    EXPECT_EQ(Read(ini, u"Bascula", u"Unidad"), String(u"g"));
    EXPECT_EQ(AsText(ini.Bytes()), text);
}

TEST(IniRead, EveryByteValueParsesAndWritesBackUnchanged) {
    std::string all;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            all.push_back(static_cast<char>((b * 7 + round) & 0xFF));
    const TIniFile ini = Doc(all);
    EXPECT_EQ(AsText(ini.Bytes()), all);
}

// ---- writing ----

TEST(IniWrite, NewDocumentUsesCrLfAndABlankLineBetweenSections) {
    // With no existing text to take a line end from, CR LF is used. Sections and keys appear in
    // the order they were first written.
    TIniFile ini;
    ini.WriteString(u"Comunicacion", u"Port", u"COM1");
    ini.WriteInteger(u"Comunicacion", u"BaudRate", -9600);
    ini.WriteBool(u"Bascula", u"Simulacion", true);
    ini.WriteBool(u"Bascula", u"PollingEnabled", false);
    EXPECT_EQ(AsText(ini.Bytes()), "[Comunicacion]\r\nPort=COM1\r\nBaudRate=-9600\r\n\r\n"
                                   "[Bascula]\r\nSimulacion=1\r\nPollingEnabled=0\r\n");
}

TEST(IniWrite, EditsTouchOnlyTheirLines) {
    // A replaced line is rebuilt as key=value: the key's spelling stays, but its indentation,
    // spaces around the equals sign and quotes go. A new key lands after the last nonblank line of
    // the section's first part. A new section gets a blank line before it unless the text is empty
    // or already ends in one. The first line end found decides the style of added lines, even when
    // later ones differ.
    struct Case {
        const char* name;
        std::string before;
        std::string after; // after writing Unidad=lb into Bascula
    } cases[] = {
        {"replace in place, other lines as they were",
         "; comment\r\n[Otra]\r\n  Raro = 1  "
         "\r\nUnidad=x\r\n\r\n[Bascula]\r\nA=1\r\nUnidad=kg\r\nZ=9\r\n",
         "; comment\r\n[Otra]\r\n  Raro = 1  "
         "\r\nUnidad=x\r\n\r\n[Bascula]\r\nA=1\r\nUnidad=lb\r\nZ=9\r\n"},
        {"key keeps the file's spelling", "[bascula]\n  unidad = \"kg\" \n",
         "[bascula]\nunidad=lb\n"},
        {"first of duplicate keys", "[Bascula]\nUnidad=a\nUnidad=b\n",
         "[Bascula]\nUnidad=lb\nUnidad=b\n"},
        {"key in the second part of a section", "[Bascula]\nA=1\n[X]\n[Bascula]\nUnidad=g\n",
         "[Bascula]\nA=1\n[X]\n[Bascula]\nUnidad=lb\n"},
        {"added key goes before the blank lines", "[Bascula]\nA=1\n;c\n\n\n[X]\nB=2\n",
         "[Bascula]\nA=1\n;c\nUnidad=lb\n\n\n[X]\nB=2\n"},
        {"added to an empty section", "[Bascula]\n[X]\n", "[Bascula]\nUnidad=lb\n[X]\n"},
        {"added to the first part", "[Bascula]\nA=1\n\n[X]\n[Bascula]\nB=2\n",
         "[Bascula]\nA=1\nUnidad=lb\n\n[X]\n[Bascula]\nB=2\n"},
        {"last line without line end is replaced as is", "[Bascula]\nUnidad=kg",
         "[Bascula]\nUnidad=lb"},
        {"last line without line end gets one", "[Bascula]\nA=1", "[Bascula]\nA=1\nUnidad=lb\n"},
        {"new section after a file without line end", "[X]\nA=1",
         "[X]\nA=1\n\n[Bascula]\nUnidad=lb\n"},
        {"new section after a blank line", "[X]\r\nA=1\r\n\r\n",
         "[X]\r\nA=1\r\n\r\n[Bascula]\r\nUnidad=lb\r\n"},
        {"keys before any section are not ours", "Unidad=kg\n",
         "Unidad=kg\n\n[Bascula]\nUnidad=lb\n"},
        {"line without = is not the key", "[Bascula]\nUnidad\n", "[Bascula]\nUnidad\nUnidad=lb\n"},
        {"lone CR file stays CR", "[Bascula]\rA=1\r", "[Bascula]\rA=1\rUnidad=lb\r"},
        {"first line end sets the style", "[X]\nA=1\r\n", "[X]\nA=1\r\n\n[Bascula]\nUnidad=lb\n"},
        {"empty file", "", "[Bascula]\r\nUnidad=lb\r\n"},
    };
    for (const auto& c : cases) {
        TIniFile ini = Doc(c.before);
        ini.WriteString(u"Bascula", u"Unidad", u"lb");
        EXPECT_EQ(AsText(ini.Bytes()), c.after) << c.name;
    }
}

TEST(IniWrite, UntouchedDocumentWritesBackIdentical) {
    // These texts mix line ends, leave the last line open, and include nameless keys and an
    // unclosed bracket. Rebuilding the output from parsed keys and values would lose such details.
    const char* texts[] = {
        "", "\n", "[A]", "[A]\r\nK=v\r\n\r\n", "x\ry\n\rz\r\n", "=\n=\n[", "[A]\nK=\"v\"\n\n\n"};
    for (const char* t : texts)
        EXPECT_EQ(AsText(Doc(t).Bytes()), t);
}

TEST(IniWrite, LineBreakInAValueCannotAddKeysOrSections) {
    TIniFile ini = Doc("[Bascula]\r\nProtocolo=0\r\n[Comunicacion]\r\n");
    // The value is cut at its first line break, so only x is stored. The three writes cover CR LF,
    // a lone LF and a lone CR, each of which the reader takes as a line end.
    ini.WriteString(u"Comunicacion", u"Port", u"x\r\n[Bascula]\r\nProtocolo=5");
    ini.WriteString(u"Comunicacion", u"BluetoothDeviceName", u"y\n[Otra]\nK=1");
    ini.WriteString(u"Comunicacion", u"Unidad", u"z\rW=2");
    EXPECT_EQ(AsText(ini.Bytes()), "[Bascula]\r\nProtocolo=0\r\n[Comunicacion]\r\nPort=x\r\n"
                                   "BluetoothDeviceName=y\r\nUnidad=z\r\n");
    // Parsing the output again checks what the next reader of the file would see, not just the
    // state of the edited object.
    const TIniFile reread(ini.Bytes());
    int protocolo = -1;
    EXPECT_TRUE(reread.ReadInteger(u"Bascula", u"Protocolo", protocolo));
    EXPECT_EQ(protocolo, 0);
    EXPECT_EQ(Read(reread, u"Otra", u"K"), std::nullopt);
    EXPECT_EQ(Read(reread, u"Comunicacion", u"W"), std::nullopt);
}

TEST(IniWrite, ValuesReadBackAsWritten) {
    struct Case {
        String written;
        String readBack;
    } cases[] = {
        {u"COM5", u"COM5"},
        {u"", u""},
        {u"DSD TECH SH-B35", u"DSD TECH SH-B35"},
        {u"a=b;c [d]", u"a=b;c [d]"},
        {u"café ñ µg €", u"café ñ µg €"},
        {u"it's \"x", u"it's \"x"},
        {u"中", u"?"},    // not in the code page
        {u"P\r\n", u"P"}, // a value holds one line
        {u"\r\nP", u""},
        {u" padded ", u"padded"},   // the reader trims
        {u"\"quoted\"", u"quoted"}, // and takes off one pair of quotes
        {u"'q'", u"q"},
    };
    for (const auto& c : cases) {
        TIniFile ini = Doc("[S]\nK=old\n");
        ini.WriteString(u"S", u"K", c.written);
        // A second document built from the output is read, so each row passes through both the
        // writer's code page conversion and the reader's trimming and unquoting. Text such as it's
        // "x survives because its ends are not a matching pair of quotes.
        EXPECT_EQ(Read(TIniFile(ini.Bytes()), u"S", u"K"), c.readBack) << ToUtf8(c.written);
    }
}
