// The allocation routing as the engine library builds it (operator new is not
// replaced here): the console's numbers, with the default alignment 4.
#include "Library/Platform/Platform.h"
#include "Console/OS/OS.h"
#include "Library/Memory/Heap.h"
#include "Library/Memory/SmartHeap.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// Checks how allocation requests are steered to a heap by settings that each thread keeps on
// stacks. A typical test pushes a hint, alignment or direction, allocates, pops, and then asks the
// heaps which of them holds the block and where. The fixture compares heap statistics before and
// after, so a test must free its blocks and release the temporary heap before it ends. The later
// tests cover the stacks themselves, the table of registered threads, and the copy and fill
// routines, and use no fixture.
struct HeapState
{
    unsigned allocated = 0, freeBytes = 0, largest = 0;
    // The largest free block is compared too, so free space of the same total that has been split
    // into smaller pieces counts as a change.
    bool operator==(const HeapState& o) const
    {
        return allocated == o.allocated && freeBytes == o.freeBytes && largest == o.largest;
    }
};

HeapState StateOf(Heap* heap)
{
    HeapState s;
    heap->GetStatistics(s.allocated, s.freeBytes, s.largest);
    return s;
}

// Every test leaves the heaps as it found them.
struct RoutingTest : ::testing::Test
{
    HeapState h1, h2;
    // Pool chunks outlive their elements; Minimize returns the wholly free ones.
    static HeapState Heap1State()
    {
        static_cast<SmartHeap*>(GetHeap1())->Minimize();
        return StateOf(GetHeap1());
    }
    void SetUp() override
    {
        // Small arenas keep the per-process start and the leak check quick.
        if (!IsMemoryInitialized())
            OSSetArenaSizes(4u << 20, 8u << 20);
        // The arena sizes above must be set before this call creates the heaps. The snapshots come
        // after it, so what it takes itself is not counted against the test.
        InitMemoryAlloc();
        h1 = Heap1State();
        h2 = StateOf(GetHeap2());
    }
    void TearDown() override
    {
        // Both checks are expectations, so a change in H1 does not hide one in H2.
        EXPECT_TRUE(Heap1State() == h1) << "H1 changed";
        EXPECT_TRUE(StateOf(GetHeap2()) == h2) << "H2 changed";
    }
};

// The bytes a block takes in its heap, alignment padding and header excluded.
unsigned TakenBytes(Heap* heap, void* p)
{
    // The entry length counts from the start of the entry, so the distance from there to the
    // pointer is subtracted. With a pointer 32 bytes into a 64-byte entry the result is 32. The
    // block must belong to the given heap.
    const unsigned char* entry = heap->GetEntryOf(p);
    return heap->GetEntryLength(p) - static_cast<unsigned>(static_cast<unsigned char*>(p) - entry);
}

// Runs f on a new thread (with fresh per-thread stacks) and waits for it.
template <class F> void OnNewThread(F f)
{
    std::thread t(f);
    // Waiting here keeps the caller's locals alive for as long as the thread may use what f
    // captured by reference.
    t.join();
}

TEST_F(RoutingTest, TheDefaultAlignmentIsFour)
{
    // The sizes expected below rest on this unit: 5 bytes take 8 here, where a default of 16 would
    // give 16.
    EXPECT_EQ(GetDefaultAlignment(), 4u);
}

