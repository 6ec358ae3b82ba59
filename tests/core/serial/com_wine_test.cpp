// The Windows port on Wine's COM1 and COM2, which the runner joins to each other
// through a pseudo-terminal pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <windows.h>

#include "SerialTestSupport.h"
#include "codepage.h"

using namespace std::chrono_literals;

namespace {

// Runs two ports against the system's own serial calls, with the port on COM1 and the one on COM2
// at the two ends of one line, so that what one sends the other receives. Each port writes its
// events to its own log, and most tests judge the port by that log. Status and error lines are
// read straight after Open or Close, but received data reaches the log through hand-overs, so a
// test that expects bytes has to pump for them.
class WineComPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the runner's mapping COM1 may be the machine's real port.
        if (std::getenv("PESALINK_COM_MAPPED") == nullptr)
            GTEST_SKIP() << "COM1/COM2 are not mapped to a pty pair (run through ctest)";
        A.SetPortName(u"COM1");
        B.SetPortName(u"COM2");
        LogA.Bind(A);
        LogB.Bind(B);
    }
    // gtest calls this even when SetUp skipped or an ASSERT left the body early, so Close also has
    // to work on a port that was never opened.
    void TearDown() override {
        A.Close();
        B.Close();
    }
    // The logs come before the ports because members are destroyed in reverse order: the handlers
    // hold a pointer to their log, which must outlive the port that calls them.
    TEventLog LogA, LogB;
    TSerialPort A, B;
};

// Wine's ntdll exports wine_get_version and Windows' own does not, so finding the symbol tells the
// two apart at run time.
bool RunningOnWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The i / 256 term shifts the pattern by one in each block of 256: byte 0 is 0, but byte 256 is
// (3328 + 1) & 0xFF = 1. With i * 13 alone the blocks would be identical, and two of them swapped
// would go unnoticed.
std::vector<std::uint8_t> Sequence(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 13 + i / 256) & 0xFF);
    return v;
}

} // namespace

TEST_F(WineComPorts, OpenReportsTheRateAndCloseTheEnd) {
    ASSERT_TRUE(A.Open()) << (LogA.Lines.empty() ? "" : LogA.Lines[0]);
    A.Close();
    const std::vector<std::string> expected = {"status+ Conectado a COM1 a 9600 baudios.",
                                               "status- Desconectado de COM1."};
    // Comparing the whole log also shows that no error or data line slipped in between.
    EXPECT_EQ(LogA.Lines, expected);
}

TEST_F(WineComPorts, AMissingPortNamesTheWindowsError) {
    A.SetPortName(u"COM63");
    EXPECT_FALSE(A.Open());
    ASSERT_EQ(LogA.Lines.size(), 1u);
    const std::string& line = LogA.Lines[0];
    // rfind with position 0 asks whether the line starts with the text. The error number after it
    // is left open, since it is the system's to choose.
    EXPECT_EQ(line.rfind("error No se pudo abrir el puerto COM63 (Error Windows: ", 0), 0u) << line;
    EXPECT_NE(line.find("). Comprueba que el dispositivo Bluetooth esté vinculado y encendido."),
              std::string::npos)
        << line;
    // An error of 0 would mean the code was lost before the message was built.
    EXPECT_EQ(line.find("Error Windows: 0)"), std::string::npos) << line;
}

TEST_F(WineComPorts, TextTravelsBothWaysThroughTheCodePage) {
    ASSERT_TRUE(A.Open());
    ASSERT_TRUE(B.Open());
    EXPECT_TRUE(A.SendString(u"P\r\n"));
    // Waits on the accumulated text, since the three characters may come in more than one event.
    ASSERT_TRUE(PumpUntil([&] { return LogB.Text.size() >= 3; }));
    EXPECT_EQ(LogB.Text, u"P\r\n");

    const std::vector<std::uint8_t> high = {0x80, 0xA9, 0xF1, 0xFF};
    EXPECT_TRUE(B.SendBytes(high));
    ASSERT_TRUE(PumpUntil([&] { return LogA.Bytes >= 4; }));
    // Stricter than the wait above: the four bytes must come as one batch, and a split of 2 and 2
    // would fail here.
    EXPECT_EQ(LogA.Batches.front(), high);
    EXPECT_EQ(LogA.Text, AnsiToString(high));
    // Counts received bytes only; with the three that A sent it would be 7.
    EXPECT_EQ(A.TotalBytesReceived(), 4);
}

