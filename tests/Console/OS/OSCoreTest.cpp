/*
 * Exercises the rest of the OS layer: random numbers, time, threads, mutexes, the interrupt lock,
 * arenas and the hooks for fatal errors, exits and resets. Thread tests follow one path: a small
 * entry function gets a shared struct through its void pointer, the thread is created suspended,
 * then resumed, and joined before its result is checked. Tests that change the clock, a hook, a
 * callback or an arena bound in the test process put it back, since later tests share that state.
 * Behaviour that ends the process runs in a child through EXPECT_EXIT.
 */
#include "Console/OS/OS.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>

namespace {

TEST(ConsoleLibCRand, SeedOneGivesTheSampleGeneratorSequence)
{
    ConsoleLibC::srand(1);
    // The first draw by hand: 1 * 1103515245 + 12345 = 1103527590, and shifted right by 16 bits
    // that is 16838.
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int value : expected)
        EXPECT_EQ(ConsoleLibC::rand(), value);
}

TEST(ConsoleLibCRand, FollowsTheStateFormulaForAnySeed)
{
    for (uint32_t seed : {0u, 42u, 0xFFFFFFFFu})
    {
        ConsoleLibC::srand(seed);
        uint32_t state = seed;
        for (int i = 0; i < 100; ++i)
        {
            // Unsigned 32-bit arithmetic wraps, which the formula relies on. Seed 0 gives state
            // 12345, whose upper half is 0, so its first draw is 0.
            state = state * 1103515245u + 12345u;
            // The mask keeps 15 bits, so draws range from 0 to 32767.
            ASSERT_EQ(ConsoleLibC::rand(), static_cast<int>((state >> 16) & 0x7FFF)) << "seed " << seed << " draw " << i;
        }
    }
}

// One second is 60,750,000 ticks, so a millisecond is 60,750 and 50 of them make 3,037,500.
TEST(OSTime, TicksConvertAtTheBusClockQuarter)
{
    EXPECT_EQ(OSSecondsToTicks(1.0), 60750000);
    EXPECT_EQ(OSMillisecondsToTicks(50), 3037500);
    EXPECT_DOUBLE_EQ(OSTicksToSeconds(OS_TIMER_CLOCK / 2), 0.5);
}

// TearDown runs even after a failed ASSERT, so later tests get the host clock back.
class VirtualClock : public ::testing::Test
{
protected:
    void SetUp() override { OSSetVirtualClock(true); }
    void TearDown() override { OSSetVirtualClock(false); }
};

TEST_F(VirtualClock, MovesOnlyWhenAdvancedOrSlept)
{
    ASSERT_TRUE(OSIsVirtualClock());
    const OSTime start = OSGetTime();
    EXPECT_EQ(OSGetTime(), start);
    OSAdvanceVirtualClock(1000);
    EXPECT_EQ(OSGetTime(), start + 1000);
    // A sleep on the virtual clock moves it by the whole duration instead of waiting.
    OSSleepTicks(OSSecondsToTicks(30.0)); // would take half a minute on the host clock
    EXPECT_EQ(OSGetTime(), start + 1000 + OSSecondsToTicks(30.0));
    // A negative advance is ignored, so time can't be turned back this way.
    OSAdvanceVirtualClock(-5);
    EXPECT_EQ(OSGetTime(), start + 1000 + OSSecondsToTicks(30.0));
}

