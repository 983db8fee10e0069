/*
 * Checks a host implementation of the GX graphics calls by sending it drawing commands and reading
 * back what it recorded. Vertex data goes in either as display lists built byte by byte or as
 * immediate writes between GXBegin and GXEnd, and comes back decoded from GXHostTakePrimitives,
 * which also empties the log. Faulty input is judged by how far the error count rises. Other tests
 * cover draw sync tokens, palettes, break points, redirected writes, texture sizes and copies. The
 * library keeps its state outside the fixture, so each test starts from a reset.
 */
#include "Console/GX/GX.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace
{

// GoogleTest builds a new fixture for each test, so the FIFO is fresh, while the reset on both
// sides of a test clears the state the library holds globally.
class GXTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    }
    void TearDown() override { GXHostReset(); }

    // Positions as big-endian floats, three per vertex.
    static std::vector<uint8_t> Positions(const std::vector<float>& values)
    {
        // Shifting the bits out from the top gives the same bytes on a host of either byte order:
        // 1.0f becomes 3F 80 00 00.
        std::vector<uint8_t> out;
        for (float v : values)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            for (int i = 3; i >= 0; --i)
                out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
        return out;
    }

    // A list of one primitive with 16-bit indices, padded to 32 bytes.
    static std::vector<uint8_t> List(GXPrimitive type, const std::vector<uint16_t>& indices)
    {
        // The header is one command byte and a 16-bit count, high byte first. The type goes in
        // with no format bits added, so the list draws with GX_VTXFMT0.
        std::vector<uint8_t> list = {static_cast<uint8_t>(type), static_cast<uint8_t>(indices.size() >> 8),
                                     static_cast<uint8_t>(indices.size())};
        for (uint16_t i : indices)
        {
            list.push_back(static_cast<uint8_t>(i >> 8));
            list.push_back(static_cast<uint8_t>(i));
        }
        // Rounds up to whole 32-byte blocks: three indices make 3 + 6 = 9 bytes, which grow to 32.
        // The decoder has to pass over the zero bytes without reporting them.
        list.resize((list.size() + 31) / 32 * 32, 0);
        return list;
    }

    // Describes a position as a 16-bit index into entries of 12 bytes, three floats each. The
    // vector's own pointer is handed over, so the caller keeps the vector alive and unchanged
    // while lists that index it are called.
    void IndexedPositions(const std::vector<uint8_t>& array)
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetArray(GX_VA_POS, array.data(), 12, static_cast<uint32_t>(array.size()));
    }

    // As a member it outlives TearDown, so the memory given to GXInit still exists when
    // GXHostReset runs.
    std::vector<uint8_t> fifo = std::vector<uint8_t>(4096);
};

TEST_F(GXTest, DisplayListDecodesIndicesAndBigEndianArrayValues)
{
    const std::vector<uint8_t> array = Positions({0, 0, 0, 1, 2, 3, -4, 5.5f, 6});
    IndexedPositions(array);
    // The indices run backwards, so a decoder that ignored them and read the array in order would
    // fail: vertex 0 must be the third entry, -4, 5.5, 6.
    const std::vector<uint8_t> list = List(GX_TRIANGLES, {2, 1, 0});
    GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));

    const GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, GX_TRIANGLES);
    EXPECT_EQ(log[0].vtxFmt, 0);
    EXPECT_FALSE(log[0].immediate);
    ASSERT_EQ(log[0].vertices.size(), 3u);
    EXPECT_EQ(log[0].vertices[0].index[GX_VA_POS], 2u);
    // An attribute that is not in the description has no index, which is told apart from index 0.
    EXPECT_EQ(log[0].vertices[0].index[GX_VA_NRM], GX_NO_INDEX);
    EXPECT_FLOAT_EQ(log[0].vertices[0].position[0], -4.0f);
    EXPECT_FLOAT_EQ(log[0].vertices[0].position[1], 5.5f);
    EXPECT_FLOAT_EQ(log[0].vertices[1].position[2], 3.0f);
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

