// A scripted OS layer: records what the port asks of it and answers as told.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "SerialOs.h"
#include "Synchronize.h"

class TFakeSerialOs : public ISerialOs {
  public:
    static constexpr TOsHandle kHandle = 42;

    // Answers the port gets.
    bool OpenFails = false;
    int OpenError = 0;
    bool GetStateFails = false;
    bool SetStateFails = false;
    bool TimeoutsFail = false;
    bool ModemFails = false;
    std::uint32_t ModemBits = 0;
    bool WriteFails = false;
    std::uint32_t WriteLimit = ~0u; // bytes the driver takes before it gives up
    TCommState DriverState;         // what GetCommState reports

    // What the port did.
    std::vector<std::string> Calls;
    std::vector<TCommState> StatesWritten;
    std::vector<std::uint8_t> Written;
    std::uint32_t Window = 0; // BatchWindowMs
    std::atomic<int> IdleWaits{0};
    // IdleWaitEndsOnData: the idle wait behaves as POSIX's, ended by data.
    bool WaitEndsOnData = false;
    std::atomic<int> IdleWaitsInHandOver{0};
    std::atomic<int> Wakes{0};
    // Runs in place of GatherWait's sleep: the bytes that arrive meanwhile.
    std::function<void()> DuringGather;
    std::atomic<int> Pauses{0};
    std::atomic<int> Reads{0};

    // The span of each GatherWait so far, in ms; the receive thread adds to it.
    std::vector<std::uint32_t> Gathers() {
        std::lock_guard<std::mutex> g(FCalls);
        return FGathers;
    }
    std::size_t GatherCount() { return Gathers().size(); }
    // For each GatherWait, whether the thread took it inside a hand-over.
    std::vector<bool> GathersInHandOver() {
        std::lock_guard<std::mutex> g(FCalls);
        return FGathersInHandOver;
    }
    // The GatherWaits taken between hand-overs.
    std::size_t GathersBetweenHandOvers() {
        const auto dentro = GathersInHandOver();
        return static_cast<std::size_t>(std::count(dentro.begin(), dentro.end(), false));
    }

    // The line: bytes queued for the port, and reads made to fail.
    void Queue(const std::vector<std::uint8_t>& bytes) {
        std::lock_guard<std::mutex> g(FLine);
        FQueued.insert(FQueued.end(), bytes.begin(), bytes.end());
    }
    void FailNextReads(int n) { FFailReads.store(n); }
    // A vanished device: the queue still reports bytes, every read fails, and
    // DeviceLost says so.
    void Vanish() { FVanished.store(true); }
    // The device is back: what is opened next works.
    void Return() { FVanished.store(false); }

    TOsHandle Open(const String&) override {
        Record("Open");
        // A Bluetooth port making its link holds the opener this long.
        std::this_thread::sleep_for(std::chrono::milliseconds(OpenDelayMs.load()));
        return OpenFails ? kInvalidOsHandle : kHandle;
    }
    int LastError() override { return OpenError; }
    bool GetCommState(TOsHandle h, TCommState& st) override {
        Check(h);
        st = DriverState;
        return !GetStateFails;
    }
    bool SetCommState(TOsHandle h, const TCommState& st) override {
        Check(h);
        StatesWritten.push_back(st);
        return !SetStateFails;
    }
    bool SetTimeouts(TOsHandle h) override {
        Check(h);
        Record("Timeouts");
        return !TimeoutsFail;
    }
    void Purge(TOsHandle h) override {
        Check(h);
        Record("Purge");
    }
    void SetDTR(TOsHandle h, bool on) override {
        Check(h);
        Record(on ? "SETDTR" : "CLRDTR");
    }
    void SetRTS(TOsHandle h, bool on) override {
        Check(h);
        Record(on ? "SETRTS" : "CLRRTS");
    }
    bool GetModemStatus(TOsHandle h, std::uint32_t& bits) override {
        Check(h);
        bits = ModemBits;
        return !ModemFails;
    }
    std::uint32_t BytesWaiting(TOsHandle h) override {
        Check(h);
        if (FVanished.load())
            return 7;
        std::lock_guard<std::mutex> g(FLine);
        return static_cast<std::uint32_t>(FQueued.size());
    }
    bool Read(TOsHandle h, std::uint8_t* buf, std::uint32_t count, std::uint32_t& got) override {
        Check(h);
        ++Reads;
        got = 0;
        if (FVanished.load())
            return false;
        if (FFailReads.load() > 0) {
            --FFailReads;
            return false;
        }
        std::lock_guard<std::mutex> g(FLine);
        while (got < count && !FQueued.empty()) {
            buf[got++] = FQueued.front();
            FQueued.pop_front();
        }
        return true;
    }
    bool Write(TOsHandle h, const std::uint8_t* data, std::uint32_t count,
               std::uint32_t& written) override {
        Check(h);
        Record("Write");
        written = std::min(count, WriteLimit);
        Written.insert(Written.end(), data, data + written);
        return !WriteFails;
    }
    void Close(TOsHandle h) override {
        Check(h);
        Record("Close");
    }
    void IdleWait(TOsHandle h) override {
        Check(h);
        ++IdleWaits;
        if (InHandOver())
            ++IdleWaitsInHandOver;
        if (!WaitEndsOnData) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
        }
        // Up to the same 20 ms, ended by the first queued byte.
        for (int i = 0; i < 20 && !HasQueued(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool IdleWaitEndsOnData() override { return WaitEndsOnData; }
    void WakeIdle(TOsHandle h) override {
        Check(h);
        ++Wakes;
    }
    std::uint32_t BatchWindowMs() override { return Window; }
    void GatherWait(TOsHandle h, std::uint32_t ms) override {
        Check(h);
        {
            std::lock_guard<std::mutex> g(FCalls);
            FGathers.push_back(ms);
            FGathersInHandOver.push_back(InHandOver());
        }
        if (DuringGather)
            DuringGather();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void Pause() override {
        ++Pauses;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool DeviceLost(TOsHandle h) override {
        Check(h);
        return FVanished.load();
    }
    bool DevicePresent(const String&) override { return Present.load(); }

    std::atomic<bool> Present{true}; // what DevicePresent answers
    std::atomic<int> OpenDelayMs{0};

    std::atomic<int> BadHandles{0};

  private:
    void Record(const char* what) {
        std::lock_guard<std::mutex> g(FCalls);
        Calls.emplace_back(what);
    }
    void Check(TOsHandle h) {
        if (h != kHandle)
            ++BadHandles;
    }

    std::mutex FCalls;
    std::vector<std::uint32_t> FGathers;
    std::vector<bool> FGathersInHandOver;
    std::mutex FLine;
    bool HasQueued() {
        std::lock_guard<std::mutex> g(FLine);
        return !FQueued.empty();
    }
    std::deque<std::uint8_t> FQueued;
    std::atomic<int> FFailReads{0};
    std::atomic<bool> FVanished{false};
};