TEST_F(VirtualClock, WithAnOwnerOnlyTheOwnersSleepsMoveIt)
{
    // Makes the calling thread the owner. The helper's 5 seconds are then dropped, while the 1
    // second slept here counts.
    OSHostSetVirtualClockOwner(true);
    const OSTime start = OSGetTime();
    std::thread([] { OSSleepTicks(OSSecondsToTicks(5.0)); }).join();
    EXPECT_EQ(OSGetTime(), start) << "a helper's sleep leaves the clock alone";
    OSSleepTicks(OSSecondsToTicks(1.0));
    EXPECT_EQ(OSGetTime(), start + OSSecondsToTicks(1.0));
    OSHostSetVirtualClockOwner(false);
    // With the owner removed a helper's sleep counts again: 1 + 2 = 3 seconds since start. Joining
    // first makes sure the sleep is over before the clock is read.
    std::thread([] { OSSleepTicks(OSSecondsToTicks(2.0)); }).join();
    EXPECT_EQ(OSGetTime(), start + OSSecondsToTicks(3.0)) << "without an owner every sleep moves it";
}

TEST_F(VirtualClock, LeavingItNeverRunsTimeBackwards)
{
    // Puts the virtual clock an hour ahead, so that simply returning to host time would show as a
    // jump backwards. The switch back to virtual is held to the same rule.
    OSAdvanceVirtualClock(OSSecondsToTicks(3600.0));
    const OSTime virtualEnd = OSGetTime();
    OSSetVirtualClock(false);
    EXPECT_GE(OSGetTime(), virtualEnd);
    OSSetVirtualClock(true);
    EXPECT_GE(OSGetTime(), virtualEnd);
}

// ---- Threads ------------------------------------------------------------------

struct Gate
{
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
};

// Returns the run count times ten, so a first run gives 10 and a joiner can tell a passed-on
// result from a null one.
void* CountRun(void* arg)
{
    auto* gate = static_cast<Gate*>(arg);
    gate->runs.fetch_add(1);
    return reinterpret_cast<void*>(static_cast<intptr_t>(gate->runs.load() * 10));
}

TEST(OSThreadTest, CreatedSuspendedAndRunsOnResume)
{
    Gate gate;
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, CountRun, &gate, nullptr, 8192, 16, 0));
    EXPECT_EQ(OSGetSuspendCount(&thread), 1);
    EXPECT_TRUE(OSIsThreadSuspended(&thread));
    EXPECT_FALSE(OSIsThreadTerminated(&thread));
    void* result = nullptr;
    // The join must report failure at once; waiting for a thread nobody has resumed would hang the
    // test.
    EXPECT_FALSE(OSJoinThread(&thread, &result)) << "a thread never started cannot be joined";
    EXPECT_EQ(gate.runs.load(), 0);

    // OSResumeThread returns the count from before the call, so 1 here means that the count is now
    // 0 and the thread may start.
    EXPECT_EQ(OSResumeThread(&thread), 1);
    ASSERT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(gate.runs.load(), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 10);
    EXPECT_TRUE(OSIsThreadTerminated(&thread));
    OSDestroyThread(&thread);
    // Destroying clears impl, the same state a record has when its creation was refused.
    EXPECT_EQ(thread.impl, nullptr);
}

TEST(OSThreadTest, SuspendCountsNestAndTheThreadStartsAtZero)
{
    Gate gate;
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, CountRun, &gate, nullptr, 8192, 16, 0));
    // The count goes 1 (created), 2 (suspended), 1, 0. Both calls return the value before the
    // change, and the thread first runs when 0 is reached.
    EXPECT_EQ(OSSuspendThread(&thread), 1);
    EXPECT_EQ(OSResumeThread(&thread), 2);
    EXPECT_EQ(OSGetSuspendCount(&thread), 1);
    EXPECT_EQ(gate.runs.load(), 0);
    EXPECT_EQ(OSResumeThread(&thread), 1);
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(gate.runs.load(), 1);
    EXPECT_EQ(OSResumeThread(&thread), 0) << "resuming a running count stays at 0";
    OSDestroyThread(&thread);
}

struct SelfSuspend
{
    std::atomic<int> stage{0};
    std::atomic<OSThread*> self{nullptr};
};

