/*
 * Exercises a heap that serves small blocks from pools and the rest from its own entries, and also
 * the pools and the plain heap by themselves. An ordinary block carries a four-byte owner word in
 * front, which tells a release where the block belongs; blocks of known size have none, so the
 * caller must repeat the size. Pools take chunks from the heap and keep them until Minimize.
 * PrepareAfterOTI freezes the chunks and sets a mark, below which a release is reported until
 * BeforeOTIExit. Most checks compare addresses, pool numbers, statistics or captured reports
 * before and after such a step.
 */
#include "Library/Memory/SmartHeap.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

constexpr unsigned HEAP_SIZE = 256 * 1024;

struct SmartHeapTest : ::testing::Test
{
    // The 32 spare bytes leave room to move the base up to a multiple of 32 and still have
    // HEAP_SIZE bytes behind it. Members are built in this order and destroyed in reverse, so the
    // heap is gone before its storage.
    std::vector<unsigned char> storage = std::vector<unsigned char>(HEAP_SIZE + 32);
    // With data at 8 modulo 32 this adds 24; with data already aligned the inner result is 32 and
    // the outer remainder turns it into 0.
    unsigned char* base = storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32;
    SmartHeap heap{1, base, HEAP_SIZE, 4, "smart", Heap::DUMP_NO_CONTENT, true, false};

    // The frozen chunks go back when the heap is destroyed: no report then.
    void TearDown() override { heap.BeforeOTIExit(); }
};

TEST_F(SmartHeapTest, RequestsGoToThePoolOfTheirSizePlusTheOwnerWord)
{
    struct Case
    {
        unsigned size;
        unsigned alignment;
        int pool;
    };
    // The pools hold elements of 8, 16, 32, 64, 96 and 128 bytes. A size of 4 plus the owner word
    // is 8 and fits pool 0, while 5 makes 9 and needs pool 1. 124 fills the last pool exactly, 125
    // makes 129 and goes to the heap, and so does a small block whose alignment of 32 these pools
    // don't offer.
    const Case cases[] = {{0, 4, 0},  {4, 4, 0},   {5, 4, 1},    {12, 0, 1},  {28, 4, 2},  {60, 4, 3},
                          {92, 4, 4}, {124, 4, 5}, {125, 4, -1}, {4, 32, -1}, {500, 4, -1}};
    for (const Case& c : cases)
    {
        void* p = heap.Alloc(c.size, c.alignment, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.GetBlockPool(p), c.pool) << c.size << "/" << c.alignment;
        // An alignment of 0 asks for nothing in particular, and it would be a division by zero in
        // the remainder below.
        if (c.alignment)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        }
        heap.Free(p);
    }
}

TEST_F(SmartHeapTest, PoolElementsAreReusedLastFreedFirst)
{
    void* a = heap.Alloc(8);
    void* b = heap.Alloc(8);
    // 8 bytes plus the owner word make 12, which takes a 16-byte element; a fresh chunk hands out
    // its elements in rising address order.
    EXPECT_EQ(static_cast<unsigned char*>(b) - static_cast<unsigned char*>(a), 16);
    heap.Free(a);
    heap.Free(b);
    EXPECT_EQ(heap.Alloc(8), b);
    EXPECT_EQ(heap.Alloc(8), a);
}

TEST_F(SmartHeapTest, TheHundredAndTwentyEighthSixtyFourByteElementGrowsASecondChunk)
{
    MemoryPool& mem64 = heap.GetPool(3);
    // A chunk has 8176 bytes for elements: 8176 / 64 is 127 with 48 bytes unused, so the 128th
    // element needs another chunk.
    EXPECT_EQ(mem64.GetElementsPerChunk(), 127u);
    std::vector<void*> blocks;
    for (int i = 0; i < 127; ++i)
        blocks.push_back(heap.Alloc(60));
    EXPECT_EQ(mem64.GetChunkCount(), 1u);
    blocks.push_back(heap.Alloc(60));
    EXPECT_EQ(mem64.GetChunkCount(), 2u);
    for (void* p : blocks)
        heap.Free(p);
}

