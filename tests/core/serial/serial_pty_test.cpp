// The port on a real line: a pseudo-terminal whose master side plays the scale.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "SerialOs.h"
#include "SerialTestSupport.h"
#include "codepage.h"

using namespace std::chrono_literals;

namespace {

// Fixture that opens a fresh pseudo-terminal for each test. The port under test opens the slave by
// its path, while the test writes and reads the master descriptor directly in the scale's place.
// Received bytes reach the handlers only when the main thread pumps, so tests wait with PumpUntil
// or PumpFor, not with a plain sleep.
class PtyPort : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0) << strerror(errno);
        // ptsname answers from storage that a later call may overwrite, so the path is copied into
        // a string at once.
        SlavePath = ptsname(Master);
        // Raw on the scale's side too, so bytes pass unchanged both ways.
        termios t{};
        tcgetattr(Master, &t);
        cfmakeraw(&t);
        tcsetattr(Master, TCSANOW, &t);
        // The scale never blocks: a full line must not hang a test.
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
        Port.SetPortName(FromUtf8(SlavePath));
        Log.Bind(Port);
    }
    void TearDown() override {
        // The port closes first, which ends its receive thread while the line's descriptors still
        // exist.
        Port.Close();
        if (Slave >= 0)
            close(Slave);
        // Tests that hang up the far end close Master themselves and set it to -1. Without this
        // check the same number would be closed twice, and by then it might belong to another open
        // file.
        if (Master >= 0)
            close(Master);
    }

    // Writes the whole block, however many pieces the line takes it in. It must run on the main
    // thread: the receive thread hands its batches to that thread, so with a full line and nobody
    // pumping, the port would stop reading and this loop would never finish. A failed assertion
    // here returns from the helper only, not from the calling test.
    void ScaleWrites(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t r = write(Master, bytes.data() + done, bytes.size() - done);
            if (r > 0) {
                done += static_cast<std::size_t>(r);
                continue;
            }
            // Only a full line is worth another try. Any other error, or a write of zero bytes,
            // fails the test instead of looping.
            ASSERT_TRUE(r < 0 && errno == EAGAIN) << strerror(errno);
            CheckSynchronize(); // the port drains the line while we wait
            std::this_thread::sleep_for(1ms);
        }
    }

    // Collects bytes until at least count have come or the limit passes, so a short result means a
    // timeout. One read can take up to 256 bytes, so the result can also exceed count, and a
    // caller that compares whole vectors notices surplus bytes too.
    std::vector<std::uint8_t> ScaleReads(std::size_t count, std::chrono::milliseconds limit = 5s) {
        std::vector<std::uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{Master, POLLIN, 0};
            // Waiting in slices of 50 ms lets the loop look at its deadline again even when
            // nothing arrives.
            if (poll(&p, 1, 50) <= 0)
                continue;
            std::uint8_t buf[256];
            const ssize_t r = read(Master, buf, sizeof buf);
            if (r > 0)
                got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

    int Master = -1;
    int Slave = -1; // held open so the line stays up between opens of the port
    std::string SlavePath;
    TEventLog Log; // outlives the port, whose destruction still reports
    TSerialPort Port;
};