// Raises stage before each suspension, so the test reads 1 during the first, 2 during the second
// and 3 once both are over.
void* SuspendSelfTwice(void* arg)
{
    auto* s = static_cast<SelfSuspend*>(arg);
    s->self.store(OSGetCurrentThread());
    for (int i = 0; i < 2; ++i)
    {
        s->stage.fetch_add(1);
        OSSuspendThread(OSGetCurrentThread());
    }
    s->stage.fetch_add(1);
    return nullptr;
}

// Waits (bounded) until the thread has suspended itself and blocks.
bool WaitSuspended(OSThread* thread)
{
    // Bounded, so a suspension that never comes fails the test instead of hanging it.
    for (int i = 0; i < 200000; ++i)
    {
        if (OSGetSuspendCount(thread) > 0)
            return true;
        OSYieldThread();
    }
    return false;
}

TEST(OSThreadTest, SelfSuspensionBlocksUntilResumed)
{
    SelfSuspend s;
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, SuspendSelfTwice, &s, nullptr, 8192, 8, 0));
    OSResumeThread(&thread);
    ASSERT_TRUE(WaitSuspended(&thread));
    EXPECT_EQ(s.stage.load(), 1);
    // The thread must see the caller's own record as its current thread, not a copy of it.
    EXPECT_EQ(s.self.load(), &thread);
    // A returned 1 means the count fell to 0, so the next wait can only be satisfied by the second
    // suspension.
    EXPECT_EQ(OSResumeThread(&thread), 1);
    ASSERT_TRUE(WaitSuspended(&thread));
    EXPECT_EQ(s.stage.load(), 2);
    OSResumeThread(&thread);
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(s.stage.load(), 3);
    OSDestroyThread(&thread);
}

void* ExitEarly(void*)
{
    OSExitThread(reinterpret_cast<void*>(intptr_t{77}));
    // Not reached, since OSExitThread ends the thread; it would give null instead of 77 if it
    // were.
    return nullptr;
}

TEST(OSThreadTest, ExitThreadEndsWithItsResult)
{
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, ExitEarly, nullptr, nullptr, 8192, 16, 0));
    OSResumeThread(&thread);
    void* result = nullptr;
    ASSERT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 77);
    // A finished record can be created anew (the engine restarts its threads so).
    Gate gate;
    // No OSDestroyThread is needed in between: after the join the record may be used again.
    ASSERT_TRUE(OSCreateThread(&thread, CountRun, &gate, nullptr, 8192, 16, 0));
    OSResumeThread(&thread);
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(gate.runs.load(), 1);
    OSDestroyThread(&thread);
}

// Valid priorities run from 0 to 31. A refused creation leaves impl null, and a refused change
// keeps the previous priority.
TEST(OSThreadTest, PrioritiesAreKeptAndOutOfRangeRefused)
{
    Gate gate;
    OSThread thread;
    EXPECT_FALSE(OSCreateThread(&thread, CountRun, &gate, nullptr, 8192, 32, 0));
    EXPECT_FALSE(OSCreateThread(&thread, CountRun, &gate, nullptr, 8192, -1, 0));
    EXPECT_EQ(thread.impl, nullptr);
    ASSERT_TRUE(OSCreateThread(&thread, CountRun, &gate, nullptr, 8192, 24, 0));
    EXPECT_EQ(OSGetThreadPriority(&thread), 24);
    for (OSPriority p : {0, 8, 16, 24, 31})
    {
        EXPECT_TRUE(OSSetThreadPriority(&thread, p));
        EXPECT_EQ(OSGetThreadPriority(&thread), p);
    }
    EXPECT_FALSE(OSSetThreadPriority(&thread, 32));
    EXPECT_FALSE(OSSetThreadPriority(&thread, -1));
    // Still 31, the last value the loop set, after both refused changes.
    EXPECT_EQ(OSGetThreadPriority(&thread), 31);
    // Destroys a thread that was never resumed; its entry function must not run because of that.
    OSDestroyThread(&thread);
    EXPECT_EQ(gate.runs.load(), 0);
}

