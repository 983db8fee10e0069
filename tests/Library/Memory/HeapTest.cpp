/*
 * Tests a heap that carves blocks out of a caller's buffer, each entry being a 16-byte header, any
 * alignment padding and then the block. The small tests check exact addresses, entry lengths and
 * free entry counts, and many end by requiring that everything has merged back into one free
 * entry. A stress run fills blocks with tags and checks the tags before a release. The last test
 * sends the same random requests to the heap and to a model built on ordered maps, and compares
 * the two after each step. Heap and model must therefore start from the same buffer and change
 * search order together.
 */
#include "Library/Memory/Heap.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr unsigned SIZE = 4096;

// The buffer starts on a 32-byte boundary, so offsets into it have the same alignment as addresses
// and the tests can name exact places. It is declared before the heap because members are built in
// that order and the heap is given its address.
struct HeapTest : ::testing::Test
{
    alignas(32) unsigned char buffer[SIZE];
    Heap heap{1, buffer, SIZE, 4, "test"};

    // A total of SIZE alone could still be spread over several entries; the largest length and the
    // count of one show that the neighbours really merged.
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
    // The block follows the 16-byte header and needs no padding, since 16 is a multiple of the
    // default alignment 4. The entry is 16 + 8 = 24 bytes long, so the free rest starts at offset
    // 24.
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
    // The first entry ends at 16 + 3 = 19, so the next block could start at 35 at the earliest.
    // With offset 0 it moves up 29 bytes to 64; with offset 4 it moves up 25 bytes to 60, where 60
    // + 4 is the multiple of 32. The header is then no longer right before the block, and the
    // release has to find it across the padding.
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
    // The first entry ends at 32 + 5 = 37, so this block is aligned only if the default of 32 is
    // applied again: 37 + 16 = 53 goes up to 64.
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
    // For 20 bytes, 64 - 32 - 20 - 4 is exactly 8, so the entry is split into 36 taken and 28 free
    // bytes. One byte more gives 7 and the block keeps all 64. A request of 48 still fits, as 48 +
    // 16 is the whole entry.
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
    // The six orders cover a release with no free neighbour, with one on either side and with one
    // on both. Each round needs the whole buffer free again, so a failed merge would also upset
    // the rounds after it.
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
    // The hole at b and the large rest behind c make two entries. Releasing a only lengthens the
    // hole, so the count stays; releasing c then joins the hole and the rest.
    heap.Free(b);
    EXPECT_EQ(heap.GetFreeEntryCount(), 2u);
    heap.Free(a);
    EXPECT_EQ(heap.GetFreeEntryCount(), 2u);
    heap.Free(c);
    ExpectAllFree();
}