// The platform layer with a count of the receive loop's turns.
class TCountingOs : public ISerialOs {
  public:
    // Raised on the receive thread and read by the test, hence atomic.
    std::atomic<int> Turns{0};
    std::atomic<int> Gathers{0};
    TOsHandle Open(const String& n) override { return FOs->Open(n); }
    int LastError() override { return FOs->LastError(); }
    bool GetCommState(TOsHandle h, TCommState& st) override { return FOs->GetCommState(h, st); }
    bool SetCommState(TOsHandle h, const TCommState& st) override {
        return FOs->SetCommState(h, st);
    }
    bool SetTimeouts(TOsHandle h) override { return FOs->SetTimeouts(h); }
    void Purge(TOsHandle h) override { FOs->Purge(h); }
    void SetDTR(TOsHandle h, bool on) override { FOs->SetDTR(h, on); }
    void SetRTS(TOsHandle h, bool on) override { FOs->SetRTS(h, on); }
    bool GetModemStatus(TOsHandle h, std::uint32_t& bits) override {
        return FOs->GetModemStatus(h, bits);
    }
    std::uint32_t BytesWaiting(TOsHandle h) override {
        // The receive loop asks for the waiting bytes as it goes round, so counting these calls
        // counts its turns.
        ++Turns;
        return FOs->BytesWaiting(h);
    }
    bool Read(TOsHandle h, std::uint8_t* b, std::uint32_t n, std::uint32_t& got) override {
        return FOs->Read(h, b, n, got);
    }
    bool Write(TOsHandle h, const std::uint8_t* d, std::uint32_t n, std::uint32_t& w) override {
        return FOs->Write(h, d, n, w);
    }
    void Close(TOsHandle h) override { FOs->Close(h); }
    void IdleWait(TOsHandle h) override { FOs->IdleWait(h); }
    bool IdleWaitEndsOnData() override { return FOs->IdleWaitEndsOnData(); }
    void WakeIdle(TOsHandle h) override { FOs->WakeIdle(h); }
    std::uint32_t BatchWindowMs() override { return FOs->BatchWindowMs(); }
    void GatherWait(TOsHandle h, std::uint32_t ms) override {
        ++Gathers;
        FOs->GatherWait(h, ms);
    }
    void Pause() override { FOs->Pause(); }
    bool DeviceLost(TOsHandle h) override { return FOs->DeviceLost(h); }
    bool DevicePresent(const String& n) override { return FOs->DevicePresent(n); }

  private:
    // The real platform layer does the work. Each call is passed on unchanged, so the counters do
    // not alter what the port sees.
    std::shared_ptr<ISerialOs> FOs = MakeSerialOs();
};

// Test pattern in which blocks of 256 bytes differ. The i * 7 part alone would repeat every 256
// bytes, and i / 256 shifts each block by one: index 0 gives 0, index 1 gives 7, index 256 gives
// 1793 & 0xFF = 1 and index 4096 gives 16. A lost or swapped batch therefore shows up in a
// comparison.
std::vector<std::uint8_t> Sequence(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return v;
}

} // namespace

TEST(SerialPortDefaults, FreshPortHoldsTheDocumentedSettings) {
    TSerialPort port;
    EXPECT_EQ(port.PortName(), u"COM1");
    EXPECT_EQ(port.BaudRate(), 9600);
    EXPECT_EQ(port.DataBits(), 8);
    EXPECT_EQ(port.Parity(), TParityType::ptNone);
    EXPECT_EQ(port.StopBits(), TStopBitsType::sbtOne);
    EXPECT_EQ(port.FlowControl(), TFlowControlType::fctNone);
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.TotalBytesReceived(), 0);
    EXPECT_EQ(port.LastRxTime(), 0.0);
}

TEST_F(PtyPort, OpenAndCloseReportTheirStatus) {
    ASSERT_TRUE(Port.Open());
    EXPECT_TRUE(Port.Connected());
    Port.Close();
    EXPECT_FALSE(Port.Connected());
    Port.Close(); // closed already: nothing more
    const std::vector<std::string> expected = {
        "status+ Conectado a " + SlavePath + " a 9600 baudios.",
        "status- Desconectado de " + SlavePath + ".",
    };
    EXPECT_EQ(Log.Lines, expected);
}

