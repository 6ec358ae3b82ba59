#include "SerialReadThread.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "SerialOs.h"
#include "Synchronize.h"
#include "uSerialComm.h"

TSerialReadThread::TSerialReadThread(TSerialPort* AOwner) : FOwner(AOwner) {}

TSerialReadThread::~TSerialReadThread() {
    if (FThread.joinable()) {
        Terminate();
        WaitFor();
    }
}

void TSerialReadThread::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TSerialReadThread::Terminate() {
    FTerminated.store(true);
}

void TSerialReadThread::WaitFor() {
    if (!FThread.joinable())
        return;
    const bool onMain = IsMainThread();
    std::unique_lock<std::mutex> lock(FEndLock);
    while (!FFinished) {
        if (onMain) {
            lock.unlock();
            CheckSynchronize();
            lock.lock();
        }
        // A hand-over does not wake this wait, hence the short period.
        FEnded.wait_for(lock, std::chrono::milliseconds(1), [this] { return FFinished; });
    }
    lock.unlock();
    FThread.join();
}

void TSerialReadThread::Execute() {
    ISerialOs& os = *FOwner->FOs;
    bool lastReadFailed = false;
    while (!FTerminated.load()) {
        const TOsHandle h = FOwner->FHandle.load();
        if (h == kInvalidOsHandle || !FOwner->FConnected.load())
            break;
        const std::uint32_t waiting = os.BytesWaiting(h);
        if (waiting == 0) {
            os.IdleWait(h);
            continue;
        }
        std::uint32_t got = 0;
        if (!os.Read(h, FBuffer.data(), std::min(waiting, kBufferSize), got) || got == 0) {
            // One fruitless read is retried at once; one that keeps failing (a
            // device gone while its queue still reports bytes) must not spin.
            if (lastReadFailed)
                os.Pause();
            lastReadFailed = true;
            continue;
        }
        lastReadFailed = false;
        FBytesRead = static_cast<std::int32_t>(got);
        try {
            Synchronize([this] { DeliverData(); });
        } catch (...) {
            // A receive handler threw on the main thread. The batch is already
            // counted; it is dropped for the remaining handlers and receiving goes
            // on, rather than ending the thread and leaving an open port deaf.
        }
    }
    {
        std::lock_guard<std::mutex> guard(FEndLock);
        FFinished = true;
    }
    FEnded.notify_all();
}

void TSerialReadThread::DeliverData() {
    if (FBytesRead <= 0 || FOwner == nullptr)
        return;
    std::vector<std::uint8_t> data(FBuffer.begin(), FBuffer.begin() + FBytesRead);
    FOwner->DoRxData(data);
}
