#include "Library/Memory/Heap.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

constexpr unsigned SIZE = 4096;

struct HeapTest : ::testing::Test
{
    alignas(32) unsigned char buffer[SIZE];
    Heap heap{1, buffer, SIZE, 4, "test"};

    void ExpectAllFree()
    {
        unsigned allocated = 0, freeBytes = 0, largest = 0;
        heap.GetStatistics(allocated, freeBytes, largest);
        EXPECT_EQ(allocated, 0u);
        EXPECT_EQ(freeBytes, SIZE);
        EXPECT_EQ(largest, SIZE);
        EXPECT_EQ(heap.GetFreeEntryCount(), 1u);
    }
};

TEST_F(HeapTest, FirstAllocationFollowsTheHeaderAndLeavesTheRestFree)
{
    void* p = heap.Alloc(8);
    EXPECT_EQ(p, buffer + 16);
    EXPECT_EQ(heap.GetFirstFreeEntry(), buffer + 24);
    EXPECT_EQ(heap.GetEntryLength(p), 24u);
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    heap.GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated, 1u);
    EXPECT_EQ(freeBytes, SIZE - 24);
    heap.Free(p);
    ExpectAllFree();
}

TEST_F(HeapTest, AlignmentWithOffsetAlignsThePointerPlusOffsetAndFreeFindsTheEntry)
{
    void* first = heap.Alloc(3); // leaves the next entry off any 32-byte boundary
    for (unsigned offset : {0u, 4u})
    {
        void* p = heap.Alloc(40, 32, offset);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((reinterpret_cast<uintptr_t>(p) + offset) % 32, 0u) << "offset " << offset;
        EXPECT_NE(heap.GetEntryOf(p), nullptr);
        heap.Free(p);
    }
    heap.Free(first);
    ExpectAllFree();
}

TEST_F(HeapTest, ZeroAlignmentMeansTheDefault)
{
    alignas(32) unsigned char big[1024];
    Heap h32(1, big, sizeof(big), 32, "h32");
    void* a = h32.Alloc(5);
    void* b = h32.Alloc(5);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 32, 0u);
    h32.Free(a);
    h32.Free(b);
}

