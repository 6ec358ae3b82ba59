// The port over a scripted OS layer: what a real pseudo-terminal cannot show.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

#include "FakeSerialOs.h"
#include "SerialTestSupport.h"

using namespace std::chrono_literals;

namespace {

class FakePort : public ::testing::Test {
  protected:
    FakePort() : Os(std::make_shared<TFakeSerialOs>()), Port(Os) {
        Port.SetPortName(u"COM7");
        Log.Bind(Port);
    }
    std::shared_ptr<TFakeSerialOs> Os;
    TEventLog Log; // outlives the port, whose destruction still reports
    TSerialPort Port;
};

// A driver that reports every switch on and its own limits and characters.
TCommState BusyDriverState() {
    TCommState st;
    st.BaudRate = 1200;
    st.ByteSize = 5;
    st.Parity = 2;
    st.StopBits = 2;
    st.fBinary = st.fParity = st.fOutxCtsFlow = st.fOutxDsrFlow = true;
    st.fDtrControl = 1;
    st.fDsrSensitivity = st.fTXContinueOnXoff = st.fOutX = st.fInX = true;
    st.fErrorChar = st.fNull = st.fAbortOnError = true;
    st.fRtsControl = 3;
    st.XonLim = 2048;
    st.XoffLim = 512;
    st.XonChar = 0x11;
    st.XoffChar = 0x13;
    st.ErrorChar = '?';
    st.EofChar = 0x1A;
    st.EvtChar = '\n';
    return st;
}

struct SwitchCase {
    const char* Name;
    TParityType Parity;
    TStopBitsType Stop;
    TFlowControlType Flow;
    std::uint8_t ParityCode, StopCode;
    bool fParity, fOutxCtsFlow;
    std::uint8_t fRtsControl;
    bool fOutX, fInX;
};

class SwitchWord : public ::testing::TestWithParam<SwitchCase> {};

} // namespace

TEST_P(SwitchWord, ReplacesTheDriversSwitchesAndKeepsItsCharacters) {
    const SwitchCase& c = GetParam();
    auto os = std::make_shared<TFakeSerialOs>();
    os->DriverState = BusyDriverState();
    TSerialPort port(os);
    port.SetBaudRate(4800);
    port.SetDataBits(7);
    port.SetParity(c.Parity);
    port.SetStopBits(c.Stop);
    port.SetFlowControl(c.Flow);
    ASSERT_TRUE(port.Open());
    ASSERT_EQ(os->StatesWritten.size(), 1u);

    TCommState expected = BusyDriverState(); // limits and characters as the driver had them
    expected.BaudRate = 4800;
    expected.ByteSize = 7;
    expected.Parity = c.ParityCode;
    expected.StopBits = c.StopCode;
    expected.fBinary = true;
    expected.fParity = c.fParity;
    expected.fOutxCtsFlow = c.fOutxCtsFlow;
    expected.fOutxDsrFlow = false;
    expected.fDtrControl = 0;
    expected.fDsrSensitivity = expected.fTXContinueOnXoff = false;
    expected.fOutX = c.fOutX;
    expected.fInX = c.fInX;
    expected.fErrorChar = expected.fNull = expected.fAbortOnError = false;
    expected.fRtsControl = c.fRtsControl;
    EXPECT_EQ(os->StatesWritten[0], expected);
}

