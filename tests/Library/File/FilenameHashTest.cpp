/*
 * Fixes the exact values of the path hash: a rotation by seven bits and an exclusive or for each
 * character, after case and delimiters have been levelled.
 */
#include "Library/File/Filename.h"

#include <gtest/gtest.h>

namespace {

TEST(FilenameCalcHash, RotatesAndXorsEachByte)
{
    EXPECT_EQ(Filename::CalcHash(""), 0u);
    EXPECT_EQ(Filename::CalcHash("a"), 0x61u);
    EXPECT_EQ(Filename::CalcHash("ab"), (0x61u << 7) ^ 0x62u);
    // Four bytes carry the first one's bits round past bit 31.
    const unsigned h4 = Filename::CalcHash("abcde");
    // The shift by 25 brings the top seven bits back in at the bottom. After four more characters
    // the 0x61 of the first has moved 28 bits and stands as 0x10000006.
    unsigned expect = 0;
    for (char c : std::string("abcde"))
        expect = ((expect << 7) | (expect >> 25)) ^ static_cast<unsigned char>(c);
    EXPECT_EQ(h4, expect);
}

TEST(FilenameCalcHash, IgnoresCaseAndDelimiterKind)
{
    const unsigned h = Filename::CalcHash("data/common/a.txt");
    EXPECT_EQ(Filename::CalcHash("DATA\\Common\\A.TXT"), h);
    EXPECT_EQ(Filename::CalcHash("data common a.txt"), h); // a delimiter counts as a space
    EXPECT_NE(Filename::CalcHash("data/common/b.txt"), h);
}

TEST(FilenameCalcHash, HighBytesAreSignExtended)
{
    EXPECT_EQ(Filename::CalcHash("\x80"), 0xFFFFFF80u);
    EXPECT_EQ(Filename::CalcHash("\xC4"), 0xFFFFFFC4u); // not lower-cased
    EXPECT_EQ(Filename::CalcHash("a\xFF"), ((0x61u << 7) ^ 0xFFFFFFFFu));
}

} // namespace
