/*
 * Covers the String class, from the choice of storage block to searching, parsing and replacing,
 * and then TempString beside it. The fixture fixes the heap hint and the one-time initialisation
 * flag, because both decide where a String gets its block. Many checks look at GetPointer as well
 * as the text: whether an operation keeps its block, moves or needs none is part of the behaviour
 * tested. Several tests pass a string a pointer into its own text, which has to work even when the
 * block is replaced on the way.
 */
#include "Library/Util/String.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Platform/Platform.h"
#include "Library/Util/Color.h"
#include "Library/Util/TempString.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/StringHeapBlocks.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

// After one-time initialisation, on a thread whose hint is neither MEM1 nor
// MEM1_TEMP: small strings come from the string heap's pools.
struct StringTest : ::testing::Test
{
    bool wasInOTI = false;
    void SetUp() override
    {
        // The flag is static and one of the tests changes it, so its old value is kept for
        // TearDown; the hint pushed here is popped there.
        wasInOTI = String::isInOTI;
        String::isInOTI = false;
        PushHint(HEAPHINT_SYSTEM);
    }
    void TearDown() override
    {
        PopHint();
        String::isInOTI = wasInOTI;
    }
};

TEST_F(StringTest, SmallTextsTakePoolBlocksOfTheirSizeClass)
{
    auto* heap = static_cast<SmartHeap*>(String::GetHeap());
    String five("abcde");
    EXPECT_EQ(five.GetBlockKind(), String::KIND_POOL);
    // Two bytes precede the text in the block: 2 + 5 characters + the terminator = 8, an exact fit
    // for pool 0. One more character needs 9 bytes and moves up to the 16-byte class.
    EXPECT_EQ(five.GetBlockSize(), 8u);
    EXPECT_TRUE(heap->GetPool(0).Owns(five.GetPointer() - 2));
    String six("abcdef");
    EXPECT_EQ(six.GetBlockSize(), 16u);
    EXPECT_EQ(six.GetCapacity(), 14u); // room for 13 characters
    EXPECT_TRUE(heap->GetPool(1).Owns(six.GetPointer() - 2));
    const char* block = six.GetPointer();
    six += "1234567"; // 13 characters: same block
    EXPECT_EQ(six.GetPointer(), block);
    // Fourteen characters need 2 + 14 + 1 = 17 bytes, one more than the block has, so the text
    // moves to the 32-byte class.
    six += "x";
    EXPECT_NE(six.GetPointer(), block);
    EXPECT_EQ(six.GetBlockSize(), 32u);
    EXPECT_EQ(six, "abcdef1234567x");
}

TEST_F(StringTest, TheHintDirectionAndOneTimeInitChooseTheStorage)
{
    struct Case
    {
        HeapHint hint;
        bool right;
        bool oti;
        int kind;
    };
    // A right allocation direction outranks both the hint and one-time initialisation; without it,
    // one-time initialisation outranks the system hint.
    const Case cases[] = {{HEAPHINT_SYSTEM, false, false, String::KIND_POOL},
                          {HEAPHINT_MEM2, false, false, String::KIND_POOL},
                          {HEAPHINT_MEM1, false, false, String::KIND_GENERAL},
                          {HEAPHINT_MEM1_TEMP, false, false, String::KIND_GENERAL},
                          {HEAPHINT_SYSTEM, false, true, String::KIND_OTI},
                          {HEAPHINT_MEM1, true, false, String::KIND_HIGH_END},
                          {HEAPHINT_SYSTEM, true, true, String::KIND_HIGH_END}};
    const unsigned before = StringHeapBlocks();
    for (const Case& c : cases)
    {
        PushHint(c.hint);
        if (c.right)
            PushHeapAllocDirection(HEAPALLOC_DIRECTION_RIGHT);
        String::isInOTI = c.oti;
        {
            // The inner scope frees the text while its hint, direction and flag are still in
            // force, so that the count after the loop covers it.
            String s("some text");
            EXPECT_EQ(s.GetBlockKind(), c.kind) << c.hint << c.right << c.oti;
            EXPECT_EQ(s.GetBlockKind() == String::KIND_GENERAL, !String::GetHeap()->Contains(s.GetPointer()));
            EXPECT_EQ(s, "some text");
        }
        String::isInOTI = false;
        if (c.right)
            PopHeapAllocDirection();
        PopHint();
    }
    // Every kind went back where it came from (pool blocks need no heap entry).
    EXPECT_EQ(StringHeapBlocks(), before);
}

