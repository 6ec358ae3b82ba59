// "Run this on the main thread and wait": the receive thread's hand-over.
// The main thread is the one that first touches this unit (static start-up).
#pragma once

#include <functional>

// From a worker: queue fn, wake the main thread, block until fn has run there.
// On the main thread: run fn at once.
void Synchronize(const std::function<void()>& fn);

// On the main thread: run every queued call and release its worker.
void CheckSynchronize();

// The GUI installs a hook that schedules CheckSynchronize on its own thread.
void SetWakeMainThread(std::function<void()> hook);

bool IsMainThread();
