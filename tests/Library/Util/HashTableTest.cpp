/*
 * Checks the hash tables, the string hash under the text-keyed ones and FreeVector, which gives
 * back a vector's storage. The tables are kept small so that home slots and collisions can be
 * worked out by hand. A key starts at its hash masked by the table size minus one and moves on to
 * the next slot when that one is taken. Where an error report is expected, the capture is created
 * before the table that raises it.
 */
#include "Library/Util/HashTable.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/ConstCharHashTable.h"
#include "Library/Util/HashSet.h"
#include "Library/Util/StringHashTable.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using IntTable = HashTable<unsigned, int, PointerCalcHash<unsigned>>;

TEST(StringHash, MatchesTheEngineFunction)
{
    EXPECT_EQ(CalcStringHash(""), 5381u);
    EXPECT_EQ(CalcStringHash(nullptr), 5381u);
    // The first character counts twice: "abc" gives the classic times-33 hash of "aabc",
    // 6385035756, which wraps to 2090068460 in 32 bits.
    EXPECT_EQ(CalcStringHash("abc"), 2090068460u);
    EXPECT_EQ(CalcStringHash("x"), (5381u * 33u + 'x') * 33u + 'x'); // the classic hash of "xx"
    EXPECT_EQ(CalcStringHash("abcdef", 3), CalcStringHash("abc"));
}

TEST(HashTable, ANewTableIsEmpty)
{
    IntTable table(64);
    EXPECT_TRUE(table.Begin() == table.End());
    EXPECT_FALSE(table.Contains(5u));
    EXPECT_EQ(table.Get(5u), nullptr);
    EXPECT_TRUE(table.Find(5u) == table.End());
}

TEST(HashTable, KeysSharingAHomeSlotProbeOnAndSurviveRemoval)
{
    // With 256 slots both keys mask to 0, so 0x200 moves on to slot 1. Slot 0's elementCount
    // counts the entries whose home it is, wherever they sit, so it drops from 2 to 1 and 0x200
    // must stay reachable after 0x100 is gone.
    IntTable table(256);
    table.Add(0x100, 1);
    table.Add(0x200, 2);
    const unsigned first = table.Find(0x100u).GetIndex();
    const unsigned second = table.Find(0x200u).GetIndex();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(table.GetNodes()[0].elementCount, 2);
    table.Remove(0x100u);
    EXPECT_FALSE(table.Contains(0x100u));
    ASSERT_TRUE(table.Contains(0x200u));
    EXPECT_EQ(table[0x200u], 2);
    EXPECT_EQ(table.GetNodes()[0].elementCount, 1);
    EXPECT_EQ(table.GetSize(), 1u);
}

TEST(HashTable, DuplicateKeysAreStoredTwiceAndRemovedOneAtATime)
{
    IntTable table(64);
    table.Add(7, 1);
    table.Add(7, 2);
    EXPECT_EQ(table.GetSize(), 2u);
    // A lookup yields the entry added first; removing it uncovers the second.
    EXPECT_EQ(*table.Get(7u), 1);
    table.Remove(7u);
    ASSERT_TRUE(table.Contains(7u));
    EXPECT_EQ(*table.Get(7u), 2);
    table.Remove(8u); // absent: nothing
    EXPECT_EQ(table.GetSize(), 1u);
}

TEST(HashTable, IterationIsInSlotOrderAndClearEmptiesIt)
{
    IntTable table(16);
    for (unsigned key : {9u, 3u, 14u, 25u}) // 25 homes at 9 and probes to 10
        table.Add(key, static_cast<int>(key));
    std::vector<unsigned> order;
    for (auto it = table.Begin(); it != table.End(); it++)
        order.push_back(it.GetKey());
    EXPECT_EQ(order, (std::vector<unsigned>{3, 9, 25, 14}));
    EXPECT_EQ(table.GetValueArray(), (std::vector<int>{3, 9, 25, 14}));
    // Removing the current node while iterating is safe.
    for (auto it = table.Begin(); it != table.End(); ++it)
        if (it.GetKey() == 9u)
            table.Remove(9u);
    EXPECT_EQ(table.GetSize(), 3u);
    table.Clear();
    EXPECT_TRUE(table.Begin() == table.End());
    table.Add(3, 33);
    EXPECT_EQ(table.Find(3u).GetIndex(), 3u);
}

TEST(HashTable, AFullTableRefusesAnotherEntry)
{
    ScopedReportCapture reports;
    IntTable table(4);
    for (unsigned key = 0; key < 4; ++key)
        EXPECT_NE(table.Add(key, 0), nullptr);
    EXPECT_EQ(table.Add(99, 0), nullptr);
    EXPECT_EQ(table.GetSize(), 4u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "full"));
}

TEST(HashTable, SizesThatAreNotAPowerOfTwoAreRoundedUp)
{
    // The constructor itself raises the report, so the capture has to exist first.
    ScopedReportCapture reports;
    IntTable table(100);
    EXPECT_EQ(table.GetTabSize(), 128u);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
}

TEST(StringHashTable, CopiesItsKeysAndFindsThemByText)
{
    StringHashTable<int> table(32);
    {
        // This string dies at the closing brace, so the later lookup works only if the table holds
        // its own copy of the text.
        std::string key = "alpha";
        table.Add(String(key.c_str()), 1);
    }
    table.Add(String("beta"), 2);
    EXPECT_EQ(*table.Get("alpha"), 1);
    EXPECT_EQ(*table.Get(String("beta")), 2);
    // "alpha" went into an empty table and so sits in its home slot; 31 is the mask for 32 slots.
    EXPECT_EQ(table.Find("alpha").GetIndex(), CalcStringHash("alpha") & 31u);
    table.Remove("alpha");
    EXPECT_FALSE(table.Contains("alpha"));
    EXPECT_EQ(table.Get("gamma"), nullptr);
}

TEST(ConstCharHashTable, ComparesTextsNotPointers)
{
    ConstCharHashTable<int> table(64);
    const char* stored = "material";
    table.Add(stored, 5);
    // The copy has its own buffer, so comparing addresses would miss the entry.
    std::string other = "material";
    EXPECT_EQ(*table.Get(other.c_str()), 5);
}

TEST(HashSet, AddsGetsAndRemovesKeys)
{
    HashSet<int, PointerCalcHash<int>> set(8);
    EXPECT_EQ(*set.Add(3), 3);
    set.Add(11); // home 3 as well
    EXPECT_NE(set.Get(11), nullptr);
    set.Remove(3);
    EXPECT_EQ(set.Get(3), nullptr);
    EXPECT_NE(set.Get(11), nullptr);
    int count = 0;
    for (auto it = set.Begin(); it != set.End(); ++it)
        ++count;
    EXPECT_EQ(count, 1);
}

TEST(FreeVector, ReleasesStorageButNotThePointedToObjects)
{
    std::vector<int> empty;
    FreeVector(empty);
    EXPECT_EQ(empty.capacity(), 0u);
    int a = 1, b = 2;
    // Both pointers refer to locals, which must never be deleted; the sum at the end reads them
    // after the release.
    std::vector<int*> pointers = {&a, &b};
    FreeVector(pointers);
    EXPECT_TRUE(pointers.empty());
    EXPECT_EQ(pointers.capacity(), 0u);
    EXPECT_EQ(a + b, 3);
}

} // namespace
