#include "Synchronize.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

struct TPendingCall {
    const std::function<void()>* Fn;
    bool Done = false;
    std::exception_ptr Error;
};

// The one hand-over queue of the process, like a GUI's event queue.
struct THandOver {
    const std::thread::id MainThread = std::this_thread::get_id();
    std::mutex Lock;
    std::condition_variable Released;
    std::deque<TPendingCall*> Queue;
    std::function<void()> Wake;
};

THandOver& State() {
    static THandOver state;
    return state;
}

// Builds the state during static start-up, which runs on the main thread.
[[maybe_unused]] const bool kMainThreadFixed = (State(), true);

thread_local bool tInHandOver = false;

} // namespace

bool IsMainThread() {
    return std::this_thread::get_id() == State().MainThread;
}

bool InHandOver() {
    return tInHandOver;
}

void SetWakeMainThread(std::function<void()> hook) {
    THandOver& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Wake = std::move(hook);
}

void Synchronize(const std::function<void()>& fn) {
    Synchronize(fn, {});
}

void Synchronize(const std::function<void()>& fn, const std::function<void()>& meanwhile) {
    if (IsMainThread()) {
        fn();
        if (meanwhile)
            meanwhile();
        return;
    }
    THandOver& s = State();
    TPendingCall call{&fn, false, nullptr};
    tInHandOver = true;
    struct TSalida {
        ~TSalida() { tInHandOver = false; }
    } salida;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> guard(s.Lock);
        s.Queue.push_back(&call);
        wake = s.Wake;
    }
    if (wake)
        wake();
    // The queued call refers to this frame: whatever meanwhile does, wait for it.
    std::exception_ptr meanwhileError;
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            meanwhileError = std::current_exception();
        }
    }
    std::unique_lock<std::mutex> lock(s.Lock);
    s.Released.wait(lock, [&] { return call.Done; });
    if (call.Error)
        std::rethrow_exception(call.Error);
    if (meanwhileError)
        std::rethrow_exception(meanwhileError);
}

void CheckSynchronize() {
    if (!IsMainThread())
        return;
    THandOver& s = State();
    // One call at a time, with the lock released while it runs, so a handler may
    // pump events (and re-enter here) and other workers may queue meanwhile. Only
    // the calls queued on entry: a worker that queues again at once (a flooded
    // line) must not keep the main thread here and starve its other events.
    std::size_t left;
    {
        std::lock_guard<std::mutex> guard(s.Lock);
        left = s.Queue.size();
    }
    for (; left > 0; --left) {
        TPendingCall* call;
        {
            std::lock_guard<std::mutex> guard(s.Lock);
            if (s.Queue.empty())
                return;
            call = s.Queue.front();
            s.Queue.pop_front();
        }
        std::exception_ptr error;
        try {
            (*call->Fn)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(s.Lock);
            call->Error = std::move(error);
            call->Done = true;
        }
        s.Released.notify_all();
    }
}
