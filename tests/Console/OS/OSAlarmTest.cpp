/*
 * Checks when alarms fire, in what order, and what cancelling promises. Handlers get only an
 * OSAlarm pointer, so Record finds its log through g_log, which the fixture points at its own
 * member for the length of a test. Each test starts on the virtual clock, where
 * OSAdvanceVirtualClock fires due alarms and exact ticks can be compared. The host clock tests
 * switch it off and wait on a condition variable with a ten second limit, because the handler then
 * runs on the timer thread.
 */
#include "Console/OS/OS.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// What the handlers saw, in firing order.
struct Log
{
    std::mutex lock;
    std::condition_variable fired;
    std::vector<std::pair<int, OSTime>> entries; // (alarm id, OSGetTime at the call)
    std::vector<bool> interruptsWereOff;
};

Log* g_log = nullptr;

void Record(OSAlarm* alarm)
{
    // Disabling reports the level that was in force before, so this pair only probes it: false
    // means that interrupts were already off when the handler was called.
    const bool wasEnabled = OSDisableInterrupts();
    OSRestoreInterrupts(wasEnabled);
    std::lock_guard<std::mutex> guard(g_log->lock);
    g_log->entries.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(OSGetAlarmUserData(alarm))), OSGetTime());
    g_log->interruptsWereOff.push_back(!wasEnabled);
    g_log->fired.notify_all();
}

class OSAlarmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log = &log;
        OSSetVirtualClock(true);
        for (int i = 0; i < 2; ++i)
        {
            OSCreateAlarm(&alarms[i]);
            OSSetAlarmUserData(&alarms[i], reinterpret_cast<void*>(intptr_t{i}));
        }
    }
    void TearDown() override
    {
        // The alarms go before g_log is cleared, because Record uses g_log without a null check.
        for (OSAlarm& a : alarms)
            OSDestroyAlarm(&a);
        OSSetVirtualClock(false);
        g_log = nullptr;
    }

    // Copies under the lock, since the timer thread may be appending. Don't call it while holding
    // log.lock: std::mutex is not recursive.
    std::vector<std::pair<int, OSTime>> Entries()
    {
        std::lock_guard<std::mutex> guard(log.lock);
        return log.entries;
    }

    Log log;
    OSAlarm alarms[2];
};

TEST_F(OSAlarmTest, PeriodicAlarmFiresAtEachPeriodOfTheVirtualClock)
{
    const OSTime period = OSSecondsToTicks(0.02);
    const OSTime start = OSGetTime();
    OSSetPeriodicAlarm(&alarms[0], start, period, Record);
    // One tick short of the period, then one more, pins the first call to the exact tick.
    OSAdvanceVirtualClock(period - 1);
    EXPECT_TRUE(Entries().empty()) << "the first call comes one period after a start of now";
    OSAdvanceVirtualClock(1);
    // Moves from 1 to 10.5 periods after start, passing the due times 2 to 10; with the first call
    // that makes ten entries.
    OSAdvanceVirtualClock(period * 9 + period / 2); // one big step passes nine more periods
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 10u);
    // Inside a handler the clock must read that call's due time, not the end of the big step:
    // entry 0 is start + period, entry 9 is start + 10 periods.
    for (size_t k = 0; k < entries.size(); ++k)
        EXPECT_EQ(entries[k].second, start + period * static_cast<OSTime>(k + 1)) << "call " << k;
    EXPECT_EQ(OSGetTime(), start + period * 10 + period / 2) << "the clock ends at the requested time";
    for (bool off : log.interruptsWereOff)
        EXPECT_TRUE(off) << "handlers run with interrupts disabled";

    OSCancelAlarm(&alarms[0]);
    OSAdvanceVirtualClock(period * 5);
    EXPECT_EQ(Entries().size(), 10u) << "a cancelled alarm stays quiet";
}

TEST_F(OSAlarmTest, AlarmsDueInOneAdvanceFireInTimeOrder)
{
    const OSTime now = OSGetTime();
    OSSetAlarm(&alarms[0], 5, Record);                      // once at +5
    // OSSetAlarm takes a delay, OSSetPeriodicAlarm an absolute start. A start still ahead is
    // itself the first call, unlike a start of now. The call after +9 would be +12, beyond this
    // advance.
    OSSetPeriodicAlarm(&alarms[1], now + 3, 3, Record);     // +3, +6, +9
    OSAdvanceVirtualClock(10);
    const std::vector<std::pair<int, OSTime>> expected = {
        {1, now + 3}, {0, now + 5}, {1, now + 6}, {1, now + 9}};
    EXPECT_EQ(Entries(), expected);
}

// Sets its own alarm from inside the handler until three calls are logged. Each delay counts from
// the clock at that call, so one advance of 1000 gives calls at +100, +200 and +300.
void Rearm(OSAlarm* alarm)
{
    Record(alarm);
    if (g_log->entries.size() < 3)
        OSSetAlarm(alarm, 100, Rearm);
}

TEST_F(OSAlarmTest, HandlerMaySetItsAlarmAgain)
{
    const OSTime now = OSGetTime();
    OSSetAlarm(&alarms[0], 100, Rearm);
    OSAdvanceVirtualClock(1000);
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].second, now + 300);
}