TEST(OSThreadTest, DetachedThreadsCannotBeJoined)
{
    Gate gate;
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, CountRun, &gate, nullptr, 8192, 16, OS_THREAD_ATTR_DETACH));
    OSResumeThread(&thread);
    EXPECT_FALSE(OSJoinThread(&thread, nullptr));
    // With no join available, polling is how the test learns that the thread has ended. It has to
    // wait, because gate lives in this stack frame and the thread writes to it.
    for (int i = 0; i < 200000 && !OSIsThreadTerminated(&thread); ++i)
        OSYieldThread();
    EXPECT_TRUE(OSIsThreadTerminated(&thread));
    EXPECT_EQ(gate.runs.load(), 1);
    OSDestroyThread(&thread);
}

// Test bodies run on a thread that OSCreateThread did not make, so it has no record to return.
TEST(OSThreadTest, MainThreadIsNotAnOSThread) { EXPECT_EQ(OSGetCurrentThread(), nullptr); }

// ---- Mutexes and the interrupt lock ----------------------------------------------

struct Shared
{
    OSMutex mutex;
    int counter = 0; // guarded by mutex
};

// Adds 2 per pass. The second increment comes after the inner unlock but under the outer one, so a
// mutex that let go at the first unlock would expose it to a race.
void* AddUnderNestedLock(void* arg)
{
    auto* shared = static_cast<Shared*>(arg);
    for (int i = 0; i < 1000; ++i)
    {
        OSLockMutex(&shared->mutex);
        OSLockMutex(&shared->mutex);
        ++shared->counter;
        OSUnlockMutex(&shared->mutex);
        ++shared->counter;
        OSUnlockMutex(&shared->mutex);
    }
    return nullptr;
}

TEST(OSMutexTest, OwnerMayLockAgainAndOthersWaitForTheLastUnlock)
{
    Shared shared;
    OSInitMutex(&shared.mutex);
    OSThread threads[3];
    for (OSThread& t : threads)
    {
        ASSERT_TRUE(OSCreateThread(&t, AddUnderNestedLock, &shared, nullptr, 8192, 16, 0));
        OSResumeThread(&t);
    }
    // The test's own thread competes as a fourth runner, which shows that a thread without an
    // OSThread record can own a mutex too.
    AddUnderNestedLock(&shared);
    for (OSThread& t : threads)
    {
        ASSERT_TRUE(OSJoinThread(&t, nullptr));
        OSDestroyThread(&t);
    }
    // Four runners times 1000 passes times 2 increments.
    EXPECT_EQ(shared.counter, 8000);
    OSDestroyMutex(&shared.mutex);
}

// Hands the answer back as a pointer: null means that the lock was refused.
void* TryLockOnce(void* arg)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(OSTryLockMutex(static_cast<OSMutex*>(arg))));
}

TEST(OSMutexTest, TryLockFailsWhileAnotherThreadHoldsIt)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    EXPECT_TRUE(OSTryLockMutex(&mutex)) << "the owner may take it again";
    // Undoes the second level only; the first lock is still held while the other thread tries.
    OSUnlockMutex(&mutex);
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, TryLockOnce, &mutex, nullptr, 8192, 16, 0));
    OSResumeThread(&thread);
    // Starts as non-null, so a null afterwards must have come from the thread.
    void* result = reinterpret_cast<void*>(intptr_t{1});
    ASSERT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(result, nullptr);
    OSDestroyThread(&thread);
    OSUnlockMutex(&mutex);
    OSDestroyMutex(&mutex);
}

// Holds the mutex by pointer because the test deletes it while the thread may still be running.
struct Handover
{
    OSMutex* mutex = nullptr;
    std::atomic<bool> held{false};
};

