// The hand-over from a worker to the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "SerialTestSupport.h"

using namespace std::chrono_literals;

// The flag starts true, so the final false can only come from the worker's own assignment, and the
// join orders that write before the read.
TEST(Synchronize, TheTestRunnerIsTheMainThread) {
    EXPECT_TRUE(IsMainThread());
    bool onWorker = true;
    std::thread([&] { onWorker = IsMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(Synchronize, OnTheMainThreadRunsAtOnce) {
    // A plain int is enough because no second thread takes part. Nothing pumps between the call
    // and the check, so a call that was merely queued would leave the count at 0.
    int runs = 0;
    Synchronize([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(Synchronize, AWorkersCallRunsOnTheMainThreadAndBlocksTheWorker) {
    std::atomic<bool> returned{false};
    bool ranOnMain = false;
    std::thread worker([&] {
        Synchronize([&] { ranOnMain = IsMainThread(); });
        returned = true;
    });
    // Gives the worker time to reach Synchronize. On a slow machine the flag is still false, so
    // the check below proves less but cannot fail for that reason.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned.load()); // nothing has run the call yet
    // Pumping has to come before the join: the worker stays blocked until the main thread runs its
    // call, so joining first would leave both threads waiting for each other.
    ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(Synchronize, CheckSynchronizeOffTheMainThreadRunsNothing) {
    std::atomic<bool> ran{false};
    std::thread worker([&] { Synchronize([&] { ran = true; }); });
    std::this_thread::sleep_for(20ms);
    // A third thread tries to run the queued call, and joining it guarantees the attempt is over
    // before the flag is read. The call must also survive the attempt, since the pump further down
    // still has to find it.
    std::thread([] { CheckSynchronize(); }).join();
    EXPECT_FALSE(ran.load());
    ASSERT_TRUE(PumpUntil([&] { return ran.load(); }));
    worker.join();
}

TEST(Synchronize, CallsFromManyWorkersAllRunInTheirOwnOrder) {
    constexpr int kWorkers = 4, kCalls = 50;
    // The outer vector gets its full size before the first thread starts and is not resized, so
    // each slot stays put. The pushes happen inside handed-over calls on the main thread, which is
    // why the inner vectors need no lock.
    std::vector<std::vector<int>> seen(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            // Each Synchronize returns only after its call has run, so a worker cannot queue 1
            // before 0 is done. That fixes the order within one worker; how the four interleave is
            // left open.
            for (int i = 0; i < kCalls; ++i)
                Synchronize([&, i] { seen[w].push_back(i); });
        });
    std::atomic<int> done{0};
    // Joining the workers from the main thread would block the one thread that can run their 200
    // calls. This extra thread does the joining, and the main thread pumps until it reports back.
    std::thread waiter([&] {
        for (auto& t : workers)
            t.join();
        done = 1;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load() == 1; }));
    waiter.join();
    for (int w = 0; w < kWorkers; ++w) {
        // Fatal on purpose, because the loop below indexes up to the expected size.
        ASSERT_EQ(seen[w].size(), static_cast<std::size_t>(kCalls));
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(seen[w][i], i);
    }
}

TEST(Synchronize, TheWakeHookIsCalledForEachQueuedCall) {
    std::atomic<int> wakes{0};
    std::atomic<bool> done{false};
    SetWakeMainThread([&] { ++wakes; });
    std::thread worker([&] {
        Synchronize([] {});
        Synchronize([] {});
        done = true;
    });
    // Pump until the worker is through both calls: the second is queued only
    // after the first has run, so stopping at the second wake would strand it.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    // The hook refers to a local counter, so it is removed before that counter goes out of scope.
    SetWakeMainThread(nullptr);
    EXPECT_EQ(wakes.load(), 2);
}

TEST(Synchronize, AnExceptionReachesTheWorkerNotTheMainThread) {
    std::string caught;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            // Thrown on the main thread while it pumps, caught in the worker. If the exception
            // were swallowed, the flag after the handler would still be set and the string would
            // stay empty.
            Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    // CheckSynchronize itself must not throw.
    EXPECT_NO_THROW(EXPECT_TRUE(PumpUntil([&] { return done.load(); })));
    worker.join();
    EXPECT_EQ(caught, "boom");
}

TEST(Synchronize, AHandlerThatPumpsEventsRunsOtherWorkersCalls) {
    std::atomic<bool> innerRan{false};
    // Declared outside the handler so that the thread object outlives the handler that starts it.
    std::thread inner;
    std::thread outer([&] {
        Synchronize([&] {
            inner = std::thread([&] { Synchronize([&] { innerRan = true; }); });
            // A handler waiting for an answer keeps running hand-overs.
            PumpUntil([&] { return innerRan.load(); });
        });
    });
    ASSERT_TRUE(PumpUntil([&] { return innerRan.load(); }));
    // The outer worker goes first: once it has ended, its handler has run and the inner thread has
    // been assigned.
    outer.join();
    inner.join();
}

// The worker's meanwhile part runs after its call is queued, inside the hand-over,
// and Synchronize still returns only once the call has run, whichever ends first.
TEST(Synchronize, MeanwhileRunsOnTheWorkerWhileTheCallWaits) {
    // With false the main thread holds off pumping until the meanwhile part is over; with true it
    // pumps straight away and the meanwhile part waits for the call.
    for (const bool callEndsFirst : {false, true}) {
        std::atomic<bool> ran{false};
        std::atomic<bool> meanwhileEnded{false};
        std::atomic<bool> returned{false};
        bool inHandOver = false;
        bool ranDuringMeanwhile = false;
        std::thread worker([&] {
            Synchronize([&] { ran = true; },
                        [&] {
                            inHandOver = InHandOver();
                            // The call is queued by now: the main thread can run it.
                            const auto end = std::chrono::steady_clock::now() + 5s;
                            // The five-second limit keeps a call that never runs from hanging the
                            // worker. When the call is not meant to end first, the loop is
                            // skipped.
                            while (callEndsFirst && !ran.load() &&
                                   std::chrono::steady_clock::now() < end)
                                std::this_thread::sleep_for(1ms);
                            ranDuringMeanwhile = ran.load();
                            meanwhileEnded = true;
                        });
            returned = true;
        });
        if (!callEndsFirst) {
            // Nothing runs hand-overs yet: the worker ends its part and then waits.
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (!meanwhileEnded.load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            EXPECT_TRUE(meanwhileEnded.load());
            // Leaves time for a Synchronize that wrongly returned with the meanwhile part to show
            // itself.
            std::this_thread::sleep_for(20ms);
            EXPECT_FALSE(returned.load());
        }
        ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
        worker.join();
        EXPECT_TRUE(ran.load());
        EXPECT_TRUE(inHandOver);
        EXPECT_EQ(ranDuringMeanwhile, callEndsFirst);
        EXPECT_FALSE(InHandOver());
    }
}

TEST(Synchronize, OnTheMainThreadMeanwhileRunsAfterTheCall) {
    std::string order;
    // On this thread there is no waiting to fill, so the two parts run one after the other and the
    // string records which came first.
    Synchronize([&] { order += 'c'; }, [&] { order += 'm'; });
    EXPECT_EQ(order, "cm");
}

TEST(Synchronize, AThrowingMeanwhileStillWaitsForTheCall) {
    std::atomic<bool> ran{false};
    std::atomic<bool> done{false};
    bool ranWhenCaught = false;
    std::thread worker([&] {
        try {
            Synchronize([&] { ran = true; }, [] { throw std::runtime_error("sleep failed"); });
        } catch (const std::runtime_error&) {
            // True only if Synchronize held the exception back until the main thread had run the
            // call.
            ranWhenCaught = ran.load();
        }
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ranWhenCaught);
}
