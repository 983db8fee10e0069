/*
 * Exercises the global lock that the main thread holds from its first SetSafeState on, and the
 * windows in which later calls let go of it. Other threads come in through AcquireSafeState while
 * a window is open, and the count of working helpers can keep a raised window open longer. The
 * tests probe the lock from a second thread and run on the host clock or the virtual one. Lock,
 * helper count, window length and clock mode are static state, so a test that changes them puts
 * them back.
 */
#include "Library/Threads/GlobalSyncPoint.h"
#include "Console/OS/OS.h"
#include "Library/Threads/CriticalSection.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Tries the lock from a fresh thread, because a re-entrant lock would let its owner in again and
// prove nothing. The join comes before the result is read, so a plain bool is enough, and a lock
// that was taken is given back by the thread that took it.
bool OtherThreadCanTake(CriticalSection& lock)
{
    bool taken = false;
    std::thread(
        [&]
        {
            taken = lock.TryLock();
            if (taken)
                lock.Unlock();
        })
        .join();
    return taken;
}

struct GlobalSyncPointTest : ::testing::Test
{
    void SetUp() override { GlobalSyncPoint::OnInit(); }
    void TearDown() override
    {
        GlobalSyncPoint::OnExit(); // the main thread lets go of the lock
        // OnInit after OnExit clears the exit state, so OnExitCalled does not stay true for the
        // next test.
        GlobalSyncPoint::OnInit();
    }
};

TEST_F(GlobalSyncPointTest, TheFirstSafeStateLeavesTheMainThreadHoldingTheLock)
{
    CriticalSection& lock = GlobalSyncPoint::GetGlobalLock();
    // Nobody holds the lock after OnInit; the first SetSafeState is what takes it for the main
    // thread.
    EXPECT_TRUE(OtherThreadCanTake(lock));
    EXPECT_FALSE(GlobalSyncPoint::IsInGlobalLock());
    GlobalSyncPoint::SetSafeState(0.0f);
    EXPECT_TRUE(GlobalSyncPoint::IsInGlobalLock());
    EXPECT_FALSE(OtherThreadCanTake(lock));
    GlobalSyncPoint::SetSafeState(0.0f); // unlocks, yields, locks again: still held once
    EXPECT_FALSE(OtherThreadCanTake(lock));
}

TEST_F(GlobalSyncPointTest, TheSafeStateWindowLetsAWaitingThreadIn)
{
    GlobalSyncPoint::SetSafeState(0.0f);
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    std::thread loader(
        [&]
        {
            GlobalSyncPoint::AcquireSafeState();
            // This is set while the lock is held, and finished only after it is given back, so the
            // loop below keeps opening windows until the loader has let go.
            inside = true;
            GlobalSyncPoint::ReleaseSafeState();
            finished = true;
        });
    // The loader gets the lock only inside a window; bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each call opens a window of one millisecond. Without these calls the main thread would keep
    // the lock, and the loader would wait in AcquireSafeState while join waited for the loader.
    while (!finished && std::chrono::steady_clock::now() < deadline)
        GlobalSyncPoint::SetSafeState(0.001f);
    loader.join();
    EXPECT_TRUE(inside);
    EXPECT_TRUE(GlobalSyncPoint::IsInGlobalLock());
    EXPECT_FALSE(OtherThreadCanTake(GlobalSyncPoint::GetGlobalLock()));
}

// On the virtual clock a window moves the clock by its length; a helper that
// works in the windows and waits for the lock still gets in.
TEST_F(GlobalSyncPointTest, OnTheVirtualClockAWindowMovesTheClockAndLetsAWorkingHelperIn)
{
    OSSetVirtualClock(true);
    // The first call takes the lock, so the timed one below starts with the lock held, as in
    // normal running.
    GlobalSyncPoint::SetSafeState(0.0f);
    EXPECT_EQ(GlobalSyncPoint::GetWorkingHelperCount(), 0);
    const OSTime before = OSGetTime();
    GlobalSyncPoint::SetSafeState(0.25f);
    EXPECT_NEAR(OSTicksToSeconds(OSGetTime() - before), 0.25, 0.001);

    std::atomic<bool> finished{false};
    // The main thread counts the helper as working before the thread exists, so no window can open
    // without knowing of it. The helper takes itself off the count when it is done.
    GlobalSyncPoint::SetHelperWorking(true);
    EXPECT_EQ(GlobalSyncPoint::GetWorkingHelperCount(), 1);
    std::thread helper(
        [&]
        {
            GlobalSyncPoint::AcquireSafeState();
            GlobalSyncPoint::ReleaseSafeState();
            finished = true;
            // The count falls after finished is set, so the loop below may end while it is still
            // 1; it is checked only after the join.
            GlobalSyncPoint::SetHelperWorking(false);
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < deadline)
        GlobalSyncPoint::SetSafeState(0.001f);
    helper.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(GlobalSyncPoint::GetWorkingHelperCount(), 0);
    EXPECT_TRUE(GlobalSyncPoint::IsInGlobalLock());
    OSSetVirtualClock(false);
}

// A deterministic run's raised window lasts until the helper has finished,
// however long its work takes on the host.
TEST_F(GlobalSyncPointTest, ARaisedWindowWaitsUntilTheHelpersAreIdle)
{
    OSSetVirtualClock(true);
    // One window may now take up to 60 seconds of host time, but ends as soon as no helper is
    // working.
    GlobalSyncPoint::SetHelperWindowHostSeconds(60.0f);
    GlobalSyncPoint::SetSafeState(0.0f);
    std::atomic<bool> release{false};
    std::atomic<bool> done{false};
    GlobalSyncPoint::SetHelperWorking(true);
    std::thread helper(
        [&]
        {
            while (!release)
                std::this_thread::yield();
            // Far longer than the default window of a millisecond.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            // Set before the count falls: a window that ends on a count of zero is then sure to
            // find it true.
            done = true;
            GlobalSyncPoint::SetHelperWorking(false);
        });
    release = true;
    const OSTime before = OSGetTime();
    ScopedReportCapture reports;
    GlobalSyncPoint::SetSafeState(0.001f);
    EXPECT_TRUE(done) << "the window ended only once the helper was idle";
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 0) << "a helper that finished in time is no fault";
    EXPECT_NEAR(OSTicksToSeconds(OSGetTime() - before), 0.001, 0.0001) << "the clock moved by the window only";
    helper.join();
    GlobalSyncPoint::SetHelperWindowHostSeconds(0.0f);
    OSSetVirtualClock(false);
}

