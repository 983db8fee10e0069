/*
 * Tests a pool of equal cells: it hands out each cell once, returns null when it runs dry, reuses
 * released cells last in, first out, and refuses to take back a pointer that is not the start of a
 * cell.
 */
#include "Library/Memory/FixedMemoryPool.h"

#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(FixedMemoryPool, HandsOutEveryCellOnceThenNull)
{
    FixedMemoryPool pool(4, 2048);
    std::set<void*> seen;
    for (int i = 0; i < 2048; ++i)
    {
        void* p = pool.Alloc();
        // The assertion ends the test before the write below could go through null.
        ASSERT_NE(p, nullptr) << i;
        EXPECT_TRUE(seen.insert(p).second);
        *static_cast<int*>(p) = i; // cells hold their user's data
    }
    EXPECT_EQ(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST(FixedMemoryPool, FreedCellsComeBackLastFreedFirst)
{
    FixedMemoryPool pool(4, 3);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    void* c = pool.Alloc();
    pool.Free(b);
    pool.Free(a);
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.Alloc(), b);
    // c is still out, so the three cells are used up again.
    EXPECT_EQ(pool.Alloc(), nullptr);
    pool.Free(c);
    EXPECT_EQ(pool.Alloc(), c);
}

TEST(FixedMemoryPool, RoundsCellSizeAndRefusesForeignPointers)
{
    ScopedReportCapture reports;
    FixedMemoryPool pool(6, 4);
    EXPECT_EQ(pool.GetElementSize(), 8u);
    unsigned char* first = static_cast<unsigned char*>(pool.Alloc());
    EXPECT_TRUE(pool.Owns(first));
    EXPECT_FALSE(pool.Owns(first + 2)) << "inside a cell";
    int outside = 0;
    pool.Free(&outside);
    pool.Free(first + 2);
    pool.Free(nullptr);
    // One of the four cells is live; a refused release must not add to the three free ones.
    EXPECT_EQ(pool.GetFreeCount(), 3u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "is not a cell of this pool"));
    FixedMemoryPool empty(4, 0);
    EXPECT_EQ(empty.Alloc(), nullptr);
}

} // namespace