TEST_F(RoutingTest, RequestsAreRoundedToTheAlignmentAndZeroTakesOneUnit)
{
    struct Case
    {
        unsigned long size;
        HeapAlignment alignment;
        // What the block should take once its size has been rounded up.
        unsigned taken;
        // The caller's own least alignment: the larger one rounds, except
        // that a request for the host's 16 keeps the 4-byte unit.
        unsigned minAlignment = 0;
    };
    // Sizes go up to the next multiple of the unit: 5 becomes 8 at 4, and 33 becomes 64 at 32.
    // Zero counts as one unit, so it takes 4 or 32. With a least alignment of 8, 9 bytes take 16,
    // but with 16 they take 12, because the unit stays at 4.
    const Case cases[] = {{5, HEAPALIGNMENT_DEFAULT, 8},      {5, HEAPALIGNMENT_32, 32},
                          {0, HEAPALIGNMENT_DEFAULT, 4},      {0, HEAPALIGNMENT_32, 32},
                          {8, HEAPALIGNMENT_DEFAULT, 8},      {33, HEAPALIGNMENT_32, 64},
                          {9, HEAPALIGNMENT_DEFAULT, 16, 8},  {9, HEAPALIGNMENT_DEFAULT, 12, 16},
                          {9, HEAPALIGNMENT_DEFAULT, 32, 32}, {9, HEAPALIGNMENT_32, 32, 16}};
    // H2 is used because H1 would serve small sizes from its pools, where the rounded size could
    // not be read from a heap entry.
    PushHint(HEAPHINT_MEM2);
    for (const Case& c : cases)
    {
        PushHeapAlignment(c.alignment);
        void* p = MemoryAllocAligned(c.size, c.minAlignment);
        PopHeapAlignment();
        ASSERT_TRUE(GetHeap2()->Contains(p));
        EXPECT_EQ(TakenBytes(GetHeap2(), p), c.taken)
            << c.size << " at " << c.alignment << " and at least " << c.minAlignment;
        // The address has to meet the caller's least alignment even where the size did not follow
        // it: 9 bytes at 16 take 12, yet start on a multiple of 16. Zero means that nothing was
        // asked for and would also be an invalid divisor below.
        const unsigned aligned = c.alignment == HEAPALIGNMENT_32 ? 32 : c.minAlignment;
        if (aligned)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % aligned, 0u) << c.size << " at least " << c.minAlignment;
        }
        MemoryFree(p);
    }
    PopHint();
}

TEST_F(RoutingTest, TheAlignmentOffsetAlignsThePointerPlusFour)
{
    // In each heap ("H1" would serve these sizes from its pools unaligned),
    // with and without the offset.
    for (HeapHint hint : {HEAPHINT_MEM1, HEAPHINT_SYSTEM, HEAPHINT_MEM2})
    {
        for (unsigned offset : {0u, 4u})
        {
            SCOPED_TRACE(testing::Message() << "hint " << hint << ", offset " << offset);
            PushHint(hint);
            PushHeapAlignment(HEAPALIGNMENT_32);
            // The zero round pushes no offset at all, so it also checks the default.
            if (offset)
                PushHeapAlignmentOffset(HEAPALIGNMENT_OFFSET_4);
            // Three sizes are held at once, so the later blocks cannot simply reuse the address of
            // the first.
            void* blocks[3] = {MemoryAlloc(20), MemoryAlloc(100), MemoryAlloc(300)};
            if (offset)
                PopHeapAlignmentOffset();
            PopHeapAlignment();
            PopHint();
            for (void* p : blocks)
            {
                // With the offset the pointer itself lies 28 past a multiple of 32, and the
                // address 4 bytes on is the aligned one.
                EXPECT_EQ((reinterpret_cast<uintptr_t>(p) + offset) % 32, 0u);
                MemoryFree(p);
            }
        }
    }
}

TEST_F(RoutingTest, HintsPickTheHeap)
{
    struct Case
    {
        HeapHint hint;
        bool inHeap2;
    };
    // The temporary hint counts as H1 here because the test sets up no temporary heap.
    for (const Case& c : {Case{HEAPHINT_MEM1, false}, Case{HEAPHINT_MEM2, true}, Case{HEAPHINT_SYSTEM, false},
                          Case{HEAPHINT_MEM1_TEMP, false}})
    {
        PushHint(c.hint);
        void* p = MemoryAlloc(64);
        PopHint();
        EXPECT_EQ(GetHeap2()->Contains(p), c.inHeap2) << c.hint;
        // Both heaps are asked, so a pointer that belongs to neither fails as well.
        EXPECT_EQ(GetHeap1()->Contains(p), !c.inHeap2) << c.hint;
        // The hint is already popped, so the release has to find the owning heap from the block
        // itself.
        MemoryFree(p);
    }
}

