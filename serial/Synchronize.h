// "Run this on the main thread and wait": the receive thread's hand-over.
// The main thread is the one that first touches this unit: the hand-over state is
// built by a static initialiser of Synchronize.cpp, so in a program that links the
// unit it is the thread that runs static start-up (the one that calls main).
#pragma once

#include <functional>

// From a worker: queue fn, wake the main thread, block until fn has run there.
// On the main thread: run fn at once. An exception thrown by fn is rethrown to the
// caller of Synchronize (on the worker), never on the main thread.
void Synchronize(const std::function<void()>& fn);

// The same, with something the worker does once fn is queued and before it waits for
// fn's end (a sleep it would take next anyway): a call that ends meanwhile costs
// the worker no wake-up. Run at once after fn on the main thread. An exception from
// meanwhile still waits for fn, then reaches the caller unless fn threw too.
void Synchronize(const std::function<void()>& fn, const std::function<void()>& meanwhile);

// On the main thread: run every call queued so far and release its worker; calls
// queued meanwhile wait for the next CheckSynchronize (their wake-up brings it).
// Does nothing on any other thread.
void CheckSynchronize();

// The GUI installs a hook that schedules CheckSynchronize on its own thread. The
// hook is called on the worker, after its call is queued; it must not block.
void SetWakeMainThread(std::function<void()> hook);

bool IsMainThread();

// On a worker: whether it is inside Synchronize, its call queued or running and not
// yet returned (so in the meanwhile part too).
bool InHandOver();