using P = TParityType;
using S = TStopBitsType;
using F = TFlowControlType;
INSTANTIATE_TEST_SUITE_P(
    Choices, SwitchWord,
    ::testing::Values(
        SwitchCase{"NoneOneNone", P::ptNone, S::sbtOne, F::fctNone, 0, 0, false, false, 0, false,
                   false},
        SwitchCase{"Odd", P::ptOdd, S::sbtOne, F::fctNone, 1, 0, true, false, 0, false, false},
        SwitchCase{"Even", P::ptEven, S::sbtOne, F::fctNone, 2, 0, true, false, 0, false, false},
        SwitchCase{"Mark", P::ptMark, S::sbtOne, F::fctNone, 3, 0, true, false, 0, false, false},
        SwitchCase{"Space", P::ptSpace, S::sbtOne, F::fctNone, 4, 0, true, false, 0, false, false},
        SwitchCase{"OnePointFive", P::ptNone, S::sbtOnePointFive, F::fctNone, 0, 1, false, false, 0,
                   false, false},
        SwitchCase{"Two", P::ptNone, S::sbtTwo, F::fctNone, 0, 2, false, false, 0, false, false},
        SwitchCase{"RtsCts", P::ptNone, S::sbtOne, F::fctRtsCts, 0, 0, false, true, 2, false,
                   false},
        SwitchCase{"XonXoff", P::ptNone, S::sbtOne, F::fctXonXoff, 0, 0, false, false, 0, true,
                   true},
        SwitchCase{"EvenTwoRtsCts", P::ptEven, S::sbtTwo, F::fctRtsCts, 2, 2, true, true, 2, false,
                   false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FakePort, OpenConfiguresPurgesAndRaisesBothLines) {
    ASSERT_TRUE(Port.Open());
    const std::vector<std::string> calls = {"Open", "Timeouts", "Purge", "SETDTR", "SETRTS"};
    EXPECT_EQ(Os->Calls, calls);
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"status+ Conectado a COM7 a 9600 baudios."});
}

TEST_F(FakePort, RtsCtsStillRaisesRtsExplicitly) {
    Port.SetFlowControl(TFlowControlType::fctRtsCts);
    ASSERT_TRUE(Port.Open());
    Port.SetLineRTS(false);
    const std::vector<std::string> calls = {"Open",   "Timeouts", "Purge",
                                            "SETDTR", "SETRTS",   "CLRRTS"};
    EXPECT_EQ(Os->Calls, calls);
}

TEST_F(FakePort, OpenFailureCarriesTheOsErrorAndNoStatus) {
    Os->OpenFails = true;
    Os->OpenError = 2;
    EXPECT_FALSE(Port.Open());
    EXPECT_FALSE(Port.Connected());
#ifdef _WIN32
    const std::string origin = "Error Windows";
#else
    const std::string origin = "Error del sistema";
#endif
    EXPECT_EQ(Log.Lines, std::vector<std::string>{
                             "error No se pudo abrir el puerto COM7 (" + origin +
                             ": 2). Comprueba que el dispositivo Bluetooth esté vinculado y "
                             "encendido."});
}

struct ConfigFailure {
    const char* Name;
    bool TFakeSerialOs::*Switch;
    const char* Message;
};

class ConfigFailures : public ::testing::TestWithParam<ConfigFailure> {};