TEST_F(RoutingTest, AForcedHintKeepsNestedPushesInItsHeap)
{
    PushHint(HEAPHINT_MEM2, true);
    // This push does not change the current hint, but it still takes a level on the stack and
    // needs its own pop.
    PushHint(HEAPHINT_MEM1, false);
    EXPECT_EQ(GetCurrentHint(), HEAPHINT_MEM2);
    void* p = MemoryAlloc(64);
    EXPECT_TRUE(GetHeap2()->Contains(p));
    PopHint();
    EXPECT_EQ(GetCurrentHint(), HEAPHINT_MEM2);
    // The first pop removed the nested level, and the forced one below it is still in effect.
    EXPECT_TRUE(IsCurrentHintForced());
    PopHint();
    MemoryFree(p);
}

TEST_F(RoutingTest, TheRightDirectionTakesBlocksFromTheTop)
{
    const struct
    {
        HeapHint hint;
        Heap* heap;
    } cases[] = {{HEAPHINT_MEM1, GetHeap1()}, {HEAPHINT_SYSTEM, GetHeap1()}, {HEAPHINT_MEM2, GetHeap2()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hint);
        PushHint(c.hint);
        // Taken from the bottom before the direction changes, as the counterpart for the block
        // from the top.
        void* low = MemoryAlloc(64);
        PushHeapAllocDirection(HEAPALLOC_DIRECTION_RIGHT);
        void* high = MemoryAlloc(64);
        PopHeapAllocDirection();
        // Back to the bottom once the direction is popped.
        void* lowAgain = MemoryAlloc(200);
        PopHint();
        // The block's 64 bytes end exactly where the heap's buffer ends, with nothing left above
        // them.
        EXPECT_EQ(static_cast<unsigned char*>(high) + 64, c.heap->GetBuffer() + c.heap->GetSize());
        EXPECT_LT(low, high);
        // The lower half is enough to show that the direction went back, without fixing an exact
        // address.
        EXPECT_LT(lowAgain, c.heap->GetBuffer() + c.heap->GetSize() / 2);
        MemoryFree(low);
        MemoryFree(high);
        MemoryFree(lowAgain);
    }
}

TEST_F(RoutingTest, TheTemporaryHintWithoutATemporaryHeapUsesHeap1)
{
    // A temporary heap left over from elsewhere would take the request and make the check below
    // meaningless.
    ASSERT_EQ(GetTempMemSize(), 0);
    PushHint(HEAPHINT_MEM1_TEMP);
    void* p = MemoryAlloc(100);
    PopHint();
    EXPECT_TRUE(GetHeap1()->Contains(p));
    MemoryFree(p);
}

TEST_F(RoutingTest, TemporaryBlocksComeFromAndReturnToTheTemporaryHeap)
{
    SetTempMemSize(0x80000);
    ASSERT_EQ(GetTempMemSize(), 0x80000);
    // Read with the temporary heap in place, so that setting it up is not mistaken for an effect
    // of the block.
    const HeapState h1WithTemp = Heap1State();
    PushHint(HEAPHINT_MEM1_TEMP);
    void* p = MemoryAlloc(100);
    PopHint();
    EXPECT_TRUE(GetHeapTemp()->Contains(p));
    EXPECT_EQ(StateOf(GetHeapTemp()).allocated, 1u);
    MemoryFree(p); // inside the MEM1 range, but returned to "HT"
    EXPECT_EQ(StateOf(GetHeapTemp()).allocated, 0u);
    // H1 must look the same as before the block, which shows that the release did not go to it by
    // address range.
    EXPECT_TRUE(Heap1State() == h1WithTemp);
    // A size of 0 releases the heap. Without this, TearDown would find H1 changed.
    SetTempMemSize(0);
    EXPECT_EQ(GetTempMemSize(), 0);
}

