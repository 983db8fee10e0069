/*
 * Checks WriteMotionClassifier byte for byte on a small description and on a name too long for its
 * field.
 */
#include "tools/Builders/MotionClassifierWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MotionClassifierWriter, WritesTheLayoutBigEndian)
{
    MotionClassifierDesc desc;
    desc.rejectDistance = 1.0f; // 0x3F800000
    desc.gestures = {{0x0102, "ab", {{1.0f, -2.0f, 0.5f}}}};
    const std::vector<uint8_t> expected = {
        'Z', 'M', 'C', 'L', 0x00, 0x01,         // magic, version
        0x00, 0x01,                             // one gesture
        0x3F, 0x80, 0x00, 0x00,                 // reject distance
        0x01, 0x02, 0x02, 'a', 'b',             // id, name
        0x00, 0x01,                             // one sample
        0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(WriteMotionClassifier(desc), expected);
}

TEST(MotionClassifierWriter, CutsNamesToTheirLengthField)
{
    MotionClassifierDesc desc;
    desc.gestures = {{1, std::string(300, 'x'), {}}};
    const std::vector<uint8_t> bytes = WriteMotionClassifier(desc);
    // The length is a single byte, so 300 letters are cut to 255. The sum is header, id, length
    // byte, name and sample count, which puts the length byte at 12 + 2 = 14.
    ASSERT_EQ(bytes.size(), 12u + 2 + 1 + 255 + 2);
    EXPECT_EQ(bytes[14], 255);
}

} // namespace
