/*
 * Checks ByteStream, a cursor over a buffer owned by the caller, and EndianConvert, which reverses
 * elements in place. The stream's third argument selects the byte order: false reads big-endian,
 * true little-endian. Reads, writes and moves stay within the buffer, and a request past the end
 * sets an overrun flag that the caller can ask for afterwards.
 */
#include "Library/Util/ByteStream.h"
#include "Library/Util/wii/EndianConvert.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(ByteStream, ReadsBigEndianValuesAndAdvances)
{
    unsigned char bytes[] = {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0x01, 0x3F, 0x80, 0x00, 0x00, 0xFF};
    ByteStream stream(bytes, sizeof(bytes), false);
    EXPECT_EQ(stream.ReadU32(), 0x12345678u);
    EXPECT_EQ(stream.ReadU16(), 0xABCD);
    // A bool takes one byte (0x01). The next four, 3F 80 00 00, are the float 1.0, so the cursor
    // then stands at 4 + 2 + 1 + 4 = 11.
    EXPECT_TRUE(stream.ReadBool());
    EXPECT_EQ(stream.ReadFloat(), 1.0f);
    EXPECT_EQ(stream.GetPosition(), 11);
    EXPECT_EQ(stream.ReadU8(), 0xFF);
    EXPECT_FALSE(stream.HasOverrun());
}

TEST(ByteStream, FixEndianessReadsLittleEndianWithoutChangingTheBuffer)
{
    // The same bytes read twice give the same value: the buffer is not
    // swapped in place.
    unsigned char bytes[] = {0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB};
    const std::vector<unsigned char> before(bytes, bytes + sizeof(bytes));
    for (int pass = 0; pass < 2; ++pass)
    {
        ByteStream stream(bytes, sizeof(bytes), true);
        EXPECT_EQ(stream.ReadU32(), 0x12345678u);
        EXPECT_EQ(stream.ReadU16(), 0xABCD);
    }
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof(bytes)), before);
}

TEST(ByteStream, ReadsPastTheEndGiveZeroAndStopAtTheEnd)
{
    unsigned char bytes[] = {1, 2, 3};
    ByteStream stream(bytes, sizeof(bytes), false);
    EXPECT_EQ(stream.ReadU16(), 0x0102);
    // One byte is left and four are wanted: the result is zero, not a value made from the part
    // that is there, and the cursor goes to the end.
    EXPECT_EQ(stream.ReadU32(), 0u);
    EXPECT_TRUE(stream.HasOverrun());
    EXPECT_EQ(stream.GetPosition(), 3);

    ByteStream copy(bytes, sizeof(bytes), false);
    unsigned char out[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(copy.ReadBuffer(out, 5), 3);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 0);
    EXPECT_TRUE(copy.HasOverrun());
}

TEST(ByteStream, WritesStopAtTheEndOfTheBuffer)
{
    unsigned char bytes[4] = {};
    ByteStream stream(bytes, sizeof(bytes), false);
    EXPECT_EQ(stream.Write("abc", 3), 3);
    // One byte is free and two are offered. Write stores none of them, unlike ReadBuffer, which
    // delivers the part that fits.
    EXPECT_EQ(stream.Write("de", 2), 0);
    EXPECT_TRUE(stream.HasOverrun());
    EXPECT_EQ(bytes[3], 0);
    // The flag is cleared and the cursor put on the last byte, so the single write below fits
    // exactly.
    stream.ClearOverrun();
    stream.SetPosition(3);
    EXPECT_EQ(stream.Write(static_cast<unsigned char>('z')), 1);
    EXPECT_EQ(bytes[3], 'z');
    EXPECT_FALSE(stream.HasOverrun());
}

TEST(ByteStream, SkipAndAdvanceMoveTheCursorWithinTheBuffer)
{
    unsigned char bytes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ByteStream stream(bytes, sizeof(bytes), false);
    stream.Skip(3);
    EXPECT_EQ(*stream.GetCurrentData(), 3);
    stream.Advance(-2);
    EXPECT_EQ(stream.GetPosition(), 1);
    // The cursor is at 1; 101 lies past the end, so it stops at 8.
    stream.Skip(100);
    EXPECT_TRUE(stream.HasOverrun());
    EXPECT_EQ(stream.GetPosition(), 8);
}

