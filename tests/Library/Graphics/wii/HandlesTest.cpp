// Texture and palette handles, immediate drawing.
#include "Library/Graphics/PaletteManager.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/wii/PaletteHandle.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/ReportCapture.h"

#include <vector>

namespace
{

using HandlesTest = GraphicsFixture;

TEST_F(HandlesTest, MipLevelsAndSizesFollowThePipeTiles)
{
    // The longer side decides the count: 256 halves to 1 in eight steps, and the full-size level
    // makes nine.
    TextureHandle levels(256, 64, FORMAT_A8R8G8B8, 0, false);
    EXPECT_EQ(levels.CalcMipLevels(0), 9);
    TextureHandle small(8, 8, FORMAT_A8R8G8B8, 4, true);
    // RGBA8 is stored in 4 x 4 tiles of 64 bytes. Level 8 x 8 takes four tiles, and 4 x 4, 2 x 2
    // and 1 x 1 take a whole tile each: 256 + 3 * 64 = 448.
    EXPECT_EQ(small.CalcTotalBytes(), 448u);
    EXPECT_EQ(GXHostGetState().texMaps[0].image, small.buffer) << "loaded into map 0 when set up";
    EXPECT_FLOAT_EQ(GXHostGetState().texMaps[0].lodBias, -1.0f);
}

TEST_F(HandlesTest, APaletteAddedTwiceSharesOneSlotUntilBothAreRemoved)
{
    PaletteManager palettes;
    std::vector<uint8_t> data(PaletteManager::PALETTE_BYTES + PaletteManager::KEY_BYTES, 0);
    data[0] = 0xF8;
    data[PaletteManager::PALETTE_BYTES] = 7; // the key
    const int slot = palettes.Add(data.data(), static_cast<unsigned>(data.size()), 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(palettes.Add(data.data(), static_cast<unsigned>(data.size()), 0), slot);
    EXPECT_EQ(palettes.GetEntry(slot).count, 2);
    // Counts the slots in use, not their users: two adds of one palette still give 1.
    EXPECT_EQ(palettes.GetCount(), 1);
    uint8_t loaded[2] = {};
    ASSERT_TRUE(GXHostReadTmem(PaletteManager::GetRegionAddress(slot), loaded, 2));
    EXPECT_EQ(loaded[0], 0xF8);
    palettes.Remove(static_cast<unsigned>(slot));
    EXPECT_EQ(palettes.GetEntry(slot).count, 1);
    palettes.Remove(static_cast<unsigned>(slot));
    EXPECT_EQ(palettes.GetEntry(slot).count, 0);
    EXPECT_EQ(palettes.GetCount(), 0);
    EXPECT_EQ(palettes.FindFreeIndex(), 0);
}

TEST_F(HandlesTest, PaletteFormatsAndShortTables)
{
    PaletteManager palettes;
    std::vector<uint8_t> data(PaletteManager::PALETTE_BYTES + PaletteManager::KEY_BYTES, 1);
    const int rgb = palettes.Add(data.data(), static_cast<unsigned>(data.size()), -1);
    EXPECT_EQ(palettes.GetEntry(rgb).handle->lutObj.format, static_cast<uint32_t>(GX_TL_RGB565));
    // The last byte belongs to the key. With the key unchanged, this Add could be matched to the
    // first slot, which holds the other format.
    data.back() = 2;
    const int ia = palettes.Add(data.data(), static_cast<unsigned>(data.size()), 0);
    EXPECT_EQ(palettes.GetEntry(ia).handle->lutObj.format, static_cast<uint32_t>(GX_TL_IA8));
    // A bare 32-byte table (16 entries): keyed by its entries, read no further.
    std::vector<uint8_t> bare(32, 9);
    const int first = palettes.Add(bare.data(), 32, 0);
    EXPECT_EQ(palettes.Add(bare.data(), 32, 0), first);
    // Byte 31 is the last of the sixteenth entry, so the key has to cover the table to its very
    // end.
    bare[31] = 10;
    EXPECT_NE(palettes.Add(bare.data(), 32, 0), first);
}

TEST_F(HandlesTest, AllSlotsInUseRefuseAThirtyThirdPalette)
{
    PaletteManager palettes;
    ScopedReportCapture reports;
    std::vector<uint8_t> bare(32, 0);
    for (int i = 0; i < PaletteManager::SLOT_COUNT; ++i)
    {
        // A first byte of its own for each table keeps them from sharing a slot, so the slots fill
        // in order from 0.
        bare[0] = static_cast<uint8_t>(i);
        ASSERT_EQ(palettes.Add(bare.data(), 32, 0), i);
    }
    bare[0] = 200;
    EXPECT_EQ(palettes.Add(bare.data(), 32, 0), -1);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
    // Slot 5 had a single user, so one Remove frees it. It is then the only free slot, and the
    // palette refused above lands there.
    palettes.Remove(5);
    EXPECT_EQ(palettes.Add(bare.data(), 32, 0), 5) << "a slot whose users are gone is reused";
}

TEST_F(HandlesTest, AfterImmediateDrawingTheVertexUnitIsBoundAgain)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetVertexUnit(nullptr, true);
    RenderImmediate::SetVertexFormat(Vertex3f_ColorRGBA8);
    RenderImmediate::Begin(PRIMITIVETYPE_POINTS, 0, 1);
    GXPosition3f32(1, 2, 3);
    GXColor4u8(1, 2, 3, 4);
    RenderImmediate::End();
    EXPECT_FALSE(RenderImmediate::beginCalled);
    EXPECT_TRUE(device.forceVertexUnitUpdate);
    const GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].vtxFmt, 1);
    // Cleared by hand, so that only the next call can set it. That call passes the unit already
    // set, which would change nothing without the device's force flag, and it uses the flag up.
    graphics.dirty[GraphicsManager::DIRTY_VERTEX_UNIT] = false;
    graphics.SetVertexUnit(nullptr, false);
    EXPECT_TRUE(graphics.dirty[GraphicsManager::DIRTY_VERTEX_UNIT]) << "bound again though unchanged";
    EXPECT_FALSE(device.forceVertexUnitUpdate);
}

} // namespace