// Opening an open port closes it first, so the listener sees a complete off and on pair. The new
// rate takes effect with that second Open, as the last line's 19200 shows.
TEST_F(PtyPort, OpenWhileOpenReportsTheOldEndFirst) {
    ASSERT_TRUE(Port.Open());
    Port.SetBaudRate(19200);
    ASSERT_TRUE(Port.Open());
    const std::vector<std::string> expected = {
        "status+ Conectado a " + SlavePath + " a 9600 baudios.",
        "status- Desconectado de " + SlavePath + ".",
        "status+ Conectado a " + SlavePath + " a 19200 baudios.",
    };
    EXPECT_EQ(Log.Lines, expected);
    EXPECT_TRUE(Port.Connected());
}

TEST_F(PtyPort, DestroyingAnOpenPortReportsTheDisconnection) {
    // Declared outside the block because the port's destructor still calls the handler, which
    // writes here.
    std::vector<std::string> lines;
    {
        TSerialPort port;
        port.SetPortName(FromUtf8(SlavePath));
        port.OnStatusChange = [&](TSerialPort*, bool c, const String& m) {
            lines.push_back((c ? "+" : "-") + ToUtf8(m));
        };
        ASSERT_TRUE(port.Open());
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "-Desconectado de " + SlavePath + ".");
}

TEST_F(PtyPort, OpeningAMissingDeviceNamesTheSystemError) {
    Port.SetPortName(u"/dev/pesalink-no-such-port");
    EXPECT_FALSE(Port.Open());
    EXPECT_FALSE(Port.Connected());
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_EQ(Log.Lines[0], "error No se pudo abrir el puerto /dev/pesalink-no-such-port "
                            "(Error del sistema: " +
                                std::to_string(ENOENT) +
                                "). Comprueba que el dispositivo Bluetooth esté vinculado y "
                                "encendido.");
}

// An open port holds its line exclusively, so the second Open fails with EBUSY rather than sharing
// the incoming bytes between two readers.
TEST_F(PtyPort, ASecondPortCannotTakeAnOpenLine) {
    ASSERT_TRUE(Port.Open());
    TEventLog secondLog;
    // Declared after its log, so it is destroyed first and can still report its disconnection
    // there.
    TSerialPort second;
    second.SetPortName(FromUtf8(SlavePath));
    secondLog.Bind(second);
    EXPECT_FALSE(second.Open());
    EXPECT_FALSE(second.Connected());
    ASSERT_EQ(secondLog.Lines.size(), 1u);
    EXPECT_NE(secondLog.Lines[0].find("(Error del sistema: " + std::to_string(EBUSY) + ")"),
              std::string::npos)
        << secondLog.Lines[0];

    // Once released, the line can be taken again.
    Port.Close();
    EXPECT_TRUE(second.Open());
}

// The device itself opens here and the failure comes from setting it up. The log must hold the
// configuration error alone, with no connected status before it.
TEST_F(PtyPort, ANegativeRateIsRefusedAsAConfigurationError) {
    Port.SetBaudRate(-9600);
    EXPECT_FALSE(Port.Open());
    EXPECT_FALSE(Port.Connected());
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_EQ(Log.Lines[0],
              "error Error al configurar parámetros de comunicación en " + SlavePath + ".");
    // The handle was released: the line is free for the next open.
    Port.SetBaudRate(9600);
    EXPECT_TRUE(Port.Open());
}

// 12345 is not among the standard termios speeds, so a port that only looked rates up in that list
// would refuse it.
TEST_F(PtyPort, ANonStandardRateIsAccepted) {
    Port.SetBaudRate(12345);
    EXPECT_TRUE(Port.Open());
}

TEST_F(PtyPort, SentBytesArriveAtTheFarEnd) {
    ASSERT_TRUE(Port.Open());
    EXPECT_TRUE(Port.SendString(u"P\r\n"));
    // A zero byte would cut the block short if it were handled as a C string, and the bytes from
    // 0x80 up would change if they went through a text conversion.
    const std::vector<std::uint8_t> raw = {0x00, 0x80, 0xFF, 0x7F};
    EXPECT_TRUE(Port.SendBytes(raw));
    // "ñ€" in the code page, one byte each.
    EXPECT_TRUE(Port.SendString(u"\u00F1\u20AC"));
    const std::vector<std::uint8_t> expected = {'P',  '\r', '\n', 0x00, 0x80,
                                                0xFF, 0x7F, 0xF1, 0x80};
    EXPECT_EQ(ScaleReads(expected.size()), expected);
}

