// Control characters as escapes and back: the polling box and the settings file share this.
#include <gtest/gtest.h>

#include "escapes.h"

TEST(Escapes, WrittenAndReadBack) {
    const struct {
        String real;
        String visto;
    } casos[] = {
        {u"P\r\n", u"P\\r\\n"},
        {u"P", u"P"},
        {u"", u""},
        {u"\x02W\x03", u"\\x02W\\x03"},
        {u"a\tb\x7F", u"a\\tb\\x7F"},
        {String(u"\0\x1F", 2), u"\\x00\\x1F"},
        {u"a\\r", u"a\\\\r"},
        {u"ñ€ \n", u"ñ€ \\n"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(EscaparControles(c.real), c.visto) << ToUtf8(c.visto);
        EXPECT_EQ(DesescaparControles(c.visto), c.real) << ToUtf8(c.visto);
    }
}

// What is no escape of ours stays as typed.
TEST(Escapes, ReadingTextWrittenWithoutThem) {
    const struct {
        String tecleado;
        String real;
    } casos[] = {
        {u"\\x0d\\x0a", u"\r\n"}, {u"P\\", u"P\\"},   {u"\\q", u"\\q"},     {u"\\x4", u"\\x4"},
        {u"\\xG1", u"\\xG1"},     {u"\\\\r", u"\\r"}, {u"\\X41", u"\\X41"}, {u"\\x414", u"A4"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DesescaparControles(c.tecleado), c.real) << ToUtf8(c.tecleado);
}