TEST_F(SmartHeapTest, AfterPrepareAfterOTIAndMinimizeAFreshChunkGrows)
{
    MemoryPool& mem16 = heap.GetPool(1);
    void* oti = heap.Alloc(10);
    EXPECT_EQ(mem16.GetChunkCount(), 1u);
    // Freezing moves the chunk from the ordinary list to the one-time-init list, so the ordinary
    // count drops to 0 although the element in it is still live.
    heap.PrepareAfterOTI();
    EXPECT_EQ(mem16.GetChunkCount(), 0u);
    EXPECT_EQ(mem16.GetOTIChunkCount(), 1u);

    void* later = heap.Alloc(10);
    EXPECT_EQ(mem16.GetChunkCount(), 1u);
    heap.Free(later);
    // The later element is free again, so its chunk is wholly free and goes back to the heap. The
    // frozen chunk is not a candidate and stays counted.
    heap.Minimize();
    EXPECT_EQ(mem16.GetChunkCount(), 0u);
    EXPECT_EQ(mem16.GetOTIChunkCount(), 1u);
    void* again = heap.Alloc(10);
    EXPECT_EQ(mem16.GetChunkCount(), 1u);
    // Not from the frozen chunk, whose first element oti is.
    const unsigned char* otiChunk = static_cast<unsigned char*>(oti) - 4;
    const unsigned char* againBlock = static_cast<unsigned char*>(again) - 4;
    // The new block must lie outside the element bytes of the frozen chunk, on either side,
    // because the heap may place the new chunk before or after it.
    EXPECT_TRUE(againBlock < otiChunk || againBlock >= otiChunk + MemoryPool::CHUNK_ELEMENT_BYTES);
    heap.Free(again);
}

TEST_F(SmartHeapTest, MinimizeKeepsChunksThatStillHoldLiveElements)
{
    // Called before the first allocation, so that the chunks grown below are ordinary ones, which
    // Minimize can release.
    heap.PrepareAfterOTI();
    MemoryPool& mem32 = heap.GetPool(2);
    auto* live = static_cast<char*>(heap.Alloc(20));
    void* freed = heap.Alloc(20);
    std::vector<void*> full;
    // A chunk has 8176 / 32 = 255 elements. Two are taken already, so 253 of these come from the
    // first chunk and the last two force the second.
    for (unsigned i = 0; i < mem32.GetElementsPerChunk(); ++i) // a second, wholly free chunk
        full.push_back(heap.Alloc(20));
    for (void* p : full)
        heap.Free(p);
    heap.Free(freed);
    // Freeing elements alone gives no chunk back; both remain until Minimize.
    EXPECT_EQ(mem32.GetChunkCount(), 2u);
    std::snprintf(live, 20, "still here");

    heap.Minimize();
    EXPECT_EQ(mem32.GetChunkCount(), 1u);
    EXPECT_STREQ(live, "still here");
    // Minimize must also drop the released chunk's elements from the free list, or later
    // allocations would hand out memory the heap has taken back. That leaves 255 - 1 = 254 free
    // elements, just as many as the loop below takes.
    EXPECT_EQ(mem32.GetFreeCount(), mem32.GetElementsPerChunk() - 1);
    // The chunk's free elements are served before any new chunk.
    std::vector<void*> again;
    for (unsigned i = 0; i + 1 < mem32.GetElementsPerChunk(); ++i)
        again.push_back(heap.Alloc(20));
    EXPECT_EQ(mem32.GetChunkCount(), 1u);
    for (void* p : again)
        heap.Free(p);
    heap.Free(live);
}

// Blocks of 200 bytes are too large for the pools, so each is a heap entry of its own and lies
// below the mark once PrepareAfterOTI has run.
TEST_F(SmartHeapTest, FreeingBelowTheOneTimeInitMarkIsReportedOnceCountedAndStillFrees)
{
    void* early = heap.Alloc(200);
    void* second = heap.Alloc(200);
    void* keep = heap.Alloc(200);
    heap.PrepareAfterOTI();
    ASSERT_NE(heap.GetOTIAddress(), nullptr);
    // The report names the heap and the size of the entry freed.
    const unsigned earlySize = heap.GetEntryLength(static_cast<unsigned char*>(early) - 4);
    ASSERT_GT(earlySize, 200u);
    const std::string what = "Freeing memory from solid OTI block: heap 'smart' frees a " +
                             std::to_string(earlySize) + "-byte block allocated during one-time initialisation";
    ScopedReportCapture reports;
    heap.Free(early);
    heap.Free(second);
    // The second release adds to the count but not to the reports.
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, what));
    EXPECT_EQ(heap.GetOTIFreeCount(), 2u);
    void* late = heap.Alloc(300); // too big for the hole early left: above the mark
    reports.Clear();
    heap.Free(late);
    EXPECT_EQ(reports.Count(), 0);
    heap.BeforeOTIExit();
    heap.Free(keep);
    EXPECT_EQ(reports.Count(), 0);
}

