/*
 * Exercises the text helpers on literal inputs: trimming, ASCII-only case folding, hex rendering,
 * integer conversion and UTF-8 conversion. The tests share no state, and each calls free functions
 * and compares their results directly. Table rows print the expected or rejected text on failure.
 */
#include <gtest/gtest.h>

#include "text.h"

TEST(Trim, RemovesCodesUpTo32FromBothEnds) {
    EXPECT_EQ(Trim(u"\x02  12.5 \x03\r\n"), u"12.5");
    EXPECT_EQ(Trim(u"\x01\x1F\x20"), u"");
    EXPECT_EQ(Trim(u""), u"");
    EXPECT_EQ(Trim(u" a b "), u"a b");
    EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0"); // no-break space is not a blank
}

TEST(UpperAZ, OnlyAsciiLetters) {
    EXPECT_EQ(UpperAZ(u"báscula kg Bascula"), u"BáSCULA KG BASCULA");
    EXPECT_EQ(UpperAZ(u"ñ{}az"), u"ñ{}AZ");
    EXPECT_TRUE(SameTextAZ(u"com3", u"COM3"));
    EXPECT_FALSE(SameTextAZ(u"cóm3", u"CÓM3x"));
    EXPECT_FALSE(SameTextAZ(u"á", u"Á"));
}

TEST(HexRender, TwoDigitsMinimumSpaceSeparated) {
    struct Case {
        String in;
        String out;
    } cases[] = {
        {u"0\r\n", u"30 0D 0A"}, {u"12.5", u"31 32 2E 35"}, {u"", u""},
        {u"\x00", u""}, // placeholder replaced below
        {u"\u20AC", u"20AC"},    {u"\u0100a", u"100 61"},
    };
    // A plain literal is measured up to its first NUL, so row 3 arrived as an empty string. Giving
    // the length builds the single NUL character that must render as 00.
    cases[3] = {String(1, u'\0'), u"00"};
    for (const auto& c : cases)
        EXPECT_EQ(HexRender(c.in), c.out) << ToUtf8(c.out);
}

TEST(Integers, RenderAndParse) {
    EXPECT_EQ(IntToStr(0), u"0");
    EXPECT_EQ(IntToStr(-42), u"-42");
    EXPECT_EQ(IntToStr(9223372036854775807LL), u"9223372036854775807");
    // The minimum is spelled as a subtraction because 9223372036854775808 does not fit a long long
    // before the minus is applied.
    EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), u"-9223372036854775808");
    long long v = 7;
    EXPECT_TRUE(TryStrToInt(u"-300", v));
    EXPECT_EQ(v, -300);
    EXPECT_TRUE(TryStrToInt(u"+12", v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(TryStrToInt(u"9223372036854775807", v));
    EXPECT_EQ(v, 9223372036854775807LL);
    EXPECT_TRUE(TryStrToInt(u"-9223372036854775808", v));
    EXPECT_EQ(v, -9223372036854775807LL - 1);
    // Out of range is not a number, however far: 2^64 and 2^64 + 384 once wrapped to 0 and 384.
    for (const char16_t* bad :
         {u"", u"-", u"12a", u" 1", u"99999999999999999999", u"9223372036854775808",
          u"-9223372036854775809", u"18446744073709551616", u"18446744073709552000",
          u"-18446744073709551616", u"000000000000000000000000000018446744073709551616"})
        EXPECT_FALSE(TryStrToInt(bad, v)) << ToUtf8(bad);
}

TEST(Utf8, RoundTripAndBadBytes) {
    const String s = u"Báscula € \U0001F600";
    EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
    EXPECT_EQ(ToUtf8(u"ó"), "\xC3\xB3");
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b"),
              u"a\uFFFDb");
}
