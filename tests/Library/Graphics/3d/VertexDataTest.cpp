// Vertex layouts, streams with locks and conversions, and vertex units over
// device buffers (which hold the pipe's byte order).
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/GraphicsManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Checks how vertex layouts are packed, how streams lock and convert data, and how vertex units
// spread source vertices over their buffers. Data goes in through Fill in the host's byte order
// and is checked as raw big-endian bytes, or read back through Extract. The stream tests run over
// plain memory, while the unit tests create units through GraphicsManager and look into them by
// buffer handle. Lock records and shared descriptors live in static pools, so tests must give back
// what they take, and VertexUnit::OneTimeInit has to run before the unit tests.
uint32_t Be32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Both bytes are promoted to int before the shift, so the high byte is not lost; the cast then
// narrows the result again.
uint16_t Be16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// A stream over memory of its own (no device buffer), released on exit.
struct MemoryStream
{
    // bytes is declared before stream and is therefore built first, which the stream needs because
    // it is given bytes.data(). The vector must not be resized afterwards, or that pointer would
    // dangle.
    MemoryStream(const AttributeDescription& d, int count)
        : bytes(static_cast<size_t>(d.stride) * static_cast<size_t>(count)),
          stream(new AttributeStream(bytes.data(), d, count, false))
    {
        // The vector owns the memory, so the stream must not free it.
        stream->SetHandleOwner(false);
    }
    // The destructor body runs before the members are destroyed, so the stream lets go, and
    // unlocks if needed, while its bytes still exist.
    ~MemoryStream() { stream->RemoveReference(); }
    std::vector<unsigned char> bytes;
    AttributeStream* stream;
};

TEST(VertexDescriptorTest, PacksEachBufferInOrderAndCountsUsages)
{
    VertexDescriptor d;
    // Three floats take 12 bytes, so the colour word starts at 12 and the stride becomes 16 for
    // both entries. Adding an attribute updates the stride of the earlier ones in the same buffer.
    d.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    d.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
    ASSERT_EQ(d.GetDescriptionCount(), 2);
    EXPECT_EQ(d.GetDescription(0).startOffset, 0);
    EXPECT_EQ(d.GetDescription(1).startOffset, 12);
    EXPECT_EQ(d.GetDescription(0).stride, 16);
    EXPECT_EQ(d.GetDescription(1).stride, 16);
    EXPECT_EQ(d.GetBufferCount(), 1);

    // Two 16-bit values take 4 bytes, so the two texture entries bring the stride from 16 to 24.
    // They are alike except for the usage index, which counts up per usage.
    d.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 7, 0);
    d.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 7, 0);
    EXPECT_EQ(d.GetDescription(2).usageIndex, 0);
    EXPECT_EQ(d.GetDescription(3).usageIndex, 1);
    EXPECT_EQ(d.GetDescription(3).stride, 24);
    EXPECT_EQ(d.GetAttributeCount(ATTRIBUTEUSAGE_TEXTURE), 2);
    EXPECT_FALSE(d.HasAttribute(ATTRIBUTEUSAGE_NORMAL));

    // The last argument selects buffer 1, where packing starts again at offset 0 with a stride of
    // its own.
    d.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 1);
    EXPECT_EQ(d.GetDescription(4).startOffset, 0);
    EXPECT_EQ(d.GetDescription(4).stride, 12);
    EXPECT_EQ(d.GetBufferCount(), 2);
    EXPECT_EQ(d.GetDescription(0).stride, 24) << "buffer 0 keeps its stride";
    EXPECT_EQ(d.GetStartIndex(1), 4);
    // The end index is inclusive: buffer 0 holds the descriptions 0 to 3. A buffer that does not
    // exist answers -1.
    EXPECT_EQ(d.GetEndIndex(0), 3);
    EXPECT_EQ(d.GetStartIndex(2), -1);
    // A plain integer selects the count by buffer, not by usage as above: four attributes lie in
    // buffer 0.
    EXPECT_EQ(d.GetAttributeCount(0), 4);
    EXPECT_EQ(d.GetVertexSize(0), 24);
    EXPECT_EQ(d.GetVertexSize(2), -1);
    // Without an argument the sizes of the buffers are added, 24 + 12 = 36.
    EXPECT_EQ(d.GetVertexSize(), 36);

    VertexDescriptor normals;
    normals.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    // Compares one buffer of this descriptor with the other descriptor's buffer 0, so the buffer
    // numbers themselves need not agree.
    EXPECT_TRUE(d.HasLayout(1, normals));
    EXPECT_FALSE(d.HasLayout(0, normals));
    d.Reset(true);
    EXPECT_EQ(d.GetDescriptionCount(), 0);
    EXPECT_EQ(d.GetBufferCount(), 2) << "the buffer count stays";
}