TEST_F(WineComPorts, TenThousandBytesArriveInOrderInBoundedBatches) {
    ASSERT_TRUE(A.Open());
    ASSERT_TRUE(B.Open());
    const auto sent = Sequence(10000);
    ASSERT_TRUE(A.SendBytes(sent));
    ASSERT_TRUE(PumpUntil([&] { return LogB.Bytes >= 10000; }, 20s));
    std::vector<std::uint8_t> got;
    for (const auto& b : LogB.Batches) {
        // At this bound 10000 bytes need at least three batches, such as 4096 + 4096 + 1808.
        EXPECT_LE(b.size(), 4096u);
        got.insert(got.end(), b.begin(), b.end());
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(B.TotalBytesReceived(), 10000);
}

TEST_F(WineComPorts, EveryLineFormatIsAccepted) {
    struct Row {
        const char* Name;
        std::uint8_t Bits;
        TParityType Parity;
        TStopBitsType Stop;
        TFlowControlType Flow;
    };
    const Row rows[] = {
        {"8N1 none", 8, TParityType::ptNone, TStopBitsType::sbtOne, TFlowControlType::fctNone},
        {"7E1 xon/xoff", 7, TParityType::ptEven, TStopBitsType::sbtOne,
         TFlowControlType::fctXonXoff},
        {"8O2 none", 8, TParityType::ptOdd, TStopBitsType::sbtTwo, TFlowControlType::fctNone},
        {"8N1 rts/cts", 8, TParityType::ptNone, TStopBitsType::sbtOne, TFlowControlType::fctRtsCts},
    };
    // Each row sets all four choices while the port is closed, so nothing carries over from the
    // row before.
    for (const Row& r : rows) {
        A.SetDataBits(r.Bits);
        A.SetParity(r.Parity);
        A.SetStopBits(r.Stop);
        A.SetFlowControl(r.Flow);
        // Without this, Lines[0] in the failure message would be the first row's status line, not
        // this row's error.
        LogA.Lines.clear();
        EXPECT_TRUE(A.Open()) << r.Name << ": " << (LogA.Lines.empty() ? "" : LogA.Lines[0]);
        A.Close();
    }
}

TEST_F(WineComPorts, ClosingWhileDataStreamsDeliversNothingAfterwards) {
    ASSERT_TRUE(A.Open());
    ASSERT_TRUE(B.Open());
    bool closed = false;
    int late = 0;
    // Takes the place of the log's data handler, so LogB no longer counts bytes in this test.
    B.OnRxData = [&](TSerialPort*, const std::vector<std::uint8_t>&) {
        if (closed)
            ++late;
    };
    const std::vector<std::uint8_t> chunk(2048, 'w');
    for (int i = 0; i < 5; ++i)
        A.SendBytes(chunk);
    PumpFor(20ms);
    B.Close();
    // Set only once Close has returned: a batch delivered during Close is not late.
    closed = true;
    // A hand-over still queued would run here; without pumping, late would stay 0 whatever the
    // port did.
    PumpFor(100ms);
    EXPECT_EQ(late, 0);
    EXPECT_FALSE(B.Connected());
}

TEST_F(WineComPorts, ASecondPortCannotTakeAnOpenLine) {
    if (RunningOnWine())
        GTEST_SKIP() << "Wine ignores the share mode of COM devices: a second CreateFileW "
                        "with no sharing succeeds";
    ASSERT_TRUE(A.Open());
    TEventLog secondLog;
    TSerialPort second;
    second.SetPortName(u"COM1");
    secondLog.Bind(second);
    EXPECT_FALSE(second.Open());
    ASSERT_EQ(secondLog.Lines.size(), 1u);
    EXPECT_EQ(secondLog.Lines[0].rfind("error No se pudo abrir el puerto COM1 (Error Windows: ", 0),
              0u)
        << secondLog.Lines[0];
}

// The runner's pty pair goes away under the open port and comes back under the
// same names, as a USB adapter pulled out and plugged in again.
class WineComUnplug : public WineComPorts {
  protected:
    // Asks the runner and waits until it is done.
    static bool Runner(const char* what) {
        const char* control = std::getenv("PESALINK_COM_CONTROL");
        if (control == nullptr)
            return false;
        // Wine maps Z: to the Unix root, so the runner and the test see the same directory.
        const std::string file = std::string("Z:") + control + "/" + what;
        // The empty file is the request and its name the command. CREATE_NEW fails if an earlier
        // request of that name is still there.
        const HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(h);
        // The file's disappearance is the answer; after 10 s without it the request counts as
        // failed.
        return PumpUntil(
            [&] { return GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES; }, 10s);
    }
};

TEST_F(WineComUnplug, APortWhoseDeviceGoesIsLostOnceAndOpensAgainWhenItIsBack) {
    if (std::getenv("PESALINK_COM_CONTROL") == nullptr)
        GTEST_SKIP() << "the runner cannot unplug the pair";
    LogA.BindLinkLost(A);
    ASSERT_TRUE(A.Open());
    // Open and quiet: nothing is lost.
    PumpFor(500ms);
    EXPECT_TRUE(A.Connected());
    // Drops the "status+" line, so that the later comparison covers only what the unplugging
    // raised.
    LogA.Lines.clear();

    ASSERT_TRUE(Runner("desenchufar"));
    ASSERT_TRUE(PumpUntil([&] { return !A.Connected(); }, 10s));
    // Leaves time for a second report, which would break the comparison below. "lost" rather than
    // "lost(open)" shows that the port was already closed when it told its owner.
    PumpFor(200ms);
    EXPECT_EQ(LogA.Lines, std::vector<std::string>{"lost Se perdió la conexión con COM1."});
    // Wine keeps the name while its pseudo-terminal is gone, as Windows keeps a
    // Bluetooth port whose link is down.
    EXPECT_TRUE(A.DevicePresent(u"COM1"));

    ASSERT_TRUE(Runner("enchufar"));
    // Tries again until the device answers, as it may not open at the first attempt.
    ASSERT_TRUE(PumpUntil([&] { return A.Open(A.OpenDevice(u"COM1")); }, 10s));
    ASSERT_TRUE(B.Open());
    ASSERT_TRUE(B.SendString(u"ST,GS,+  1.000kg\r\n"));
    // The frame is 18 bytes: 16 characters up to "kg", then CR and LF.
    EXPECT_TRUE(PumpUntil([&] { return A.TotalBytesReceived() == 18; }, 10s));
}
