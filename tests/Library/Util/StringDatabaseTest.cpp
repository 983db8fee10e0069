/*
 * Checks two text helpers: a table that hands out one shared copy per distinct text, and a
 * tokenizer that splits at any character of a delimiter set. The database tests compare pointers
 * and not just contents, because equal texts must yield the same pointer. The second constructor
 * argument switches reference counting on, which changes what Remove and Clear do. Where the
 * release of copies matters, StringHeapBlocks is read before and after and both counts must agree.
 */
#include "Library/Util/StringDatabase.h"
#include "Library/Memory/SmartHeap.h"
#include "Library/Util/StringTokenizer.h"
#include "tests/Support/StringHeapBlocks.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(StringDatabase, EqualTextsGiveOnePointerAndEmptyTextsTheSharedEmptyOne)
{
    StringDatabase db(64, false);
    std::string a = "path/to/file", b = "path/to/file";
    const char* first = db[a.c_str()];
    EXPECT_NE(first, a.c_str());
    EXPECT_EQ(db[b.c_str()], first);
    EXPECT_STREQ(first, "path/to/file");
    EXPECT_TRUE(String::GetHeap()->Contains(first));
    EXPECT_EQ(db[""], StringDatabase::EMPTY_STRING);
    EXPECT_EQ(db[nullptr], StringDatabase::EMPTY_STRING);
    EXPECT_EQ(db.GetSize(), 1u);
}

TEST(StringDatabase, TheHashReadsTheFirstThreeCharactersWithTheFirstTwice)
{
    StringDatabase::StringWrapper w;
    w.str = const_cast<char*>("abcdef");
    // The letters after "abc" make no difference to the result; a text shorter than three
    // characters is hashed whole, as the next check shows.
    EXPECT_EQ(static_cast<unsigned>(w.CalcHash()), 2090068460u); // the hash of "abc"
    w.str = const_cast<char*>("ab");
    EXPECT_EQ(static_cast<unsigned>(w.CalcHash()), CalcStringHash("ab"));
}

TEST(StringDatabase, TextsSharingAPrefixShareAHomeSlotAndStayApart)
{
    StringDatabase db(512, false);
    const char* one = db["texture_one"];
    const char* two = db["texture_two"];
    EXPECT_NE(one, two);
    const auto& set = db.GetSet();
    StringDatabase::StringWrapper probe;
    probe.str = const_cast<char*>("tex");
    // The hash stops after three characters, so "tex" alone leads to the home slot of both texts;
    // 511 masks the hash to one of the 512 slots.
    const unsigned home = static_cast<unsigned>(probe.CalcHash()) & 511u;
    EXPECT_EQ(set.GetNodes()[home].elementCount, 2);
    db.Remove("texture_one");
    EXPECT_EQ(db["texture_two"], two);
}

TEST(StringDatabase, ReferenceCountedTextsNeedOneRemovePerRequest)
{
    const unsigned before = StringHeapBlocks();
    {
        // The inner scope ends the database before the final count, so the text still stored at
        // that point has to be released by the destructor.
        StringDatabase db(64, true);
        const char* text = db["shared"];
        EXPECT_EQ(db["shared"], text);
        db.Remove("shared");
        EXPECT_EQ(db.GetSize(), 1u);
        db.Clear(); // holders may still use the copies: nothing happens
        EXPECT_EQ(db.GetSize(), 1u);
        db.Remove("shared");
        EXPECT_EQ(db.GetSize(), 0u);
        db.Remove("never stored");
        db["kept until the end"];
    }
    EXPECT_EQ(StringHeapBlocks(), before);
}

TEST(StringDatabase, ClearReleasesCopiesWithoutCounting)
{
    const unsigned before = StringHeapBlocks();
    StringDatabase db(64, false);
    db["a"];
    db["b"];
    db.Remove("a");
    db.Clear();
    EXPECT_EQ(db.GetSize(), 0u);
    EXPECT_EQ(StringHeapBlocks(), before);
    EXPECT_STREQ(db["b"], "b");
}

TEST(StringTokenizer, SkipsDelimiterRuns)
{
    struct Case
    {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    // Leading, trailing and doubled delimiters give no empty tokens, and without delimiters the
    // whole text is one token.
    const Case cases[] = {{"  a  b\t", " \t", {"a", "b"}},
                          {";a,,b;", ",;", {"a", "b"}},
                          {"", " \t", {}},
                          {"x|y||z", "|", {"x", "y", "z"}},
                          {"one", "", {"one"}}};
    for (const Case& c : cases)
    {
        StringTokenizer tokenizer(c.text, c.delimiters);
        ASSERT_EQ(tokenizer.TokenCount(), static_cast<int>(c.tokens.size())) << c.text;
        for (const std::string& expected : c.tokens)
            EXPECT_EQ(tokenizer.GetString(), expected.c_str());
        EXPECT_EQ(tokenizer.TokensLeft(), 0);
    }
}

TEST(StringTokenizer, ReadsNumbersAndBooleans)
{
    StringTokenizer tokenizer;
    tokenizer.Create("1.5 0 12 skip x", " ");
    // Each read consumes one token, so the calls must follow the order of the text.
    EXPECT_FLOAT_EQ(tokenizer.GetFloat(), 1.5f);
    EXPECT_FALSE(tokenizer.GetBool());
    EXPECT_TRUE(tokenizer.GetBool());
    tokenizer.SkipToken(1);
    EXPECT_FALSE(tokenizer.GetBool()); // not a number
    EXPECT_EQ(tokenizer.TokensLeft(), 0);
    EXPECT_EQ(tokenizer.GetString(), ""); // past the end: empty
    tokenizer.CreateFastSingleChar("a:b", ':');
    EXPECT_EQ(tokenizer.TokenCount(), 2);
    tokenizer.FreeStl();
    EXPECT_EQ(tokenizer.TokenCount(), 0);
}

} // namespace