// A release takes the owner word's pool or the heap only for a block of this
// heap whose word names one; anything else is reported and changes nothing.
TEST_F(SmartHeapTest, AReleaseThatIsNoBlockOfTheHeapIsReportedAndChangesNothing)
{
    void* pooled = heap.Alloc(20);
    void* entry = heap.Alloc(300);
    std::vector<unsigned char> elsewhere(64);
    unsigned before[3], after[3];
    heap.GetStatistics(before[0], before[1], before[2]);
    const unsigned poolFree = heap.GetPool(2).GetFreeCount();

    struct Case
    {
        const char* what;
        void* block;
        uint32_t owner; // written over the block's owner word, unless ~0
        const char* report;
    };
    // The blocks are chosen so that each fails a different test: the block's address, the place of
    // its owner word, or the word's value. ~0 marks a case whose memory must not be touched here,
    // since its word may lie outside the storage.
    const Case cases[] = {
        {"outside the buffer", elsewhere.data() + 8, ~0u, "is not a block of this heap"},
        // The first address past the buffer, its owner word the buffer's last bytes.
        {"at the buffer's end", base + HEAP_SIZE, ~0u, "is not a block of this heap"},
        {"its owner word before the buffer", base + SmartHeap::OWNER_WORD - 1, ~0u, "is not a block of this heap"},
        {"a damaged pool owner", pooled, 7, "damaged owner word"},
        {"a damaged heap owner", entry, 0x100, "damaged owner word"},
    };
    for (const Case& c : cases)
    {
        uint32_t saved = 0;
        unsigned char* word = static_cast<unsigned char*>(c.block) - SmartHeap::OWNER_WORD;
        if (c.owner != ~0u)
        {
            std::memcpy(&saved, word, 4);
            std::memcpy(word, &c.owner, 4);
        }
        ScopedReportCapture reports;
        heap.Free(c.block);
        EXPECT_EQ(reports.Count(ReportLevel::Error), 1) << c.what;
        EXPECT_TRUE(reports.Contains(c.report)) << c.what;
        // The true word is put back before the comparison, so that the blocks can be released
        // properly at the end.
        if (c.owner != ~0u)
            std::memcpy(word, &saved, 4);
        heap.GetStatistics(after[0], after[1], after[2]);
        EXPECT_EQ(after[0], before[0]) << c.what;
        EXPECT_EQ(after[1], before[1]) << c.what;
        EXPECT_EQ(heap.GetPool(2).GetFreeCount(), poolFree) << c.what;
    }
    {
        ScopedReportCapture reports;
        heap.Free(nullptr);
        EXPECT_EQ(reports.Count(), 0);
    }
    heap.Free(pooled);
    heap.Free(entry);
    EXPECT_EQ(heap.GetPool(2).GetFreeCount(), poolFree + 1);
    heap.GetStatistics(after[0], after[1], after[2]);
    // Only the large block leaves the heap's allocated count. The pooled one returns to its chunk,
    // which itself stays allocated.
    EXPECT_EQ(after[0], before[0] - 1);
}

TEST_F(SmartHeapTest, PrepareAfterOTIClosesEveryHoleBelowTheLargestFreeEntry)
{
    void* a = heap.Alloc(1000);
    void* b = heap.Alloc(1000);
    void* c = heap.Alloc(1000);
    heap.Free(a);
    heap.Free(c); // c merges with the free rest: the hole is a
    // Two free entries are left: the hole where a was, and c joined with the rest, which is the
    // largest.
    EXPECT_EQ(heap.GetFreeEntryCount(), 2u);
    unsigned largest = 0;
    unsigned char* largestEntry = heap.GetLargestFreeEntry(&largest);
    heap.PrepareAfterOTI();
    EXPECT_EQ(heap.GetOTIAddress(), largestEntry);
    // The hole is no longer on the free list, so the largest entry comes first and its start is
    // the mark. Blocks allocated from now on lie above it and can be told from the early ones by
    // address.
    EXPECT_EQ(heap.GetFreeEntryCount(), 1u);
    EXPECT_EQ(heap.GetFirstFreeEntry(), largestEntry);
    // Later blocks come from the largest free area.
    void* d = heap.Alloc(1000);
    EXPECT_GT(static_cast<unsigned char*>(d), largestEntry);
    heap.Free(d);
    ScopedReportCapture reports;
    heap.Free(b);
    EXPECT_TRUE(reports.Contains("Freeing memory from solid OTI block"));
}