TEST_F(StringTest, LongTextsBeyondTheHeaderSizeFieldStillFreeCorrectly)
{
    for (HeapHint hint : {HEAPHINT_SYSTEM, HEAPHINT_MEM1})
    {
        PushHint(hint);
        std::string big(20000, 'q');
        String s(big.c_str());
        EXPECT_EQ(s.Length(), 20000);
        EXPECT_GE(s.GetCapacity(), 20001u);
        // Text and terminator take 20001 bytes; the block is 6 bytes larger under the MEM1 hint
        // and 7 under the system hint.
        EXPECT_EQ(s.GetBlockSize(), hint == HEAPHINT_MEM1 ? 20007u : 20008u);
        s += "tail";
        EXPECT_EQ(std::string(s.c_str()), big + "tail");
        PopHint();
    }
}

TEST_F(StringTest, NullIsTheEmptyText)
{
    String s;
    EXPECT_EQ(s.GetPointer(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.Compare(nullptr), 0);
    EXPECT_EQ(s.Compare(""), 0);
    EXPECT_TRUE(s.StartsWith(""));
    EXPECT_FALSE(s.StartsWith(nullptr));
    EXPECT_EQ(s.Find("a"), -1);
    EXPECT_EQ(s.Find('a'), -1);
    EXPECT_EQ(s.FindReverse('a'), -1);
    s.Append("");
    EXPECT_EQ(s.GetPointer(), nullptr);
    s = "";
    EXPECT_EQ(s.GetPointer(), nullptr);
    s += 'x';
    EXPECT_EQ(s, "x");
}

TEST_F(StringTest, EmptyingKeepsTheBlock)
{
    String s("text");
    const char* block = s.GetPointer();
    s = "";
    // A text that once had a block keeps it when emptied, in contrast to one that never had any,
    // whose pointer stays null.
    EXPECT_EQ(s.GetPointer(), block);
    EXPECT_STREQ(s.c_str(), "");
    s.Clear();
    EXPECT_EQ(s.GetPointer(), block);
}

TEST_F(StringTest, CopyFromItsOwnTextWorks)
{
    String s("hello world");
    // The source lies inside the text being overwritten: "world" moves from index 6 to the front.
    // The next copy takes two characters from index 2 of that, which gives "rl".
    s.CopyFrom(s.c_str() + 6);
    EXPECT_EQ(s, "world");
    s.CopyFrom(s.c_str(), 2, 2);
    EXPECT_EQ(s, "rl");
    s.Append(s.c_str());
    EXPECT_EQ(s, "rlrl");
    s = s.GetPointer();
    EXPECT_EQ(s, "rlrl");
    String t("abc");
    // Doubling "abc" needs 2 + 6 + 1 = 9 bytes, more than its 8-byte block, so the text moves
    // while the old block is still the source.
    t += t;
    EXPECT_EQ(t, "abcabc");
}

TEST_F(StringTest, ConstructionAndConcatenation)
{
    EXPECT_EQ(String(-42), "-42");
    TempString temp("temp");
    EXPECT_EQ(String(temp), "temp");
    EXPECT_EQ(String(TempString()), "");
    EXPECT_EQ(String("ab") + String("cd"), "abcd");
    String s;
    s.Assign(&"abcdef"[1], &"abcdef"[4]);
    EXPECT_EQ(s, "bcd");
    s.CopyFrom("abcdef", 3);
    EXPECT_EQ(s, "abc");
    s.Reserve(100);
    EXPECT_GE(s.GetCapacity(), 100u);
    EXPECT_EQ(s, "abc");
}

TEST_F(StringTest, FormatKeepsAtMost511Characters)
{
    ScopedReportCapture reports;
    String s;
    s.Format("%d-%s", 12, "ab");
    EXPECT_EQ(s, "12-ab");
    EXPECT_EQ(reports.Count(), 0);
    s.Format("%s", std::string(600, 'z').c_str());
    // The 600 characters are cut to 511, which with the terminator makes 512 bytes, and the cut is
    // reported as a warning.
    EXPECT_EQ(s.Length(), 511);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "String too long"));
    EXPECT_EQ(String::Create("%s", std::string(600, 'y').c_str()).Length(), 511);
}

