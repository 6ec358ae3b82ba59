// A line that fails under the port: the far end vanishing mid-stream, a far end
// that stops reading, and the way back once the device returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include "SerialTestSupport.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The far end of a line: the master side of a pty, raw, never blocking the test.
// Nobody holds the slave open but the port, as with a real device.
struct TFarEnd {
    int Master = -1;
    std::string SlavePath;

    TFarEnd() {
        int slave = -1;
        if (openpty(&Master, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        SlavePath = ptsname(Master);
        close(slave);
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    }
    ~TFarEnd() { Vanish(); }
    void Vanish() {
        if (Master >= 0)
            close(Master);
        Master = -1;
    }
    // Reads and drops whatever the port sent.
    std::size_t Drain() {
        std::size_t total = 0;
        std::uint8_t buf[4096];
        for (;;) {
            const ssize_t r = read(Master, buf, sizeof buf);
            if (r <= 0)
                return total;
            total += static_cast<std::size_t>(r);
        }
    }
};

// A device path that can be pointed at another line, as udev does when a
// USB adapter comes back under a new node.
class TDeviceLink {
  public:
    TDeviceLink() {
        char tmpl[] = "/tmp/pesalink-faults-XXXXXX";
        FDir = mkdtemp(tmpl) ? tmpl : "";
        FPath = FDir + "/ttyESCALA";
    }
    ~TDeviceLink() {
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    const std::string& Path() const { return FPath; }
    bool PointAt(const std::string& target) {
        // Replaced in one step, as a device node reappears.
        const std::string fresh = FPath + ".new";
        unlink(fresh.c_str());
        return symlink(target.c_str(), fresh.c_str()) == 0 &&
               rename(fresh.c_str(), FPath.c_str()) == 0;
    }

  private:
    std::string FDir;
    std::string FPath;
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's CPU use over the span, as a fraction of one core, while the main
// thread runs hand-overs every 10 ms as an idle event loop would.
double CpuShareWhilePumping(std::chrono::milliseconds span) {
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < span) {
        CheckSynchronize();
        std::this_thread::sleep_for(10ms);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return (CpuSeconds() - cpu0) / wall;
}

// Writes frames at the far end as fast as the line takes them, until told to
// stop or the far end is gone.
class TStreamer {
  public:
    explicit TStreamer(TFarEnd& end) : FEnd(end) {
        FThread = std::thread([this] { Run(); });
    }
    ~TStreamer() { Stop(); }
    void Stop() {
        FStop.store(true);
        if (FThread.joinable())
            FThread.join();
    }
    // Closes the master from the writer thread itself, between two writes.
    void VanishMidStream() {
        FVanish.store(true);
        if (FThread.joinable())
            FThread.join();
    }
    std::size_t Sent() const { return FSent.load(); }

  private:
    void Run() {
        const std::string frame = "ST,GS,+  12.345kg\r\n";
        while (!FStop.load()) {
            if (FVanish.load()) {
                FEnd.Vanish();
                return;
            }
            const ssize_t r = write(FEnd.Master, frame.data(), frame.size());
            if (r > 0)
                FSent += static_cast<std::size_t>(r);
            else
                std::this_thread::sleep_for(1ms);
        }
    }
    TFarEnd& FEnd;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FVanish{false};
    std::atomic<std::size_t> FSent{0};
    std::thread FThread;
};

class LinkFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(First.SlavePath.empty());
        ASSERT_TRUE(Link.PointAt(First.SlavePath));
        Port.SetPortName(FromUtf8(Link.Path()));
        Log.Bind(Port);
    }
    TFarEnd First;
    TDeviceLink Link;
    TEventLog Log;
    TSerialPort Port;
};

} // namespace

TEST_F(LinkFaults, FarEndVanishingMidStreamNeitherSpinsNorBlocksCloseOrReconnect) {
    ASSERT_TRUE(Port.Open());
    {
        TStreamer scale(First);
        ASSERT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() > 100000; }));
        scale.VanishMidStream();
    }
    // Let the last batches through, then watch the idle cost of a dead line.
    PumpFor(100ms);
    const std::int64_t before = Port.TotalBytesReceived();
    const double share = CpuShareWhilePumping(2s);
    std::printf("CPU after the far end vanished: %.2f%% of a core over 2 s\n", share * 100);
    // A spinning receive loop burns a whole core; an idle one a fraction of a percent.
    EXPECT_LT(share, 0.30);
    EXPECT_EQ(Port.TotalBytesReceived(), before);
    EXPECT_EQ(Log.Bytes, before);  // every byte counted was delivered
    EXPECT_TRUE(Port.Connected()); // nothing reports a dead line but its silence

    // A command to a vanished line fails at once rather than after the write limit.
    const auto s0 = Clock::now();
    EXPECT_FALSE(Port.SendString(u"P\r\n"));
    EXPECT_LT(Clock::now() - s0, 900ms);

    Port.Close();
    EXPECT_FALSE(Port.Connected());
    EXPECT_EQ(Log.Lines.back(), "status- Desconectado de " + Link.Path() + ".");

    // The device comes back elsewhere; the same name reaches it.
    TFarEnd second;
    ASSERT_TRUE(Link.PointAt(second.SlavePath));
    ASSERT_TRUE(Port.Open()) << Log.Lines.back();
    EXPECT_EQ(Port.TotalBytesReceived(), 0);
    const std::string frame = "ST,GS,+   1.000kg\r\n";
    ASSERT_EQ(write(second.Master, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    EXPECT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() == 19; }));
    EXPECT_TRUE(Port.SendString(u"Z\r\n"));
    Port.Close();
}