// A helper still at work when a raised window runs out is reported; under
// the default window that is the ordinary case and stays silent.
TEST_F(GlobalSyncPointTest, AHelperOutlastingARaisedWindowIsReported)
{
    OSSetVirtualClock(true);
    GlobalSyncPoint::SetSafeState(0.0f);
    // No thread stands behind this count, so it never falls by itself and a raised window has to
    // run out.
    GlobalSyncPoint::SetHelperWorking(true);
    {
        ScopedReportCapture reports;
        GlobalSyncPoint::SetSafeState(0.002f);
        EXPECT_EQ(reports.Count(ReportLevel::Warning), 0);
    }
    // The host limit of 0.03 s differs from the 0.004 s window below, which keeps the two apart:
    // the warning names the host time, while the clock moves by 0.004 s.
    GlobalSyncPoint::SetHelperWindowHostSeconds(0.03f);
    {
        ScopedReportCapture reports;
        const OSTime before = OSGetTime();
        GlobalSyncPoint::SetSafeState(0.004f);
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning,
                                     "SafeState: a helper was still at work after 0.030000 s of host time"));
        EXPECT_EQ(reports.Count(ReportLevel::Warning), 1);
        EXPECT_NEAR(OSTicksToSeconds(OSGetTime() - before), 0.004, 0.0001) << "the clock moved by the window only";
    }
    EXPECT_TRUE(GlobalSyncPoint::IsInGlobalLock());
    // The helper count, the host window and the virtual clock outlive the test, so they are put
    // back by hand.
    GlobalSyncPoint::SetHelperWorking(false);
    GlobalSyncPoint::SetHelperWindowHostSeconds(0.0f);
    OSSetVirtualClock(false);
}

// On the host clock the window is a real sleep of its length.
TEST_F(GlobalSyncPointTest, OnTheHostClockTheWindowSleeps)
{
    GlobalSyncPoint::SetSafeState(0.0f);
    const auto before = std::chrono::steady_clock::now();
    GlobalSyncPoint::SetSafeState(0.02f);
    // One millisecond less than the window, as slack for the clocks' rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(19));
    EXPECT_TRUE(GlobalSyncPoint::IsInGlobalLock());
}

TEST_F(GlobalSyncPointTest, OnExitTwiceUnlocksOnce)
{
    CriticalSection& lock = GlobalSyncPoint::GetGlobalLock();
    GlobalSyncPoint::SetSafeState(0.0f);
    GlobalSyncPoint::AcquireSafeState(); // a second hold by the main thread
    GlobalSyncPoint::OnExit();
    EXPECT_TRUE(GlobalSyncPoint::OnExitCalled());
    EXPECT_FALSE(GlobalSyncPoint::IsInGlobalLock());
    GlobalSyncPoint::OnExit();
    // Had the second OnExit unlocked again, the hold count would be zero and the other thread
    // would get in.
    EXPECT_FALSE(OtherThreadCanTake(lock)); // the second hold is still there
    GlobalSyncPoint::ReleaseSafeState();
    EXPECT_TRUE(OtherThreadCanTake(lock));
    GlobalSyncPoint::OnInit();
    EXPECT_FALSE(GlobalSyncPoint::OnExitCalled());
}

TEST_F(GlobalSyncPointTest, ALongSafeStateIsReportedAndStillTaken)
{
    ScopedReportCapture reports;
    // Just over the limit of half a second. The report is only a warning: the window still runs
    // and the lock is taken back at its end.
    GlobalSyncPoint::SetSafeState(0.51f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "SafeState time > 0.500000 s (0.510000 s)"));
    EXPECT_TRUE(GlobalSyncPoint::IsInGlobalLock());
}

TEST_F(GlobalSyncPointTest, TheRenderLockExcludesOtherDrawers)
{
    GlobalSyncPoint::AcquireRenderLock();
    EXPECT_FALSE(OtherThreadCanTake(GlobalSyncPoint::GetRenderLock()));
    GlobalSyncPoint::ReleaseRenderLock();
    EXPECT_TRUE(OtherThreadCanTake(GlobalSyncPoint::GetRenderLock()));
}

} // namespace