TEST_F(StringTest, Comparisons)
{
    String s("Banana");
    EXPECT_EQ(s.Compare("Banana"), 0);
    EXPECT_EQ(s.Compare("Apple"), 1);
    EXPECT_EQ(s.Compare("Cherry"), -1);
    EXPECT_EQ(s.CompareNoCase("bANANA"), 0);
    EXPECT_TRUE(s.StartsWith("Ban"));
    EXPECT_FALSE(s.StartsWith("Bananas"));
}

TEST_F(StringTest, Searches)
{
    String s("banana");
    EXPECT_EQ(s.Find("an"), 1);
    EXPECT_EQ(s.Find("an", 2), 3);
    // A negative start, or one equal to the length of 6, finds nothing; neither is moved to a
    // valid index.
    EXPECT_EQ(s.Find("an", -1), -1);
    EXPECT_EQ(s.Find("an", 6), -1);
    EXPECT_EQ(s.Find('n', 3), 4);
    EXPECT_EQ(s.Find('n', -1), -1);
    EXPECT_EQ(String("BaNaNa").FindNoCase("nan"), 2);
    EXPECT_EQ(s.FindNoCase(""), -1);
    EXPECT_EQ(s.FindReverse("an"), 3);
    EXPECT_EQ(s.FindReverse("an", 0), 3); // the start is not used
    // For a single character the start does count: the search runs down from it, and a start past
    // the end means the last index. From 0 it sees just the 'b', so 'a' is not found.
    EXPECT_EQ(s.FindReverse('a', INT_MAX), 5);
    EXPECT_EQ(s.FindReverse('a', 0), -1);
    EXPECT_EQ(s.FindReverse('b', 3), 0);
    EXPECT_EQ(s.FindReverse('n', 3), 2);
    EXPECT_EQ(String("path/to\\file").FindLastOf("/\\"), 7);
    EXPECT_EQ(s.FindLastOf("xyz"), -1);
}

TEST_F(StringTest, Pieces)
{
    String s("abcdef");
    EXPECT_EQ(s.SubString(1, 3), "bcd");
    // Counts beyond the end are clipped, and a count of 0 gives a text without a block.
    EXPECT_EQ(s.SubString(4, 10), "ef");
    EXPECT_EQ(s.SubString(2, 0).GetPointer(), nullptr);
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(10), "abcdef");
}