TEST_P(ConfigFailures, ReleaseTheHandleAndLeaveThePortClosed) {
    auto os = std::make_shared<TFakeSerialOs>();
    (*os).*(GetParam().Switch) = true;
    TSerialPort port(os);
    TEventLog log;
    log.Bind(port);
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(log.Lines, std::vector<std::string>{std::string("error ") + GetParam().Message});
    ASSERT_FALSE(os->Calls.empty());
    EXPECT_EQ(os->Calls.back(), "Close");
    EXPECT_FALSE(port.SendString(u"x"));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ConfigFailures,
    ::testing::Values(ConfigFailure{"ReadSettings", &TFakeSerialOs::GetStateFails,
                                    "Error al configurar parámetros de comunicación en COM1."},
                      ConfigFailure{"WriteSettings", &TFakeSerialOs::SetStateFails,
                                    "Error al configurar parámetros de comunicación en COM1."},
                      ConfigFailure{"Timeouts", &TFakeSerialOs::TimeoutsFail,
                                    "Error al configurar timeouts en COM1."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FakePort, ANegativeRateNeverReachesTheDriver) {
    Port.SetBaudRate(-1);
    EXPECT_FALSE(Port.Open());
    EXPECT_TRUE(Os->StatesWritten.empty());
    EXPECT_EQ(Os->Calls.back(), "Close");
}

TEST_F(FakePort, ModemLinesMapOneBitEach) {
    struct Row {
        std::uint32_t Bits;
        bool Cts, Dsr, Ring, Rlsd;
    };
    const Row rows[] = {{0, false, false, false, false},   {0x10, true, false, false, false},
                        {0x20, false, true, false, false}, {0x40, false, false, true, false},
                        {0x80, false, false, false, true}, {0xF0, true, true, true, true},
                        {0x0F, false, false, false, false}};
    ASSERT_TRUE(Port.Open());
    for (const Row& r : rows) {
        Os->ModemBits = r.Bits;
        bool cts, dsr, ring, rlsd;
        EXPECT_TRUE(Port.GetModemStatus(cts, dsr, ring, rlsd));
        EXPECT_EQ(cts, r.Cts) << r.Bits;
        EXPECT_EQ(dsr, r.Dsr) << r.Bits;
        EXPECT_EQ(ring, r.Ring) << r.Bits;
        EXPECT_EQ(rlsd, r.Rlsd) << r.Bits;
    }
}

TEST_F(FakePort, AFailedModemReadLeavesAllLinesOff) {
    Os->ModemBits = 0xF0;
    bool cts = true, dsr = true, ring = true, rlsd = true;
    EXPECT_FALSE(Port.GetModemStatus(cts, dsr, ring, rlsd)); // closed
    EXPECT_FALSE(cts || dsr || ring || rlsd);
    ASSERT_TRUE(Port.Open());
    Os->ModemFails = true;
    cts = dsr = ring = rlsd = true;
    EXPECT_FALSE(Port.GetModemStatus(cts, dsr, ring, rlsd));
    EXPECT_FALSE(cts || dsr || ring || rlsd);
}

TEST_F(FakePort, DtrAndRtsFollowThePortOnlyWhileOpen) {
    Port.SetLineDTR(true);
    Port.SetLineRTS(true);
    EXPECT_TRUE(Os->Calls.empty());
    ASSERT_TRUE(Port.Open());
    Os->Calls.clear();
    Port.SetLineDTR(false);
    Port.SetLineDTR(true);
    Port.SetLineRTS(false);
    Port.SetLineRTS(true);
    const std::vector<std::string> calls = {"CLRDTR", "SETDTR", "CLRRTS", "SETRTS"};
    EXPECT_EQ(Os->Calls, calls);
}

TEST_F(FakePort, OnlyAWholeSuccessfulWriteCounts) {
    ASSERT_TRUE(Port.Open());
    EXPECT_TRUE(Port.SendString(u"T\r\n"));
    Os->WriteFails = true;
    EXPECT_FALSE(Port.SendString(u"Z\r\n"));
    Os->WriteFails = false;
    Os->WriteLimit = 2; // gave up after the write timeout
    EXPECT_FALSE(Port.SendString(u"READ\r\n"));
    EXPECT_EQ(Log.Lines.size(), 1u); // nothing raised for either failure
    EXPECT_TRUE(Port.Connected());
}

TEST_F(FakePort, AReadThatFailsLeavesTheThreadReceiving) {
    ASSERT_TRUE(Port.Open());
    Os->FailNextReads(3);
    Os->Queue({'1', '2', '3'});
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes == 3; }));
    EXPECT_EQ(Log.Text, u"123");
    EXPECT_GE(Os->Reads.load(), 4);
}

TEST_F(FakePort, AVanishedDeviceNeitherSpinsNorBlocksClose) {
    ASSERT_TRUE(Port.Open());
    Os->Vanish();
    const int before = Os->Reads.load();
    PumpFor(500ms);
    const int turns = Os->Reads.load() - before;
    // At 20 ms a turn, 500 ms allow about 25 turns; a spinning loop makes thousands.
    EXPECT_LE(turns, 60);
    EXPECT_GT(turns, 5); // and it is still trying
    EXPECT_TRUE(Port.Connected());
    Port.Close();
    EXPECT_FALSE(Port.Connected());
    EXPECT_EQ(Os->Calls.back(), "Close");
}

TEST_F(FakePort, AnIdleLineWaitsInsteadOfPolling) {
    ASSERT_TRUE(Port.Open());
    PumpFor(300ms);
    EXPECT_EQ(Os->Reads.load(), 0);
    EXPECT_GT(Os->IdleWaits.load(), 3);
    EXPECT_LE(Os->IdleWaits.load(), 30);
}

