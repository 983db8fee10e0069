/*
 * Checks the exact text of a binary dump line, where unprintable bytes become dots, and the
 * cutting of text that outgrows its buffer or its given length.
 */
#include "Library/Memory/MemoryUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(MemoryUtil, BinaryLinesShowHexThenPrintableCharacters)
{
    char line[80];
    const char full[16] = {'A', 'b', 0, 1, 'z', ' ', '~', 127, 'x', 'x', 'x', 'x', 'x', 'x', 'x', '!'};
    MemoryUtil::FormatBinaryLine(full, 16, line);
    EXPECT_EQ(std::string(line), "41 62 00 01 7A 20 7E 7F 78 78 78 78 78 78 78 21  Ab..z ~.xxxxxxx!\n");
    MemoryUtil::FormatBinaryLine("hi", 2, line);
    // The 14 missing bytes are padded with three spaces each, so the text still starts at offset
    // 49.
    EXPECT_EQ(std::string(line), "68 69" + std::string(14 * 3 + 1, ' ') + " hi\n");
}

TEST(MemoryUtil, TextIsCutToTheBuffer)
{
    std::string big(5000, 'a');
    char out[MemoryUtil::TEXT_BUFFER_SIZE];
    MemoryUtil::FormatText(big.c_str(), static_cast<unsigned>(big.size()), out);
    EXPECT_EQ(std::string(out).size(), 4099u);
    MemoryUtil::FormatText("abc", 2, out);
    EXPECT_STREQ(out, "ab");
}

} // namespace
