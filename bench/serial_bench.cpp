// Receive latency (a write at the scale's end to OnRxString on the main thread) and
// the CPU an open port costs while idle and after its far end has gone. The main
// thread sleeps until the wake hook fires, as a GUI event loop would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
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

struct TPty {
    int Master = -1, Slave = -1;
    String SlavePath;
    TPty() {
        if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(Master, &t);
        cfmakeraw(&t);
        tcsetattr(Master, TCSANOW, &t);
        SlavePath = FromUtf8(ptsname(Master));
    }
    ~TPty() {
        if (Master >= 0)
            close(Master);
        if (Slave >= 0)
            close(Slave);
    }
    void CloseMaster() {
        close(Master);
        Master = -1;
    }
};

// The main thread's event loop in miniature: sleep until woken, then run hand-overs.
class TMainLoop {
  public:
    TMainLoop() {
        SetWakeMainThread([this] {
            {
                std::lock_guard<std::mutex> g(FLock);
                FWoken = true;
            }
            FCv.notify_one();
        });
    }
    ~TMainLoop() { SetWakeMainThread(nullptr); }
    void RunOnce(std::chrono::milliseconds limit) {
        {
            std::unique_lock<std::mutex> l(FLock);
            FCv.wait_for(l, limit, [this] { return FWoken; });
            FWoken = false;
        }
        CheckSynchronize();
    }

  private:
    std::mutex FLock;
    std::condition_variable FCv;
    bool FWoken = false;
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[i];
}

void BM_RxLatency(benchmark::State& state) {
    constexpr int kFrames = 300;
    TPty pty;
    TMainLoop loop;
    TSerialPort port;
    port.SetPortName(pty.SlavePath);
    std::string pending;
    bool frameDone = false;
    Clock::time_point arrived;
    port.OnRxString = [&](TSerialPort*, const String& s) {
        pending += ToUtf8(s);
        if (pending.find('\n') != std::string::npos) {
            arrived = Clock::now();
            frameDone = true;
            pending.clear();
        }
    };
    if (!port.Open()) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kFrames; ++i) {
            // A quiet line: longer than the receive thread's gathering window (10 ms),
            // so the frame is handed over at once. Bytes that follow a hand-over more
            // closely than that wait up to the window, by design.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            frameDone = false;
            const std::string frame = "ST,GS,+00" + std::to_string(100 + i % 900) + ".5kg\r\n";
            const auto sent = Clock::now();
            if (write(pty.Master, frame.data(), frame.size()) < 0) {
                state.SkipWithError("write failed");
                return;
            }
            while (!frameDone)
                loop.RunOnce(std::chrono::milliseconds(100));
            ms.push_back(std::chrono::duration<double, std::milli>(arrived - sent).count());
        }
    }
    port.Close();
    state.counters["frames"] = kFrames;
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["max_ms"] = Percentile(ms, 1.0);
}

// Percent of one core the process spends while an open port sits for 10 s.
void IdleCpu(benchmark::State& state, bool farEndGone) {
    TPty pty;
    TSerialPort port;
    port.SetPortName(pty.SlavePath);
    if (!port.Open()) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    if (farEndGone)
        pty.CloseMaster();
    double percent = 0;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        percent = 100.0 * (CpuSeconds() - cpu0) / wall;
    }
    port.Close();
    state.counters["cpu_percent_of_core"] = percent;
}

void BM_IdleOpenPortCpu(benchmark::State& state) {
    IdleCpu(state, false);
}
void BM_FarEndClosedCpu(benchmark::State& state) {
    IdleCpu(state, true);
}

} // namespace

BENCHMARK(BM_RxLatency)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleOpenPortCpu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FarEndClosedCpu)->Iterations(1)->Unit(benchmark::kMillisecond);