TEST_F(StringTest, Parsing)
{
    bool ok = false;
    // Parsing stops at the first character that does not belong to the number; ok turns false when
    // the text does not begin with one.
    EXPECT_EQ(String("-17x").ParseInt(&ok), -17);
    EXPECT_TRUE(ok);
    EXPECT_EQ(String("x").ParseInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_FLOAT_EQ(String("2.5").ParseFloat(), 2.5f);
    EXPECT_TRUE(String("TRUE").ParseBool());
    EXPECT_TRUE(String("true").ParseBool());
    EXPECT_FALSE(String("1").ParseBool());
    // Two hex digits per channel in the order red, green, blue, alpha: 80 is 128 and 40 is 64,
    // each then divided by 255.
    const Color c = String("FF800040").ParseColor();
    EXPECT_FLOAT_EQ(c.red, 1.0f);
    EXPECT_FLOAT_EQ(c.green, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.blue, 0.0f);
    EXPECT_FLOAT_EQ(c.alpha, 64.0f / 255.0f);
}

TEST_F(StringTest, HashIsTheEngineStringHash)
{
    EXPECT_EQ(static_cast<unsigned>(String("").CalcHash()), 5381u);
    // Each step is h * 33 + c, starting from 5381, with the first character taken twice. For "abc"
    // that runs through 177670, 5863207 and 193485929 to 6385035756, which wraps to 2090068460 in
    // 32 bits.
    EXPECT_EQ(static_cast<unsigned>(String("abc").CalcHash()), 2090068460u);
    // Characters are signed bytes.
    const unsigned h = static_cast<unsigned>(String("\xE9").CalcHash());
    EXPECT_EQ(h, (5381u * 33u + 0xFFFFFFE9u) * 33u + 0xFFFFFFE9u);
}

TEST_F(StringTest, TokenizeKeepsEmptyPieces)
{
    std::vector<String> pieces;
    String("a,,b,").Tokenize(String(","), pieces);
    // Three separators give four pieces; the last is empty because the text ends with a comma.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], "");
    EXPECT_EQ(pieces[2], "b");
    EXPECT_EQ(pieces[3], "");
    pieces.clear();
    // The separator is matched as a whole, so "::" splits once and leaves no empty piece between
    // the colons.
    String("x::y").Tokenize(String("::"), pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1], "y");
    pieces.clear();
    String("whole").Tokenize(String(""), pieces);
    ASSERT_EQ(pieces.size(), 1u);
}

TEST_F(StringTest, CaseAndTrimming)
{
    String s("MiXed \xC4");
    s.ToUpper();
    // The byte 0xC4 lies outside ASCII and is left as it is in both directions.
    EXPECT_EQ(s, "MIXED \xC4");
    s.ToLower();
    EXPECT_EQ(s, "mixed \xC4");
    String t("  \tpadded \t ");
    const char* block = t.GetPointer();
    t.Trim(" \t");
    EXPECT_EQ(t, "padded");
    // Trimming shortens the text within its block, and a text trimmed to nothing keeps its block
    // too.
    EXPECT_EQ(t.GetPointer(), block);
    String r("xxkeepxx");
    r.TrimRight("x");
    EXPECT_EQ(r, "xxkeep");
    String all("xxxx");
    all.Trim("x");
    EXPECT_EQ(all, "");
    EXPECT_NE(all.GetPointer(), nullptr);
}

TEST_F(StringTest, Erasing)
{
    struct Case
    {
        int pos, count;
        const char* result;
    };
    for (const Case& c : {Case{1, 2, "adef"}, Case{0, 2, "cdef"}, Case{4, 10, "abcd"}, Case{0, 6, ""}})
    {
        String s("abcdef");
        s.Erase(c.pos, c.count);
        EXPECT_EQ(s, c.result) << c.pos << "," << c.count;
    }
    String s("abcdef");
    s.EraseLeft(10);
    EXPECT_EQ(s, "");
    s = "abcdef";
    s.EraseRight(2);
    EXPECT_EQ(s, "abcd");
}

TEST_F(StringTest, ReplaceFirstOrAll)
{
    String s("banana");
    EXPECT_EQ(s.Replace("a", "xy", 0, true), -1);
    EXPECT_EQ(s, "bxynxynxy");
    s = "banana";
    // Replacing the first match returns the index just behind the inserted text, here 1 + 2 = 3,
    // where a further search can go on. With the last argument true the result is -1.
    EXPECT_EQ(s.Replace("a", "xy", 0, false), 3);
    EXPECT_EQ(s, "bxynana");
    s = "banana";
    // The search starts at 2, so the match at 1 is passed over and the one at 3 is replaced.
    EXPECT_EQ(s.Replace("an", "AN", 2, true), -1); // equal lengths: in place
    EXPECT_EQ(s, "banANa");
    s = "aXbxc";
    EXPECT_EQ(s.ReplaceNoCase("x", "--", 0, true), -1);
    EXPECT_EQ(s, "a--b--c");
    EXPECT_EQ(s.Replace("", "y", 0, true), -1);
    EXPECT_EQ(s, "a--b--c");
}