TEST_F(PtyPort, NothingIsSentWhenThereIsNothingToSendOrTheLineIsClosed) {
    EXPECT_FALSE(Port.SendString(u"Z\r\n")); // closed
    EXPECT_FALSE(Port.SendBytes(std::vector<std::uint8_t>{1, 2}));
    ASSERT_TRUE(Port.Open());
    EXPECT_FALSE(Port.SendString(u""));
    EXPECT_FALSE(Port.SendBytes({}));
    Port.Close();
    EXPECT_FALSE(Port.SendString(u"Z\r\n"));
    // Nothing should come, so this waits out its full 300 ms. A byte from any of the refused sends
    // would end it early with a non-empty result.
    EXPECT_TRUE(ScaleReads(1, 300ms).empty());
}

TEST_F(PtyPort, ModemLinesOfAPseudoTerminalReadAsFailure) {
    // All four start as true, so the check below proves that a failing call still clears them
    // instead of leaving old values behind.
    bool cts = true, dsr = true, ring = true, rlsd = true;
    EXPECT_FALSE(Port.GetModemStatus(cts, dsr, ring, rlsd)); // closed
    EXPECT_FALSE(cts || dsr || ring || rlsd);
    ASSERT_TRUE(Port.Open());
    Port.SetLineDTR(false); // answered ENOTTY by a pty; must simply be harmless
    Port.SetLineRTS(false);
    EXPECT_TRUE(Port.Connected());
}

TEST_F(PtyPort, TenThousandBytesArriveInOrderInBoundedBatches) {
    ASSERT_TRUE(Port.Open());
    const auto sent = Sequence(10000);
    // The helper pumps whenever the line is full, so some batches may already be in the log before
    // the wait below begins.
    ScaleWrites(sent);
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes >= 10000; }));
    std::vector<std::uint8_t> got;
    std::int64_t total = 0;
    for (const auto& b : Log.Batches) {
        EXPECT_GT(b.size(), 0u);
        // With 4096 bytes at most in a batch, 10000 bytes need at least three. Batch edges are
        // otherwise a matter of timing, so the test joins the batches before comparing.
        EXPECT_LE(b.size(), 4096u);
        got.insert(got.end(), b.begin(), b.end());
        total += static_cast<std::int64_t>(b.size());
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(Port.TotalBytesReceived(), total);
}

TEST_F(PtyPort, HighBytesReachDataUnchangedAndTextThroughTheCodePage) {
    ASSERT_TRUE(Port.Open());
    std::vector<std::uint8_t> high(128);
    // Fills in 128 to 255, the whole upper half of the code page.
    std::iota(high.begin(), high.end(), std::uint8_t{128});
    ScaleWrites(high);
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes >= 128; }));
    std::vector<std::uint8_t> got;
    for (const auto& b : Log.Batches)
        got.insert(got.end(), b.begin(), b.end());
    EXPECT_EQ(got, high);
    // The log's text was converted batch by batch, yet it must equal one conversion of the whole
    // block. With one byte per character, a batch edge cannot split a character.
    EXPECT_EQ(Log.Text, AnsiToString(high));
    EXPECT_EQ(Log.Text[0], u'\u20AC'); // 0x80 is the euro sign
}