TEST(ByteStream, ReadBufferCopiesWhatIsThereZeroFillsTheRestAndAdvances)
{
    struct Case
    {
        int start;
        int n;
        int count;
        std::vector<unsigned char> out; // the n bytes delivered
        bool overrun;
    };
    // In the third case the read starts at 3, where only 40 and 50 are left: the count is 2, and
    // the other two of the four bytes are zeroed. The last case starts at the end, where nothing
    // is left to copy.
    const Case cases[] = {
        {0, 1, 1, {10}, false},
        {1, 3, 3, {20, 30, 40}, false},
        {3, 4, 2, {40, 50, 0, 0}, true},
        {5, 2, 0, {0, 0}, true},
    };
    unsigned char bytes[] = {10, 20, 30, 40, 50};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        ByteStream stream(bytes, sizeof(bytes), false);
        stream.SetPosition(c.start);
        // The buffer is longer than any request and filled with 0xEE, so a write past n would
        // show.
        std::vector<unsigned char> out(8, 0xEE);
        EXPECT_EQ(stream.ReadBuffer(out.data(), c.n), c.count);
        std::vector<unsigned char> expected = c.out;
        expected.resize(8, 0xEE); // nothing written past n
        EXPECT_EQ(out, expected);
        EXPECT_EQ(stream.GetPosition(), c.start + c.count);
        EXPECT_EQ(stream.HasOverrun(), c.overrun);
    }
    // The cursor moved: the next read takes the byte after.
    ByteStream stream(bytes, sizeof(bytes), false);
    unsigned char two[2];
    stream.ReadBuffer(two, 2);
    EXPECT_EQ(stream.ReadU8(), 30);
}

TEST(ByteStream, SetPositionPastTheEndStopsAtTheEndAndReportsTheOverrun)
{
    unsigned char bytes[] = {1, 2, 3, 4};
    ByteStream stream(bytes, sizeof(bytes), false);
    // The position just after the last byte is a valid one and no overrun; 6 is past it and is
    // brought back to 4.
    stream.SetPosition(4);
    EXPECT_FALSE(stream.HasOverrun());
    stream.SetPosition(6);
    EXPECT_TRUE(stream.HasOverrun());
    EXPECT_EQ(stream.GetPosition(), 4);
    EXPECT_EQ(stream.GetBytesLeft(), 0);
    // A negative position is brought up to the start, and reading goes on from there.
    stream.SetPosition(-3);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.ReadU8(), 1);
}

// Describes one conversion of the same eight input bytes. The expected bytes cover all eight, so
// bytes after the converted elements are checked too: one element of size 4 leaves 5 to 8 as they
// were.
struct ConvertCase
{
    int elementSize;
    int count;
    std::vector<unsigned char> expected;
};

TEST(EndianConvert, ReversesEachElementInPlaceForSizes248Only)
{
    const std::vector<unsigned char> input = {1, 2, 3, 4, 5, 6, 7, 8};
    const ConvertCase cases[] = {
        {2, 4, {2, 1, 4, 3, 6, 5, 8, 7}},
        {4, 2, {4, 3, 2, 1, 8, 7, 6, 5}}, // two groups, reversed independently
        {8, 1, {8, 7, 6, 5, 4, 3, 2, 1}},
        {4, 1, {4, 3, 2, 1, 5, 6, 7, 8}},
        {3, 2, {1, 2, 3, 4, 5, 6, 7, 8}}, // size 3 does nothing
        {1, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const ConvertCase& c : cases)
    {
        // Convert works in place, so each case needs a fresh copy of the input.
        std::vector<unsigned char> data = input;
        EndianConvert::Convert(data.data(), c.elementSize, c.count);
        EXPECT_EQ(data, c.expected) << "size " << c.elementSize << " count " << c.count;
    }
}

} // namespace