TEST_F(RoutingTest, ATemporaryRequestThatDoesNotFitFallsBackToHeap1)
{
    SetTempMemSize(0x10000);
    PushHint(HEAPHINT_MEM1_TEMP);
    // Twice the size of the whole temporary heap, 128 KiB against 64 KiB, so it cannot fit even
    // when that is empty.
    void* p = MemoryAlloc(0x20000);
    PopHint();
    EXPECT_FALSE(GetHeapTemp()->Contains(p));
    EXPECT_TRUE(GetHeap1()->Contains(p));
    MemoryFree(p);
    SetTempMemSize(0);
}

TEST_F(RoutingTest, ABusyTemporaryHeapIsKeptAndAnEmptyOneReleasedNeverResized)
{
    SetTempMemSize(0x80000);
    PushHint(HEAPHINT_MEM1_TEMP);
    void* p = MemoryAlloc(100);
    PopHint();
    {
        ScopedReportCapture reports;
        // The live block p makes this request fail: the old size stays and a message says why.
        SetTempMemSize(0x10000);
        EXPECT_EQ(GetTempMemSize(), 0x80000);
        EXPECT_TRUE(reports.Contains(ReportLevel::Message, "live block"));
    }
    MemoryFree(p);
    SetTempMemSize(0x10000); // empty now: released, not resized
    EXPECT_EQ(GetTempMemSize(), 0);
    // Changing the size therefore takes two calls, one to release the empty heap and one to create
    // the new one.
    SetTempMemSize(0x10000);
    EXPECT_EQ(GetTempMemSize(), 0x10000);
    EXPECT_EQ(GetHeapTemp()->GetSize(), 0x10000u);
    SetTempMemSize(0);
    EXPECT_EQ(GetTempMemSize(), 0);
}

TEST_F(RoutingTest, ExhaustionStopsOnTheFatalScreenNamingTheBank)
{
    struct Case
    {
        HeapHint hint;
        const char* text;
    };
    // The system and temporary hints share the text without a bank number, although their blocks
    // normally come from H1.
    for (const Case& c : {Case{HEAPHINT_MEM1, "MEM1 overflow"}, Case{HEAPHINT_MEM2, "MEM2 overflow"},
                          Case{HEAPHINT_SYSTEM, "MEM overflow"}, Case{HEAPHINT_MEM1_TEMP, "MEM overflow"}})
    {
        // A new capture per case starts the count at zero, and it lets MemoryAlloc return null to
        // the test instead of stopping.
        ScopedFatalCapture fatal;
        PushHint(c.hint);
        // 200 MiB is far more than the 4 and 8 MiB arenas set in SetUp could ever hold.
        void* p = MemoryAlloc(200u << 20);
        PopHint();
        EXPECT_EQ(p, nullptr);
        ASSERT_EQ(fatal.Count(), 1) << c.text;
        const CapturedFatal f = fatal.Fatals()[0];
        EXPECT_EQ(f.message, c.text);
        // The three foreground channels add up to 765, which is white, on a background that is
        // pure blue.
        EXPECT_EQ(f.fg[0] + f.fg[1] + f.fg[2], 3 * 255);
        EXPECT_EQ(f.bg[2], 255);
        EXPECT_EQ(f.bg[0] + f.bg[1], 0);
    }
}

