// The real program on a real pty: what a serial program opening its port sees, and how it
// starts and stops.
#include "scale_process.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A frame such as "ST,GS,+  12.450kg\r\n" matches: two fields, a sign, blank padding, exactly
// three decimals and CR LF. regex_match must cover the whole string, so the empty line that
// ReadLine returns on a timeout fails too.
const std::regex kGenericLine(R"((ST|US),(GS|NT),[+-] *\d+\.\d{3}kg\r\n)");

// gtest builds a new fixture for each test, so a test begins with no process and a closed port. A
// test may simply return with the program still running, as the destructors clean up.
class VscaleProcess : public testing::Test {
  protected:
    // Starts vscale and returns its port path.
    std::string Start(const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, Input input = Input::Pipe) {
        // A failed start and a program that prints no line both give an empty path, which the
        // caller's own check or Open then trips over.
        if (!proc.Start(args, env, input))
            return {};
        return proc.FirstLine();
    }

    // Declared before port, so it is destroyed after it: the port closes first, then a program
    // still running is killed.
    ScaleProcess proc;
    PortOpener port;
};

TEST_F(VscaleProcess, FirstLineIsThePtsPath) {
    const std::string path = Start({"--mode", "demand"});
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(VscaleProcess, OpenerReceivesContinuousFrames) {
    const std::string path = Start({"--rate", "20", "--seed", "1", "--weight", "12.45"});
    ASSERT_TRUE(port.Open(path, 9600));
    int frames = 0;
    std::string last;
    // The load has just been put on, so these frames may be ST or US; only their shape is checked.
    for (int i = 0; i < 6; ++i) {
        last = port.ReadLine();
        ASSERT_TRUE(std::regex_match(last, kGenericLine)) << "[" << last << "]";
        ++frames;
    }
    EXPECT_EQ(frames, 6);
    // After the settle time the frames are stable and carry the load.
    std::string settled;
    // Reads until the first ST frame. At 20 frames a second, 60 frames allow about three seconds
    // for settling.
    for (int i = 0; i < 60 && settled.rfind("ST,", 0) != 0; ++i)
        settled = port.ReadLine();
    // Drift is not switched off in this run, so one division either side of 12.450 is accepted.
    EXPECT_TRUE(settled == "ST,GS,+  12.450kg\r\n" || settled == "ST,GS,+  12.449kg\r\n" ||
                settled == "ST,GS,+  12.451kg\r\n")
        << settled;
}

TEST_F(VscaleProcess, ReopenedPortGetsNoOldFrames) {
    const std::string path = Start({"--rate", "50", "--seed", "1"});
    ASSERT_TRUE(port.Open(path, 9600));
    // Proves that frames are flowing before the port closes; otherwise a silent program would pass
    // the check below.
    ASSERT_FALSE(port.ReadLine().empty());
    port.Close();
    usleep(500 * 1000); // 25 frame times with nobody listening
    ASSERT_TRUE(port.Open(path, 9600));
    const std::string burst = port.ReadFor(30);
    // A backlog would show about 25 lines at once. In 30 ms at 50 frames a second one or two new
    // ones fit, and the limit of 5 leaves room for timing.
    EXPECT_LE(std::count(burst.begin(), burst.end(), '\n'), 5) << burst;
}

TEST_F(VscaleProcess, DemandModeAnswersOnlyItsCommands) {
    // With no settling and no drift the reading is exact, so answers can be compared as whole
    // strings.
    const std::string path = Start({"--mode", "demand", "--commands", "P,CR", "--weight", "2",
                                    "--settle", "0", "--drift", "0"});
    ASSERT_TRUE(port.Open(path, 9600));
    EXPECT_EQ(port.ReadFor(400), "") << "a demand scale sends nothing unasked";
    // Neither W nor SI is in the --commands list, so both have to go unanswered.
    port.Send("W\r\n");
    port.Send("SI\r\n");
    EXPECT_EQ(port.ReadFor(400), "");
    port.Send("P\r\n");
    EXPECT_EQ(port.ReadLine(), "ST,GS,+   2.000kg\r\n");
    // A CR with nothing before it counts as the request named CR in the list.
    port.Send("\r");
    EXPECT_EQ(port.ReadLine(), "ST,GS,+   2.000kg\r\n");
    EXPECT_EQ(port.ReadFor(300), "") << "one answer per request";
}

// An NCI scale streams nothing: W gets weight and status, S the status, Z zeroes and
// answers the status, anything else a question mark.
TEST_F(VscaleProcess, NciAnswersWeightStatusAndZero) {
    const std::string path =
        Start({"--format", "nci", "--weight", "2", "--settle", "0", "--drift", "0"});
    ASSERT_TRUE(port.Open(path, 9600));
    EXPECT_EQ(port.ReadFor(400), "");
    port.Send("W\r");
    // Read by time, not by line: the answer starts with LF, so ReadLine would return that single
    // byte and leave the rest.
    EXPECT_EQ(port.ReadFor(300), "\n  2.000kg\r\n00\r\x03");
    port.Send("S\r");
    EXPECT_EQ(port.ReadFor(300), "\n00\r\x03");
    port.Send("Z\r");
    EXPECT_EQ(port.ReadFor(300), "\n20\r\x03"); // at zero now
    port.Send("P\r");
    EXPECT_EQ(port.ReadFor(300), "\n?\r\x03");
}

TEST_F(VscaleProcess, RequestSentRightAfterOpeningIsAnswered) {
    const std::string path = Start({"--mode", "demand", "--settle", "0", "--drift", "0"});
    ASSERT_TRUE(port.Open(path, 9600));
    // There is deliberately no pause after Open: bytes written the moment the port opens must
    // still reach the program.
    port.Send("P\r\n");
    EXPECT_EQ(port.ReadLine(), "ST,GS,+   0.000kg\r\n");
}

TEST_F(VscaleProcess, ZeroAndTareChangeTheNextFrame) {
    const std::string path = Start(
        {"--mode", "demand", "--weight", "12.5", "--settle", "0", "--drift", "0", "--seed", "3"});
    ASSERT_TRUE(port.Open(path, 9600));
    port.Send("P\r\n");
    EXPECT_EQ(port.ReadLine(), "ST,GS,+  12.500kg\r\n");
    // T sends no answer of its own, so the next line read belongs to the P that follows.
    port.Send("T\r\n");
    port.Send("P\r\n");
    EXPECT_EQ(port.ReadLine(), "ST,NT,+   0.000kg\r\n");
    proc.Write("load 20\n");
    // The load goes through stdin and the request through the port, and nothing orders the two.
    // The pause lets the load take effect first.
    usleep(200 * 1000);
    port.Send("P\r\n");
    // The tare of 12.5 still applies: 20 - 12.5 = 7.5 net.
    EXPECT_EQ(port.ReadLine(), "ST,NT,+   7.500kg\r\n");
    port.Send("Z\r\n");
    port.Send("P\r\n");
    // Zero also drops the tare, so the frame goes back from NT to GS.
    EXPECT_EQ(port.ReadLine(), "ST,GS,+   0.000kg\r\n");
}

TEST_F(VscaleProcess, IgnoreTareKeepsGrossFramesButStillZeroes) {
    const std::string path = Start(
        {"--mode", "demand", "--weight", "12.5", "--settle", "0", "--drift", "0", "--ignore-tare"});
    ASSERT_TRUE(port.Open(path, 9600));
    port.Send("T\r\n");
    port.Send("P\r\n");
    // T was sent but the frame still says GS with the full 12.500, where a tare would have given
    // NT and 0.000.
    EXPECT_EQ(port.ReadLine(), "ST,GS,+  12.500kg\r\n");
    port.Send("Z\r\n");
    port.Send("P\r\n");
    EXPECT_EQ(port.ReadLine(), "ST,GS,+   0.000kg\r\n");
}

TEST_F(VscaleProcess, OnlyBaudStaysSilentUntilTheOpenerSetsIt) {
    const std::string path = Start({"--only-baud", "4800", "--rate", "20"});
    ASSERT_TRUE(port.Open(path, 9600));
    // At 20 frames a second, 600 ms would have brought about twelve frames.
    EXPECT_EQ(port.ReadFor(600), "");
    // The speed changes on the port that is already open, so the program has to notice it without
    // a reopen.
    ASSERT_TRUE(port.SetBaud(4800));
    EXPECT_TRUE(std::regex_match(port.ReadLine(), kGenericLine));
}

TEST_F(VscaleProcess, OnlyBaudIgnoresRequestsAtOtherSpeeds) {
    const std::string path = Start({"--only-baud", "4800", "--mode", "demand"});
    ASSERT_TRUE(port.Open(path, 9600));
    port.Send("P\r\n");
    // The speed rule covers requests as well as the stream: P sent at 9600 gets nothing.
    EXPECT_EQ(port.ReadFor(500), "");
    ASSERT_TRUE(port.SetBaud(4800));
    port.Send("P\r\n");
    EXPECT_TRUE(std::regex_match(port.ReadLine(), kGenericLine));
}

TEST_F(VscaleProcess, OnlyFormatThatAPtyCannotShowIsRefused) {
    proc.Start({"--only-format", "7E1"});
    // Wait comes before Stderr because Stderr does not block; after the exit the whole message is
    // in the pipe. Code 2 marks a refused option, while the tests for an unusable link path and an
    // unknown user expect 1.
    EXPECT_EQ(proc.Wait(), 2);
    EXPECT_NE(proc.Stderr().find("7E1"), std::string::npos);
}

TEST_F(VscaleProcess, PrintModeSendsOneFramePerLine) {
    const std::string path =
        Start({"--mode", "print", "--weight", "1", "--settle", "0", "--drift", "0"});
    ASSERT_TRUE(port.Open(path, 9600));
    usleep(100 * 1000);
    EXPECT_EQ(port.ReadFor(300), "");
    // An empty operator line prints one frame, just as p does below.
    proc.Write("\n");
    EXPECT_EQ(port.ReadLine(), "ST,GS,+   1.000kg\r\n");
    proc.Write("p\n");
    EXPECT_EQ(port.ReadLine(), "ST,GS,+   1.000kg\r\n");
    EXPECT_EQ(port.ReadFor(300), "");
}

TEST_F(VscaleProcess, FormatAndLineEndOptionsReachTheLine) {
    const std::string path =
        Start({"--mode", "demand", "--format", "zelmora2", "--unit", "kg", "--decimals", "2",
               "--weight", "12.5", "--settle", "0", "--drift", "0", "--eol", "cr"});
    ASSERT_TRUE(port.Open(path, 9600));
    port.Send("P\r\n");
    // The frame ends in a lone CR, so ReadLine, which waits for LF, would time out here. In the
    // literal, the escape \x02 stops at S because S is no hex digit.
    EXPECT_EQ(port.ReadFor(400), "\x02S   12.50\x03\r");
}

TEST_F(VscaleProcess, LinkIsMadeAndRemovedOnCtrlDAtATerminal) {
    // The pid in the name keeps test runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("vscale-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path link = dir / "bascula";
    const std::string path =
        Start({"--link", link.string(), "--mode", "demand"}, {}, Input::Terminal);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), path);
    proc.TypeEndOfInput();
    EXPECT_EQ(proc.Wait(), 0);
    // symlink_status looks at the link itself. Plain exists would follow it to a port that is gone
    // by now, and so would pass even if the link had been left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    fs::remove_all(dir);
}

