// A line that pours out more than the main thread keeps up with: every byte
// arrives, in order, and the main thread still gets back to its other work.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <random>
#include <termios.h>
#include <unistd.h>

#include "SerialTestSupport.h"

using namespace std::chrono_literals;

namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    std::mt19937 gen(seed);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(gen() & 0xFF);
    return v;
}

} // namespace

// A worker that queues again the moment it is released, as the receive thread of
// a flooded line does, must not hold the main thread inside one CheckSynchronize:
// the GUI's timers, input and posted events would wait for the flood to end.
TEST(HandOverUnderFlood, CheckSynchronizeRunsOnlyWhatWasQueuedWhenCalled) {
    std::atomic<bool> firstRunning{false};
    std::atomic<bool> secondQueued{false};
    std::atomic<bool> secondRan{false};
    std::thread first([&] {
        Synchronize([&] {
            firstRunning = true;
            // Hold the main thread until the second worker is (about to be) queued.
            while (!secondQueued.load())
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(50ms);
        });
    });
    std::thread second([&] {
        while (!firstRunning.load())
            std::this_thread::sleep_for(1ms);
        secondQueued = true;
        Synchronize([&] { secondRan = true; });
    });
    while (!firstRunning.load()) {
        std::this_thread::sleep_for(1ms);
        CheckSynchronize();
    }
    first.join();
    // The call that ran the first one returned without taking up the second.
    EXPECT_FALSE(secondRan.load());
    ASSERT_TRUE(PumpUntil([&] { return secondRan.load(); }));
    second.join();
}

TEST(HandOverUnderFlood, TenMegabytesOfRandomBytesArriveWholeAndInOrder) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    const std::string path = ptsname(master);
    close(slave);

    const std::vector<std::uint8_t> flood = RandomBytes(10u << 20, 20260314);
    TSerialPort port;
    port.SetPortName(FromUtf8(path));
    std::vector<std::uint8_t> got;
    got.reserve(flood.size());
    std::size_t biggest = 0;
    std::size_t textUnits = 0;
    port.OnRxData = [&](TSerialPort*, const std::vector<std::uint8_t>& b) {
        got.insert(got.end(), b.begin(), b.end());
        biggest = std::max(biggest, b.size());
    };
    // One character per byte: the code page drops nothing, not even NUL.
    port.OnRxString = [&](TSerialPort*, const String& s) { textUnits += s.size(); };
    ASSERT_TRUE(port.Open());

    std::thread scale([&] {
        std::size_t done = 0;
        while (done < flood.size()) {
            const ssize_t r = write(master, flood.data() + done, flood.size() - done);
            if (r > 0)
                done += static_cast<std::size_t>(r);
            else
                std::this_thread::sleep_for(1ms);
        }
    });
    // Hand-overs every millisecond, like a busy event loop.
    const bool all = PumpUntil([&] { return got.size() >= flood.size(); }, 120s);
    scale.join();
    port.Close();
    close(master);

    ASSERT_TRUE(all) << got.size();
    EXPECT_EQ(port.TotalBytesReceived(), static_cast<std::int64_t>(flood.size()));
    EXPECT_EQ(textUnits, flood.size());
    EXPECT_LE(biggest, 4096u);
    EXPECT_TRUE(got == flood);
}