// A block names the free entry right below it, whichever way that entry came
// about, and forgets it when the entry goes: its release merges with exactly
// that entry, and the block above the merged entry learns the new one.
TEST_F(HeapTest, ABlockMergesWithTheFreeEntryBelowItHoweverThatEntryCameAbout)
{
    struct Case
    {
        const char* what;
        // Frees or takes what lies below x (a and b below it, c above it).
        void (*below)(Heap&, void*& a, void*& b);
        // Whether releasing x joins it to a free entry that ends where x begins.
        bool merges;
    };
    const Case cases[] = {
        {"the block below released alone",
         [](Heap& h, void*&, void*& b)
         {
             h.Free(b);
             b = nullptr;
         },
         true},
        {"the block below merged into the free entry below it",
         [](Heap& h, void*& a, void*& b)
         {
             h.Free(a);
             h.Free(b);
             a = b = nullptr;
         },
         true},
        {"the front of the entry below taken again",
         [](Heap& h, void*& a, void*& b)
         {
             // The two releases leave one hole of 232 bytes at offset 0. The request for 40 takes
             // its first 56 bytes, so the free entry below x now starts at 56, and x must merge
             // with that one, not with the entry that used to start at 0.
             h.Free(b);
             h.Free(a);
             b = nullptr;
             a = h.Alloc(40);
         },
         true},
        {"the entry below taken whole again",
         [](Heap& h, void*&, void*& b)
         {
             // The hole is 116 bytes, exactly 100 + 16, so it is taken whole and x has a live
             // block below it again.
             h.Free(b);
             b = h.Alloc(100);
         },
         false},
        {"nothing free below", [](Heap&, void*&, void*&) {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        void* a = heap.Alloc(100);
        void* b = heap.Alloc(100);
        void* x = heap.Alloc(100);
        void* above = heap.Alloc(100);
        c.below(heap, a, b);
        // The block above x is live, so x can only merge downwards. Merging lengthens an existing
        // entry and keeps the count; without a merge x becomes an entry of its own, and also the
        // lowest free one.
        const unsigned before = heap.GetFreeEntryCount();
        unsigned char* xEntry = heap.GetEntryOf(x);
        heap.Free(x);
        EXPECT_EQ(heap.GetFreeEntryCount(), c.merges ? before : before + 1);
        if (c.merges)
            EXPECT_LT(heap.GetFirstFreeEntry(), xEntry);
        else
            EXPECT_EQ(heap.GetFirstFreeEntry(), xEntry);
        // The block above merges with whatever x's release left below it.
        heap.Free(above);
        // A case that already released a or b has set it to null, and releasing null changes
        // nothing.
        heap.Free(a);
        heap.Free(b);
        ExpectAllFree();
    }
    // Taking from the top leaves the entry's front free right below the block.
    void* top = heap.AllocFromEnd(100);
    EXPECT_EQ(heap.GetFreeEntryCount(), 1u);
    heap.Free(top);
    ExpectAllFree();
}

TEST_F(HeapTest, AllocFromEndPlacesTheBlockAtTheTopAndKeepsTheBottomFree)
{
    void* p = heap.AllocFromEnd(100);
    // The block can end flush with the buffer because 4096 - 100 = 3996 is a multiple of the
    // default alignment.
    EXPECT_EQ(static_cast<unsigned char*>(p) + 100, buffer + SIZE);
    EXPECT_EQ(heap.GetFirstFreeEntry(), buffer);
    // The free part now ends at 3980, where p's header starts. Ten bytes below that is 3970; with
    // the offset it is 3974, rounded down to 3968, so the block starts at 3964. It ends at 3974,
    // and the six bytes up to p's header stay in its entry.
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
    // The search from the end ignores the better fitting hole of 116 bytes and takes the large
    // rest above keep.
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
    // The two small live blocks keep the holes from merging with each other and with the rest.
    void* sep1 = heap.Alloc(8);
    void* b = heap.Alloc(100);
    void* sep2 = heap.Alloc(8);
    heap.Free(a);
    heap.Free(b);
    // The request needs 90 + 16 = 106 bytes. The holes are 216 and 116 bytes long with their
    // headers, so best fit takes the second, although the first lies lower and fits as well. First
    // fit below stops at the lower one.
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
    // The second release and the outside pointer count one error each; null is ignored without a
    // report.
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
    ExpectAllFree();
}

// A block whose header no longer describes a live entry inside the buffer
// is refused: its length short of a header (by one byte, or wholly), running
// one byte past the buffer's end, or its user offset naming another place.
// Once its header is put back, the block is released as usual.
TEST_F(HeapTest, ReleasingABlockWithADamagedHeaderIsReportedAndIgnored)
{
    void* below = heap.Alloc(100);
    void* p = heap.Alloc(200);
    void* above = heap.Alloc(300);
    ASSERT_NE(above, nullptr);
    // p has no padding, since its entry starts at 116 and 132 is a multiple of 4, so the header is
    // the 16 bytes right before it.
    unsigned char* entry = static_cast<unsigned char*>(p) - 16;
    const unsigned toEnd = SIZE - static_cast<unsigned>(entry - buffer);
    struct Case
    {
        const char* what;
        unsigned length;   // written to the header when not 0
        int userDelta;     // added to the header's user offset
    };
    const Case cases[] = {
        {"length one byte short of a header", 15, 0},
        {"length 1", 1, 0},
        {"length one byte past the buffer", toEnd + 1, 0},
        {"user offset one past the block", 0, 1},
        {"user offset one before the block", 0, -1},
    };
    const unsigned length = heap.GetEntryLength(p);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        unsigned char saved[16];
        std::memcpy(saved, entry, 16);
        // The length sits in the last four header bytes, shifted left by five. For 15 the word is
        // 480, or 0x1E0, written as 00 00 01 E0; the low five bits stay zero because this block
        // has no padding.
        if (c.length != 0)
        {
            // Most significant byte first, above the five padding bits.
            const uint32_t word = c.length << 5;
            const unsigned char bytes[4] = {static_cast<unsigned char>(word >> 24),
                                            static_cast<unsigned char>(word >> 16),
                                            static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)};
            std::memcpy(entry + 12, bytes, 4);
        }
        uint32_t user;
        std::memcpy(&user, entry, 4);
        // The cast turns -1 into 0xFFFFFFFF, and the unsigned sum wraps round to one less.
        user += static_cast<uint32_t>(c.userDelta);
        std::memcpy(entry, &user, 4);
        // A new capture for each case, so that the count below covers this release alone.
        ScopedReportCapture reports;
        heap.Free(p);
        // Taken in, the entry would leave the heap's lists damaged for what follows.
        ASSERT_EQ(reports.Count(ReportLevel::Error), 1);
        // The header must be whole again before the next case saves it and before the real release
        // after the loop.
        std::memcpy(entry, saved, 16);
        EXPECT_EQ(heap.GetEntryLength(p), length);
    }
    heap.Free(p);
    heap.Free(below);
    heap.Free(above);
    ExpectAllFree();
}

