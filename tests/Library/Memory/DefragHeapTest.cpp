// The defragmenting heap and its movable blocks: block sizes and splits,
// merging, the two defragmentation steps, pins against moves and the owner's
// notifications.
#include "Library/Memory/DefragHeap.h"
#include "Library/Memory/MovableMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{

// A block that records what the heap tells it.
class Block : public MovableMemory
{
public:
    explicit Block(unsigned length) : MovableMemory(length) {}

    void OnMemoryMoved(unsigned char* newPtr) override
    {
        ++moves;
        lockedWhenMoved = isLocked;
        MovableMemory::OnMemoryMoved(newPtr);
    }

    unsigned char* Address()
    {
        unsigned char* p = Lock();
        Unlock();
        return p;
    }

    void Fill(unsigned char value)
    {
        unsigned char* p = Lock();
        std::memset(p, value, GetLength());
        Unlock();
    }

    bool Holds(unsigned char value)
    {
        unsigned char* p = Lock();
        bool ok = std::all_of(p, p + GetLength(), [value](unsigned char c) { return c == value; });
        Unlock();
        return ok;
    }

    int moves = 0;
    bool lockedWhenMoved = false;
};

// A block the heap must never move (as an archive's memory).
class FixedBlock : public Block
{
public:
    explicit FixedBlock(unsigned length) : Block(length) { isMovable = false; }
};

// A heap over memory of the test, so that offsets from its start are known.
struct TestHeap
{
    explicit TestHeap(unsigned size)
        : memory(new unsigned char[size + 32]), heap(Aligned(memory.get()), size, HEAPHINT_MEM2)
    {
    }

    static unsigned char* Aligned(unsigned char* p)
    {
        return p + ((32 - (reinterpret_cast<uintptr_t>(p) & 31)) & 31);
    }

    unsigned Offset(Block& block) { return static_cast<unsigned>(block.Address() - heap.GetBuffer()); }

    std::unique_ptr<unsigned char[]> memory;
    DefragHeap heap;
};

// Entries of 32-byte header plus data: a block of `entry` bytes in the heap.
unsigned DataFor(unsigned entry)
{
    return entry - DefragHeap::HEADER_SIZE;
}

} // namespace

TEST(DefragHeap, OneByteTakesA64ByteBlockAtTheStartOfTheBuffer)
{
    TestHeap t(4096);
    Block b(1);
    ASSERT_TRUE(t.heap.Alloc(&b));
    EXPECT_EQ(b.Address(), t.heap.GetBuffer() + 32);
    EXPECT_EQ(t.heap.GetEntryLength(&b), 64u);
    EXPECT_EQ(b.GetHeap(), &t.heap);
    // The rest is one free entry; the free memory counts one header less.
    EXPECT_EQ(t.heap.GetFreeMemory(), 4096u - 64 - 32);
    EXPECT_TRUE(t.heap.Validate());
    t.heap.Free(&b);
}

TEST(DefragHeap, AFreeEntryIsSplitOnlyWhenTheRestHoldsAHeaderAnd1024Bytes)
{
    struct Case
    {
        unsigned heapSize;
        unsigned usedLength;
        unsigned freeEntries;
    };
    const Case cases[] = {
        {64 + 1000, 64 + 1000, 0}, // rest of 1000: the block takes it all
        {64 + 1024 + 32, 64, 1},   // rest of a header and 1024: split
        {64 + 1024 + 31, 64 + 1024 + 31, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heapSize);
        TestHeap t(c.heapSize);
        Block b(1);
        ASSERT_TRUE(t.heap.Alloc(&b));
        EXPECT_EQ(t.heap.GetEntryLength(&b), c.usedLength);
        EXPECT_EQ(t.heap.GetFreeCount(), c.freeEntries);
        EXPECT_TRUE(t.heap.Validate());
        t.heap.Free(&b);
        EXPECT_EQ(t.heap.GetFreeCount(), 1u);
    }
}

