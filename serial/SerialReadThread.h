// The receive thread of an open port: waits for the driver's queue, reads at most
// 4096 bytes at a time and hands each batch to the main thread synchronously. Where
// the OS layer asks for it, bytes that follow a hand-over closely are gathered into
// the next batch, so a steady stream costs one hand-over per window, not per frame.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TSerialPort;
class ISerialOs;
using TOsHandle = std::uintptr_t;

class TSerialReadThread {
  public:
    static constexpr std::uint32_t kBufferSize = 4096;

    explicit TSerialReadThread(TSerialPort* AOwner); // created suspended
    ~TSerialReadThread();                            // waits for the end if running
    TSerialReadThread(const TSerialReadThread&) = delete;
    TSerialReadThread& operator=(const TSerialReadThread&) = delete;

    void Start();
    void Terminate();
    // On the main thread it keeps running pending hand-overs while it waits, so a
    // thread blocked in one can always finish.
    void WaitFor();

  private:
    void Execute();
    // Adds to the batch in FBuffer what arrives until `until`.
    void Gather(ISerialOs& os, TOsHandle h, std::chrono::steady_clock::time_point until);
    void DeliverData();

    TSerialPort* FOwner;
    std::array<std::uint8_t, kBufferSize> FBuffer{};
    std::int32_t FBytesRead = 0;

    std::atomic<bool> FTerminated{false};
    std::thread FThread;
    std::mutex FEndLock;
    std::condition_variable FEnded;
    bool FFinished = false;
};