// After a quiet spell the thread waits for the next byte while its batch is handed
// over, where that wait ends with the byte: the hand-over's return then wakes
// nobody. Not where the wait is a fixed sleep (it would delay what arrives
// meanwhile), and not after a backlog, which goes on at once.
TEST_F(FakePort, AQuietLineWaitsForItsNextByteDuringTheHandOver) {
    struct Case {
        const char* Name;
        bool WaitEndsOnData;
        std::size_t Bytes;
        int WaitsInHandOver;
    };
    for (const Case& c : {Case{"a frame, wait ended by data", true, 19, 1},
                          Case{"a frame, fixed sleep", false, 19, 0},
                          Case{"a backlog", true, 3000, 0}}) {
        SCOPED_TRACE(c.Name);
        auto os = std::make_shared<TFakeSerialOs>();
        os->WaitEndsOnData = c.WaitEndsOnData;
        TSerialPort port(os);
        port.SetPortName(u"COM7");
        TEventLog log;
        log.Bind(port);
        ASSERT_TRUE(port.Open());
        os->Queue(std::vector<std::uint8_t>(c.Bytes, 'x'));
        ASSERT_TRUE(PumpUntil([&] { return log.Bytes == static_cast<std::int64_t>(c.Bytes); }));
        const int idle = os->IdleWaits.load();
        ASSERT_TRUE(PumpUntil([&] { return os->IdleWaits.load() > idle + 1; }));
        EXPECT_EQ(os->IdleWaitsInHandOver.load(), c.WaitsInHandOver);
        // What follows still arrives, one batch of its own.
        os->Queue({'y'});
        ASSERT_TRUE(PumpUntil([&] { return log.Bytes == static_cast<std::int64_t>(c.Bytes) + 1; }));
        EXPECT_EQ(log.Batches.back(), (std::vector<std::uint8_t>{'y'}));
        port.Close();
        EXPECT_FALSE(port.Connected());
    }
}

// Batching, with a window long enough that the test's own pace cannot matter.
// WaitsAtHandOver holds, for each batch, how many gathering waits came before it
// between hand-overs (a stream's sleep taken while a batch is handed over is not one).
class Batching : public FakePort {
  protected:
    Batching() {
        Os->Window = 1000;
        auto previo = Port.OnRxData;
        Port.OnRxData = [this, previo](TSerialPort* p, const std::vector<std::uint8_t>& b) {
            WaitsAtHandOver.push_back(Os->GathersBetweenHandOvers());
            previo(p, b);
        };
    }
    // Bytes that arrive during the next gathering wait only.
    void DuringNextGather(std::vector<std::uint8_t> Bytes) {
        Os->DuringGather = [this, Bytes, once = std::make_shared<bool>(true)] {
            if (std::exchange(*once, false))
                Os->Queue(Bytes);
        };
    }
    // The receive thread has gone back to waiting for a first byte.
    bool UntilIdle() {
        const int before = Os->IdleWaits.load();
        return PumpUntil([&] { return Os->IdleWaits.load() > before; });
    }
    std::vector<std::size_t> WaitsAtHandOver;
};

TEST_F(Batching, BytesThatFollowAHandOverCloselyJoinTheNextBatch) {
    ASSERT_TRUE(Port.Open());
    Os->Queue({'a'});
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes == 1; }));
    DuringNextGather({'c', 'd'});
    Os->Queue({'b'});
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes == 4; }));
    ASSERT_EQ(Log.Batches.size(), 2u);
    EXPECT_EQ(Log.Batches[1], (std::vector<std::uint8_t>{'b', 'c', 'd'}));
    EXPECT_EQ(Log.Text, u"abcd");
    // A quiet line goes at once; the bytes that followed it closely waited once.
    EXPECT_EQ(WaitsAtHandOver, (std::vector<std::size_t>{0, 1}));
    // The stream then sleeps while its batch is handed over.
    ASSERT_TRUE(PumpUntil([&] { return Os->GatherCount() == 2; }));
    EXPECT_EQ(Os->GathersInHandOver(), (std::vector<bool>{false, true}));
    const auto esperas = Os->Gathers();
    EXPECT_GT(esperas[0], 0u);
    EXPECT_LE(esperas[0], 1000u); // never longer than the window
}

