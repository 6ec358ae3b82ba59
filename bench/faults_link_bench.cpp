// What a failing line costs the port: the CPU of the process once the far end
// has vanished in the middle of a stream, and how long a write held back by a
// far end that stops reading takes to give up (and what it burns meanwhile).
// Figures come out as counters; nothing here asserts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Synchronize.h"
#include "uSerialComm.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct TFarEnd {
    int Master = -1;
    String SlavePath;
    TFarEnd() {
        int slave = -1;
        if (openpty(&Master, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        SlavePath = FromUtf8(ptsname(Master));
        close(slave);
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    }
    ~TFarEnd() {
        if (Master >= 0)
            close(Master);
    }
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The main thread as an idle event loop: hand-overs every 10 ms.
void Idle(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        CheckSynchronize();
        std::this_thread::sleep_for(10ms);
    }
}

void BM_CpuAfterFarEndVanishedMidStream(benchmark::State& state) {
    for (auto _ : state) {
        TFarEnd end;
        TSerialPort port;
        port.SetPortName(end.SlavePath);
        if (!port.Open()) {
            state.SkipWithError("cannot open the pty");
            return;
        }
        std::atomic<bool> cut{false};
        std::thread scale([&] {
            const std::string frame = "ST,GS,+  12.345kg\r\n";
            while (!cut.load())
                if (write(end.Master, frame.data(), frame.size()) < 0)
                    std::this_thread::sleep_for(1ms);
            close(end.Master);
            end.Master = -1;
        });
        while (port.TotalBytesReceived() < 200000)
            Idle(10ms);
        cut.store(true);
        scale.join();
        Idle(100ms);
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        Idle(std::chrono::milliseconds(state.range(0)));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(wall);
        state.counters["cpu_pct_of_core"] = (CpuSeconds() - cpu0) / wall * 100;
        state.counters["bytes_before_loss"] = static_cast<double>(port.TotalBytesReceived());
        port.Close();
    }
}
BENCHMARK(BM_CpuAfterFarEndVanishedMidStream)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WriteHeldBackGivesUp(benchmark::State& state) {
    TFarEnd end;
    TSerialPort port;
    port.SetPortName(end.SlavePath);
    if (!port.Open()) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    const std::vector<std::uint8_t> big(256 * 1024, 'A');
    double worst = 0;
    double cpu = 0;
    double wallTotal = 0;
    for (auto _ : state) {
        // The far end never reads: every write fills what is left and waits.
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        const bool ok = port.SendBytes(big);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += CpuSeconds() - cpu0;
        wallTotal += wall;
        worst = std::max(worst, wall);
        state.SetIterationTime(wall);
        if (ok)
            state.SkipWithError("a write to a full line succeeded");
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["cpu_pct_of_core_while_blocked"] = cpu / wallTotal * 100;
    port.Close();
}
BENCHMARK(BM_WriteHeldBackGivesUp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