TEST(AttributeStreamTest, NestedLocksKeepTheFirstRangeUntilTheLastUnlock)
{
    MemoryStream m(AttributeDescription(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0), 10);
    // The lock count is static and shared by all streams, so the test compares against its value
    // at the start.
    const int before = AttributeStream::GetLocksInUse();
    // The stride is 12, so element 2 starts at byte 24. The nested lock of element 5 succeeds but
    // still reports byte 24, not 60; a nested caller must not assume the pointer is at its own
    // start.
    ASSERT_TRUE(m.stream->Lock(2, 3, LOCKFLAG_SAFE));
    EXPECT_EQ(m.stream->GetLockedData(), m.bytes.data() + 24);
    ASSERT_TRUE(m.stream->Lock(5, 1, LOCKFLAG_SAFE));
    EXPECT_EQ(m.stream->GetLockedData(), m.bytes.data() + 24);
    m.stream->Unlock();
    EXPECT_NE(m.stream->GetLockedData(), nullptr) << "still locked";
    m.stream->Unlock();
    EXPECT_EQ(m.stream->GetLockedData(), nullptr);
    EXPECT_EQ(AttributeStream::GetLocksInUse(), before);
    m.stream->Unlock(); // without a lock: nothing
    // Eight plus five is 13, more than the ten elements, and the lock is refused instead of
    // shortened.
    EXPECT_FALSE(m.stream->Lock(8, 5, LOCKFLAG_SAFE)) << "past the end";
}

TEST(AttributeStreamTest, TheSeventeenthLockFailsAndTheRecordsComeBack)
{
    const AttributeDescription d(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0);
    // Held by pointer because a copied MemoryStream would release the same stream twice, and a
    // growing vector would have to copy it.
    std::vector<std::unique_ptr<MemoryStream>> streams;
    for (int i = 0; i < AttributeStream::LOCK_POOL_SIZE + 1; ++i)
        streams.push_back(std::make_unique<MemoryStream>(d, 4));
    for (int i = 0; i < AttributeStream::LOCK_POOL_SIZE; ++i)
        ASSERT_TRUE(streams[static_cast<size_t>(i)]->stream->Lock(0, -1, LOCKFLAG_SAFE));
    AttributeStream* last = streams.back()->stream;
    // The streams before it hold every record in the pool, so this one fails for lack of a record
    // although nothing is wrong with its range.
    EXPECT_FALSE(last->Lock(0, -1, LOCKFLAG_SAFE));
    EXPECT_EQ(last->GetLockedData(), nullptr);
    streams[3]->stream->Unlock();
    EXPECT_TRUE(last->Lock(0, -1, LOCKFLAG_SAFE)) << "a released record is used again";
    last->Unlock();
    // Fifteen streams are still locked here. A stream that kept its record on destruction would
    // shrink the pool for everything that follows.
    streams.clear(); // destroying a locked stream unlocks it
    EXPECT_EQ(AttributeStream::GetLocksInUse(), 0);
}

// One conversion: the source is given in the host's byte order, the expected result as exact bytes
// in big-endian order.
struct ConversionCase
{
    const char* name;
    AttributeDescription source;
    std::vector<unsigned char> hostSource;
    AttributeDescription target;
    std::vector<unsigned char> pipeBytes; // what the stream holds
};