TEST_F(PtyPort, EachBatchRaisesDataBeforeText) {
    ASSERT_TRUE(Port.Open());
    ScaleWrites({'1', '2', '3', '\r', '\n'});
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes >= 5; }));
    ASSERT_GE(Log.Lines.size(), 3u);
    for (std::size_t i = 1; i < Log.Lines.size(); i += 2) {
        EXPECT_EQ(Log.Lines[i].rfind("data ", 0), 0u) << i;
        // Dropping the first four characters leaves what follows the word "data", so both lines
        // must carry the same content.
        EXPECT_EQ(Log.Lines[i + 1], "text" + Log.Lines[i].substr(4)) << i;
    }
    EXPECT_EQ(Log.Text, u"123\r\n");
}

TEST_F(PtyPort, StatisticsMoveWithNoReceiveEventBound) {
    // Removes the handlers that SetUp bound through the log. Log.Bytes would now stay at zero, so
    // the test waits on the port's own counter.
    Port.OnRxData = nullptr;
    Port.OnRxString = nullptr;
    ASSERT_TRUE(Port.Open());
    EXPECT_EQ(Port.LastRxTime(), 0.0);
    // Taken before the bytes are written, so the time of reception cannot be earlier.
    const TDateTime before = NowLocal();
    ScaleWrites({'a', 'b', 'c'});
    ASSERT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() >= 3; }));
    EXPECT_EQ(Port.TotalBytesReceived(), 3);
    EXPECT_GE(Port.LastRxTime(), before);
}

TEST_F(PtyPort, EveryOpenStartsTheStatisticsAfresh) {
    ASSERT_TRUE(Port.Open());
    ScaleWrites({'x', 'y'});
    ASSERT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() >= 2; }));
    Port.Close();
    EXPECT_EQ(Port.TotalBytesReceived(), 2); // kept until the next open
    ASSERT_TRUE(Port.Open());
    EXPECT_EQ(Port.TotalBytesReceived(), 0);
    EXPECT_EQ(Port.LastRxTime(), 0.0);
}

TEST_F(PtyPort, NoBatchArrivesAfterCloseReturns) {
    ASSERT_TRUE(Port.Open());
    // Plain variables are enough, because the handler runs on the main thread, inside the pumping
    // or inside Close.
    bool closed = false;
    int afterClose = 0;
    Port.OnRxData = [&](TSerialPort*, const std::vector<std::uint8_t>&) {
        if (closed)
            ++afterClose;
    };
    // A writer keeps the line busy while the port closes.
    std::atomic<bool> stop{false};
    std::thread scale([&] {
        const std::vector<std::uint8_t> chunk(512, 'w');
        while (!stop.load()) {
            // Master does not block, so a full line answers with an error at once and the writer
            // pauses briefly before trying again.
            if (write(Master, chunk.data(), chunk.size()) < 0)
                std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() > 20000; }));
    Port.Close();
    // Set only after Close has returned. A batch handed over during Close is allowed and is not
    // counted.
    closed = true;
    // Gives any hand-over still queued the chance to run and be counted, while the writer keeps
    // sending.
    PumpFor(100ms);
    stop.store(true);
    // The writer uses Master and this test's locals, so it has to end before they go.
    scale.join();
    EXPECT_FALSE(Port.Connected());
    EXPECT_EQ(afterClose, 0);
}

TEST_F(PtyPort, AnIdlePortWhoseFarEndHasGoneStillCloses) {
    ASSERT_TRUE(Port.Open());
    close(Master);
    Master = -1;
    PumpFor(200ms);
    // The fixture binds no link-lost handler, and without one the port does not close itself.
    EXPECT_TRUE(Port.Connected()); // nothing is reported: the line just falls silent
    Port.Close();
    EXPECT_FALSE(Port.Connected());
    EXPECT_EQ(Log.Lines.back(), "status- Desconectado de " + SlavePath + ".");
}

