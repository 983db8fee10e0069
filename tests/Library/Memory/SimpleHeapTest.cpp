#include "Library/Memory/SimpleHeap.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

struct SimpleHeapTest : ::testing::Test
{
    alignas(16) unsigned char buffer[1024];
    SimpleHeap heap{"simple"};
    void SetUp() override { heap.Init(buffer, sizeof(buffer), 4); }
};

TEST_F(SimpleHeapTest, TinyRequestsTakeSixteenByteBlocksFromTheTop)
{
    void* p = heap.Alloc(1);
    EXPECT_EQ(heap.BlockLength(p), 16u);
    // The free block keeps its front: the allocation is the back 16 bytes.
    EXPECT_EQ(static_cast<unsigned char*>(p), buffer + sizeof(buffer) - 16 + 4);
    EXPECT_EQ(heap.FreeBytes(), sizeof(buffer) - 16);
    heap.Free(p);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
    EXPECT_EQ(heap.FreeBytes(), sizeof(buffer));
}

TEST_F(SimpleHeapTest, BlockSizesAreTheRequestPlusTagsRoundedToTheAlignment)
{
    struct Case
    {
        unsigned long request;
        unsigned length;
    };
    for (const Case& c : {Case{0, 16}, Case{8, 16}, Case{9, 20}, Case{13, 24}, Case{100, 108}})
    {
        void* p = heap.Alloc(c.request);
        EXPECT_EQ(heap.BlockLength(p), c.length) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
        heap.Free(p);
    }
    EXPECT_EQ(heap.FreeBytes(), sizeof(buffer));
}

TEST_F(SimpleHeapTest, ARestTooSmallForAFreeBlockIsHandedOutWithTheBlock)
{
    // Leave a free block of 32 bytes at the bottom, then ask for 12 (block 20).
    void* big = heap.Alloc(sizeof(buffer) - 32 - 8);
    EXPECT_EQ(heap.FreeBytes(), 32u);
    void* p = heap.Alloc(12);
    EXPECT_EQ(heap.BlockLength(p), 32u);
    EXPECT_EQ(heap.FreeBlockCount(), 0u);
    ScopedReportCapture reports;
    EXPECT_EQ(heap.Alloc(1), nullptr);
    heap.Free(p);
    heap.Free(big);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
}

TEST_F(SimpleHeapTest, FreedNeighboursJoinInEveryOrder)
{
    for (int order = 0; order < 3; ++order)
    {
        void* a = heap.Alloc(40);
        void* b = heap.Alloc(40);
        void* c = heap.Alloc(40);
        void* blocks[3][3] = {{b, a, c}, {a, b, c}, {c, b, a}};
        for (void* p : blocks[order])
            heap.Free(p);
        EXPECT_EQ(heap.FreeBlockCount(), 1u) << order;
        EXPECT_EQ(heap.FreeBytes(), sizeof(buffer)) << order;
    }
}

TEST_F(SimpleHeapTest, TakingBlocksFromTheMiddleOfTheFreeListKeepsItsLinks)
{
    // From the top down: B 128, a separator, D 64, a separator, F 16, a
    // separator, the rest free. Freeing B, D and F (no two touching) puts
    // them at the list's head in the order F, D, B, then the rest.
    unsigned char* b = static_cast<unsigned char*>(heap.Alloc(120));
    void* s1 = heap.Alloc(8);
    unsigned char* d = static_cast<unsigned char*>(heap.Alloc(56));
    void* s2 = heap.Alloc(8);
    void* f = heap.Alloc(8);
    void* s3 = heap.Alloc(8);
    ASSERT_EQ(b, buffer + sizeof(buffer) - 128 + 4);
    ASSERT_EQ(d, buffer + sizeof(buffer) - 128 - 16 - 64 + 4);
    heap.Free(b);
    heap.Free(d);
    heap.Free(f);
    ASSERT_EQ(heap.FreeBlockCount(), 4u);
    const unsigned freeBefore = heap.FreeBytes();

    // The first fit for 40 bytes is D, between F and B in the list; then B.
    EXPECT_EQ(heap.Alloc(40), d);
    EXPECT_EQ(heap.FreeBlockCount(), 3u);
    EXPECT_EQ(heap.Alloc(112), b);
    EXPECT_EQ(heap.FreeBlockCount(), 2u);
    EXPECT_EQ(heap.FreeBytes(), freeBefore - 64 - 128);
    // F is still found, and everything joins again.
    EXPECT_EQ(heap.Alloc(8), f);
    for (void* p : {static_cast<void*>(b), s1, static_cast<void*>(d), s2, f, s3})
        heap.Free(p);
    EXPECT_EQ(heap.FreeBlockCount(), 1u);
    EXPECT_EQ(heap.FreeBytes(), sizeof(buffer));
}

TEST_F(SimpleHeapTest, BlockLengthOfAPointerOutsideTheHeapIsZero)
{
    void* p = heap.Alloc(8);
    EXPECT_EQ(heap.BlockLength(p), 16u);
    EXPECT_EQ(heap.BlockLength(buffer + 2), 0u); // before the first user pointer
    EXPECT_EQ(heap.BlockLength(buffer + sizeof(buffer)), 0u);
    EXPECT_EQ(heap.BlockLength(buffer + sizeof(buffer) + 8), 0u);
    heap.Free(p);
}

TEST_F(SimpleHeapTest, AlignedHeapsAlignUserPointers)
{
    alignas(32) unsigned char raw[512];
    SimpleHeap aligned("aligned");
    aligned.Init(raw + 3, sizeof(raw) - 3, 32);
    for (unsigned long request : {1ul, 30ul, 33ul})
    {
        void* p = aligned.Alloc(request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u) << request;
    }
}

TEST_F(SimpleHeapTest, ExhaustionAndBadReleasesAreReported)
{
    ScopedReportCapture reports;
    EXPECT_EQ(heap.Alloc(2000), nullptr);
    EXPECT_TRUE(reports.Contains("'simple' is out of memory"));
    void* p = heap.Alloc(10);
    heap.Free(p);
    heap.Free(p);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 2);
    EXPECT_EQ(heap.FreeBytes(), sizeof(buffer));
}

} // namespace