// With a single free entry there is no hole to close, so the allocated count, the free bytes and
// the largest size must all stay the same.
TEST_F(SmartHeapTest, PrepareAfterOTIWithTheLargestEntryFirstChangesNothingInTheHeap)
{
    void* a = heap.Alloc(1000);
    unsigned before[3], after[3];
    heap.GetStatistics(before[0], before[1], before[2]);
    heap.PrepareAfterOTI();
    heap.GetStatistics(after[0], after[1], after[2]);
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
    EXPECT_EQ(before[2], after[2]);
    // Block a lies below the mark, so the capture is there to take the report its release brings.
    ScopedReportCapture reports;
    heap.Free(a);
}

TEST_F(SmartHeapTest, AllocFromEndTakesTheTopWithAnOwnerWord)
{
    void* p = heap.AllocFromEnd(100, 0, 0);
    // The user bytes end exactly at the buffer's end, with no padding behind them.
    EXPECT_EQ(static_cast<unsigned char*>(p) + 100, base + HEAP_SIZE);
    EXPECT_EQ(heap.GetBlockPool(p), -1);
    void* q = heap.AllocFromEnd(10, 32, 4);
    // The last argument is an offset: the address 4 bytes into the block is aligned, so the
    // pointer itself is 28 modulo 32.
    EXPECT_EQ((reinterpret_cast<uintptr_t>(q) + 4) % 32, 0u);
    heap.Free(q);
    heap.Free(p);
}

TEST_F(SmartHeapTest, KnownSizeBlocksHaveNoOwnerWord)
{
    void* a = heap.AllocWithKnownSize(8);
    void* b = heap.AllocWithKnownSize(8);
    // The two lie 8 bytes apart, where an owner word would have pushed them into 16-byte elements.
    EXPECT_EQ(static_cast<unsigned char*>(b) - static_cast<unsigned char*>(a), 8);
    EXPECT_TRUE(heap.GetPool(0).Owns(a));
    void* big = heap.AllocWithKnownSize(129);
    EXPECT_FALSE(heap.GetPool(5).Owns(big));
    heap.FreeWithKnownSize(b, 8);
    // Sizes 5 and 8 both select the 8-byte pool, so the element just freed comes back. A release
    // must name a size that leads to the same pool as the allocation, because no owner word can
    // correct it.
    EXPECT_EQ(heap.AllocWithKnownSize(5), b);
    heap.FreeWithKnownSize(a, 8);
    heap.FreeWithKnownSize(b, 5);
    heap.FreeWithKnownSize(big, 129);
}

// The dump walks the live blocks by address: the pools' elements first, then
// every heap block that is not a pool's chunk, a released one left out.
TEST(SmartHeapDump, ListsThePoolsThenTheHeapBlocksThatAreNoChunksInAddressOrder)
{
    std::vector<unsigned char> storage(HEAP_SIZE + 32);
    unsigned char* base = storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32;
    SmartHeap heap(1, base, HEAP_SIZE, 4, "dump", Heap::DUMP_HEX_DATA, true, false);
    // Writes a recognisable text into a block, so that its line can be found in the dump by the
    // printable column.
    auto place = [](void* block, const char* text)
    {
        std::strcpy(static_cast<char*>(block), text);
        return block;
    };
    void* small = place(heap.Alloc(6, 0, 0), "small");
    // Taken before the other large blocks but placed at the highest address, so its line shows
    // whether the dump goes by address or by age.
    void* top = place(heap.AllocFromEnd(200, 0, 0), "top");
    void* first = place(heap.Alloc(200, 0, 0), "first");
    void* second = place(heap.Alloc(200, 0, 0), "second");
    void* third = place(heap.Alloc(200, 0, 0), "third");
    heap.Free(second);

    ScopedReportCapture capture;
    heap.Dump();
    const std::vector<std::string> lines = capture.Texts(ReportLevel::Message);
    // Returns the index of the line holding the text, or -1 if there is none, and fails the test
    // if a second line holds it too.
    auto lineWith = [&](const std::string& text)
    {
        int found = -1;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
            {
                EXPECT_EQ(found, -1) << text << " is dumped twice";
                found = static_cast<int>(i);
            }
        return found;
    };
    const int contents = lineWith("Heap 'dump' contents:");
    ASSERT_GE(contents, 0);
    EXPECT_GE(lineWith("small"), 0);
    EXPECT_LT(lineWith("small"), contents);
    EXPECT_GT(lineWith("first"), contents);
    EXPECT_GT(lineWith("third"), lineWith("first"));
    EXPECT_GT(lineWith("top"), lineWith("third"));
    EXPECT_EQ(lineWith("second"), -1);
    for (void* block : {small, top, first, third})
        heap.Free(block);
}