TEST_F(LinkFaults, TheSameNameCannotBeOpenedWhileItsDeviceIsMissing) {
    ASSERT_TRUE(Port.Open());
    First.Vanish();
    Port.Close();
    // The old node is gone with its last user; the link now points nowhere.
    Log.Lines.clear();
    EXPECT_FALSE(Port.Open());
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_EQ(Log.Lines[0].rfind("error No se pudo abrir el puerto " + Link.Path(), 0), 0u)
        << Log.Lines[0];
    EXPECT_FALSE(Port.Connected());

    TFarEnd back;
    ASSERT_TRUE(Link.PointAt(back.SlavePath));
    EXPECT_TRUE(Port.Open());
    Port.Close();
}

TEST_F(LinkFaults, AWriteHeldBackByAFarEndThatDoesNotReadGivesUpAndLosesNoReceivedByte) {
    ASSERT_TRUE(Port.Open());
    // Bytes the scale sends while the port is stuck in its write.
    const std::vector<std::uint8_t> incoming(5000, 'x');
    std::atomic<bool> sending{false};
    std::thread scale([&] {
        while (!sending.load())
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(100ms);
        std::size_t done = 0;
        const auto end = Clock::now() + 5s;
        while (done < incoming.size() && Clock::now() < end) {
            const ssize_t r = write(First.Master, incoming.data() + done, incoming.size() - done);
            if (r > 0)
                done += static_cast<std::size_t>(r);
            else
                std::this_thread::sleep_for(1ms);
        }
    });

    // Far more than a pty holds, and nobody reads it.
    const std::vector<std::uint8_t> big(256 * 1024, 'A');
    sending.store(true);
    const auto t0 = Clock::now();
    const bool sent = Port.SendBytes(big);
    const auto held = Clock::now() - t0;
    scale.join();
    EXPECT_FALSE(sent);
    // The limit is a deadline of a second (give or take its rounding); far more means stuck.
    EXPECT_GE(held, 900ms);
    EXPECT_LT(held, 5s);
    std::printf("blocked write gave up after %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(held).count()));

    // What arrived meanwhile waited in the driver and is all delivered now.
    EXPECT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() == 5000; }))
        << Port.TotalBytesReceived();
    EXPECT_TRUE(Port.Connected());

    // Once the far end reads again the line takes commands again.
    EXPECT_GT(First.Drain(), 0u);
    EXPECT_TRUE(Port.SendString(u"T\r\n"));
    Port.Close();
    EXPECT_FALSE(Port.Connected());
}

TEST_F(LinkFaults, CloseDuringAHeldBackWriteWaitsForItAndThenCloses) {
    ASSERT_TRUE(Port.Open());
    const std::vector<std::uint8_t> big(256 * 1024, 'A');
    std::atomic<bool> result{true};
    std::atomic<bool> done{false};
    // A second thread writing, as nothing in the window does, shows that the
    // port's lock keeps close and write apart and neither waits for ever.
    std::thread writer([&] {
        result.store(Port.SendBytes(big));
        done.store(true);
    });
    std::this_thread::sleep_for(200ms);
    const auto t0 = Clock::now();
    Port.Close();
    EXPECT_LT(Clock::now() - t0, 5s);
    writer.join();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(result.load());
    EXPECT_FALSE(Port.Connected());
    EXPECT_EQ(Log.Lines.back(), "status- Desconectado de " + Link.Path() + ".");
}

TEST_F(LinkFaults, WatchedTheVanishingFarEndIsReportedOnceAndAQuietLineNever) {
    Log.BindLinkLost(Port);
    ASSERT_TRUE(Port.Open());
    // Open and silent for a while: a scale with nothing to say is not gone.
    PumpFor(700ms);
    EXPECT_TRUE(Port.Connected());
    {
        TStreamer scale(First);
        ASSERT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() > 20000; }));
        Log.Lines.clear();
        scale.VanishMidStream();
    }
    ASSERT_TRUE(PumpUntil([&] { return !Port.Connected(); }));
    PumpFor(200ms);
    const std::string lost = "lost Se perdió la conexión con " + Link.Path() + ".";
    EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), lost), 1);
    EXPECT_EQ(Log.Lines.back(), lost);
    for (const std::string& l : Log.Lines)
        EXPECT_EQ(l.rfind("status", 0), std::string::npos) << l;
    // The port let go of the node: it went with its last user, and the name now
    // leads nowhere, unless another process on the machine took the freed pty's
    // number since (ptys are numbered afresh from the lowest free one).
    std::size_t abiertos = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code e;
        abiertos += std::filesystem::read_symlink(fd.path(), e) == First.SlavePath ? 1 : 0;
    }
    EXPECT_EQ(abiertos, 0u);
    if (!std::filesystem::exists(First.SlavePath)) {
        EXPECT_FALSE(Port.DevicePresent(FromUtf8(Link.Path())));
    }

    // Back under the same name: present again, and it opens and reads.
    TFarEnd second;
    ASSERT_TRUE(Link.PointAt(second.SlavePath));
    EXPECT_TRUE(Port.DevicePresent(FromUtf8(Link.Path())));
    ASSERT_TRUE(Port.Open(Port.OpenDevice(FromUtf8(Link.Path()))));
    const std::string frame = "ST,GS,+   1.000kg\r\n";
    ASSERT_EQ(write(second.Master, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    EXPECT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() == 19; }));
    Port.Close();
    EXPECT_EQ(Log.Lines.back(), "status- Desconectado de " + Link.Path() + ".");
}