template <class T> std::vector<unsigned char> Bytes(std::initializer_list<T> values)
{
    std::vector<unsigned char> out;
    for (T v : values)
    {
        unsigned char b[sizeof(T)];
        // Copying the object's bytes keeps the host's own order, so the same table works on
        // little-endian and big-endian hosts.
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
    return out;
}

TEST(AttributeStreamTest, FillConvertsTypesIntoThePipesByteOrder)
{
    using D = AttributeDescription;
    // With 7 fraction bits 1.5 becomes 1.5 * 128 = 192 = 0x00C0, while 300 * 128 = 38400 is over
    // the limit and clamps to 0x7FFF. A colour of 0.5 gives 127.5, cut to 0x7F. For the colour
    // byte, 0xE0, 0xE0 and 0xC0 carry three, three and two set top bits, which together fill all
    // eight bits; the top byte of the word is not used.
    const ConversionCase cases[] = {
        {"float to s16 frac 7", D(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0), Bytes<float>({1.5f, 300.0f}),
         D(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 7), {0x00, 0xC0, 0x7F, 0xFF}},
        {"float to s16 clamps below", D(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 1, 0), Bytes<float>({-300.0f}),
         D(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 1, 7), {0x80, 0x00}},
        {"float to u8 truncates", D(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0), Bytes<float>({2.99f, -1.0f}),
         D(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_U8, 2, 0), {0x02, 0x00}},
        {"colour floats to a word", D(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_FLOAT, 4, 0),
         Bytes<float>({1.0f, 0.5f, 0.0f, 1.0f}), D(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0),
         {0xFF, 0x7F, 0x00, 0xFF}},
        {"three colour floats get alpha 255", D(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_FLOAT, 3, 0),
         Bytes<float>({0.0f, 0.0f, 1.0f}), D(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0), {0x00, 0x00, 0xFF, 0xFF}},
        {"u32 to u16 keeps the low bits", D(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U32, 1, 0), Bytes<uint32_t>({0x12345678}),
         D(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), {0x56, 0x78}},
        {"u16 to u32 zero-extends", D(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0), Bytes<uint16_t>({0xBEEF}),
         D(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U32, 1, 0), {0x00, 0x00, 0xBE, 0xEF}},
        {"colour word to a byte", D(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0), Bytes<uint32_t>({0x00E0E0C0}),
         D(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U8, 1, 0), {0xFF}},
        {"same type copies and swaps", D(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 1, 0), Bytes<float>({1.0f}),
         D(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 1, 0), {0x3F, 0x80, 0x00, 0x00}},
        {"other pairs write nothing", D(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_S8, 1, 0), {0x7F},
         D(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_S16, 1, 0), {0x00, 0x00}},
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The stream's memory starts as zeros, which is what the unsupported pair relies on: Fill
        // still returns true there, and the zeros show that nothing was written.
        MemoryStream m(c.target, 1);
        ASSERT_TRUE(m.stream->Fill(c.hostSource.data(), c.source, 0, 1, LOCKFLAG_SAFE));
        EXPECT_EQ(m.bytes, c.pipeBytes);
    }
}

TEST(AttributeStreamTest, ExtractReadsBackIntoHostOrder)
{
    const AttributeDescription packed(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 7);
    MemoryStream m(packed, 2);
    const float uv[4] = {0.5f, -1.0f, 2.0f, 0.25f};
    ASSERT_TRUE(m.stream->Fill(uv, AttributeDescription(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0), 0, 2,
                               LOCKFLAG_SAFE));
    // The second component starts at byte 2, and -1.0 * 128 = -128 is 0xFF80 in two's complement.
    EXPECT_EQ(Be16(m.bytes.data() + 2), 0xFF80) << "-1.0 in 9.7";
    int16_t raw[4] = {};
    // The same layout is asked for, so no scaling is undone: the raw integers 64, -128 and 256
    // come back, only in host order.
    ASSERT_TRUE(m.stream->Extract(raw, packed, 0, 2));
    EXPECT_EQ(raw[0], 64);
    EXPECT_EQ(raw[1], -128);
    EXPECT_EQ(raw[2], 256);

    const AttributeDescription colour(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U8, 1, 0);
    MemoryStream c(colour, 1);
    const uint8_t byte = 0xFF;
    ASSERT_TRUE(c.stream->Fill(&byte, colour, 0, 1, LOCKFLAG_SAFE));
    uint32_t word = 0;
    ASSERT_TRUE(c.stream->Extract(&word, AttributeDescription(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0), 0, 1));
    // Packing to a byte loses the low colour bits, and they come back as zeros, so 0xFF gives
    // 0xE0, 0xE0 and 0xC0 rather than full white. The top byte is filled with 0xFF.
    EXPECT_EQ(word, 0xFFE0E0C0u);
}

TEST(AttributeStreamTest, CalcMulIsAPowerOfTwoBelowThirtyTwo)
{
    EXPECT_EQ(AttributeStream::CalcMul(0), 1.0f);
    EXPECT_EQ(AttributeStream::CalcMul(7), 128.0f);
    // Two to the power of 31 does not fit a signed 32-bit integer, so this catches a signed shift.
    // From 32 on the factor is 0 instead of a power.
    EXPECT_EQ(AttributeStream::CalcMul(31), 2147483648.0f);
    EXPECT_EQ(AttributeStream::CalcMul(32), 0.0f);
}

class VertexUnitTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so OneTimeInit has to tolerate being called again. The
    // fast-copy descriptors used below are available after it.
    void SetUp() override { VertexUnit::OneTimeInit(); }

    static VertexDescriptor PositionColor()
    {
        VertexDescriptor d;
        d.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
        d.Add(ATTRIBUTEUSAGE_COLOR, ATTRIBUTETYPE_U32, 1, 0, 0);
        return d;
    }
};