TEST_F(RoutingTest, ForeignAndNullAddressesAreIgnoredOnRelease)
{
    PushHint(HEAPHINT_MEM1);
    void* owned = MemoryAlloc(32);
    PopHint();
    // Read while the owned block is live, so losing that block to a bad release would show up as a
    // difference.
    const HeapState before1 = Heap1State();
    const HeapState before2 = StateOf(GetHeap2());
    int onStack = 0;
    static char staticBlock[16];
    // The last case lies OWNER_WORD - 1 bytes into the buffer, so a word read in front of it would
    // start one byte before the heap. The address just past the end already counts as outside,
    // which is why it brings no report.
    unsigned char* const h1 = GetHeap1()->GetBuffer();
    const struct
    {
        const char* what;
        void* block;
        int reports; // an address in H1 that is none of its blocks is reported
    } cases[] = {
        {"on the stack", &onStack, 0},
        {"null", nullptr, 0},
        {"static", staticBlock, 0},
        {"just past H1", h1 + GetHeap1()->GetSize(), 0},
        {"in H1, its owner word before it", h1 + SmartHeap::OWNER_WORD - 1, 1},
    };
    for (const auto& c : cases)
    {
        ScopedReportCapture reports;
        MemoryFree(c.block);
        EXPECT_EQ(reports.Count(ReportLevel::Error), c.reports) << c.what;
    }
    EXPECT_TRUE(Heap1State() == before1) << "a foreign address changed H1";
    EXPECT_TRUE(StateOf(GetHeap2()) == before2) << "a foreign address changed H2";
    // The heap's own block is still the heap's to free.
    ASSERT_TRUE(GetHeap1()->Contains(owned));
    // Freeing it now must still work, and it brings H1 back to the state TearDown expects.
    MemoryFree(owned);
}

TEST_F(RoutingTest, StatisticsOfOtherHintsLeaveTheOutputsUntouched)
{
    unsigned a = 11, b = 22, c = 33;
    GetMemoryStatistics(HEAPHINT_SYSTEM, a, b, c);
    // 11 + 22 + 33 = 66, so the outputs still hold what the caller put in.
    EXPECT_EQ(a + b + c, 66u);
    GetMemoryStatistics(HEAPHINT_MEM2, a, b, c);
    EXPECT_TRUE((HeapState{a, b, c} == StateOf(GetHeap2())));
}

TEST_F(RoutingTest, Heap1IsTheSmallBlockHeapWithFourAlignedPools)
{
    auto* h1 = static_cast<SmartHeap*>(GetHeap1());
    EXPECT_EQ(h1->GetPoolAlignment(), 4u);
    PushHint(HEAPHINT_MEM1);
    void* p = MemoryAlloc(4);
    PopHint();
    // The index is that of the first pool; a block that came from no pool has a negative one.
    EXPECT_EQ(h1->GetBlockPool(p), 0); // 4 + owner word: an 8-byte element
    MemoryFree(p);
}

// ---- Per-thread stacks -------------------------------------------------------------------------

TEST(HeapSettingsStacks, AThreadStartsWithEmptyStacks)
{
    // The calling thread holds a forced hint and an alignment throughout, so any stack shared
    // between threads would show up in the new thread's readings.
    PushHint(HEAPHINT_MEM2, true);
    PushHeapAlignment(HEAPALIGNMENT_32);
    OnNewThread(
        []
        {
            EXPECT_EQ(GetCurrentHint(), HEAPHINT_MEM1);
            EXPECT_FALSE(IsCurrentHintForced());
            EXPECT_EQ(GetCurrentHeapAlignment(), HEAPALIGNMENT_DEFAULT);
            EXPECT_EQ(GetCurrentHeapAlignmentOffset(), HEAPALIGNMENT_OFFSET_DEFAULT);
            EXPECT_EQ(GetCurrentHeapAllocDirection(), HEAPALLOC_DIRECTION_LEFT);
            EXPECT_EQ(GetCurrentAllocGroup(), ALLOCGROUP_DEFAULT);
        });
    PopHeapAlignment();
    PopHint();
}