TEST(DefragHeap, AllocTakesTheSmallestFreeEntryThatFitsAndFailsWhenNoneDoes)
{
    TestHeap t(16384);
    // Holes of 2048, 1536 and 2048 bytes between fixed blocks.
    Block h0(DataFor(2048)), a(DataFor(1024)), h1(DataFor(1536)), b(DataFor(1024)), h2(DataFor(2048));
    Block rest(DataFor(16384 - 2048 - 1024 - 1536 - 1024 - 2048));
    for (Block* x : {&h0, &a, &h1, &b, &h2, &rest})
        ASSERT_TRUE(t.heap.Alloc(x));
    const unsigned h1Offset = t.Offset(h1);
    t.heap.Free(&h0);
    t.heap.Free(&h1);
    t.heap.Free(&h2);

    Block fits(DataFor(1536));
    ASSERT_TRUE(t.heap.Alloc(&fits));
    EXPECT_EQ(t.Offset(fits), h1Offset);

    Block tooLarge(DataFor(2048) + 1);
    EXPECT_FALSE(t.heap.Alloc(&tooLarge));
    EXPECT_EQ(tooLarge.GetHeap(), nullptr);
    EXPECT_TRUE(t.heap.Validate());
    for (Block* x : {&a, &b, &rest, &fits})
        t.heap.Free(x);
}

TEST(DefragHeap, FreeingThreeAdjacentBlocksInAnyOrderLeavesOneFreeEntry)
{
    std::array<int, 3> order = {0, 1, 2};
    do
    {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        TestHeap t(3 * 2048);
        Block blocks[3] = {Block(DataFor(2048)), Block(DataFor(2048)), Block(DataFor(2048))};
        for (Block& b : blocks)
            ASSERT_TRUE(t.heap.Alloc(&b));
        EXPECT_EQ(t.heap.GetFreeCount(), 0u);
        for (int i : order)
        {
            t.heap.Free(&blocks[i]);
            EXPECT_TRUE(t.heap.Validate());
        }
        EXPECT_EQ(t.heap.GetFreeCount(), 1u);
        EXPECT_EQ(t.heap.GetUsedCount(), 0u);
        EXPECT_EQ(t.heap.GetFreeMemory(), 3u * 2048 - 32);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(DefragHeap, FreeOfABlockFromElsewhereIsIgnoredAndADoubleAllocIsRefused)
{
    TestHeap t(4096), other(4096);
    Block b(100);
    ASSERT_TRUE(t.heap.Alloc(&b));
    const unsigned before = t.heap.GetFreeMemory();
    other.heap.Free(&b);
    EXPECT_EQ(b.GetHeap(), &t.heap);
    EXPECT_FALSE(other.heap.Alloc(&b));
    EXPECT_EQ(t.heap.GetFreeMemory(), before);
    EXPECT_TRUE(t.heap.Validate());
    EXPECT_TRUE(other.heap.Validate());
    t.heap.Free(&b);
}

TEST(DefragHeap, DestroyingABlockReturnsItsMemory)
{
    TestHeap t(4096);
    {
        Block b(500);
        ASSERT_TRUE(t.heap.Alloc(&b));
        EXPECT_EQ(t.heap.GetUsedCount(), 1u);
    }
    EXPECT_EQ(t.heap.GetUsedCount(), 0u);
    EXPECT_EQ(t.heap.GetFreeMemory(), 4096u - 32);
}

TEST(DefragHeap, TheOwnHeapBufferIsAlignedTo32)
{
    DefragHeap heap(100000, HEAPHINT_MEM2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.GetBuffer()) % 32, 0u);
    EXPECT_EQ(heap.GetSize(), 100000u);
    Block b(33);
    ASSERT_TRUE(heap.Alloc(&b));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Address()) % 32, 0u);
    heap.Free(&b);
}

namespace
{

// [hole 4096][A 1024][B 1024][C 1024][hole 2048][D 1024][free rest]: the
// exact step fills the first hole with A (the first of the longest blocks
// above it), the relaxed step gathers D, the smallest run, at the end of the
// hole before the largest run ABC.
struct TwoHoleLayout
{
    explicit TwoHoleLayout(unsigned heapSize) : t(heapSize)
    {
        for (Block* x : {&h0, &a, &b, &c, &h1, &d})
            EXPECT_TRUE(t.heap.Alloc(x));
        t.heap.Free(&h0);
        t.heap.Free(&h1);
    }
    ~TwoHoleLayout()
    {
        for (Block* x : {&a, &b, &c, &d})
            t.heap.Free(x);
    }

    TestHeap t;
    Block h0{DataFor(4096)}, a{DataFor(1024)}, b{DataFor(1024)}, c{DataFor(1024)}, h1{DataFor(2048)},
        d{DataFor(1024)};
};

} // namespace