void* LockThenLetGo(void* arg)
{
    auto* handover = static_cast<Handover*>(arg);
    OSLockMutex(handover->mutex);
    // Set while the lock is held, so the test can't begin trying before this thread has had its
    // turn.
    handover->held = true;
    OSUnlockMutex(handover->mutex);
    return nullptr;
}

TEST(OSMutexTest, TheNextHolderMayDestroyTheMutexAsSoonAsItHasIt)
{
    // As a block's owner does when it waits for a reader's pin, then goes.
    for (int round = 0; round < 200; ++round)
    {
        // Aims at a narrow overlap: the thread may still be inside OSUnlockMutex when the test
        // already has the lock. OSUnlockMutex must not touch the mutex once another thread can
        // take it. Repeating the round gives the overlap many chances to occur.
        Handover handover;
        handover.mutex = new OSMutex;
        OSInitMutex(handover.mutex);
        OSThread thread;
        ASSERT_TRUE(OSCreateThread(&thread, LockThenLetGo, &handover, nullptr, 8192, 16, 0));
        OSResumeThread(&thread);
        // Without this wait the test could win the lock first and delete the mutex before the
        // thread ever locks it.
        while (!handover.held)
            OSYieldThread();
        while (!OSTryLockMutex(handover.mutex))
            OSYieldThread();
        OSUnlockMutex(handover.mutex);
        OSDestroyMutex(handover.mutex);
        delete handover.mutex;
        // The join comes after the delete on purpose: joining earlier would remove the overlap
        // under test.
        ASSERT_TRUE(OSJoinThread(&thread, nullptr));
        OSDestroyThread(&thread);
    }
}

void* UnlockOnce(void* arg)
{
    OSUnlockMutex(static_cast<OSMutex*>(arg));
    return nullptr;
}

TEST(OSMutexTest, AnotherThreadsUnlockLeavesTheOwnersLock)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    OSThread thread;
    // This unlock comes from a thread that doesn't own the mutex, and must change nothing.
    ASSERT_TRUE(OSCreateThread(&thread, UnlockOnce, &mutex, nullptr, 8192, 16, 0));
    OSResumeThread(&thread);
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    OSDestroyThread(&thread);
    // Still held: a third thread cannot take it.
    ASSERT_TRUE(OSCreateThread(&thread, TryLockOnce, &mutex, nullptr, 8192, 16, 0));
    OSResumeThread(&thread);
    void* result = reinterpret_cast<void*>(intptr_t{1});
    ASSERT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(result, nullptr);
    OSDestroyThread(&thread);
    OSUnlockMutex(&mutex);
    EXPECT_TRUE(OSTryLockMutex(&mutex));
    OSUnlockMutex(&mutex);
    OSDestroyMutex(&mutex);
}

// Sets the flag between disabling and restoring, so the flag stays false for as long as another
// thread keeps interrupts disabled.
void* DisableAndRestore(void* arg)
{
    auto* entered = static_cast<std::atomic<bool>*>(arg);
    const bool level = OSDisableInterrupts();
    entered->store(true);
    OSRestoreInterrupts(level);
    return nullptr;
}

TEST(OSInterrupts, NestedDisableRestoresOnlyAtTheOuterLevel)
{
    std::atomic<bool> entered{false};
    OSThread thread;
    ASSERT_TRUE(OSCreateThread(&thread, DisableAndRestore, &entered, nullptr, 8192, 16, 0));

    // Each disable returns the level before it: true for the outer one, false for the inner.
    // Restoring the inner value therefore leaves interrupts off, and only the outer value turns
    // them on again.
    const bool outer = OSDisableInterrupts();
    EXPECT_TRUE(outer);
    const bool inner = OSDisableInterrupts();
    EXPECT_FALSE(inner);
    OSResumeThread(&thread);
    OSRestoreInterrupts(inner); // still disabled: the other thread must wait
    // Gives the resumed thread ample time to reach its OSDisableInterrupts, so that the check
    // below means something.
    for (int i = 0; i < 1000; ++i)
        OSYieldThread();
    EXPECT_FALSE(entered.load());
    EXPECT_FALSE(OSRestoreInterrupts(outer));
    ASSERT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_TRUE(entered.load());
    // True is the level before this call, which shows that the outer restore had already enabled
    // interrupts.
    EXPECT_TRUE(OSEnableInterrupts());
    OSDestroyThread(&thread);
}

