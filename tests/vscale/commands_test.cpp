// Cutting received bytes into commands, what each command does, and the operator's lines.
#include "commands.h"

#include <gtest/gtest.h>

namespace {

using vscale::CommandSplitter;
using Lines = std::vector<std::string>;

// One row of the splitter table: the chunks go in order into a single splitter, and commands holds
// all that comes out over the whole row, whichever chunk released it.
struct SplitCase {
    const char* name;
    std::vector<std::string> chunks;
    Lines commands;
};

class CommandSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandSplit, Commands) {
    // The splitter outlives the loop on purpose, because rows such as PairSplitAcrossChunks depend
    // on what it remembers from one Feed to the next.
    CommandSplitter s;
    Lines got;
    for (const std::string& chunk : GetParam().chunks)
        for (std::string& c : s.Feed(chunk))
            got.push_back(std::move(c));
    EXPECT_EQ(got, GetParam().commands);
}

// CR, LF and CR LF each end a line. An empty line ended by CR gives the word "CR", while one ended
// by LF alone gives nothing. In PairSplitAcrossChunks the "\n" arriving after "P\r" belongs to
// that CR, so the result is P and W with no extra entry.
const SplitCase kSplitCases[] = {
    {"CrLf", {"P\r\n"}, {"P"}},
    {"LoneCr", {"\r"}, {"CR"}},
    {"CrLfAloneIsTheCrRequest", {"\r\n"}, {"CR"}},
    {"LfOnly", {"W\n"}, {"W"}},
    {"EmptyLfLinesAreNothing", {"\n\n"}, {}},
    {"SeveralInOneChunk", {"Z\r\nT\r\nSI\r\n"}, {"Z", "T", "SI"}},
    {"PairSplitAcrossChunks", {"P\r", "\n", "W\r\n"}, {"P", "W"}},
    {"LineSplitAcrossChunks", {"RE", "AD\r\n"}, {"READ"}},
    {"TwoLoneCrs", {"\r\r"}, {"CR", "CR"}},
    {"UnfinishedLineWaits", {"P"}, {}},
};

// The row name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lines, CommandSplit, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& i) { return i.param.name; });

TEST(CommandSplitLongLine, IsCappedNotUnbounded) {
    CommandSplitter s;
    // The excess must be dropped, not cut into further commands: 10000 characters still make one
    // command.
    const Lines got = s.Feed(std::string(10000, 'x') + "\r\n");
    // Fatal on failure, since the next line indexes the first element.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_LE(got[0].size(), 256u);
}

TEST(PortCommand, ZeroAndTareAlwaysRequestsOnlyWhenListed) {
    using vscale::ClassifyPortCommand;
    using vscale::PortAction;
    const std::vector<std::string> requests{"P", "SI", "CR"};
    EXPECT_EQ(ClassifyPortCommand("Z", requests), PortAction::Zero);
    EXPECT_EQ(ClassifyPortCommand("T", requests), PortAction::Tare);
    EXPECT_EQ(ClassifyPortCommand("P", requests), PortAction::Request);
    EXPECT_EQ(ClassifyPortCommand("CR", requests), PortAction::Request);
    EXPECT_EQ(ClassifyPortCommand("SI", requests), PortAction::Request);
    // Matching takes the whole word and its case: "W" is not listed, "p" is not "P", and "S" is
    // only the start of the listed "SI".
    EXPECT_EQ(ClassifyPortCommand("W", requests), PortAction::Ignore);
    EXPECT_EQ(ClassifyPortCommand("p", requests), PortAction::Ignore);
    EXPECT_EQ(ClassifyPortCommand("S", requests), PortAction::Ignore);
    // With an empty list Z still zeroes, so the list governs only the requests.
    EXPECT_EQ(ClassifyPortCommand("Z", {}), PortAction::Zero);
}

struct OperatorCase {
    const char* line;
    vscale::OperatorVerb verb;
    double value;
};

class OperatorLine : public testing::TestWithParam<OperatorCase> {};

TEST_P(OperatorLine, Parses) {
    const auto c = vscale::ParseOperatorLine(GetParam().line);
    EXPECT_EQ(c.verb, GetParam().verb);
    // The value counts only for Load; the zeros in the other rows are fillers.
    if (c.verb == vscale::OperatorVerb::Load) {
        EXPECT_DOUBLE_EQ(c.value, GetParam().value);
    }
}

using V = vscale::OperatorVerb;
// Case and surrounding blanks, a trailing CR included, don't matter, and a comma works as the
// decimal point. A load without a complete finite number is BadNumber, not Unknown, so "1kg" isn't
// read as 1. A word too many makes "p now" Unknown.
const OperatorCase kOperatorCases[] = {
    {"load 12.5", V::Load, 12.5},
    {"  LOAD   3 \r", V::Load, 3},
    {"load 2,5", V::Load, 2.5},
    {"l -1", V::Load, -1},
    {"load", V::BadNumber, 0},
    {"load abc", V::BadNumber, 0},
    {"load 1kg", V::BadNumber, 0},
    {"load nan", V::BadNumber, 0},
    {"unload", V::Unload, 0},
    {"p", V::Print, 0},
    {"P", V::Print, 0},
    {"z", V::Zero, 0},
    {"tare", V::Tare, 0},
    {"q", V::Quit, 0},
    {"", V::Empty, 0},
    {"   ", V::Empty, 0},
    {"hello", V::Unknown, 0},
    {"p now", V::Unknown, 0},
};

INSTANTIATE_TEST_SUITE_P(Lines, OperatorLine, testing::ValuesIn(kOperatorCases));

TEST(LogText, EscapesControlCharacters) {
    EXPECT_EQ(vscale::Escaped("P\r\n"), "P\\r\\n");
    // The literal is split because 'A' is a hex digit and would otherwise be taken into the \x02
    // escape.
    EXPECT_EQ(vscale::Escaped(std::string("\x02"
                                          "A\x03",
                                          3)),
              "\\x02A\\x03");
    // Doubling the backslash keeps a real one distinct from the start of an escape.
    EXPECT_EQ(vscale::Escaped("a\\b"), "a\\\\b");
}

} // namespace