TEST_F(PtyPort, ALineWhoseFarEndHasGoneDoesNotSpin) {
    auto os = std::make_shared<TCountingOs>();
    // The fixture's own Port stays closed in this test, since the line accepts one open port at a
    // time.
    TSerialPort port(os);
    port.SetPortName(FromUtf8(SlavePath));
    ASSERT_TRUE(port.Open());
    PumpFor(100ms);
    // Reads the idle count and resets it in one step, so no turn falls between the two
    // measurements.
    const int idle = os->Turns.exchange(0);
    close(Master);
    Master = -1;
    PumpFor(500ms);
    const int gone = os->Turns.load();
    // An idle line is waited on, not polled: one turn, then nothing until data
    // comes. Once the far end has gone, one turn per 20 ms, about 25; a spinning
    // loop makes many thousands.
    EXPECT_LE(idle, 2);
    EXPECT_LE(gone, 60);
    // The lower bound shows that the thread is still trying and has not simply ended.
    EXPECT_GT(gone, 5);
    port.Close();
    EXPECT_FALSE(port.Connected());
}

TEST_F(PtyPort, BytesAfterAQuietSpellAreHandedOverWithoutGathering) {
    auto os = std::make_shared<TCountingOs>();
    TSerialPort port(os);
    port.SetPortName(FromUtf8(SlavePath));
    TEventLog log;
    log.Bind(port);
    ASSERT_TRUE(port.Open());
    // Each round leaves 60 ms of silence and then sends three bytes in one write. Waiting for 3 *
    // n bytes makes sure a frame has been handed over before the next quiet spell starts, which
    // gives one batch per round.
    for (std::int64_t n = 1; n <= 3; ++n) {
        PumpFor(60ms);
        ScaleWrites({'1', '\r', '\n'});
        ASSERT_TRUE(PumpUntil([&] { return log.Bytes == 3 * n; }));
    }
    EXPECT_EQ(os->Gathers.load(), 0);
    EXPECT_EQ(log.Batches.size(), 3u);
    port.Close();
}

TEST_F(PtyPort, ASteadyStreamIsHandedOverInFewerBatchesThanFrames) {
    ASSERT_TRUE(Port.Open());
    const std::string frame = "ST,GS,+  12.450kg\r\n";
    constexpr int kFrames = 300;
    // The scale writes from a thread of its own because the main thread has to pump meanwhile.
    std::thread scale([&] {
        // One frame a millisecond, paced by deadlines so a late wake-up does not
        // stretch the stream.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            std::this_thread::sleep_until(start + i * 1ms);
            std::size_t done = 0;
            while (done < frame.size()) {
                const ssize_t r = write(Master, frame.data() + done, frame.size() - done);
                if (r > 0)
                    done += static_cast<std::size_t>(r);
                else
                    std::this_thread::sleep_for(1ms);
            }
        }
    });
    // The frame is 19 bytes long, so 300 of them make 5700.
    const std::int64_t total = kFrames * static_cast<std::int64_t>(frame.size());
    // The result is kept and asserted only after the join. An assertion that returned earlier
    // would destroy a thread still joinable, which ends the whole program.
    const bool all = PumpUntil([&] { return Log.Bytes >= total; });
    scale.join();
    ASSERT_TRUE(all);
    String expected;
    for (int i = 0; i < kFrames; ++i)
        expected += FromUtf8(frame);
    EXPECT_EQ(Log.Text, expected);
    EXPECT_EQ(Port.TotalBytesReceived(), total);
    // About ten frames join in each batch; one batch per frame would be 300.
    EXPECT_LT(Log.Batches.size(), static_cast<std::size_t>(kFrames / 2));
}

TEST_F(PtyPort, AWriteTheFarEndNeverTakesGivesUp) {
    ASSERT_TRUE(Port.Open());
    // The scale reads nothing: the line's buffers fill and the write must give up
    // (after its one second) with false, not block the caller for ever.
    const std::vector<std::uint8_t> big(1 << 20, 'x');
    EXPECT_FALSE(Port.SendBytes(big));
    // A write that gives up is reported to its caller alone and leaves the port open.
    EXPECT_TRUE(Port.Connected());
}
