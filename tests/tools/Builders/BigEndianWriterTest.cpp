/*
 * Compares the writer's output with byte arrays worked out by hand, covering number order, string
 * fields, alignment and the patching of earlier bytes. Write calls chain on one writer, which
 * gathers its bytes and remembers a fault. Since a fault stays set, the calls that must fail come
 * after the checks of Ok().
 */
#include "tools/Builders/BigEndianWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

TEST(BigEndianWriter, WritesValuesMostSignificantByteFirst)
{
    BigEndianWriter w;
    // As 16 bits -2 is FF FE; as IEEE 754 singles 1.0f is 3F800000 and -2.5f is C0200000.
    w.U8(0x01).U16(0x0203).U32(0x04050607).U64(0x08090A0B0C0D0E0FULL).S16(-2).F32(1.0f).F32(-2.5f);
    EXPECT_EQ(w.Data(), (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                               0x0E, 0x0F, 0xFF, 0xFE, 0x3F, 0x80, 0x00, 0x00, 0xC0, 0x20, 0x00, 0x00}));
}

TEST(BigEndianWriter, PadsStringsToTheirFieldAndTerminatesThem)
{
    BigEndianWriter w;
    w.PaddedString("abc", 6).CString("hi").Bytes("raw");
    // The length is given because the text holds zero bytes: 6 + 3 + 3 = 12, with no terminator
    // after "raw".
    EXPECT_EQ(w.ToString(), std::string("abc\0\0\0hi\0raw", 12));
    EXPECT_TRUE(w.Ok());

    BigEndianWriter cut;
    cut.PaddedString("toolong", 4).U8(0xEE);
    EXPECT_EQ(cut.Data(), (Bytes{'t', 'o', 'o', 0, 0xEE})); // field size and terminator kept
    EXPECT_FALSE(cut.Ok());
    EXPECT_NE(cut.Fault().find("toolong"), std::string::npos);
}

TEST(BigEndianWriter, AlignsAndPatchesFieldsWrittenEarlier)
{
    BigEndianWriter w;
    w.U32(0).U8(0xAA).Align(4);
    EXPECT_EQ(w.Size(), 8u);
    w.Align(4);
    EXPECT_EQ(w.Size(), 8u); // already aligned
    w.U8(1).Align(8, 0xFF);
    EXPECT_EQ(w.Size(), 16u);
    EXPECT_EQ(w.Data()[15], 0xFF);

    EXPECT_TRUE(w.PatchU32(0, 0xDEADBEEF));
    EXPECT_TRUE(w.PatchU16(5, 0x1234));
    EXPECT_EQ(w.Data()[0], 0xDE);
    EXPECT_EQ(w.Data()[3], 0xEF);
    EXPECT_EQ(w.Data()[5], 0x12);
    EXPECT_EQ(w.Data()[6], 0x34);
    EXPECT_TRUE(w.Ok());

    const Bytes before = w.Data();
    // Bytes 13 to 16 would be written, but the last index is 15.
    EXPECT_FALSE(w.PatchU32(13, 1)); // would pass the end
    EXPECT_FALSE(w.PatchU8(16, 1));
    EXPECT_EQ(w.Data(), before);
    // An alignment of 3 adds no padding, though 16 is not a multiple of 3.
    w.Align(3);
    EXPECT_EQ(w.Data(), before);
    EXPECT_FALSE(w.Ok());
    EXPECT_NE(w.Fault().find("passes the end"), std::string::npos); // the first fault is kept
}

} // namespace