TEST_F(VertexUnitTest, AMatchingLayoutIsCopiedAtOnceInPipeOrder)
{
    const VertexDescriptor d = PositionColor();
    std::unique_ptr<VertexUnit> unit(GraphicsManager::Instance().CreateVertexUnit(d, 3));
    ASSERT_TRUE(unit->CanBeCopiedAtOnce(d));
    // Must match PositionColor byte for byte: three floats and a word make 16 bytes without
    // padding, which is what allows the copy in one go.
    struct V
    {
        float x, y, z;
        uint32_t c;
    } vertices[2] = {{1, 2, 3, 0x11223344}, {4, 5, 6, 0xAABBCCDD}};
    // Writes two vertices from vertex 1 on, so the first lands at byte 16 with its colour at 16 +
    // 12 = 28. The second starts at 32, with z at 40 and its colour at 44.
    ASSERT_TRUE(unit->Fill(vertices, d, 1, 2, LOCKFLAG_SAFE));
    const unsigned char* base = static_cast<const unsigned char*>(unit->GetHandleForBuffer(0));
    EXPECT_EQ(std::bit_cast<float>(Be32(base + 16)), 1.0f);
    EXPECT_EQ(Be32(base + 28), 0x11223344u);
    EXPECT_EQ(std::bit_cast<float>(Be32(base + 40)), 6.0f);
    EXPECT_EQ(Be32(base + 44), 0xAABBCCDDu);
    // Fill locks the buffer itself and must leave it unlocked; -1 means that no buffer is locked.
    EXPECT_EQ(unit->GetLockedBuffer(), -1);
    // Starting at 2 with two vertices would need four, but the unit holds three.
    EXPECT_FALSE(unit->Fill(vertices, d, 2, 2, LOCKFLAG_SAFE)) << "past the end";
}

TEST_F(VertexUnitTest, OtherLayoutsFillAttributeByAttributeConverting)
{
    // Unit: positions in buffer 0, packed 9.7 uvs in buffer 1.
    VertexDescriptor unitLayout;
    unitLayout.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    unitLayout.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_S16, 2, 7, 1);
    std::unique_ptr<VertexUnit> unit(GraphicsManager::Instance().CreateVertexUnit(unitLayout, 2));
    // Source: uv floats, position, and a normal the unit does not have.
    VertexDescriptor source;
    source.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0);
    source.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    source.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    // Two vertices of eight floats each: uv, position, normal. The uv comes first, unlike in the
    // unit, so attributes have to be matched by usage and not by position.
    const float data[16] = {0.5f, 1.0f, 7, 8, 9, 0, 1, 0, 2.0f, 0.0f, 10, 11, 12, 0, 1, 0};
    ASSERT_FALSE(unit->CanBeCopiedAtOnce(source));
    // Succeeds although the unit has no place for the normals; an attribute without a counterpart
    // is skipped and is not an error.
    ASSERT_TRUE(unit->Fill(data, source, 0, 2, LOCKFLAG_SAFE));
    const unsigned char* positions = static_cast<const unsigned char*>(unit->GetHandleForBuffer(0));
    const unsigned char* uvs = static_cast<const unsigned char*>(unit->GetHandleForBuffer(1));
    // Buffer 0 holds positions only, 12 bytes apart, so byte 12 is x of the second vertex.
    EXPECT_EQ(std::bit_cast<float>(Be32(positions + 12)), 10.0f);
    EXPECT_EQ(Be16(uvs), 64);
    EXPECT_EQ(Be16(uvs + 2), 128);
    // One packed uv pair takes 4 bytes, so this is u of the second vertex: 2.0 * 128 = 256.
    EXPECT_EQ(Be16(uvs + 4), 256);
    EXPECT_EQ(unit->FindIndex(source.GetDescription(2)), -1);
}