TEST(SmartHeapPoolsOff, KnownSizeBlocksGoToTheHeapAndReturnThere)
{
    alignas(32) static unsigned char buffer[64 * 1024];
    SmartHeap heap(1, "nopools", false);
    heap.Init(buffer, sizeof(buffer), 4);
    void* p = heap.AllocWithKnownSize(8);
    EXPECT_FALSE(heap.GetPool(0).Owns(p));
    heap.FreeWithKnownSize(p, 8);
    void* q = heap.Alloc(8);
    EXPECT_EQ(heap.GetBlockPool(q), -1);
    heap.Free(q);
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    heap.GetStatistics(allocated, freeBytes, largest);
    // No pool has taken a chunk, so every byte of the buffer is free again after the two releases.
    EXPECT_EQ(allocated, 0u);
    EXPECT_EQ(freeBytes, sizeof(buffer));
}

TEST(SmartHeapPoolAlignment, SixteenAlignedPoolsServeSixteenAlignedBlocks)
{
    alignas(32) static unsigned char buffer[128 * 1024];
    SmartHeap heap(1, buffer, sizeof(buffer), 4, "aligned16", Heap::DUMP_NO_CONTENT, true, false, 16);
    // The 8-byte elements are widened to 16 to keep neighbours aligned; 96 is already a multiple
    // of 16 and stays.
    EXPECT_EQ(heap.GetPool(0).GetElementSize(), 16u);
    EXPECT_EQ(heap.GetPool(4).GetElementSize(), 96u);
    std::vector<void*> blocks;
    for (unsigned size : {1u, 8u, 12u, 20u, 60u, 100u, 124u})
    {
        void* p = heap.Alloc(size, 16, 0);
        // It is the user pointer that is aligned, so the owner word in front of it sits at 12
        // modulo 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        EXPECT_GE(heap.GetBlockPool(p), 0) << size;
        blocks.push_back(p);
    }
    // An alignment of 32 is more than these pools guarantee, so even 8 bytes go to the heap.
    void* p32 = heap.Alloc(8, 32, 0);
    EXPECT_EQ(heap.GetBlockPool(p32), -1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p32) % 32, 0u);
    for (void* p : blocks)
        heap.Free(p);
    heap.Free(p32);
}

TEST(SmartHeapOwnership, AHeapThatOwnsItsBufferDeletesIt)
{
    auto* buffer = new unsigned char[16 * 1024];
    auto* heap = new SmartHeap(1, buffer, 16 * 1024, 4, "owned", Heap::DUMP_NO_CONTENT, true, true);
    void* p = heap->Alloc(10);
    EXPECT_NE(p, nullptr);
    delete heap; // the sanitizer reports a leak or mismatch if the buffer is mishandled
}

TEST(MemoryPoolWithoutHeap, TakesChunksFromOperatorNewAndReturnsWhollyFreeOnes)
{
    // Without a heap the chunks come from operator new; the cast gives the null pointer the type
    // Heap*.
    MemoryPool pool(16, static_cast<Heap*>(nullptr));
    EXPECT_EQ(pool.GetElementsPerChunk(), 8176u / 16u);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_EQ(static_cast<unsigned char*>(b) - static_cast<unsigned char*>(a), 16);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(), a);
    pool.Free(a);
    pool.Free(b);
    pool.Minimize();
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 1u);
}