TEST_F(GXTest, TheLogKeepsABoundedNumberOfVerticesAndCountsEveryPrimitive)
{
    // A level's meshes send lists of thousands of vertices every frame, and in
    // the game nobody takes the log.
    const std::vector<uint8_t> array = Positions({0, 0, 0});
    IndexedPositions(array);
    const std::vector<uint8_t> list = List(GX_TRIANGLES, std::vector<uint16_t>(3000, 0));
    // Compared as a difference, so the test does not rely on the counter starting at zero.
    const uint64_t before = GXHostGetPrimitiveCount();
    for (int i = 0; i < 6; ++i)
        GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    EXPECT_EQ(GXHostGetPrimitiveCount() - before, 6u);
    const GXPrimitiveRecords log = GXHostTakePrimitives();
    // The division rounds down because a list that would cross the limit is left out whole. Six
    // lists were sent, so the equality also needs a limit that holds fewer than seven of them.
    EXPECT_EQ(log.size(), GX_HOST_MAX_RECORDED_VERTICES / 3000);
    GXCallDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    EXPECT_EQ(GXHostTakePrimitives().size(), 1u) << "taking the log frees its budget";
}

TEST_F(GXTest, FaultsInAListAreReportedAndSkippedWithoutReadingPastABuffer)
{
    const std::vector<uint8_t> array = Positions({0, 0, 0, 1, 1, 1});
    IndexedPositions(array);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> list;
    };
    // Built by hand, since List always writes a count that matches its indices. This header
    // promises 200 vertices, 400 bytes of indices, and two bytes follow.
    std::vector<uint8_t> overrun = {GX_TRIANGLES, 0, 200, 0, 0};
    std::vector<uint8_t> unknown = {0x61, 1, 2, 3, 4};
    std::vector<uint8_t> outside = List(GX_POINTS, {1, 2}); // index 2 is past the 24-byte array
    const Case cases[] = {{"overrun", overrun}, {"unknown command", unknown}, {"index outside", outside}};
    for (const Case& c : cases)
    {
        const uint32_t errors = GXHostGetErrorCount();
        // Exactly sized copies, so that a read past the end shows under ASan.
        std::vector<uint8_t> exact(c.list);
        GXCallDisplayList(exact.data(), static_cast<uint32_t>(exact.size()));
        // Asks for a rise rather than an exact number, so one fault may be reported more than
        // once. The log must stay empty even for the last case, whose first index is valid: one
        // bad vertex drops the whole primitive.
        EXPECT_GT(GXHostGetErrorCount(), errors) << c.name;
        EXPECT_TRUE(GXHostTakePrimitives().empty()) << c.name;
    }
}

TEST_F(GXTest, ImmediateVerticesDecodeAndAWrongCountIsSkipped)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);

    GXBegin(GX_LINES, GX_VTXFMT1, 2);
    GXPosition3f32(1, 2, 3);
    GXColor4u8(10, 20, 30, 40);
    GXPosition3f32(4, 5, 6);
    GXColor4u8(50, 60, 70, 80);
    GXEnd();
    GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].immediate);
    EXPECT_EQ(log[0].vtxFmt, 1);
    EXPECT_FLOAT_EQ(log[0].vertices[1].position[1], 5.0f);
    // Red lands in the top byte and alpha in the lowest: 10, 20, 30, 40 are 0A, 14, 1E, 28.
    EXPECT_EQ(log[0].vertices[0].color[0], 0x0A141E28u);

    const uint32_t errors = GXHostGetErrorCount();
    // Three vertices are announced and one is sent. The shortfall counts as a single error, and
    // the vertex that did arrive is not logged.
    GXBegin(GX_TRIANGLES, GX_VTXFMT1, 3);
    GXPosition3f32(1, 2, 3);
    GXColor4u8(0, 0, 0, 0);
    GXEnd();
    EXPECT_EQ(GXHostGetErrorCount(), errors + 1);
    EXPECT_TRUE(GXHostTakePrimitives().empty());
}

// Values of one, two and four bytes written one after another inside a
// primitive arrive in order, each whole.
TEST_F(GXTest, ImmediateValuesOfEverySizeArriveInOrder)
{
    const std::vector<uint8_t> array = Positions({1, 2, 3, 4, 5, 6});
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_U8, 0);
    GXSetArray(GX_VA_POS, array.data(), 12, static_cast<uint32_t>(array.size()));
    // Full red and full green in 5-6-5 bits. They must widen to 0xFF a channel, and the alpha the
    // format lacks is filled in as 0xFF.
    const uint16_t colours[2] = {0xF800, 0x07E0};
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    // The writes follow the hardware's attribute order: matrix index, position, colour, texture
    // coordinate. That is 1 + 2 + 2 + 2 = 7 bytes a vertex, so the 16-bit values start at odd
    // offsets. Vertex 1 sends matrix index 3 and position index 1, which picks 4, 5, 6.
    for (uint8_t v = 0; v < 2; ++v)
    {
        GXWriteU8(static_cast<uint8_t>(3 * v));
        GXPosition1x16(v);
        GXWriteU16(colours[v]);
        GXTexCoord2u8(static_cast<uint8_t>(10 + v), static_cast<uint8_t>(20 + v));
    }
    GXEnd();
    const GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].vertices.size(), 2u);
    const GXVertexRecord& second = log[0].vertices[1];
    EXPECT_EQ(log[0].vertices[0].color[0], 0xFF0000FFu);
    EXPECT_EQ(second.matrixIndex, 3);
    EXPECT_FLOAT_EQ(second.position[0], 4.0f);
    EXPECT_FLOAT_EQ(second.position[2], 6.0f);
    EXPECT_EQ(second.color[0], 0x00FF00FFu);
    EXPECT_FLOAT_EQ(second.texCoord[0][0], 11.0f);
    EXPECT_FLOAT_EQ(second.texCoord[0][1], 21.0f);
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