// ---- Arenas -------------------------------------------------------------------------

TEST(OSArena, ArenasAreAlignedBlocksOfTheDefaultSizes)
{
    auto* lo1 = static_cast<uint8_t*>(OSGetMEM1ArenaLo());
    auto* hi1 = static_cast<uint8_t*>(OSGetMEM1ArenaHi());
    auto* lo2 = static_cast<uint8_t*>(OSGetMEM2ArenaLo());
    auto* hi2 = static_cast<uint8_t*>(OSGetMEM2ArenaHi());
    ASSERT_NE(lo1, nullptr);
    ASSERT_NE(lo2, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lo1) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lo2) % 32, 0u);
    // 24 << 20 is 25,165,824 bytes and 64 << 20 is 67,108,864. The high bound is one past the last
    // byte, which is why the write below uses hi2[-1].
    EXPECT_EQ(hi1 - lo1, 24 << 20);
    EXPECT_EQ(hi2 - lo2, 64 << 20);
    lo1[0] = 1; // writable at both ends
    hi2[-1] = 2;

    OSSetArenaSizes(1024, 1024); // too late: ignored
    EXPECT_EQ(OSGetMEM1ArenaHi(), hi1);
    OSSetMEM1ArenaLo(hi1);
    EXPECT_EQ(OSGetMEM1ArenaLo(), hi1);
    // Puts the low bound back; the arenas belong to the whole process, and at hi1 this one would
    // stay empty.
    OSSetMEM1ArenaLo(lo1);
}

// ---- Hooks ------------------------------------------------------------------------------

std::string g_fatalText;
GXColor g_fatalFg{}, g_fatalBg{};
// Returns instead of ending the process, so the test goes on after OSFatal. The text is copied
// into a string, so the check doesn't depend on how long message stays valid.
void CaptureFatal(GXColor fg, GXColor bg, const char* message)
{
    g_fatalFg = fg;
    g_fatalBg = bg;
    g_fatalText = message;
}

TEST(OSFatalTest, HookReceivesTheTextAndColours)
{
    const OSFatalHook previous = OSSetFatalHook(CaptureFatal);
    OSFatal(GXColor{255, 255, 255, 0}, GXColor{0, 0, 255, 0}, "MEM1 overflow");
    EXPECT_EQ(g_fatalText, "MEM1 overflow");
    EXPECT_EQ(g_fatalBg.b, 255);
    EXPECT_EQ(g_fatalFg.r, 255);

    // OSPanic fills in the format first, then appends the file and line, and ends in the same hook
    // with a blue background of its own choice.
    OSPanic("Heap.cpp", 42, "bad block %d", 7);
    EXPECT_EQ(g_fatalText, "bad block 7 in \"Heap.cpp\" on line 42.\n");
    EXPECT_EQ(g_fatalBg.r, 0);
    EXPECT_EQ(g_fatalBg.b, 255);
    OSSetFatalHook(previous);
}

TEST(OSFatalTest, DefaultHookWritesToStderrAndExitsWithItsOwnCode)
{
    // In this style the child runs the test binary afresh instead of going on from a bare fork,
    // which would copy only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the stand-in runs threads of its own
    EXPECT_EXIT(OSFatal(GXColor{}, GXColor{}, "disc on fire"), ::testing::ExitedWithCode(OS_FATAL_EXIT_CODE),
                "disc on fire");
}