TEST(HeapSettingsStacks, ANewThreadDoesNotInheritWhatAnEndedThreadLeftInItsSlot)
{
    // The first round has nothing to inherit. The later ones start after a thread that ended with
    // a forced hint still on its stack.
    for (int i = 0; i < 3; ++i)
    {
        OnNewThread(
            []
            {
                EXPECT_EQ(GetCurrentHint(), HEAPHINT_MEM1);
                PushHint(HEAPHINT_MEM2, true); // never popped
            });
    }
}

TEST(HeapSettingsStacks, PushesNestAndPopsRestore)
{
    OnNewThread(
        []
        {
            BeginAllocGroup(ALLOCGROUP_SOUND);
            BeginAllocGroup(ALLOCGROUP_FONTS);
            EXPECT_EQ(GetCurrentAllocGroup(), ALLOCGROUP_FONTS);
            EndAllocGroup();
            // The outer group is current again, so ending a group restores the one before it and
            // not the default.
            EXPECT_EQ(GetCurrentAllocGroup(), ALLOCGROUP_SOUND);
            EndAllocGroup();
            PushHint(HEAPHINT_MEM2);
            PushHint(HEAPHINT_SYSTEM);
            EXPECT_EQ(GetCurrentHint(), HEAPHINT_SYSTEM);
            PopHint();
            EXPECT_EQ(GetCurrentHint(), HEAPHINT_MEM2);
            PopHint();
            // With the stack empty the hint falls back to MEM1, the value a new thread starts
            // with.
            EXPECT_EQ(GetCurrentHint(), HEAPHINT_MEM1);
        });
}

TEST(HeapSettingsStacks, OverflowIsFatalAndAnUnmatchedPopIsReported)
{
    OnNewThread(
        []
        {
            ScopedFatalCapture fatal;
            // Fills the stack exactly; the last of these pushes must still succeed.
            for (int i = 0; i < HEAP_SETTINGS_STACK_DEPTH; ++i)
                PushHeapAllocDirection(HEAPALLOC_DIRECTION_RIGHT);
            EXPECT_EQ(fatal.Count(), 0);
            // This push uses the other direction, so a refused push that overwrote the top level
            // would show as LEFT.
            PushHeapAllocDirection(HEAPALLOC_DIRECTION_LEFT);
            EXPECT_EQ(fatal.Count(), 1);
            EXPECT_TRUE(fatal.Contains("stack overflow"));
            EXPECT_EQ(GetCurrentHeapAllocDirection(), HEAPALLOC_DIRECTION_RIGHT); // not overwritten
            // As many pops as successful pushes: the refused one took no level.
            for (int i = 0; i < HEAP_SETTINGS_STACK_DEPTH; ++i)
                PopHeapAllocDirection();
            ScopedReportCapture reports;
            PopHeapAllocDirection();
            EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
            // The unmatched pop leaves the stack empty and the default direction in place.
            EXPECT_EQ(GetCurrentHeapAllocDirection(), HEAPALLOC_DIRECTION_LEFT);
        });
}

// ---- Thread table ------------------------------------------------------------------------------

TEST(ThreadIndex, TheMainThreadKeepsItsIndexAndIsKnownAsMain)
{
    const int index = GetCurrentThreadIndex();
    EXPECT_GE(index, 0);
    EXPECT_LT(index, MAX_REGISTERED_THREADS);
    EXPECT_EQ(GetCurrentThreadIndex(), index);
    EXPECT_TRUE(IsMainThread());
    OnNewThread(
        [index]
        {
            EXPECT_FALSE(IsMainThread());
            // The main thread is still running and holds its slot, so the new thread must be given
            // another.
            EXPECT_NE(GetCurrentThreadIndex(), index);
        });
}