// A format's decoding steps are kept from primitive to primitive: each case
// sends a point, changes one thing the steps are made from (the format, the
// description, an indexed attribute's array or its stride), and sends
// another, which must decode by the change.
TEST_F(GXTest, APrimitiveAfterAChangeToItsFormatDescriptionOrArraysDecodesByIt)
{
    // Each array has its own values at index 1, so a result tells which array and stride were
    // used.
    const std::vector<uint8_t> first = Positions({1, 2, 3, 4, 5, 6, 7, 8, 9}), second = Positions({-1, -2, -3, -4, -5, -6});
    const auto direct = []
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    };
    const auto indexed = [&first]
    {
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        GXSetArray(GX_VA_POS, first.data(), 12, static_cast<uint32_t>(first.size()));
    };
    const auto floats = [] { GXPosition3f32(10, 20, 30); };
    const auto index = [] { GXWriteU8(1); };
    struct Case
    {
        const char* name;
        // Run in this order, with a GXBegin and GXEnd pair around each of the two writes and the
        // change between the pairs.
        std::function<void()> before, write, change, writeAfter;
        float expected[3];
    };
    // In the first case two fraction bits divide by 4, so 8, 12, -4 read as 2, 3, -1. In the
    // second the vertex grows by four colour bytes, which old steps would not expect. In the last,
    // a stride of 24 puts index 1 at byte 24, the third entry, which ends exactly at the array's
    // 36 bytes.
    const Case cases[] = {
        {"a format's type", direct, floats, [] { GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_S16, 2); },
         [] { GXWriteU16(8), GXWriteU16(12), GXWriteU16(static_cast<uint16_t>(-4)); }, {2, 3, -1}},
        {"the description", direct, floats,
         [] {
             GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
             GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
         },
         [] { GXPosition3f32(7, 8, 9), GXColor4u8(1, 2, 3, 4); }, {7, 8, 9}},
        {"an array's place", indexed, index,
         [&second] { GXSetArray(GX_VA_POS, second.data(), 12, static_cast<uint32_t>(second.size())); }, index,
         {-4, -5, -6}},
        {"an array's stride", indexed, index,
         [&first] { GXSetArray(GX_VA_POS, first.data(), 24, static_cast<uint32_t>(first.size())); }, index,
         {7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GXHostTakePrimitives();
        // Sets the description and position format anew, which undoes what the previous case
        // changed, such as its added colour.
        c.before();
        GXBegin(GX_POINTS, GX_VTXFMT1, 1);
        c.write();
        GXEnd();
        c.change();
        GXBegin(GX_POINTS, GX_VTXFMT1, 1);
        c.writeAfter();
        GXEnd();
        const GXPrimitiveRecords log = GXHostTakePrimitives();
        ASSERT_EQ(log.size(), 2u);
        ASSERT_EQ(log[1].vertices.size(), 1u);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(log[1].vertices[0].position[k], c.expected[k]) << "component " << k;
    }
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

TEST_F(GXTest, TokensAreWrittenAtOnceUnlessHeld)
{
    GXSetDrawSync(7);
    EXPECT_EQ(GXReadDrawSync(), 7);
    GXHostHoldDrawSync(true);
    // Held tokens leave the register at 7. Releasing the hold lets them through in order, so the
    // last one, 9, remains.
    GXSetDrawSync(8);
    GXSetDrawSync(9);
    EXPECT_EQ(GXReadDrawSync(), 7) << "the pipe has not reached them";
    GXHostHoldDrawSync(false);
    EXPECT_EQ(GXReadDrawSync(), 9);
    GXHostSetDrawSyncRegister(65535);
    EXPECT_EQ(GXReadDrawSync(), 65535);
}

TEST_F(GXTest, AWaiterWakesWhenTheRegisterChanges)
{
    GXHostSetDrawSyncRegister(1);
    std::atomic<uint16_t> seen{0};
    // The thread may begin waiting before or after the register becomes 2. Passing the last known
    // value, 1, lets the wait return in both orders; a wait for the next write alone could hang at
    // the join.
    std::thread waiter([&] { seen = GXHostWaitDrawSyncChange(1); });
    GXHostSetDrawSyncRegister(2);
    waiter.join();
    EXPECT_EQ(seen.load(), 2);
}

// At namespace scope because the callback is a plain function that receives just a name and cannot
// capture a test's locals.
GXTlutRegion g_regions[2];
// Names past the table give null, which is how the test makes a load fail.
GXTlutRegion* TlutRegionNamed(uint32_t name)
{
    return name < 2 ? &g_regions[name] : nullptr;
}

TEST_F(GXTest, PalettesLoadIntoTheRegionTheCallbackGives)
{
    GXInitTlutRegion(&g_regions[1], 0xC2000, 256 / 16);
    GXSetTlutRegionCallback(TlutRegionNamed);
    // Two 16-bit entries, high byte first, that must reach texture memory byte for byte.
    const uint8_t entries[4] = {0xF8, 0x00, 0x07, 0xE0};
    GXTlutObj tlut;
    GXInitTlutObj(&tlut, entries, GX_TL_RGB565, 2);
    GXLoadTlut(&tlut, 1);
    uint8_t out[4] = {};
    ASSERT_TRUE(GXHostReadTmem(0xC2000, out, 4));
    EXPECT_EQ(std::memcmp(out, entries, 4), 0);
    // Two of the four bytes would lie past the end, and the read is refused as a whole.
    EXPECT_FALSE(GXHostReadTmem(GX_TMEM_SIZE - 2, out, 4));

    const uint32_t errors = GXHostGetErrorCount();
    GXLoadTlut(&tlut, 5); // no region
    EXPECT_EQ(GXHostGetErrorCount(), errors + 1);
}

int g_breakPoints = 0;
void CountBreakPoint()
{
    ++g_breakPoints;
}

TEST_F(GXTest, ABreakPointCallsBackOnceWhenPassed)
{
    // The counter is global and outlives the fixture, so it is cleared here in case the test runs
    // more than once in a process.
    g_breakPoints = 0;
    GXSetBreakPtCallback(CountBreakPoint);
    uint8_t* at = static_cast<uint8_t*>(GXGetFifoWritePtr());
    // The checks need one cull mode call to write less than 20 bytes and eleven to go past them.
    // The mode never changes, so a repeated setting must still be written to the FIFO. Writes
    // beyond the mark must not call back again.
    GXEnableBreakPt(at + 20);
    GXSetCullMode(GX_CULL_NONE);
    EXPECT_EQ(g_breakPoints, 0);
    for (int i = 0; i < 10; ++i)
        GXSetCullMode(GX_CULL_NONE);
    EXPECT_EQ(g_breakPoints, 1);
}

TEST_F(GXTest, RedirectedWritesGoInOrderToMemory)
{
    // A position's or a coordinate pair's values each big end first, in
    // the order given.
    uint8_t out[52] = {};
    // No size is passed, so the buffer has to be large enough for what follows: 17 bytes up to the
    // first coordinate pair, then 12 + 8 + 8, 45 in all. The seven bytes left over are zero in
    // both arrays, so the comparison also catches writes that run on.
    GXRedirectWriteGatherPipe(out);
    GXWriteU32(0x01020304);
    GXWriteU16(0x0506);
    GXWriteF32(1.0f);
    GXWriteU8(0x07);
    GXColor4u8(8, 9, 10, 11);
    GXTexCoord2u8(12, 13);
    GXPosition3f32(2.0f, -2.0f, 0.5f);
    GXTexCoord2f32(3.0f, 0.25f);
    GXPosition2f32(-1.0f, 4.0f);
    GXRestoreWriteGatherPipe();
    const uint8_t expected[52] = {
        1, 2, 3, 4, 5, 6, 0x3F, 0x80, 0, 0, 7, 8, 9, 10, 11, 12, 13,
        0x40, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F, 0, 0, 0, // 2, -2, 0.5
        0x40, 0x40, 0, 0, 0x3E, 0x80, 0, 0,          // 3, 0.25
        0xBF, 0x80, 0, 0, 0x40, 0x80, 0, 0,          // -1, 4
    };
    EXPECT_EQ(std::memcmp(out, expected, 52), 0);
    EXPECT_TRUE(GXHostTakePrimitives().empty());
}

TEST_F(GXTest, VertexWritesOutsideAPrimitiveAreReportedAndDropped)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    const uint32_t errors = GXHostGetErrorCount();
    // One report a value, however many values a call writes.
    GXWriteU8(1);
    GXWriteU16(2);
    GXPosition3f32(7, 8, 9);
    GXTexCoord2f32(4, 5);
    GXTexCoord2u8(6, 7);
    // One each for the two single writes, then 3 + 2 + 2 for the position and the two coordinate
    // pairs, makes 9.
    EXPECT_EQ(GXHostGetErrorCount(), errors + 9);
    // None of them reaches the next primitive.
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(1, 2, 3);
    GXEnd();
    EXPECT_EQ(GXHostGetErrorCount(), errors + 9);
    const GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FLOAT_EQ(log[0].vertices[0].position[0], 1.0f);
    EXPECT_FLOAT_EQ(log[0].vertices[0].position[2], 3.0f);
}

