// Command-line parsing: every option reaches its field, and bad input is refused with the
// option's name.
#include "options.h"

#include <gtest/gtest.h>

namespace {

using vscale::Options;

// Prepends the program name, since slot 0 of argv is not an option. The vector is taken by value,
// so the insertion leaves the caller's table alone, and it has no closing null, so the count is
// the only limit given to ParseOptions.
bool Parse(std::vector<const char*> args, Options& o, std::string& error) {
    args.insert(args.begin(), "vscale");
    return vscale::ParseOptions(static_cast<int>(args.size()), args.data(), o, error);
}

// Parses an empty list, so what is checked here is what a plain start of the program gets.
TEST(OptionsDefaults, GenericContinuousFiveFramesCrLf) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse({}, o, error));
    EXPECT_EQ(o.format, vscale::FrameFormat::Generic);
    EXPECT_EQ(o.mode, vscale::SendMode::Continuous);
    EXPECT_EQ(o.rate, 5);
    EXPECT_EQ(o.eol, "\r\n");
    EXPECT_EQ(o.commands, std::vector<std::string>{"P"});
    // No decimals were asked for, so this 3 goes with the default unit; the tests below get 1 for
    // "g" and 2 for "lb".
    EXPECT_EQ(o.Decimals(), 3);
    EXPECT_FALSE(o.seed.has_value());
    // Zero stands for "not given". It cannot come from the command line, because "--only-baud 0"
    // is refused.
    EXPECT_EQ(o.onlyBaud, 0u);
    EXPECT_FALSE(o.ignoreTare);
}

// One long command line covers both spellings, "--mode=demand" with an equals sign and "--rate
// 2.5" as two arguments. The doubles can be compared with EXPECT_EQ because 2.5, 1.5 and 0.5 are
// exact in binary.
TEST(OptionsValues, ReachTheirFields) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--format",
                       "sics",
                       "--mode=demand",
                       "--rate",
                       "2.5",
                       "--commands",
                       "P,W,,SI,CR",
                       "--eol",
                       "cr",
                       "--unit",
                       "g",
                       "--weight",
                       "1.5",
                       "--seed",
                       "99",
                       "--link",
                       "/tmp/x",
                       "--user",
                       "ana",
                       "--only-baud",
                       "4800",
                       "--only-format",
                       "7e1",
                       "--no-stdin",
                       "--ignore-tare",
                       "--log",
                       "--settle",
                       "0",
                       "--drift",
                       "0.5",
                       "--auto",
                       "4",
                       "--capacity",
                       "8"},
                      o, error))
        << error;
    EXPECT_EQ(o.format, vscale::FrameFormat::Sics);
    EXPECT_EQ(o.mode, vscale::SendMode::Demand);
    EXPECT_EQ(o.rate, 2.5);
    // The empty item between the two commas is dropped and the order is kept. A list with nothing
    // but commas is refused instead.
    EXPECT_EQ(o.commands, (std::vector<std::string>{"P", "W", "SI", "CR"}));
    EXPECT_EQ(o.eol, "\r");
    EXPECT_EQ(o.unit, "g");
    // The list above holds no --decimals, so this 1 comes from "--unit g".
    EXPECT_EQ(o.Decimals(), 1);
    EXPECT_EQ(o.weight, 1.5);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(o.link, "/tmp/x");
    EXPECT_EQ(o.user, "ana");
    EXPECT_EQ(o.onlyBaud, 4800u);
    // Must be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(o.onlyFormat.has_value());
    // The parity letter was typed in lower case and is stored as 'E'.
    EXPECT_EQ(*o.onlyFormat, (vscale::CharFormat{7, 'E', 1}));
    EXPECT_TRUE(o.noStdin);
    EXPECT_TRUE(o.ignoreTare);
    EXPECT_TRUE(o.log);
    // Zero is a valid settling value, whereas "--rate 0" is refused.
    EXPECT_EQ(o.settle, 0);
    EXPECT_EQ(o.drift, 0.5);
    EXPECT_EQ(o.autoSeconds, 4);
    EXPECT_EQ(o.capacity, 8);
}

// The family formats, with the states and checksum only where the family has them.
TEST(OptionsValues, FamilyFormatsAndTheirStates) {
    // Each row states all four results, so a row without a flag also checks that its field stays
    // at Normal or false.
    const struct {
        std::vector<const char*> args;
        vscale::FrameFormat format;
        vscale::Condition condition;
        bool pieces, checksum;
    } cases[] = {
        {{"--format", "toledo", "--checksum", "--overload"},
         vscale::FrameFormat::Toledo,
         vscale::Condition::Overload,
         false,
         true},
        {{"--format", "cas22"},
         vscale::FrameFormat::Cas22,
         vscale::Condition::Normal,
         false,
         false},
        {{"--format", "dini485", "--overload"},
         vscale::FrameFormat::Dini485,
         vscale::Condition::Overload,
         false,
         false},
        {{"--format", "sbi", "--pieces"},
         vscale::FrameFormat::Sbi,
         vscale::Condition::Normal,
         true,
         false},
        {{"--format", "nci", "--error"},
         vscale::FrameFormat::Nci,
         vscale::Condition::Error,
         false,
         false},
        {{"--format", "sma", "--error"},
         vscale::FrameFormat::Sma,
         vscale::Condition::Error,
         false,
         false},
        {{"--format", "rlws"}, vscale::FrameFormat::Rlws, vscale::Condition::Normal, false, false},
        {{"--format", "cardinal", "--overload"},
         vscale::FrameFormat::Cardinal,
         vscale::Condition::Overload,
         false,
         false},
    };
    // A fresh Options for each row keeps a flag set by one row from making the next one pass. A
    // refused row ends the whole test, since ASSERT_TRUE returns from it.
    for (const auto& c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, o, error)) << error;
        EXPECT_EQ(o.format, c.format);
        EXPECT_EQ(o.condition, c.condition);
        EXPECT_EQ(o.pieces, c.pieces);
        EXPECT_EQ(o.checksum, c.checksum);
    }
}