TEST_F(HeapTest, AnEmptyHeapAllocatesNothingAndIgnoresReleases)
{
    Heap empty(1, "empty");
    EXPECT_EQ(empty.Alloc(4), nullptr);
    EXPECT_EQ(empty.AllocFromEnd(4), nullptr);
    empty.Free(buffer);
    // The sevens show that the call writes zeros rather than leaving its arguments alone.
    unsigned allocated = 7, freeBytes = 7, largest = 7;
    empty.GetStatistics(allocated, freeBytes, largest);
    EXPECT_EQ(allocated + freeBytes + largest, 0u);
}

TEST(HeapStress, RandomAllocationsNeverOverlapAndAllMergeBack)
{
    // The large bucket table (selector 0) over a buffer with many entries.
    constexpr unsigned size = 1 << 18;
    std::vector<unsigned char> storage(size + 32);
    // Moves up to the next 32-byte boundary: a remainder of 20 adds 12, and the outer % 32 turns
    // the 32 of an already aligned address into 0. The 32 spare bytes in the storage cover the
    // move.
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
        // The state wraps at 32 bits. The result is taken from the upper bits because the low bits
        // of such a generator repeat after short periods. The fixed seed makes each run the same.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int step = 0; step < 6000; ++step)
    {
        // About two allocations to one release, so the heap fills up as the run goes on.
        if (live.empty() || next() % 3 != 0)
        {
            const unsigned request = 1 + next() % 300;
            const unsigned alignment = (next() % 4 == 0) ? 32 : 4;
            const bool fromEnd = next() % 5 == 0;
            auto* p = static_cast<unsigned char*>(fromEnd ? heap.AllocFromEnd(request, alignment, 0)
                                                          : heap.Alloc(request, alignment, 0));
            // A request that does not fit is a valid outcome here, and nothing is recorded for it.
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
            // Each byte must still hold the tag written at allocation; another block or a header
            // laid over this one would have changed it.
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

// The placement rules worked out on a plain map of the free entries, walked in
// address order as the rules are stated, against the heap step by step.
struct PlacementModel
{
    uintptr_t base;
    bool best = true;
    std::map<uint32_t, uint32_t> freeEntries; // entry -> length
    // Releases arrive as user offsets, and padding makes the distance back to the entry vary, so
    // it is looked up here.
    std::map<uint32_t, uint32_t> liveEntries; // user offset -> entry
    std::map<uint32_t, uint32_t> lengths;     // live entry -> length

    PlacementModel(const unsigned char* buffer, unsigned size) : base(reinterpret_cast<uintptr_t>(buffer))
    {
        freeEntries[0] = size;
    }
    // The bytes skipped after the header so that the block plus o falls on a multiple of a, which
    // must be a power of two. It counts in real addresses, not offsets: with a base 3 past a
    // boundary, entry 0 and a = 16, the start is 19 and the padding 13.
    uint32_t Padding(uint32_t e, unsigned a, unsigned o) const
    {
        const uintptr_t start = base + e + 16 + o;
        return static_cast<uint32_t>(((start + a - 1) & ~uintptr_t(a - 1)) - start);
    }
    bool Fits(uint32_t e, uint32_t length, unsigned n, unsigned a, unsigned o) const
    {
        return uint64_t(length) >= uint64_t(Padding(e, a, o)) + n + 16;
    }
    // Records the entry as live. The padding is worked out from the entry's final place, so an
    // entry cut from the top gets none: its header was put right before an aligned block.
    int64_t Finish(uint32_t e, uint32_t length, unsigned a, unsigned o)
    {
        const uint32_t user = e + 16 + Padding(e, a, o);
        liveEntries[user] = e;
        lengths[e] = length;
        return user;
    }
    int64_t Alloc(unsigned n, unsigned a, unsigned o)
    {
        auto found = freeEntries.end();
        for (auto it = freeEntries.begin(); it != freeEntries.end(); ++it)
        {
            if (!Fits(it->first, it->second, n, a, o))
                continue;
            // An exact fit counts the padding and wins at once, even over a shorter entry met
            // earlier: for 40 bytes, an entry of 60 with 4 bytes of padding beats one of 58 with
            // none. Otherwise whole lengths are compared, and the strict comparison leaves ties
            // with the lowest entry.
            if (!best || it->second - Padding(it->first, a, o) == n + 16)
            {
                found = it;
                break;
            }
            if (found == freeEntries.end() || it->second < found->second)
                found = it;
        }
        if (found == freeEntries.end())
            return -1;
        const uint32_t e = found->first;
        uint32_t length = found->second;
        freeEntries.erase(found);
        // Signed 64-bit arithmetic, because the result can be negative: 64 - 32 - 48 - 4 is -20.
        // The padding is below a, so a split leaves at least 25 bytes, more than the header the
        // free rest needs.
        if (int64_t(length) - 32 - n - a >= 8)
        {
            const uint32_t rest = e + 16 + Padding(e, a, o) + n;
            freeEntries[rest] = e + length - rest;
            length = rest - e;
        }
        return Finish(e, length, a, o);
    }
    int64_t AllocFromEnd(unsigned n, unsigned a, unsigned o)
    {
        auto found = freeEntries.end();
        // Keeps overwriting the find, so the highest fitting entry remains; the best-fit setting
        // plays no part.
        for (auto it = freeEntries.begin(); it != freeEntries.end(); ++it)
            if (Fits(it->first, it->second, n, a, o))
                found = it;
        if (found == freeEntries.end())
            return -1;
        const uint32_t e = found->first;
        const uint32_t length = found->second;
        if (int64_t(length) - 32 - n - a >= 8)
        {
            const uintptr_t end = base + e + length;
            // Rounds down, so the block never runs past the entry's end; the bytes gained by
            // rounding stay in the new entry behind the block.
            const uintptr_t user = ((end - n + o) & ~uintptr_t(a - 1)) - o;
            const uint32_t entry = static_cast<uint32_t>(user - 16 - base);
            // The front stays free under its old key and only gets shorter.
            found->second = entry - e;
            return Finish(entry, e + length - entry, a, o);
        }
        // Without a split the whole entry goes, and the block sits at its front after the padding,
        // not at its top.
        freeEntries.erase(found);
        return Finish(e, length, a, o);
    }
    void Free(uint32_t user)
    {
        const uint32_t e = liveEntries.at(user);
        liveEntries.erase(user);
        uint32_t start = e;
        uint32_t length = lengths.at(e);
        lengths.erase(e);
        // Free entries are keyed by offset, so the next one up is the only candidate above; it
        // touches this entry only if it starts at e + length.
        auto next = freeEntries.upper_bound(e);
        if (next != freeEntries.end() && next->first == e + length)
        {
            length += next->second;
            freeEntries.erase(next);
        }
        auto prev = freeEntries.lower_bound(e);
        // The entry itself is not in the map yet, so the one before this position is the nearest
        // free entry below. It merges only if it ends exactly at e.
        if (prev != freeEntries.begin() && std::prev(prev)->first + std::prev(prev)->second == e)
        {
            --prev;
            start = prev->first;
            length += prev->second;
        }
        // Overwrites the lower neighbour's length when that one was merged, and adds a new entry
        // otherwise.
        freeEntries[start] = length;
    }
};

// The live blocks as the allocated list walks them (its report names each).
std::vector<uint32_t> LiveBlocksInListOrder(Heap& heap, const unsigned char* buffer)
{
    // Collects the messages of the dump below so that the block addresses can be read back out of
    // their text, in the order they were reported.
    ScopedReportCapture capture;
    heap.DumpCallStacks();
    std::vector<uint32_t> blocks;
    for (const std::string& text : capture.Texts(ReportLevel::Message))
    {
        void* block = nullptr;
        const size_t at = text.find("live block ");
        if (at != std::string::npos && std::sscanf(text.c_str() + at, "live block %p", &block) == 1)
            blocks.push_back(static_cast<uint32_t>(static_cast<unsigned char*>(block) - buffer));
    }
    return blocks;
}

// Takes its argument by value, so the caller's list keeps the order from which random releases are
// picked.
std::vector<uint32_t> SortedCopy(std::vector<uint32_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// A best-fit search that does not walk every free entry must still place
// every block where the walk does: many entries of equal lengths (ties go to
// the lowest), exact fits at every padding, entries too small to index, both
// search orders and taking from the top, on a buffer whose start is not
// aligned. Free entries sit unordered in address buckets, which the searches
// in address order visit in turn, so the buckets are tried small and large
// (many entries in one), of lengths that are no power of two, and sparse
// (blocks larger than a bucket, few of them).
TEST(HeapPlacement, EveryBlockLandsWhereTheAddressOrderedWalkPutsIt)
{
    struct Case
    {
        const char* what;
        unsigned minSize;
        // A zero here draws the request from the short list of sizes below instead of from the
        // range.
        unsigned maxSize;
        unsigned live;
        unsigned selector;
        unsigned size;
    };
    const Case cases[] = {
        {"sizes from a few values, many equal holes", 0, 0, 300, 1, 1 << 18},
        {"tiny requests leave entries too small to index", 0, 12, 200, 1, 1 << 18},
        {"a mix reaching the general heap", 1, 600, 400, 1, 1 << 18},
        {"4096 buckets of 48 bytes", 1, 600, 400, 0, 200003},
        {"few blocks larger than their buckets of 390 bytes", 200, 3000, 40, 1, 200003},
        {"lengths around 4096, where one bin holds many lengths", 3900, 9000, 24, 1, 1 << 18},
    };
    std::vector<unsigned char> storage((1 << 18) + 64);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const unsigned size = c.size;
        // Starts 3 bytes past a 32-byte boundary, so that even the first entry needs padding. The
        // shift is at most 31 + 3 bytes, within the 64 spare ones.
        unsigned char* buffer =
            storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32 + 3;
        Heap heap(c.selector, buffer, size, 4, "placement");
        PlacementModel model(buffer, size);
        std::vector<uint32_t> live;
        uint32_t seed = 99;
        auto next = [&seed]()
        {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        // Nine sizes, some a single byte apart, give many holes of equal or nearly equal length,
        // where the tie rule and the exact-fit rule decide.
        const unsigned fewSizes[] = {24, 40, 41, 56, 100, 101, 102, 103, 200};
        const unsigned alignments[] = {0, 1, 4, 8, 16, 32};
        for (int step = 0; step < 5000; ++step)
        {
            // Flips between best fit and first fit at steps 250, 750 and so on. Both sides must
            // change together, or their placements would part from here on.
            if (step % 500 == 250)
            {
                model.best = !model.best;
                heap.SetFindBest(model.best);
            }
            if (live.size() < c.live && (live.empty() || next() % 5 < 3))
            {
                const unsigned n =
                    c.maxSize == 0 ? fewSizes[next() % 9] : c.minSize + next() % (c.maxSize - c.minSize + 1);
                const unsigned asked = alignments[next() % 6];
                // The heap is handed the 0 as asked, while the model has no default and needs the
                // 4 spelled out.
                const unsigned a = asked == 0 ? 4 : asked;
                const unsigned o = next() % 3 == 0 ? next() % a : 0;
                const bool fromEnd = next() % 6 == 0;
                const int64_t expected = fromEnd ? model.AllocFromEnd(n, a, o) : model.Alloc(n, a, o);
                auto* p = static_cast<unsigned char*>(fromEnd ? heap.AllocFromEnd(n, asked, o)
                                                              : heap.Alloc(n, asked, o));
                // A failed allocation is -1 on both sides, so the heap must also refuse exactly
                // the requests that the model refuses.
                ASSERT_EQ(p ? p - buffer : -1, expected)
                    << "step " << step << ": " << (fromEnd ? "from the end " : "") << n << " bytes, alignment "
                    << a << ", offset " << o;
                if (p)
                {
                    std::memset(p, 0xA5, n); // the block is the caller's, every byte of it
                    live.push_back(static_cast<uint32_t>(p - buffer));
                }
            }
            else if (!live.empty())
            {
                const size_t index = next() % live.size();
                heap.Free(buffer + live[index]);
                model.Free(live[index]);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
            }
            // Compared after each step, so a wrong merge or split shows where it happens and not
            // at some later placement.
            unsigned allocated = 0, freeBytes = 0, largest = 0;
            heap.GetStatistics(allocated, freeBytes, largest);
            unsigned modelFree = 0, modelLargest = 0;
            for (const auto& [entry, length] : model.freeEntries)
            {
                modelFree += length;
                modelLargest = std::max(modelLargest, length);
            }
            ASSERT_EQ(allocated, live.size());
            ASSERT_EQ(freeBytes, modelFree);
            ASSERT_EQ(largest, modelLargest);
            ASSERT_EQ(heap.GetFreeEntryCount(), model.freeEntries.size());
            // The free list's order: its head, and the first of equally
            // large entries met walking it.
            uint32_t modelLargestEntry = 0;
            // The map runs in address order, so this finds the lowest of the largest entries. With
            // no free entry the 0 stays and is not used below.
            for (const auto& [entry, length] : model.freeEntries)
                if (length == modelLargest)
                {
                    modelLargestEntry = entry;
                    break;
                }
            ASSERT_EQ(heap.GetFirstFreeEntry(),
                      model.freeEntries.empty() ? nullptr : buffer + model.freeEntries.begin()->first);
            ASSERT_EQ(heap.GetLargestFreeEntry(), model.freeEntries.empty() ? nullptr : buffer + modelLargestEntry);
            if (step % 125 == 0)
            {
                // The model's live offsets are sorted because the heap's list must run in address
                // order, whatever the order of allocation.
                ASSERT_EQ(LiveBlocksInListOrder(heap, buffer), SortedCopy(live)) << "step " << step;
            }
        }
        // Only the heap is emptied; the model is not asked again after the loop.
        for (uint32_t user : live)
            heap.Free(buffer + user);
        unsigned allocated = 0, freeBytes = 0, largest = 0;
        heap.GetStatistics(allocated, freeBytes, largest);
        EXPECT_EQ(freeBytes, size);
        EXPECT_EQ(heap.GetFreeEntryCount(), 1u);
    }
}

} // namespace