TEST_F(VertexUnitTest, SkinnedVerticesDropTheirTwoWordsOnTheFastPath)
{
    const VertexDescriptor* from = VertexUnit::GetFastCopySourceDesc();
    const VertexDescriptor* to = VertexUnit::GetFastCopyTargetDesc();
    ASSERT_NE(from, nullptr);
    // The source is 12 + 8 + 12 + 4 = 36 bytes per vertex. Leaving out the two words takes away 8,
    // which gives the target's 28.
    EXPECT_EQ(from->GetVertexSize(0), 36);
    EXPECT_EQ(to->GetVertexSize(0), 28);
    std::unique_ptr<VertexUnit> unit(GraphicsManager::Instance().CreateVertexUnit(*to, 2));
    unsigned char source[72];
    for (int v = 0; v < 2; ++v)
    {
        unsigned char* s = source + 36 * v;
        const float position[3] = {1.0f + static_cast<float>(v), 2, 3};
        // An easily recognised pattern that no other field contains, so any trace of it in the
        // output is found by the loop at the end.
        const uint32_t words[2] = {0xDEADBEEF, 0xDEADBEEF};
        const float normal[3] = {0, 1, 0};
        const int16_t uv[2] = {128, -128};
        std::memcpy(s, position, 12);
        std::memcpy(s + 12, words, 8);
        std::memcpy(s + 20, normal, 12);
        std::memcpy(s + 32, uv, 4);
    }
    ASSERT_TRUE(unit->Fill(source, *from, 0, 2, LOCKFLAG_SAFE));
    const unsigned char* out = static_cast<const unsigned char*>(unit->GetHandleForBuffer(0));
    EXPECT_EQ(std::bit_cast<float>(Be32(out + 28)), 2.0f) << "second vertex at 28 bytes";
    // The normal moves from byte 20 to byte 12 once the words are gone, which puts its y at 16.
    EXPECT_EQ(std::bit_cast<float>(Be32(out + 16)), 1.0f) << "normal y follows the position";
    EXPECT_EQ(Be16(out + 24), 128);
    EXPECT_EQ(Be16(out + 26), 0xFF80);
    // Tests every byte offset of the two 28-byte vertices, not just aligned ones, so a shifted
    // copy of the words would be noticed as well.
    for (int i = 0; i + 4 <= 56; ++i)
        EXPECT_NE(Be32(out + i), 0xDEADBEEFu) << "dropped words never reach the unit";
}

TEST_F(VertexUnitTest, EqualLayoutsShareOneDescriptorUntilTheLastRelease)
{
    // The table may already hold descriptors, so the test checks only the change against this
    // count.
    const int before = VertexUnit::GetSharedDescriptorCount();
    VertexDescriptor d = PositionColor();
    // The tangent makes this layout differ from the plain position and colour one, so that it adds
    // an entry of its own.
    d.Add(ATTRIBUTEUSAGE_TANGENT, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    const VertexDescriptor* a = VertexUnit::AcquireVertexDescriptor(d);
    // Passes a temporary copy, so a match can only come from comparing contents, not addresses.
    const VertexDescriptor* b = VertexUnit::AcquireVertexDescriptor(VertexDescriptor(d));
    EXPECT_EQ(a, b);
    EXPECT_EQ(VertexUnit::GetSharedDescriptorCount(), before + 1);
    {
        // The unit takes its own share of the same descriptor and gives it back at the end of this
        // block, leaving the two references acquired by hand.
        std::unique_ptr<VertexUnit> unit(GraphicsManager::Instance().CreateVertexUnit(d, 1));
        EXPECT_EQ(unit->GetSharedDescriptor(), a);
    }
    VertexUnit::ReleaseVertexDescriptor(a);
    // One of the two references is still held, so the entry stays until the second release; each
    // acquire needs its own release.
    EXPECT_EQ(VertexUnit::GetSharedDescriptorCount(), before + 1);
    VertexUnit::ReleaseVertexDescriptor(b);
    EXPECT_EQ(VertexUnit::GetSharedDescriptorCount(), before);
    VertexUnit::ReleaseVertexDescriptor(nullptr);
}

TEST_F(VertexUnitTest, AUnitLocksWholeVerticesOfOneBuffer)
{
    const VertexDescriptor d = PositionColor();
    std::unique_ptr<VertexUnit> unit(GraphicsManager::Instance().CreateVertexUnit(d, 4));
    // The arguments are buffer, first vertex and count. Vertex 1 starts at 16, one full stride
    // into the buffer.
    ASSERT_TRUE(unit->Lock(0, 1, 2, LOCKFLAG_SAFE));
    EXPECT_EQ(unit->GetLockedData(), static_cast<unsigned char*>(unit->GetHandleForBuffer(0)) + 16);
    EXPECT_FALSE(unit->Lock(1, 0, 1, LOCKFLAG_SAFE)) << "no buffer 1";
    unit->Unlock();
    EXPECT_EQ(unit->GetLockedBuffer(), -1);
    EXPECT_EQ(unit->GetLockedData(), nullptr);
    // An attribute's stream keeps its offset inside the vertex, 12 for the colour behind the
    // position. Asking for a second colour gives null, which callers must check.
    EXPECT_EQ(unit->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 0)->GetDescription().startOffset, 12);
    EXPECT_EQ(unit->GetVertexStream(ATTRIBUTEUSAGE_COLOR, 1), nullptr);
}

} // namespace