TEST_F(OSAlarmTest, SettingAnAlarmAgainReplacesItsSchedule)
{
    const OSTime now = OSGetTime();
    OSSetAlarm(&alarms[0], 10, Record);
    OSSetAlarm(&alarms[0], 50, Record);
    // Passes both +10 and +50, so a schedule left over from the first call would show up as a
    // second entry.
    OSAdvanceVirtualClock(100);
    const std::vector<std::pair<int, OSTime>> expected = {{0, now + 50}};
    EXPECT_EQ(Entries(), expected);
}

TEST_F(OSAlarmTest, NonPositivePeriodIsRefused)
{
    // A period of 0 would never move the due time forward, so the alarm must not be set at all.
    OSSetPeriodicAlarm(&alarms[0], OSGetTime(), 0, Record);
    OSAdvanceVirtualClock(1000);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(OSAlarmTest, FiresOnTheHostClockFromTheTimerThread)
{
    OSSetVirtualClock(false);
    OSSetAlarm(&alarms[0], OSMillisecondsToTicks(1), Record);
    std::unique_lock<std::mutex> guard(log.lock);
    // The wait gives up the lock so that Record can take it, and the predicate covers an alarm
    // that fired before the wait began.
    ASSERT_TRUE(log.fired.wait_for(guard, std::chrono::seconds(10), [&] { return !log.entries.empty(); }));
    EXPECT_EQ(log.entries.size(), 1u);
    EXPECT_TRUE(log.interruptsWereOff[0]);
}

// An alarm set while the clock is virtual leaves the timer thread asleep;
// when the host clock takes over, the timer thread still fires it.
TEST_F(OSAlarmTest, AnAlarmSetOnTheVirtualClockFiresOnTheHostClockAfterTheSwitch)
{
    OSSetAlarm(&alarms[0], OSMillisecondsToTicks(1), Record);
    OSSetVirtualClock(false);
    std::unique_lock<std::mutex> guard(log.lock);
    ASSERT_TRUE(log.fired.wait_for(guard, std::chrono::seconds(10), [&] { return !log.entries.empty(); }));
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(OSAlarmTest, PeriodicAlarmKeepsFiringOnTheHostClock)
{
    OSSetVirtualClock(false);
    OSSetPeriodicAlarm(&alarms[0], OSGetTime(), OSMillisecondsToTicks(1), Record);
    {
        // This scope must end before OSCancelAlarm: cancelling waits for a running handler, and
        // that handler may itself be waiting for log.lock.
        std::unique_lock<std::mutex> guard(log.lock);
        ASSERT_TRUE(log.fired.wait_for(guard, std::chrono::seconds(10), [&] { return log.entries.size() >= 3; }));
    }
    OSCancelAlarm(&alarms[0]);
    const size_t count = Entries().size();
    OSSleepTicks(OSMillisecondsToTicks(5));
    EXPECT_EQ(Entries().size(), count) << "no call after OSCancelAlarm has returned";
}

// Shared by the handler, the cancelling thread and the test. The lock guards the flags; alarm is
// set before either of the others starts.
struct InFlight
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    bool finished = false;
    bool finishedSeenByCanceller = false;
    OSAlarm* alarm = nullptr;
};
InFlight* g_inFlight = nullptr;

void BlockUntilReleased(OSAlarm*)
{
    std::unique_lock<std::mutex> guard(g_inFlight->lock);
    g_inFlight->entered = true;
    g_inFlight->changed.notify_all();
    // Bounded, so a failed test can't leave the handler blocked forever.
    g_inFlight->changed.wait_for(guard, std::chrono::seconds(10), [] { return g_inFlight->release; });
    g_inFlight->finished = true;
}

void* CancelAndLook(void* arg)
{
    auto* f = static_cast<InFlight*>(arg);
    OSCancelAlarm(f->alarm);
    std::lock_guard<std::mutex> guard(f->lock);
    // Still false here if OSCancelAlarm returned before the handler was done.
    f->finishedSeenByCanceller = f->finished;
    return nullptr;
}

TEST_F(OSAlarmTest, CancelWaitsForAHandlerRunningOnAnotherThread)
{
    OSSetVirtualClock(false);
    InFlight f;
    f.alarm = &alarms[0];
    g_inFlight = &f;
    OSSetAlarm(&alarms[0], 0, BlockUntilReleased);
    {
        // The handler must be running before the canceller exists, or the cancel would have
        // nothing to wait for.
        std::unique_lock<std::mutex> guard(f.lock);
        ASSERT_TRUE(f.changed.wait_for(guard, std::chrono::seconds(10), [&] { return f.entered; }));
    }
    OSThread canceller;
    ASSERT_TRUE(OSCreateThread(&canceller, CancelAndLook, &f, nullptr, 8192, 16, 0));
    OSResumeThread(&canceller);
    for (int i = 0; i < 1000; ++i) // give the canceller time to reach the wait (not needed for correctness)
        OSYieldThread();
    {
        std::lock_guard<std::mutex> guard(f.lock);
        f.release = true;
        f.changed.notify_all();
    }
    // After the join, finishedSeenByCanceller can be read without the lock.
    ASSERT_TRUE(OSJoinThread(&canceller, nullptr));
    OSDestroyThread(&canceller);
    EXPECT_TRUE(f.finishedSeenByCanceller);
    g_inFlight = nullptr;
}

} // namespace
