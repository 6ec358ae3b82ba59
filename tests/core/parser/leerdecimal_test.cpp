// The number syntax every decoder shares.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>

#include "uBasculaParser.h"

namespace {

std::optional<double> Leer(const String& texto, char16_t sep = u'.') {
    double v = -777;
    if (!LeerDecimal(texto, sep, v)) {
        EXPECT_EQ(v, -777) << "a rejected text must leave the value alone";
        return std::nullopt;
    }
    return v;
}

struct Caso {
    const char16_t* texto;
    char16_t sep;
    std::optional<double> valor;
};

void Comprobar(const Caso& c) {
    const auto r = Leer(c.texto, c.sep);
    ASSERT_EQ(r.has_value(), c.valor.has_value()) << ToUtf8(c.texto);
    if (r) {
        EXPECT_EQ(*r, *c.valor) << ToUtf8(c.texto);
        EXPECT_EQ(std::signbit(*r), std::signbit(*c.valor)) << ToUtf8(c.texto);
    }
}

} // namespace

TEST(LeerDecimal, AcceptedForms) {
    const Caso casos[] = {
        {u" 12.5 ", u'.', 12.5},
        {u"12.5", u'.', 12.5},
        {u"1e3", u'.', 1000},
        {u"1E3", u'.', 1000},
        {u"1e+3", u'.', 1000},
        {u"25e-1", u'.', 2.5},
        {u"1e", u'.', 1}, // empty exponent means 0
        {u"1e-", u'.', 1},
        {u".", u'.', 0}, // a lone separator
        {u"+.", u'.', 0},
        {u".5", u'.', 0.5},
        {u"5.", u'.', 5},
        {u"-5", u'.', -5},
        {u"+5", u'.', 5},
        {u"-0", u'.', -0.0},
        {u"   -0012.340   ", u'.', -12.34},
        {u"1,5", u',', 1.5},
        {u"0012,34", u',', 12.34},
        {u"1.5e2", u'.', 150},
        {u".e5", u'.', 0},
        {u"0e999", u'.', 0},
        {u"1e-999", u'.', 0}, // below the smallest double: rounds to zero
        {u"-1e-999", u'.', -0.0},
        {u"1.7976931348623157e308", u'.', std::numeric_limits<double>::max()},
        {u"4.9406564584124654e-324", u'.', std::numeric_limits<double>::denorm_min()},
        {u"0.1", u'.', 0.1},
        {u"12.452", u'.', 12.452},
        {u"9007199254740993", u'.', 9007199254740992.0}, // ties to even
        {u"1;5", u';', 1.5},
    };
    for (const auto& c : casos)
        Comprobar(c);
}

TEST(LeerDecimal, RejectedForms) {
    const Caso casos[] = {
        {u"", u'.', {}},
        {u"   ", u'.', {}},
        {u"-", u'.', {}},
        {u"+", u'.', {}},
        {u"12.5kg", u'.', {}},
        {u"1,5", u'.', {}}, // only the given separator
        {u"1.5", u',', {}},
        {u"1.2.3", u'.', {}},
        {u"1,234.5", u'.', {}}, // no thousands separators
        {u"--5", u'.', {}},
        {u"e5", u'.', {}},
        {u"1 e5", u'.', {}},
        {u"1e5x", u'.', {}},
        {u"1e999", u'.', {}}, // never infinite
        {u"-1e999", u'.', {}},
        {u"1.8e308", u'.', {}},
        {u"1e99999999999999999999999", u'.', {}},
        {u"\t12", u'.', {}}, // only code 32 counts as a space
        {u"12\r", u'.', {}},
        {u"\u0661\u0662", u'.', {}}, // digits of other scripts are not digits
        {u"inf", u'.', {}},
        {u"nan", u'.', {}},
        {u"0x10", u'.', {}},
    };
    for (const auto& c : casos)
        Comprobar(c);
}

TEST(LeerDecimal, LongMantissasRoundCorrectly) {
    // 0.1 written with 1000 digits of its exact binary value's expansion prefix.
    String largo = u"0.1" + String(1000, u'0') + u"1";
    EXPECT_EQ(Leer(largo), 0.1);
    // Exactly halfway between 1 and the next double, then a far non-zero digit:
    // the tail decides to round up.
    const String mitad = u"1.00000000000000011102230246251565404236316680908203125";
    EXPECT_EQ(Leer(mitad), 1.0); // ties to even
    EXPECT_EQ(Leer(mitad + String(900, u'0') + u"1"), 1.0000000000000002);
    EXPECT_EQ(Leer(String(2000, u'0') + u"7"), 7);
    EXPECT_FALSE(Leer(u"1" + String(400, u'0')));
    EXPECT_EQ(Leer(u"1" + String(300, u'0')), 1e300);
}

TEST(LeerDecimal, IgnoresTheProcessLocale) {
    // A locale with a decimal comma must not change what a point means.
    bool puesto = false;
    for (const char* nombre : {"de_DE.UTF-8", "es_ES.UTF-8", "German_Germany.1252", "Spanish"})
        puesto = puesto || std::setlocale(LC_ALL, nombre) != nullptr;
    if (!puesto)
        GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(Leer(u"12.5"), 12.5);
    EXPECT_FALSE(Leer(u"12,5"));
    EXPECT_EQ(Leer(u"12,5", u','), 12.5);
    std::setlocale(LC_ALL, "C");
}
