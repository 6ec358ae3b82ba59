#include "SerialReadThread.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "SerialOs.h"
#include "Synchronize.h"
#include "uSerialComm.h"

namespace {

// A wait's length for the OS: whole milliseconds, rounded up.
std::uint32_t Ms(std::chrono::steady_clock::duration d) {
    return static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(d).count());
}

} // namespace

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
    // The handle is closed only after the thread has ended, so it is still valid.
    const TOsHandle h = FOwner->FHandle.load();
    if (h != kInvalidOsHandle)
        FOwner->FOs->WakeIdle(h);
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
    const std::chrono::milliseconds window(os.BatchWindowMs());
    std::chrono::steady_clock::time_point lastHandOver{}; // long ago: the line is quiet
    bool lastReadFailed = false;
    // The last batch began inside the window of the one before: a stream is on.
    bool streaming = false;
    bool resumed = false; // woke at the end of a stream's window
    const bool watch = FOwner->FWatchLink.load();
    const bool waitsForData = os.IdleWaitEndsOnData();
    while (!FTerminated.load()) {
        const TOsHandle h = FOwner->FHandle.load();
        if (h == kInvalidOsHandle || !FOwner->FConnected.load())
            break;
        // The device's going is reported once, and it is the thread's last act:
        // the port closes the handle meanwhile, and may open another later.
        if (watch && os.DeviceLost(h)) {
            try {
                Synchronize([this] { FOwner->DoLinkLost(); });
            } catch (...) {
                // A handler threw on the main thread; the port is closed all the same.
            }
            break;
        }
        const std::uint32_t waiting = os.BytesWaiting(h);
        if (waiting == 0) {
            // Whatever a stream sends before this window ends waits for its end
            // anyway: sleeping to it costs one wake-up, waiting for the first byte two.
            const auto left = lastHandOver + window - std::chrono::steady_clock::now();
            if (std::exchange(streaming, false) && left > left.zero()) {
                os.GatherWait(h, Ms(left));
                resumed = true;
                continue;
            }
            resumed = false;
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
        if (window.count() > 0) {
            streaming = std::exchange(resumed, false) ||
                        std::chrono::steady_clock::now() < lastHandOver + window;
            Gather(os, h, lastHandOver + window);
        }
        lastHandOver = std::chrono::steady_clock::now();
        // In a stream the next batch waits for this window's end anyway: sleeping to
        // it while the main thread takes this batch, rather than after, spares a
        // wake-up for the hand-over's return. A backlog goes on at once.
        const bool backlog = FBytesRead >= static_cast<std::int32_t>(kBufferSize / 2);
        const bool sleepMeanwhile = streaming && !backlog;
        // A batch after a quiet spell (a scale sending a few frames a second) is
        // followed by a wait for the next byte: where that wait ends with the byte,
        // taking it while the main thread runs this batch spares the wake-up for the
        // hand-over's return. Bytes queued meanwhile end it at once.
        const bool idleMeanwhile = !streaming && !backlog && waitsForData;
        if (sleepMeanwhile) {
            // The window's sleep is taken; the next batch counts as the stream's.
            streaming = false;
            resumed = true;
        }
        try {
            Synchronize([this] { DeliverData(); },
                        [&] {
                            if (sleepMeanwhile)
                                os.GatherWait(h, Ms(window));
                            else if (idleMeanwhile)
                                os.IdleWait(h);
                        });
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

void TSerialReadThread::Gather(ISerialOs& os, TOsHandle h,
                               std::chrono::steady_clock::time_point until) {
    const auto left = until - std::chrono::steady_clock::now();
    // After a quiet spell the bytes go at once. So does a batch of half the buffer
    // or more: no serial line brings that much in a window, only a backlog does, and
    // a backlog is drained as fast as the main thread takes it.
    if (left <= left.zero() || FBytesRead >= static_cast<std::int32_t>(kBufferSize / 2))
        return;
    os.GatherWait(h, Ms(left));
    if (FTerminated.load())
        return;
    const std::uint32_t room = kBufferSize - static_cast<std::uint32_t>(FBytesRead);
    const std::uint32_t waiting = std::min(os.BytesWaiting(h), room);
    std::uint32_t got = 0;
    if (waiting > 0 && os.Read(h, FBuffer.data() + FBytesRead, waiting, got))
        FBytesRead += static_cast<std::int32_t>(got);
}

void TSerialReadThread::DeliverData() {
    if (FBytesRead <= 0 || FOwner == nullptr)
        return;
    std::vector<std::uint8_t> data(FBuffer.begin(), FBuffer.begin() + FBytesRead);
    FOwner->DoRxData(data);
}