TEST(MemoryPoolWithoutHeap, SmallElementsAreWidenedToHoldALink)
{
    // A free element stores the link to the next one in its own bytes, so without a heap it can't
    // be smaller than a pointer.
    MemoryPool pool(4, static_cast<Heap*>(nullptr));
    EXPECT_EQ(pool.GetElementSize(), sizeof(void*));
}

TEST(MemoryPoolOnAHeap, KeepsFourByteElementsWithOffsetLinks)
{
    alignas(32) static unsigned char buffer[32 * 1024];
    Heap heap(1, buffer, sizeof(buffer), 4, "pool heap");
    MemoryPool pool(4, &heap);
    EXPECT_EQ(pool.GetElementSize(), 4u);
    // On a heap the links are offsets that fit in four bytes, so nothing is widened: 8176 / 4 =
    // 2044 elements, and the 2045th needs a second chunk.
    EXPECT_EQ(pool.GetElementsPerChunk(), 2044u);
    std::vector<void*> elements;
    for (int i = 0; i < 2045; ++i)
        elements.push_back(pool.Alloc());
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    for (void* p : elements)
        pool.Free(p);
    // Clear returns both chunks to the heap, which is why no allocated block is left there.
    pool.Clear();
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    heap.GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated, 0u);
}

// Threads that take and return pool and heap blocks at once, from the bottom
// and the top, each filling its blocks with its own byte: the heap's lock
// keeps every block whole and the lists intact (the sanitizers watch the rest).
// The test's thread, which made the heap and so holds its lock's bias, works
// beside them.
TEST_F(SmartHeapTest, SeveralThreadsShareTheHeapWithoutLosingABlock)
{
    constexpr int THREADS = 3;
    constexpr int STEPS = 3000;
    // The threads only count failures here; the counts are checked once all have been joined.
    std::atomic<int> damaged{0};
    std::atomic<int> refused{0};
    auto work = [&](int index)
    {
        std::vector<std::pair<unsigned char*, unsigned>> held;
        // A different seed gives each thread its own sequence, the same in every run.
        uint32_t seed = 17u + static_cast<uint32_t>(index);
        const auto fill = static_cast<unsigned char>(0x40 + index);
        for (int step = 0; step < STEPS; ++step)
        {
            seed = seed * 1103515245u + 12345u;
            // A thread holds at most 40 blocks of up to 600 bytes. Four threads thus hold at most
            // 96000 user bytes, well below the 256 KiB of the heap, so no request should be
            // refused.
            if (held.size() < 40 && (held.empty() || (seed >> 16) % 3 != 0))
            {
                // Sizes run from 1 to 600, so both pools and heap entries are used.
                const unsigned size = 1 + (seed >> 8) % 600;
                auto* p = static_cast<unsigned char*>((seed >> 24) % 7 == 0 ? heap.AllocFromEnd(size)
                                                                                : heap.Alloc(size));
                if (!p)
                {
                    ++refused;
                    continue;
                }
                std::memset(p, fill, size);
                held.emplace_back(p, size);
            }
            else
            {
                const size_t at = (seed >> 16) % held.size();
                const auto [p, size] = held[at];
                // A foreign byte means that another block overlapped this one or that the heap
                // wrote into it while it was held.
                for (unsigned i = 0; i < size; ++i)
                    if (p[i] != fill)
                    {
                        ++damaged;
                        break;
                    }
                heap.Free(p);
                // The last block fills the gap, so removal needs no shifting; the order of held
                // blocks doesn't matter.
                held[at] = held.back();
                held.pop_back();
            }
        }
        for (const auto& [p, size] : held)
            heap.Free(p);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back(work, i);
    // Index 3 gives this thread the fill byte 0x43, distinct from 0x40 to 0x42 of the others.
    work(THREADS);
    for (std::thread& t : threads)
        t.join();
    // The lock's bias towards this thread has to be revoked when another thread takes the lock.
    EXPECT_GE(heap.GetLock().GetRevocationCount(), 1u);
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(refused.load(), 0);
    // Free pool chunks still count as allocated heap blocks, so they must go back before the heap
    // can be found empty. A single free entry of full size then shows that all neighbours were
    // joined.
    heap.Minimize();
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    heap.GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated, 0u);
    EXPECT_EQ(freeBytes, HEAP_SIZE);
    EXPECT_EQ(heap.GetFreeEntryCount(), 1u);
}

} // namespace