TEST_F(GXTest, TextureSizesFollowTheTiles)
{
    // RGBA8 uses tiles of 4 by 4 texels and 64 bytes. The 8 by 8 level takes four tiles, 256
    // bytes, and the 4, 2 and 1 texel levels still take a whole tile each: 256 + 3 * 64 = 448.
    EXPECT_EQ(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, 1, 4), 448u);
    EXPECT_EQ(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, 0, 0), 256u);
    // Half a byte a texel gives 4096 / 2 = 2048, and the one-byte format below gives 4096.
    EXPECT_EQ(GXGetTexBufferSize(64, 64, GX_TF_I4, 0, 0), 2048u);
    EXPECT_EQ(GXGetTexBufferSize(64, 64, GX_CTF_R8, 0, 0), 4096u);
}

TEST_F(GXTest, CopiesAreRecordedWithTheirSettings)
{
    GXSetCopyClear(GXColor{255, 0, 255, 255}, 0xFFFFFF);
    // The source is twice the destination's size in both directions, matching the halving that the
    // mipmap flag on the next line asks for.
    GXSetTexCopySrc(0, 0, 640, 456);
    GXSetTexCopyDst(320, 228, GX_TF_RGBA8, 1);
    GXSetColorUpdate(0);
    int target = 0;
    GXCopyTex(&target, 1);
    const GXCopyRecords copies = GXHostTakeCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_FALSE(copies[0].display);
    EXPECT_EQ(copies[0].destination, &target);
    EXPECT_TRUE(copies[0].mipmap);
    EXPECT_TRUE(copies[0].clear);
    EXPECT_FALSE(copies[0].colorUpdate);
    EXPECT_EQ(copies[0].clearColor.r, 255);
    // One level is counted although the mipmap flag is set: 80 by 57 tiles of 64 bytes, 291840.
    EXPECT_EQ(copies[0].bytesWritten, GXGetTexBufferSize(320, 228, GX_TF_RGBA8, 0, 0));
}