TEST(ThreadIndex, ASeventeenthThreadIsRefusedAndEndedThreadsFreeTheirSlots)
{
    // Registers the calling thread first, so that the count read next already includes it.
    GetCurrentThreadIndex();
    const int before = GetRegisteredThreadCount();
    // Starting one thread more than this leaves exactly one without a slot, whichever thread that
    // turns out to be.
    const int free = MAX_REGISTERED_THREADS - before;
    ScopedFatalCapture fatal;
    std::mutex lock;
    std::condition_variable changed;
    int registered = 0;
    bool release = false;
    std::vector<int> indices;
    std::vector<std::thread> threads;
    for (int i = 0; i < free + 1; ++i)
    {
        threads.emplace_back(
            [&]
            {
                // Asked for before taking the lock, so the threads compete for the slots at the
                // same time.
                const int index = GetCurrentThreadIndex();
                std::unique_lock<std::mutex> guard(lock);
                indices.push_back(index);
                ++registered;
                changed.notify_all();
                // Each thread stays alive until released. If one ended early its slot would be
                // free again, and the extra thread would fit.
                changed.wait(guard, [&] { return release; });
            });
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        // The refused thread counts itself as well, so the total is free + 1. The time limit turns
        // a hang into a failure.
        ASSERT_TRUE(
            changed.wait_for(guard, std::chrono::seconds(20), [&] { return registered == free + 1; }));
        // Set under the lock, so a thread cannot check the flag and then miss the wake-up.
        release = true;
        changed.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(fatal.Count(), 1);
    EXPECT_TRUE(fatal.Contains("Too many threads"));
    // Read after the joins, when the ended threads must have given their slots back.
    EXPECT_EQ(GetRegisteredThreadCount(), before);
}

TEST(ThreadIndex, UnregisteringFreesTheSlot)
{
    OnNewThread(
        []
        {
            // Reading the count does not register the thread; the index request on the next line
            // does.
            const int before = GetRegisteredThreadCount();
            GetCurrentThreadIndex();
            EXPECT_EQ(GetRegisteredThreadCount(), before + 1);
            UnregisterCurrentThread();
            EXPECT_EQ(GetRegisteredThreadCount(), before);
        });
}

// ---- Copy and fill -----------------------------------------------------------------------------

TEST(MemCopy, OverlappingCopiesMatchMemmoveInBothDirections)
{
    // A negative shift copies downwards and a positive one upwards. At shift 3 and count 200 the
    // ranges share 197 bytes, while at 64 and 63 they do not meet. The bytes touched run from 63
    // to 363, inside the 400.
    for (int shift : {-37, -5, -1, 1, 3, 64})
    {
        for (int count : {0, 1, 7, 63, 64, 200})
        {
            unsigned char ours[400], theirs[400];
            // Multiplying by 7 makes the pattern repeat only after 256 bytes, so a copy that is
            // off by a few places cannot match by chance.
            for (int i = 0; i < 400; ++i)
                ours[i] = theirs[i] = static_cast<unsigned char>(i * 7);
            MemCopy(ours + 100 + shift, ours + 100, count);
            std::memmove(theirs + 100 + shift, theirs + 100, static_cast<size_t>(count));
            // The whole arrays are compared, so a write outside the target range fails too.
            EXPECT_EQ(std::memcmp(ours, theirs, sizeof(ours)), 0) << shift << "/" << count;
        }
    }
}

TEST(MemCopy, FillsAndGraphicsCopiesGiveTheSameBytes)
{
    unsigned char block[300];
    for (int count : {0, 5, 64, 299})
    {
        std::memset(block, 1, sizeof(block));
        // The fill starts one byte in, so byte 0 must keep its 1. A count of 299 reaches the last
        // byte and a count of 0 changes nothing.
        MemSet(block + 1, 0xAB, count);
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(block[i], (i >= 1 && i <= count) ? 0xAB : 1);
    }
    unsigned char source[200], target[200] = {};
    // 200 values fit in a byte without repeating, so a swapped or shifted byte shows.
    for (int i = 0; i < 200; ++i)
        source[i] = static_cast<unsigned char>(i);
    MemCopyWGP(target, source, 200);
    EXPECT_EQ(std::memcmp(source, target, 200), 0);
}

} // namespace
