#include "Library/Memory/HeapLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

// Enters the lock twice over (as a heap's pool growing inside an allocation
// does) and checks that nobody else is inside meanwhile.
struct Guarded
{
    HeapLock lock;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    long total = 0; // under the lock only

    // Counts one visit and whether anyone else was inside meanwhile.
    void Visit()
    {
        if (inside.fetch_add(1, std::memory_order_relaxed) != 0)
            ++overlaps;
        total = total + 1;
        inside.fetch_sub(1, std::memory_order_relaxed);
    }

    void Enter()
    {
        lock.Lock();
        lock.Lock();
        Visit();
        lock.Unlock();
        lock.Unlock();
    }

    // The owner's short way in, with a nested entry inside (as a heap's own
    // call to the lock does), or the long way when it is closed.
    void EnterShort()
    {
        if (!lock.EnterBiased())
        {
            Enter();
            return;
        }
        lock.Lock();
        Visit();
        lock.Unlock();
        lock.LeaveBiased();
    }
};

// The owner (the first thread to lock) keeps working while other threads
// come in bursts with pauses between: the bias is revoked, taken back in the
// pauses and revoked again, and no two threads are ever inside at once.
TEST(HeapLockTest, OwnerAndOtherThreadsAreNeverInsideTogether)
{
    struct Case
    {
        int others;
        int bursts;
    };
    for (const Case c : {Case{1, 12}, Case{3, 6}})
    {
        Guarded guarded;
        guarded.Enter(); // the bias is the test thread's
        constexpr int BURST = 200;
        std::atomic<int> running{c.others};
        std::vector<std::thread> others;
        for (int i = 0; i < c.others; ++i)
            others.emplace_back(
                [&]
                {
                    for (int burst = 0; burst < c.bursts; ++burst)
                    {
                        for (int k = 0; k < BURST; ++k)
                            guarded.Enter();
                        std::this_thread::sleep_for(std::chrono::milliseconds(3));
                    }
                    --running;
                });
        long mine = 1;
        while (running.load() > 0)
        {
            if (mine % 2 == 0)
                guarded.Enter();
            else
                guarded.EnterShort();
            ++mine;
        }
        for (std::thread& t : others)
            t.join();
        SCOPED_TRACE(c.others);
        EXPECT_EQ(guarded.overlaps.load(), 0);
        EXPECT_EQ(guarded.total, mine + long(c.others) * c.bursts * BURST);
        // Revoked at least once more after a pause gave the bias back.
        EXPECT_GE(guarded.lock.GetRevocationCount(), 2u);
    }
}

// The short way is the owner's alone, outside the lock, while the bias holds;
// a nested entry inside it does not let another thread in before it is left.
TEST(HeapLockTest, TheShortWayHoldsThroughNestedEntriesUntilItIsLeft)
{
    HeapLock lock;
    lock.Lock();
    lock.Unlock();
    ASSERT_TRUE(lock.EnterBiased());
    EXPECT_FALSE(lock.EnterBiased()); // inside already
    lock.Lock();
    lock.Unlock();
    std::atomic<bool> left{false};
    std::atomic<bool> otherShort{true};
    std::atomic<bool> otherSawLeft{false};
    std::thread other(
        [&]
        {
            otherShort = lock.EnterBiased();
            lock.Lock();
            otherSawLeft = left.load();
            lock.Unlock();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    left = true;
    lock.LeaveBiased();
    other.join();
    EXPECT_FALSE(otherShort.load());
    EXPECT_TRUE(otherSawLeft.load());
    // The other thread took the bias away: the long way until it comes back.
    EXPECT_FALSE(lock.EnterBiased());
    lock.Lock();
    lock.Unlock();
}

TEST(HeapLockTest, TheOwnerTakesTheBiasBackAfterALongEnoughRunAlone)
{
    HeapLock lock;
    const auto enter = [&lock]
    {
        lock.Lock();
        lock.Unlock();
    };
    enter();
    EXPECT_TRUE(lock.IsBiased());
    EXPECT_EQ(lock.GetRevocationCount(), 0u);
    const auto other = [&] { std::thread(enter).join(); };
    other();
    EXPECT_FALSE(lock.IsBiased());
    EXPECT_EQ(lock.GetRevocationCount(), 1u);
    // Another thread in the middle of the run starts it over.
    for (unsigned i = 0; i + 1 < HeapLock::REBIAS_AFTER; ++i)
        enter();
    other();
    EXPECT_EQ(lock.GetRevocationCount(), 1u);
    for (unsigned i = 0; i + 1 < HeapLock::REBIAS_AFTER; ++i)
        enter();
    EXPECT_FALSE(lock.IsBiased());
    enter();
    EXPECT_TRUE(lock.IsBiased());
    other();
    EXPECT_FALSE(lock.IsBiased());
    EXPECT_EQ(lock.GetRevocationCount(), 2u);
}

} // namespace