TEST_F(GXTest, TheLatestCopiesAreKeptWhenNoneAreTaken)
{
    // More copies than are kept, taken at several counts: the latest ones,
    // in order, each time.
    GXHostSetPixels(false);
    std::vector<int> targets(3 * GX_HOST_MAX_RECORDED);
    GXSetTexCopySrc(0, 0, 8, 8);
    GXSetTexCopyDst(8, 8, GX_TF_RGBA8, 0);
    // Copies made in earlier rounds. It carries on across rounds, so each round starts at a new
    // place in targets and wraps round at its end.
    size_t made = 0;
    // One count below the limit, one just above it, and three around twice the limit, where the
    // number kept must still be the limit itself.
    for (const size_t count : {size_t{5}, GX_HOST_MAX_RECORDED + 7, 2 * GX_HOST_MAX_RECORDED - 1,
                               2 * GX_HOST_MAX_RECORDED, 2 * GX_HOST_MAX_RECORDED + 3})
    {
        SCOPED_TRACE(count);
        for (size_t i = 0; i < count; ++i)
            GXCopyTex(&targets[(made + i) % targets.size()], 0);
        const GXCopyRecords copies = GXHostTakeCopies();
        const size_t kept = std::min(count, GX_HOST_MAX_RECORDED);
        ASSERT_EQ(copies.size(), kept);
        // The oldest copy kept is count - kept places into the round. In the second round made is
        // 5 and 7 copies are dropped, so the front is target 12.
        EXPECT_EQ(copies.front().destination, &targets[(made + count - kept) % targets.size()]);
        EXPECT_EQ(copies.back().destination, &targets[(made + count - 1) % targets.size()]);
        made += count;
    }
    GXHostSetPixels(true);
}

} // namespace