TEST(DefragHeap, BelowTenPercentLargestFreeTheExactStepFillsTheFirstHoleWithTheLongestBlockAbove)
{
    // [hole 2048][x1 512][x2 1024][x3 2048][x4 1536][4 x 4096]: the largest
    // free entry (2048) is below 10 % of 23552 bytes.
    TestHeap t(23552);
    Block hole(DataFor(2048)), x1(DataFor(512)), x2(DataFor(1024)), x3(DataFor(2048)), x4(DataFor(1536));
    Block f[4] = {Block(DataFor(4096)), Block(DataFor(4096)), Block(DataFor(4096)), Block(DataFor(4096))};
    for (Block* x : {&hole, &x1, &x2, &x3, &x4, &f[0], &f[1], &f[2], &f[3]})
        ASSERT_TRUE(t.heap.Alloc(x));
    ASSERT_EQ(t.heap.GetFreeCount(), 0u);
    t.heap.Free(&hole);
    x3.Fill(0x33);

    EXPECT_TRUE(t.heap.Defragmentation(true));
    EXPECT_EQ(t.Offset(x3), 32u);
    EXPECT_EQ(x3.moves, 1);
    EXPECT_TRUE(x3.Holds(0x33));
    for (Block* x : {&x1, &x2, &x4, &f[0]})
        EXPECT_EQ(x->moves, 0);
    EXPECT_TRUE(t.heap.Validate());
    for (Block* x : {&x1, &x2, &x3, &x4, &f[0], &f[1], &f[2], &f[3]})
        t.heap.Free(x);
}

TEST(DefragHeap, TheExactStepMovesNothingIntoAHoleOfOneHeader)
{
    // [empty 32][fixed 1024][movable 2048][rest]: freeing the empty block
    // leaves a hole with no room for data.
    TestHeap t(8192);
    Block empty(0), big(DataFor(2048)), rest(DataFor(8192 - 32 - 1024 - 2048));
    FixedBlock fixed(DataFor(1024));
    for (Block* x : {&empty, static_cast<Block*>(&fixed), &big, &rest})
        ASSERT_TRUE(t.heap.Alloc(x));
    ASSERT_EQ(t.heap.GetFreeCount(), 0u);
    t.heap.Free(&empty);
    fixed.Fill(0xF1);
    big.Fill(0xB1);

    EXPECT_FALSE(t.heap.Defragmentation(false));
    EXPECT_EQ(big.moves, 0);
    EXPECT_TRUE(fixed.Holds(0xF1));
    EXPECT_TRUE(big.Holds(0xB1));
    EXPECT_TRUE(t.heap.Validate());
    for (Block* x : {static_cast<Block*>(&fixed), &big, &rest})
        t.heap.Free(x);
}

TEST(DefragHeap, TheStepIsExactBelowTheCriticalShareAndRelaxedAbove)
{
    struct Case
    {
        float criticalPercent;
        bool expectExact;
    };
    for (const Case& c : {Case{0.1f, false}, Case{1.0f, true}})
    {
        SCOPED_TRACE(c.criticalPercent);
        // Largest free: 32768 - 10240 = 22528 bytes, 69 % of the heap.
        TwoHoleLayout l(32768);
        l.t.heap.criticalPercent = c.criticalPercent;
        l.a.Fill(0xAA);
        l.d.Fill(0xDD);
        const unsigned aOffset = l.t.Offset(l.a);
        EXPECT_TRUE(l.t.heap.Defragmentation(true));
        if (c.expectExact)
        {
            EXPECT_EQ(l.t.Offset(l.a), 32u);
            EXPECT_EQ(l.d.moves, 0);
        }
        else
        {
            // D now ends where A starts.
            EXPECT_EQ(l.t.Offset(l.d), aOffset - 1024);
            EXPECT_EQ(l.a.moves, 0);
        }
        EXPECT_TRUE(l.a.Holds(0xAA));
        EXPECT_TRUE(l.d.Holds(0xDD));
        EXPECT_TRUE(l.t.heap.Validate());
    }
}

