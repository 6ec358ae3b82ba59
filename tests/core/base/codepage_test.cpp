/*
 * Converts bytes to text and back, checking all 256 byte values, selected rows of the table, and
 * characters the code page lacks.
 */
#include <gtest/gtest.h>

#include "codepage.h"

TEST(Codepage, EveryByteDecodesToOneCharAndBack) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    const String text = AnsiToString(all);
    ASSERT_EQ(text.size(), 256u);
    // Only the ASCII half is compared by value; the round trip below covers the upper half,
    // failing if two bytes share a character.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(text[i], static_cast<char16_t>(i));
    EXPECT_EQ(StringToAnsi(text), all);
}

// The 1252 rows that differ from Latin-1, and the five undefined bytes.
TEST(Codepage, Windows1252Table) {
    struct Case {
        std::uint8_t byte;
        char16_t ch;
    } cases[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
                 {0x90, 0x0090}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0x99, 0x2122},
                 {0xE1, u'á'},   {0xD1, u'Ñ'},   {0xA0, 0x00A0}};
    for (const auto& c : cases) {
        const std::uint8_t b[] = {c.byte};
        EXPECT_EQ(AnsiToString(b), String(1, c.ch)) << int(c.byte);
    }
}

TEST(Codepage, UnmappableBecomesQuestionMark) {
    const std::vector<std::uint8_t> expected = {'a', '?', 'b', '?'};
    // U+4E2D and U+0100 each yield one '?', so later characters keep their positions.
    EXPECT_EQ(StringToAnsi(u"a\u4E2Db\u0100"), expected);
    EXPECT_TRUE(StringToAnsi(u"").empty());
}