TEST_F(StringTest, ReplaceTakesItsPatternOrReplacementFromItsOwnText)
{
    String s("abcabc");
    EXPECT_EQ(s.Replace(s.c_str() + 3, "xy"), -1); // the pattern's block is replaced
    EXPECT_EQ(s, "xyxy");
    s = "ab";
    // The replacement is read from the very text being rebuilt: "b" becomes "ab", and behind the
    // first "a" that makes "aab".
    EXPECT_EQ(s.Replace("b", s.c_str()), -1);
    EXPECT_EQ(s, "aab");
    TempString t("abcabc");
    EXPECT_EQ(t.Replace("c", t.c_str() + 4), -1);
    EXPECT_STREQ(t.c_str(), "abbcabbc");
}

TEST(TempString, LivesAtTheHighEndOfTheStringHeap)
{
    const unsigned before = StringHeapBlocks();
    {
        TempString t("temporary");
        EXPECT_TRUE(String::GetHeap()->Contains(t.GetPointer()));
        t += " text";
        EXPECT_STREQ(t.c_str(), "temporary text");
        t.Replace("t", "T", 0, true);
        EXPECT_STREQ(t.c_str(), "Temporary TexT");
        TempString copy(t);
        copy = t; // equal text: nothing happens
        EXPECT_EQ(copy.Compare(t.c_str()), 0);
        copy.CopyFrom(copy.c_str() + 10);
        EXPECT_STREQ(copy.c_str(), "TexT");
        EXPECT_EQ(copy.FindNoCase("ext"), 1);
        EXPECT_EQ(copy.FindReverse('T', INT_MAX), 3);
        EXPECT_STREQ(copy.Left(2).c_str(), "Te");
        EXPECT_STREQ(copy.Right(2).c_str(), "xT");
        copy.ToLower();
        EXPECT_STREQ((copy + TempString("!")).c_str(), "text!");
        TempString formatted = TempString::Create("%d", 7);
        EXPECT_STREQ(formatted.c_str(), "7");
    }
    EXPECT_EQ(StringHeapBlocks(), before);
}

TEST(TempString, EveryChangeOfLengthTakesANewBlock)
{
    const unsigned before = StringHeapBlocks();
    {
        TempString t("a longer text");
        struct Step
        {
            const char* name;
            void (*change)(TempString&);
            bool newBlock;
            const char* result;
        };
        // The steps run in order on one text, each starting from the result of the one before.
        // Even a shorter copy moves to a new block, while edits of equal length work in place;
        // Clear keeps the block although the length drops to 0.
        const Step steps[] = {
            {"shorter copy", [](TempString& s) { s = "short"; }, true, "short"},
            {"append", [](TempString& s) { s += "er"; }, true, "shorter"},
            {"replace, other length", [](TempString& s) { s.Replace("er", "est"); }, true, "shortest"},
            {"replace, same length", [](TempString& s) { s.Replace("st", "ST"); }, false, "shorteST"},
            {"lower case", [](TempString& s) { s.ToLower(); }, false, "shortest"},
            {"clear", [](TempString& s) { s.Clear(); }, false, ""},
        };
        for (const Step& step : steps)
        {
            const char* block = t.GetPointer();
            step.change(t);
            EXPECT_EQ(t.GetPointer() != block, step.newBlock) << step.name;
            EXPECT_STREQ(t.c_str(), step.result) << step.name;
        }
    }
    EXPECT_EQ(StringHeapBlocks(), before);
}

} // namespace