// The XK3190 command mode's address and the A22's ways, on the formats that have them.
TEST(OptionsValues, Xk3190AddressAndA22) {
    // Address 26 is the top of the range, as 27 and 0 are refused below, and 1 is what a row gets
    // without --address. The last row only needs to be accepted: its condition is not compared.
    const struct {
        std::vector<const char*> args;
        vscale::FrameFormat format;
        int address;
        bool a22;
    } cases[] = {
        {{"--format", "xk3190-cmd", "--address", "26"}, vscale::FrameFormat::Xk3190Comandos, 26,
         false},
        {{"--format", "xk3190-cmd", "--a22"}, vscale::FrameFormat::Xk3190Comandos, 1, true},
        {{"--format", "xk3190-inv", "--a22"}, vscale::FrameFormat::Xk3190Inverso, 1, true},
        {{"--format", "xk3190-normal"}, vscale::FrameFormat::Xk3190Normal, 1, false},
        {{"--format", "xk3190"}, vscale::FrameFormat::Xk3190, 1, false},
        {{"--format", "xk3190-w", "--overload"}, vscale::FrameFormat::Xk3190W, 1, false},
    };
    for (const auto& c : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, o, error)) << error;
        EXPECT_EQ(o.format, c.format);
        EXPECT_EQ(o.address, c.address);
        EXPECT_EQ(o.a22, c.a22);
    }
}

// The second call parses into the same Options. Its explicit 0 must win over a unit's default, so
// zero decimals has to be told apart from "not given".
TEST(OptionsValues, DecimalsOverrideTheUnitsDefault) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--unit", "lb"}, o, error));
    EXPECT_EQ(o.Decimals(), 2);
    ASSERT_TRUE(Parse({"--decimals", "0"}, o, error));
    EXPECT_EQ(o.Decimals(), 0);
}

// A command line that must fail and a piece of text its error must contain.
struct BadCase {
    std::vector<const char*> args;
    const char* mentions;
};

class OptionsRefused : public testing::TestWithParam<BadCase> {};

// Only the option's name is searched for in the message, so its wording can change without
// touching the table.
TEST_P(OptionsRefused, WithTheOptionNamed) {
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(GetParam().args, o, error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

// Rows reach different checks: a missing value ("--rate" at the end), trailing characters ("5x"),
// values out of range and options that the chosen format lacks. 4294967296 is 2^32, one more than
// a 32-bit unsigned seed can hold. "--checksum" and "--overload" alone fail because the format is
// then the default, generic.
const BadCase kBad[] = {
    {{"--format", "xml"}, "--format"},
    {{"--mode", "fast"}, "--mode"},
    {{"--rate", "0"}, "--rate"},
    {{"--rate", "5x"}, "--rate"},
    {{"--rate"}, "--rate"},
    {{"--commands", ",,"}, "--commands"},
    {{"--eol", "crcr"}, "--eol"},
    {{"--decimals", "9"}, "--decimals"},
    {{"--decimals", "-1"}, "--decimals"},
    {{"--seed", "-3"}, "--seed"},
    {{"--seed", "4294967296"}, "--seed"},
    {{"--only-baud", "0"}, "--only-baud"},
    {{"--only-format", "9N1"}, "--only-format"},
    {{"--only-format", "8X1"}, "--only-format"},
    {{"--weight", "inf"}, "--weight"},
    {{"--drift", "-1"}, "--drift"},
    {{"--bogus", "1"}, "--bogus"},
    {{"stray"}, "stray"},
    {{"--unit", "k g"}, "--unit"},
    {{"--checksum"}, "--checksum"},
    {{"--format", "sics", "--checksum"}, "--checksum"},
    {{"--format", "cas22", "--error"}, "--error"},
    {{"--overload"}, "--overload"},
    {{"--format", "nci", "--pieces"}, "--pieces"},
    {{"--address", "2"}, "--address"},
    {{"--format", "xk3190-cmd", "--address", "0"}, "--address"},
    {{"--format", "xk3190-cmd", "--address", "27"}, "--address"},
    {{"--format", "xk3190-normal", "--a22"}, "--a22"},
    {{"--format", "xk3190", "--overload"}, "--overload"},
};

// Makes one test per row, numbered by position, so a row inserted in the middle renumbers those
// after it. Without this line the TEST_P above would have no cases to run.
INSTANTIATE_TEST_SUITE_P(Args, OptionsRefused, testing::ValuesIn(kBad));

// Asking for help counts as a successful parse that sets a flag. Both positions are checked
// against npos first: npos is the largest size_t, so a missing English text would otherwise
// satisfy the order check.
TEST(OptionsHelp, SpanishThenEnglish) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--help"}, o, error));
    EXPECT_TRUE(o.help);
    const std::string help = vscale::HelpText();
    const auto es = help.find("Uso: vscale");
    const auto en = help.find("Usage: vscale");
    ASSERT_NE(es, std::string::npos);
    ASSERT_NE(en, std::string::npos);
    EXPECT_LT(es, en);
}

} // namespace