// In a stream the thread sleeps to the end of the window while its batch is handed
// over, rather than waking for the hand-over's return and then for the first byte of
// the next batch; when the stream stops it waits for a byte again.
TEST_F(Batching, AStreamSleepsToTheEndOfTheWindow) {
    ASSERT_TRUE(Port.Open());
    Os->Queue({'a'});
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes == 1; }));
    ASSERT_TRUE(UntilIdle());
    std::atomic<int> idleAtSleep{-1};
    Os->DuringGather = [&, n = 0]() mutable {
        if (n++ == 0)
            Os->Queue({'c'}); // a stream: more follows within the window
        else
            idleAtSleep = Os->IdleWaits.load();
    };
    const int idleBefore = Os->IdleWaits.load();
    Os->Queue({'b'});
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes == 3; }));
    ASSERT_TRUE(PumpUntil([&] { return Os->GatherCount() == 2; }));
    // Between the hand-over and that sleep, no wait for a first byte.
    EXPECT_LE(idleAtSleep.load(), idleBefore + 1);
    const auto esperas = Os->Gathers();
    EXPECT_GT(esperas[1], 0u);
    EXPECT_LE(esperas[1], 1000u);
    EXPECT_EQ(Os->GathersInHandOver(), (std::vector<bool>{false, true}));
    ASSERT_TRUE(UntilIdle());
    ASSERT_TRUE(UntilIdle());
    EXPECT_EQ(Os->GatherCount(), 2u);
    EXPECT_EQ(Log.Batches.size(), 2u);
}

TEST_F(Batching, ABacklogIsHandedOverWithoutWaiting) {
    ASSERT_TRUE(Port.Open());
    Os->Queue({'a'});
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes == 1; }));
    Os->DuringGather = [] {};
    Os->Queue(std::vector<std::uint8_t>(2048, 'x')); // half the buffer: goes at once
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes == 2049; }));
    ASSERT_TRUE(UntilIdle());
    Os->Queue(std::vector<std::uint8_t>(5000, 'y'));
    ASSERT_TRUE(PumpUntil([&] { return Log.Bytes == 7049; }));
    ASSERT_EQ(Log.Batches.size(), 4u);
    EXPECT_EQ(Log.Batches[2].size(), 4096u);
    EXPECT_EQ(Log.Batches[3].size(), 904u);
    // The backlog went without a wait (the one after the 2048 is the stream's
    // sleep to the end of its window); only the 904 left over waited for company.
    EXPECT_EQ(WaitsAtHandOver, (std::vector<std::size_t>{0, 0, 1, 2}));
}

TEST_F(FakePort, CloseWakesTheWaitingThread) {
    ASSERT_TRUE(Port.Open());
    EXPECT_EQ(Os->Wakes.load(), 0);
    Port.Close();
    EXPECT_EQ(Os->Wakes.load(), 1);
}

TEST_F(FakePort, AThrowingReceiveHandlerDoesNotEndReceiving) {
    ASSERT_TRUE(Port.Open());
    int batches = 0;
    Port.OnRxData = [&](TSerialPort*, const std::vector<std::uint8_t>&) {
        if (++batches == 1)
            throw std::runtime_error("handler failed");
    };
    Os->Queue({'a'});
    ASSERT_TRUE(PumpUntil([&] { return batches == 1; }));
    PumpFor(50ms);
    Os->Queue({'b'});
    ASSERT_TRUE(PumpUntil([&] { return batches == 2; }));
    EXPECT_EQ(Port.TotalBytesReceived(), 2);
    EXPECT_TRUE(Port.Connected());
}

TEST_F(FakePort, CloseReleasesAThreadBlockedInItsHandOver) {
    ASSERT_TRUE(Port.Open());
    Os->Queue({'q'});
    // Nobody runs hand-overs here, so once the byte is read the thread blocks.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (Os->BytesWaiting(TFakeSerialOs::kHandle) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Log.Bytes, 0);
    Port.Close(); // would hang if the wait did not run the pending hand-over
    EXPECT_FALSE(Port.Connected());
    EXPECT_EQ(Log.Bytes, 1);
    PumpFor(50ms);
    EXPECT_EQ(Log.Bytes, 1);
}