TEST_F(HeapTest, AnEntryTooSmallToSplitIsHandedOutWhole)
{
    // length - 32 - size - alignment below 8: no split.
    alignas(32) unsigned char small[64];
    struct Case
    {
        unsigned request;
        unsigned entryLength;
        unsigned freeEntries;
    };
    for (const Case& c : {Case{20, 36, 1}, Case{21, 64, 0}, Case{48, 64, 0}})
    {
        Heap h(1, small, sizeof(small), 4, "small");
        void* p = h.Alloc(c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(h.GetEntryLength(p), c.entryLength) << c.request;
        EXPECT_EQ(h.GetFreeEntryCount(), c.freeEntries) << c.request;
        h.Free(p);
        EXPECT_EQ(h.GetFreeEntryCount(), 1u);
    }
    Heap h(1, small, sizeof(small), 4, "small");
    EXPECT_EQ(h.Alloc(49), nullptr); // 49 + 16 > 64
}

TEST_F(HeapTest, FreeingNeighboursInAnyOrderMergesThemIntoOneEntry)
{
    const std::array<std::array<int, 3>, 6> orders = {
        {{1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    for (const auto& order : orders)
    {
        void* blocks[3] = {heap.Alloc(100), heap.Alloc(200), heap.Alloc(300)};
        for (int i : order)
            heap.Free(blocks[i]);
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2]);
        ExpectAllFree();
    }
}

TEST_F(HeapTest, FreeingTheMiddleBlockLeavesTwoFreeEntriesUntilItsNeighboursGo)
{
    void* a = heap.Alloc(100);
    void* b = heap.Alloc(100);
    void* c = heap.Alloc(100);
    heap.Free(b);
    EXPECT_EQ(heap.GetFreeEntryCount(), 2u);
    heap.Free(a);
    EXPECT_EQ(heap.GetFreeEntryCount(), 2u);
    heap.Free(c);
    ExpectAllFree();
}

TEST_F(HeapTest, AllocFromEndPlacesTheBlockAtTheTopAndKeepsTheBottomFree)
{
    void* p = heap.AllocFromEnd(100);
    EXPECT_EQ(static_cast<unsigned char*>(p) + 100, buffer + SIZE);
    EXPECT_EQ(heap.GetFirstFreeEntry(), buffer);
    void* aligned = heap.AllocFromEnd(10, 32, 4);
    EXPECT_EQ((reinterpret_cast<uintptr_t>(aligned) + 4) % 32, 0u);
    EXPECT_LE(static_cast<unsigned char*>(aligned) + 10, static_cast<unsigned char*>(p) - 16);
    heap.Free(p);
    heap.Free(aligned);
    ExpectAllFree();
}

TEST_F(HeapTest, AllocFromEndTakesTheHighestFittingEntry)
{
    void* low = heap.Alloc(100);
    void* keep = heap.Alloc(100);
    heap.Free(low); // a hole at the bottom that would fit
    void* p = heap.AllocFromEnd(50);
    EXPECT_GT(p, keep);
    heap.Free(p);
    heap.Free(keep);
    ExpectAllFree();
}

TEST_F(HeapTest, BestFitTakesTheSmallestHoleAndFirstFitTheFirst)
{
    // Holes of 200 and 100 bytes (below the large free rest).
    void* a = heap.Alloc(200);
    void* sep1 = heap.Alloc(8);
    void* b = heap.Alloc(100);
    void* sep2 = heap.Alloc(8);
    heap.Free(a);
    heap.Free(b);
    void* best = heap.Alloc(90);
    EXPECT_EQ(best, b);
    heap.Free(best);
    heap.SetFindBest(false);
    void* first = heap.Alloc(90);
    EXPECT_EQ(first, a);
    heap.Free(first);
    heap.Free(sep1);
    heap.Free(sep2);
    ExpectAllFree();
}

TEST_F(HeapTest, BestFitReturnsAnExactFitAtOnce)
{
    void* a = heap.Alloc(40);
    void* sep = heap.Alloc(8);
    heap.Free(a); // a 56-byte hole: exactly 40 + 16
    EXPECT_EQ(heap.Alloc(40), a);
    heap.Free(a);
    heap.Free(sep);
    ExpectAllFree();
}

TEST_F(HeapTest, ReleasingSomethingThatIsNotALiveBlockIsReportedAndIgnored)
{
    ScopedReportCapture reports;
    void* p = heap.Alloc(32);
    heap.Free(p);
    heap.Free(p); // twice
    int outside = 0;
    heap.Free(&outside);
    heap.Free(nullptr);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
    ExpectAllFree();
}

TEST_F(HeapTest, AnEmptyHeapAllocatesNothingAndIgnoresReleases)
{
    Heap empty(1, "empty");
    EXPECT_EQ(empty.Alloc(4), nullptr);
    EXPECT_EQ(empty.AllocFromEnd(4), nullptr);
    empty.Free(buffer);
    unsigned allocated = 7, freeBytes = 7, largest = 7;
    empty.GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated + freeBytes + largest, 0u);
}

TEST(HeapStress, RandomAllocationsNeverOverlapAndAllMergeBack)
{
    // The large bucket table (selector 0) over a buffer with many entries.
    constexpr unsigned size = 1 << 18;
    std::vector<unsigned char> storage(size + 32);
    unsigned char* base = storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32;
    Heap heap(0, base, size, 4, "stress");
    struct Block
    {
        unsigned char* p;
        unsigned size;
        unsigned char tag;
    };
    std::vector<Block> live;
    uint32_t seed = 12345;
    auto next = [&seed]()
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int step = 0; step < 6000; ++step)
    {
        if (live.empty() || next() % 3 != 0)
        {
            const unsigned request = 1 + next() % 300;
            const unsigned alignment = (next() % 4 == 0) ? 32 : 4;
            const bool fromEnd = next() % 5 == 0;
            auto* p = static_cast<unsigned char*>(fromEnd ? heap.AllocFromEnd(request, alignment, 0)
                                                          : heap.Alloc(request, alignment, 0));
            if (!p)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            const unsigned char tag = static_cast<unsigned char>(step);
            std::memset(p, tag, request);
            live.push_back({p, request, tag});
        }
        else
        {
            const size_t index = next() % live.size();
            const Block b = live[index];
            for (unsigned i = 0; i < b.size; ++i)
                ASSERT_EQ(b.p[i], b.tag) << "block overwritten";
            heap.Free(b.p);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    for (const Block& b : live)
        heap.Free(b.p);
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    heap.GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated, 0u);
    EXPECT_EQ(freeBytes, size);
    EXPECT_EQ(largest, size);
}

} // namespace