TEST(DefragHeap, TheRelaxedStepGathersNextToTheLargestRunEvenWhenASmallerRunComesFirst)
{
    // [hole 2048][D 1024][hole 4096][A 1024][B 1024][C 1024][free rest]: the
    // runs in address order are D, then ABC; the largest, ABC, is served
    // first, so D moves to the end of the hole before it (taken in address
    // order, A would have moved next to D instead).
    TestHeap t(32768);
    Block h0(DataFor(2048)), d(DataFor(1024)), h1(DataFor(4096)), a(DataFor(1024)), b(DataFor(1024)),
        c(DataFor(1024));
    for (Block* x : {&h0, &d, &h1, &a, &b, &c})
        ASSERT_TRUE(t.heap.Alloc(x));
    t.heap.Free(&h0);
    t.heap.Free(&h1);
    d.Fill(0xDD);
    const unsigned aOffset = t.Offset(a);
    ASSERT_EQ(aOffset, 2048u + 1024 + 4096 + 32);

    EXPECT_TRUE(t.heap.Defragmentation(true));
    EXPECT_EQ(t.Offset(d), aOffset - 1024);
    EXPECT_EQ(d.moves, 1);
    EXPECT_TRUE(d.Holds(0xDD));
    for (Block* x : {&a, &b, &c})
        EXPECT_EQ(x->moves, 0);
    EXPECT_TRUE(t.heap.Validate());
    for (Block* x : {&d, &a, &b, &c})
        t.heap.Free(x);
}

TEST(DefragHeap, DefragmentationWithoutAFreeEntryOrWithOneRunMovesNothing)
{
    TestHeap t(4096);
    Block a(DataFor(2048)), b(DataFor(2048));
    ASSERT_TRUE(t.heap.Alloc(&a));
    ASSERT_TRUE(t.heap.Alloc(&b));
    EXPECT_FALSE(t.heap.Defragmentation(false));
    t.heap.Free(&b);
    // One run at the start, free memory after it: nothing to gain.
    EXPECT_FALSE(t.heap.Defragmentation(false));
    t.heap.Free(&a);
}

TEST(DefragHeap, ABlockThatIsNotMovableNeverMoves)
{
    for (float critical : {0.1f, 1.0f})
    {
        SCOPED_TRACE(critical);
        TestHeap t(32768);
        Block hole(DataFor(2048));
        FixedBlock fixed(DataFor(1024));
        ASSERT_TRUE(t.heap.Alloc(&hole));
        ASSERT_TRUE(t.heap.Alloc(&fixed));
        Block other(DataFor(1024));
        ASSERT_TRUE(t.heap.Alloc(&other));
        FixedBlock fixed2(DataFor(1024));
        ASSERT_TRUE(t.heap.Alloc(&fixed2));
        t.heap.Free(&hole);
        t.heap.Free(&other);
        t.heap.criticalPercent = critical;
        const unsigned at = t.Offset(fixed), at2 = t.Offset(fixed2);
        EXPECT_FALSE(t.heap.Defragmentation(false));
        EXPECT_EQ(t.Offset(fixed), at);
        EXPECT_EQ(t.Offset(fixed2), at2);
        EXPECT_EQ(fixed.moves + fixed2.moves, 0);
        t.heap.Free(&fixed);
        t.heap.Free(&fixed2);
    }
}