// Started from a script or a service, its input ends at once; it keeps serving the port
// until a signal, and then still cleans up.
TEST_F(VscaleProcess, InputThatIsNoTerminalEndingLeavesItRunning) {
    const struct {
        const char* name;
        Input input;
    } cases[] = {{"/dev/null", Input::DevNull}, {"closed pipe", Input::Pipe}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fs::temp_directory_path() / ("vscale-bg-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const fs::path link = dir / "bascula";
        ScaleProcess p;
        ASSERT_TRUE(p.Start({"--link", link.string(), "--rate", "20"}, {}, c.input));
        const std::string path = p.FirstLine();
        ASSERT_FALSE(path.empty());
        // The /dev/null case has no write end to close; its input is at the end from the start.
        if (c.input == Input::Pipe)
            p.CloseStdin();
        // Gives the program time to notice the end of input, so that a wrong exit would show in
        // Running.
        usleep(300 * 1000);
        EXPECT_TRUE(p.Running());
        PortOpener opener;
        ASSERT_TRUE(opener.Open(path, 9600));
        EXPECT_TRUE(std::regex_match(opener.ReadLine(), kGenericLine));
        p.Signal(SIGTERM);
        // Zero means the signal was handled; a program killed by SIGTERM would give 143.
        EXPECT_EQ(p.Wait(), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
        fs::remove_all(dir);
    }
}

TEST_F(VscaleProcess, LinkIsRemovedOnSigterm) {
    const fs::path dir = fs::temp_directory_path() / ("vscale-term-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path link = dir / "bascula";
    ASSERT_FALSE(Start({"--link", link.string(), "--no-stdin"}).empty());
    ASSERT_TRUE(fs::is_symlink(link));
    proc.Signal(SIGTERM);
    EXPECT_EQ(proc.Wait(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    fs::remove_all(dir);
}

TEST_F(VscaleProcess, StaleLinkIsReplacedOtherFilesAreNot) {
    const fs::path dir = fs::temp_directory_path() / ("vscale-stale-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path stale = dir / "old";
    // A link that points at a port this run did not make, as an earlier run could leave behind.
    fs::create_symlink("/dev/pts/999", stale);
    const std::string path = Start({"--link", stale.string(), "--no-stdin"});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::read_symlink(stale).string(), path);
    proc.Signal(SIGINT);
    // SIGINT has to end the program as cleanly as SIGTERM does in the tests above.
    EXPECT_EQ(proc.Wait(), 0);

    const fs::path file = dir / "file";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fclose(f);
    }
    ScaleProcess second;
    // Start succeeds as soon as the fork does, so the refusal shows only in the exit code.
    ASSERT_TRUE(second.Start({"--link", file.string(), "--no-stdin"}));
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_TRUE(fs::is_regular_file(file));
    fs::remove_all(dir);
}

// Root makes the port for a /dev link; the user's own window must still be able to open it.
TEST_F(VscaleProcess, PortRunThroughSudoBelongsToTheCallingUser) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to hand a pty to another user";
    const fs::path dir = fs::temp_directory_path() / ("vscale-own-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path link = dir / "bascula";
    // The variable is added in the child alone; the test's own environment stays as it was.
    const std::string path = Start({"--link", link.string()}, {"SUDO_UID=65534"});
    ASSERT_FALSE(path.empty());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    // lstat reads the owner of the link itself, where stat would follow it and check the port a
    // second time.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    proc.Signal(SIGTERM);
    EXPECT_EQ(proc.Wait(), 0);
    fs::remove_all(dir);
}

TEST_F(VscaleProcess, UnknownUserIsRefused) {
    proc.Start({"--user", "no-such-user-vscale"});
    EXPECT_EQ(proc.Wait(), 1);
    EXPECT_NE(proc.Stderr().find("no-such-user-vscale"), std::string::npos);
}

TEST_F(VscaleProcess, QuitCommandAndCtrlDEndWithZero) {
    ASSERT_FALSE(Start({}).empty());
    proc.Write("q\n");
    EXPECT_EQ(proc.Wait(), 0);
    ScaleProcess second;
    // A terminal is needed here, because the end of a plain pipe leaves the program running.
    ASSERT_TRUE(second.Start({}, {}, Input::Terminal));
    ASSERT_FALSE(second.FirstLine().empty());
    second.TypeEndOfInput();
    EXPECT_EQ(second.Wait(), 0);
}

TEST_F(VscaleProcess, LogEchoesCommandsAndFrames) {
    const std::string path = Start({"--mode", "demand", "--log", "--settle", "0", "--drift", "0"});
    ASSERT_TRUE(port.Open(path, 9600));
    port.Send("P\r\n");
    ASSERT_FALSE(port.ReadLine().empty());
    proc.Signal(SIGTERM);
    ASSERT_EQ(proc.Wait(), 0);
    // Read after the exit, so that nothing is still on its way to the log.
    const std::string log = proc.Stderr();
    // The doubled backslashes are meant: the log shows CR and LF as the visible text \r and \n,
    // not as raw bytes.
    EXPECT_NE(log.find("RX P\\r\\n"), std::string::npos) << log;
    EXPECT_NE(log.find("TX ST,GS,+   0.000kg\\r\\n"), std::string::npos) << log;
}

TEST_F(VscaleProcess, HelpAndBadOptions) {
    proc.Start({"--help"});
    // With --help the first line is help text rather than a port path, and the program ends by
    // itself.
    const std::string first = proc.FirstLine();
    EXPECT_NE(first.find("vscale"), std::string::npos);
    EXPECT_EQ(proc.Wait(), 0);
    ScaleProcess bad;
    bad.Start({"--format", "nope"});
    EXPECT_EQ(bad.Wait(), 2);
    EXPECT_NE(bad.Stderr().find("--format"), std::string::npos);
}

} // namespace
