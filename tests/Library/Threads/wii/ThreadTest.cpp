/*
 * Checks Thread through its life: created suspended, started, asked to end by Join, restarted and
 * destroyed, together with the CriticalSection and Mutex locks. The bodies are methods of small
 * local objects bound through a Delegate, and they leave their results in members that the test
 * reads after Join. Ending is cooperative: Join sets the terminating flag and waits, and a looping
 * body has to poll IsTerminating. Sleep times are in milliseconds, and the last test tells waiting
 * in host time from moving the virtual clock.
 */
#include "Library/Threads/Thread.h"
#include "Console/OS/OS.h"
#include "Library/Math/Random.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/CriticalSection.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

using Body = Delegate<void, void, NullType, NullType>;

// Waits (bounded) until the condition holds.
template <class F> bool WaitFor(F condition)
{
    // The bound matters only when a test fails: a condition that never holds then gives false
    // instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Offers one body that ends by itself and one that loops until its thread is told to end. The
// looping one reads the thread pointer, so a test must set that before Start. The atomics let the
// test watch the body while it runs.
class Worker
{
public:
    void Once() { runs.fetch_add(1); }
    void UntilTerminated()
    {
        started.store(true);
        while (!thread->IsTerminating())
            Thread::Sleep(0.1f);
        // Counted only after the loop is left, so a count of 1 proves that the body reached its
        // end and was not cut off.
        runs.fetch_add(1);
    }

    std::atomic<int> runs{0};
    std::atomic<bool> started{false};
    Thread* thread = nullptr;
};

TEST(Thread, FivePrioritiesMapToTheirOSPriorities)
{
    struct Case
    {
        Thread::Priority priority;
        int os;
    };
    // PRIORITY_COUNT is no priority of its own; it maps to 16, the value of PRIORITY_NORMAL.
    for (const Case& c : {Case{Thread::PRIORITY_HIGHEST, 0}, Case{Thread::PRIORITY_HIGH, 8},
                          Case{Thread::PRIORITY_NORMAL, 16}, Case{Thread::PRIORITY_LOW, 24},
                          Case{Thread::PRIORITY_LOWEST, 31}, Case{Thread::PRIORITY_COUNT, 16}})
        EXPECT_EQ(Thread::ToOSPriority(c.priority), c.os) << c.priority;

    Worker worker;
    Thread thread(Body(&worker, &Worker::Once));
    EXPECT_EQ(thread.GetOSPriority(), 16);
    thread.SetPriority(Thread::PRIORITY_LOW);
    EXPECT_EQ(thread.GetOSPriority(), 24);
    EXPECT_EQ(thread.GetPriority(), Thread::PRIORITY_LOW);
    ScopedReportCapture reports;
    // The thread is at PRIORITY_LOW (24) here. An unknown value is reported and sets normal (16);
    // the old priority is not kept.
    thread.SetPriority(Thread::PRIORITY_COUNT);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Unknown thread priority"));
    EXPECT_EQ(thread.GetOSPriority(), 16);
    EXPECT_EQ(thread.GetPriority(), Thread::PRIORITY_NORMAL);
}

TEST(Thread, IsCreatedSuspendedAndRunsItsBodyOnceStarted)
{
    Worker worker;
    Thread thread(Body(&worker, &Worker::Once));
    EXPECT_TRUE(thread.IsSuspended());
    EXPECT_EQ(worker.runs.load(), 0);
    thread.Start();
    EXPECT_FALSE(thread.IsSuspended());
    thread.Join();
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST(Thread, DrawsRandomNumbersWithoutMovingTheMainThreadsSequence)
{
    struct Drawer
    {
        void Draw()
        {
            for (int& value : values)
                value = Random::Int();
        }
        int values[4] = {};
    };
    Random::Seed(42);
    // The first number after the seed is noted, then the sequence is rewound. If the thread's four
    // draws came from the same sequence, the main thread would get the fifth number below.
    const int expected = Random::Int();
    Random::Seed(42);
    Drawer drawer;
    Thread thread(Body(&drawer, &Drawer::Draw));
    thread.Start();
    thread.Join();
    EXPECT_EQ(Random::Int(), expected);
    // The thread's own sequence starts from the same seed every time.
    Drawer again;
    Thread second(Body(&again, &Drawer::Draw));
    second.Start();
    second.Join();
    EXPECT_TRUE(std::equal(std::begin(drawer.values), std::end(drawer.values), std::begin(again.values)));
}

TEST(Thread, KeepsItsOwnCopyOfTheDelegate)
{
    Worker worker;
    std::unique_ptr<Thread> thread;
    {
        // The delegate is gone before Start, so the body can run only from a copy inside the
        // thread.
        Body temporary(&worker, &Worker::Once);
        thread = std::make_unique<Thread>(temporary);
    }
    thread->Start();
    thread->Join();
    EXPECT_EQ(worker.runs.load(), 1);
}

TEST(Thread, JoinAsksTheBodyToEndAndWaitsForIt)
{
    Worker worker;
    Thread thread(Body(&worker, &Worker::UntilTerminated));
    // Must come before Start, since the body reads this pointer in its loop condition.
    worker.thread = &thread;
    thread.Start();
    // Makes sure that the body is running before the flag is checked and Join asks it to end.
    ASSERT_TRUE(WaitFor([&] { return worker.started.load(); }));
    EXPECT_FALSE(thread.IsTerminating());
    thread.Join();
    EXPECT_TRUE(thread.IsTerminating());
    EXPECT_EQ(worker.runs.load(), 1);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, JoinOnAFinishedThreadReturnsAtOnceAndRestartRunsItAgain)
{
    Worker worker;
    Thread thread(Body(&worker, &Worker::Once));
    thread.Start();
    // The body has ended by itself, so the Join below meets a finished thread.
    ASSERT_TRUE(WaitFor([&] { return !thread.IsRunning(); }));
    thread.Join();
    EXPECT_EQ(worker.runs.load(), 1);
    thread.SetPriority(Thread::PRIORITY_HIGH);
    // Restart clears the terminating flag left by Join; otherwise a body that polls it would end
    // at once. The priority set between the runs stays in force, as the 8 below shows.
    thread.Restart();
    EXPECT_FALSE(thread.IsTerminating());
    thread.Join();
    EXPECT_EQ(worker.runs.load(), 2);
    EXPECT_EQ(thread.GetOSPriority(), 8);
    thread.Restart();
    thread.Join();
    EXPECT_EQ(worker.runs.load(), 3);
}

TEST(Thread, AThreadThatWasNeverStartedEndsWithoutRunningItsBody)
{
    Worker worker;
    {
        // The thread is destroyed at the end of this scope while still suspended, and must end
        // without entering its body.
        Thread thread(Body(&worker, &Worker::Once));
    }
    EXPECT_EQ(worker.runs.load(), 0);
}

TEST(Thread, TheBodyGivesItsThreadSlotBack)
{
    // Registers the main thread first, so that its own slot is already in the count taken next.
    GetCurrentThreadIndex();
    const int before = GetRegisteredThreadCount();
    class Registering
    {
    public:
        void Run() { index = GetCurrentThreadIndex(); }
        // Stays at -1 if the body never ran, which the check for an index of at least 0 would
        // catch.
        std::atomic<int> index{-1};
    } body;
    Thread thread(Body(&body, &Registering::Run));
    thread.Start();
    thread.Join();
    EXPECT_GE(body.index.load(), 0);
    EXPECT_EQ(GetRegisteredThreadCount(), before);
}

TEST(Thread, SuspendAndResumeFollowTheSuspendCount)
{
    Worker worker;
    Thread thread(Body(&worker, &Worker::UntilTerminated));
    worker.thread = &thread;
    thread.Start();
    ASSERT_TRUE(WaitFor([&] { return worker.started.load(); }));
    thread.Suspend();
    EXPECT_TRUE(thread.IsSuspended());
    thread.Suspend(); // already suspended: no second count
    // One Resume is enough after two Suspends. Had the second one counted, the thread would still
    // be suspended here.
    thread.Resume();
    EXPECT_FALSE(thread.IsSuspended());
    thread.Join();
    EXPECT_EQ(worker.runs.load(), 1);
}

// The value is a plain int guarded only by the lock, so increments lost to a lock that fails to
// exclude would leave the sum short of 4 x 5000 = 20000.
class Counter
{
public:
    void Run()
    {
        for (int i = 0; i < 5000; ++i)
        {
            lock.Lock();
            lock.Lock(); // re-entrant for its owner
            ++value;
            lock.Unlock();
            lock.Unlock();
        }
    }
    CriticalSection lock;
    int value = 0;
};

TEST(CriticalSection, IsReentrantForItsOwnerAndExcludesOthers)
{
    CriticalSection section;
    section.Lock();
    section.Lock();
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = section.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    section.Unlock();
    std::thread([&] { otherGotIt = section.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt); // still held once
    section.Unlock();
    // The lock is free now, so this thread gets it and has to give it back before it ends.
    std::thread(
        [&]
        {
            otherGotIt = section.TryLock();
            if (otherGotIt)
                section.Unlock();
        })
        .join();
    EXPECT_TRUE(otherGotIt);

    Counter counter;
    std::unique_ptr<Thread> threads[4];
    for (auto& t : threads)
        t = std::make_unique<Thread>(Body(&counter, &Counter::Run));
    // Started in a loop of their own, so that the four bodies can overlap and compete for the
    // lock.
    for (auto& t : threads)
        t->Start();
    for (auto& t : threads)
        t->Join();
    EXPECT_EQ(counter.value, 4 * 5000);
}

TEST(Mutex, IsReentrantForItsOwner)
{
    Mutex mutex;
    mutex.Lock();
    // The owner's TryLock succeeds and adds a second hold, so after one Unlock the mutex is still
    // closed to others.
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.Unlock();
}

TEST(Thread, SleepYieldsBelowTheEpsilonAndSleepsOtherwise)
{
    const auto start = std::chrono::steady_clock::now();
    Thread::Sleep(0.0f);
    Thread::Sleep(1.0f);
    // Only the second sleep of 1 ms counts towards this; the bound leaves 100 microseconds of
    // slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(900));
}

// A wait for work another thread does in host time: on the virtual clock it
// takes host time and leaves the clock where it was, while a sleep moves it.
TEST(Thread, SleepOffClockWaitsInHostTimeAndLeavesTheVirtualClockAlone)
{
    OSSetVirtualClock(true);
    const OSTime before = OSGetTime();
    const auto start = std::chrono::steady_clock::now();
    Thread::SleepOffClock(2.0f);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(1900));
    // Compared exactly: not one tick may pass on the virtual clock, though about 2 ms went by on
    // the host.
    EXPECT_EQ(OSGetTime(), before) << "the clock stayed";
    Thread::Sleep(2.0f);
    EXPECT_NEAR(OSTicksToSeconds(OSGetTime() - before), 0.002, 0.0001) << "a sleep moves it";
    OSSetVirtualClock(false);
    const auto real = std::chrono::steady_clock::now();
    Thread::SleepOffClock(1.0f);
    EXPECT_GE(std::chrono::steady_clock::now() - real, std::chrono::microseconds(900)) << "off the virtual clock a sleep";
}

} // namespace