TEST(DefragHeap, ABlockPinnedByAnotherThreadIsCopiedOnlyAfterItsUnlock)
{
    TwoHoleLayout l(32768);
    l.t.heap.criticalPercent = 1.0f; // exact: A moves into the first hole
    l.a.Fill(0x11);
    unsigned char* const oldAddress = l.a.Address();

    std::atomic<bool> pinned{false};
    std::atomic<bool> sawDefragWaiting{false};
    std::thread owner(
        [&]
        {
            unsigned char* p = l.a.Lock();
            pinned = true;
            // Wait until the defragmentation step waits for this pin (bounded).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < deadline)
            {
                if (l.t.heap.GetPinWaiters() > 0)
                {
                    sawDefragWaiting = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            // Still pinned: the heap may not have copied or moved it yet.
            std::memset(p, 0x22, l.a.GetLength());
            l.a.Unlock();
        });
    while (!pinned)
        std::this_thread::yield();
    EXPECT_TRUE(l.t.heap.Defragmentation(true));
    owner.join();

    EXPECT_TRUE(sawDefragWaiting);
    EXPECT_NE(l.a.Address(), oldAddress);
    EXPECT_EQ(l.t.Offset(l.a), 32u);
    EXPECT_TRUE(l.a.Holds(0x22)) << "the block was copied while it was pinned";
    EXPECT_TRUE(l.t.heap.Validate());
}

TEST(DefragHeap, APinHeldByTheDefragmentingThreadItselfDoesNotStopTheMove)
{
    TwoHoleLayout l(32768);
    l.t.heap.criticalPercent = 1.0f;
    l.a.Fill(0x5A);
    unsigned char* const oldAddress = l.a.Lock();
    EXPECT_TRUE(l.t.heap.Defragmentation(true));
    EXPECT_TRUE(l.a.IsLocked());
    l.a.Unlock();
    EXPECT_FALSE(l.a.IsLocked());
    EXPECT_NE(l.a.Address(), oldAddress);
    EXPECT_EQ(l.t.Offset(l.a), 32u);
    EXPECT_TRUE(l.a.Holds(0x5A));
}

namespace
{

// Asks from another thread, inside the notice, whether the block is pinned.
class WatchedBlock : public Block
{
public:
    using Block::Block;
    void OnMemoryMoved(unsigned char* newPtr) override
    {
        std::thread([this] { pinnedForOthers = IsLocked(); }).join();
        Block::OnMemoryMoved(newPtr);
    }
    bool pinnedForOthers = false;
};

} // namespace

TEST(DefragHeap, TheOwnerLearnsTheNewAddressBeforeTheBlockIsUnpinned)
{
    TestHeap t(32768);
    Block hole(DataFor(2048));
    WatchedBlock a(DataFor(1024));
    ASSERT_TRUE(t.heap.Alloc(&hole));
    ASSERT_TRUE(t.heap.Alloc(&a));
    t.heap.Free(&hole);
    t.heap.criticalPercent = 1.0f;
    ASSERT_TRUE(t.heap.Defragmentation(true));
    EXPECT_EQ(a.moves, 1);
    EXPECT_TRUE(a.lockedWhenMoved);
    EXPECT_TRUE(a.pinnedForOthers);
    EXPECT_FALSE(a.IsLocked());
    // The heap's own pin is gone for other threads too.
    bool pinnedAfterwards = true;
    std::thread([&] { pinnedAfterwards = a.IsLocked(); }).join();
    EXPECT_FALSE(pinnedAfterwards);
    EXPECT_EQ(t.Offset(a), 32u);
    t.heap.Free(&a);
}

TEST(DefragHeap, LockAndUnlockNestAndIsLockedAnswersWithoutWaiting)
{
    TestHeap t(4096);
    Block b(100);
    ASSERT_TRUE(t.heap.Alloc(&b));
    EXPECT_FALSE(b.IsLocked());
    unsigned char* p1 = b.Lock();
    unsigned char* p2 = b.Lock();
    EXPECT_EQ(p1, p2);
    b.Unlock();
    EXPECT_TRUE(b.IsLocked());
    bool seenFromOther = false;
    std::thread([&] { seenFromOther = b.IsLocked(); }).join();
    EXPECT_TRUE(seenFromOther);
    b.Unlock();
    EXPECT_FALSE(b.IsLocked());
    t.heap.Free(&b);
}

TEST(DefragHeap, RandomAllocFreeAndDefragmentationKeepsTheHeapWholeAndTheDataIntact)
{
    // Relaxed steps with the default share, exact steps with a share of 1.
    for (float critical : {0.1f, 1.0f})
    {
        SCOPED_TRACE(critical);
        std::mt19937 random(12345);
        TestHeap t(256 * 1024);
        t.heap.criticalPercent = critical;
        std::vector<std::unique_ptr<Block>> live;
        std::vector<unsigned char> tags;
        int moves = 0;
        for (int round = 0; round < 3000; ++round)
        {
            const unsigned action = random() % 10;
            if (action < 5)
            {
                auto block = std::make_unique<Block>(1 + random() % 6000);
                if (t.heap.Alloc(block.get()))
                {
                    const unsigned char tag = static_cast<unsigned char>(random());
                    block->Fill(tag);
                    live.push_back(std::move(block));
                    tags.push_back(tag);
                }
            }
            else if (action < 8 && !live.empty())
            {
                const size_t i = random() % live.size();
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(i)); // the destructor frees it
                tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
            {
                moves += t.heap.Defragmentation(action == 8) ? 1 : 0;
            }
            ASSERT_TRUE(t.heap.Validate()) << "round " << round;
        }
        EXPECT_GT(moves, 0);
        for (size_t i = 0; i < live.size(); ++i)
            EXPECT_TRUE(live[i]->Holds(tags[i])) << i;
    }
}
