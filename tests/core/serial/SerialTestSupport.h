// What the serial tests share: driving the hand-over, recording port events.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Synchronize.h"
#include "uSerialComm.h"

// Runs pending hand-overs until pred holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        CheckSynchronize();
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline void PumpFor(std::chrono::milliseconds span) {
    PumpUntil([] { return false; }, span);
}

// Every event of one port, in the order raised, as readable lines.
struct TEventLog {
    std::vector<std::string> Lines;
    std::vector<std::vector<std::uint8_t>> Batches;
    String Text;
    std::int64_t Bytes = 0;

    void Bind(TSerialPort& port) {
        port.OnStatusChange = [this](TSerialPort*, bool c, const String& msg) {
            Lines.push_back(std::string(c ? "status+ " : "status- ") + ToUtf8(msg));
        };
        port.OnError = [this](TSerialPort*, const String& msg) {
            Lines.push_back("error " + ToUtf8(msg));
        };
        port.OnRxData = [this](TSerialPort*, const std::vector<std::uint8_t>& b) {
            Lines.push_back("data " + std::to_string(b.size()));
            Batches.push_back(b);
            Bytes += static_cast<std::int64_t>(b.size());
        };
        port.OnRxString = [this](TSerialPort*, const String& s) {
            Lines.push_back("text " + std::to_string(s.size()));
            Text += s;
        };
    }
    // Watching the link is the caller's choice: binding this makes the port close
    // itself when its device goes.
    void BindLinkLost(TSerialPort& port) {
        port.OnLinkLost = [this](TSerialPort* p, const String& msg) {
            Lines.push_back(std::string(p->Connected() ? "lost(open) " : "lost ") + ToUtf8(msg));
        };
    }
};