struct ExitRecord
{
    OSExitKind kind;
    int code;
};
ExitRecord g_exits[8];
// The next free slot in g_exits. It must be set to 0 before CaptureExit is installed, since that
// appends and never resets it.
int g_exitCount = 0;
void CaptureExit(OSExitKind kind, int code) { g_exits[g_exitCount++] = {kind, code}; }

TEST(OSExitTest, EachWayOutReportsItsKindAndCode)
{
    g_exitCount = 0;
    const OSExitHook previous = OSSetExitHook(CaptureExit);
    OSRestart(0);
    OSShutdownSystem();
    OSReturnToMenu();
    OSReturnToDataManager();
    // Restored before the assertions, because a failing ASSERT_EQ leaves the test at once.
    OSSetExitHook(previous);
    ASSERT_EQ(g_exitCount, 4);
    // Both returns to a menu exit with code 1, so only the kind tells them apart.
    const ExitRecord expected[] = {{OSExitKind::Restart, 2},
                                   {OSExitKind::Shutdown, 3},
                                   {OSExitKind::ReturnToMenu, 1},
                                   {OSExitKind::ReturnToDataManager, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g_exits[i].kind, expected[i].kind) << i;
        EXPECT_EQ(g_exits[i].code, expected[i].code) << i;
    }
}

TEST(OSExitTest, DefaultHookExitsWithTheResetAndPowerCodes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the stand-in runs threads of its own
    EXPECT_EXIT(OSRestart(0), ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT(OSShutdownSystem(), ::testing::ExitedWithCode(3), "");
}

std::atomic<int> g_resets{0};
std::atomic<int> g_powers{0};
void OnReset() { g_resets.fetch_add(1); }
void OnPower() { g_powers.fetch_add(1); }

// The counters show that each request reaches its own callback and not the other one.
TEST(OSResetTest, HostRequestsCallTheInstalledCallbacks)
{
    g_resets = 0;
    g_powers = 0;
    const OSResetCallback oldReset = OSSetResetCallback(OnReset);
    const OSPowerCallback oldPower = OSSetPowerCallback(OnPower);
    OSHostRequestReset();
    EXPECT_EQ(g_resets.load(), 1);
    EXPECT_EQ(g_powers.load(), 0);
    OSHostRequestPower();
    EXPECT_EQ(g_powers.load(), 1);
    // The setter returns the callback it replaces, so restoring the old one also proves that
    // OnReset was installed.
    EXPECT_EQ(OSSetResetCallback(oldReset), OnReset);
    EXPECT_EQ(OSSetPowerCallback(oldPower), OnPower);
    OSHostRequestReset(); // no callback: nothing happens
    EXPECT_EQ(g_resets.load(), 1);
}

TEST(OSLockedCache, EnableAndDisableAreRecorded)
{
    LCEnable();
    EXPECT_TRUE(LCIsEnabled());
    LCDisable();
    EXPECT_FALSE(LCIsEnabled());
}

} // namespace

namespace {

// Signals go to a child process: the parent's own handling must stay untouched.
void ExitFromReset() { std::_Exit(5); }

TEST(OSSignals, SecondInterruptEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the stand-in runs threads of its own
    // The first SIGINT must be absorbed by the handler, and the second must kill the child by the
    // signal itself; a normal exit with any code would fail KilledBySignal.
    EXPECT_EXIT(
        {
            OSInstallHostSignalHandlers();
            std::raise(SIGINT);
            std::raise(SIGINT);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST(OSSignals, InterruptBecomesAResetRequest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The callback is installed before the signal is raised, so the request finds it. The sleep
    // keeps the child alive until the callback ends it with 5; if the sleep runs out, the exit
    // code is 1 and the test fails.
    EXPECT_EXIT(
        {
            OSSetResetCallback(ExitFromReset);
            OSInstallHostSignalHandlers();
            std::raise(SIGINT);
            OSSleepTicks(OSSecondsToTicks(10.0)); // the callback ends the process long before
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(5), "");
}

} // namespace
