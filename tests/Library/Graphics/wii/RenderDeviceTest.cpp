// The device on the recording pipe: video modes, tokens, presents, display
// lists and copies.
#include "Library/Graphics/3d/AttributeStream.h"
#include "Library/Graphics/3d/VertexDescriptor.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/wii/Batch.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Util/IRect.h"
#include "tests/Library/Graphics/wii/GraphicsFixture.h"
#include "tests/Support/ReportCapture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using RenderDeviceTest = GraphicsFixture;

// Sets up three consoles in turn and starts the device on each: NTSC, PAL in 16:9 and NTSC in
// progressive scan. The chosen mode object, the window size and the display copy must follow the
// settings.
TEST_F(RenderDeviceTest, VideoModesFollowTheConsoleSettings)
{
    VIHostSetTvFormat(VI_TV_NTSC);
    device.Init();
    EXPECT_EQ(device.renderMode, &RenderDevice::NtscModeObj);
    EXPECT_TRUE(device.is60HzMode);
    EXPECT_TRUE(device.isNtscMode);
    EXPECT_EQ(GraphicsManager::Instance().GetWindowWidth(), 603);
    EXPECT_EQ(GraphicsManager::Instance().GetWindowHeight(), 456);

    // Clears the video interface's settings before the next console is set up; the format has to
    // be chosen again after it and before Init, which reads it.
    VIHostReset();
    VIHostSetTvFormat(VI_TV_PAL);
    SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9);
    device.Init();
    EXPECT_EQ(device.renderMode, &RenderDevice::PalMode169Obj);
    EXPECT_FALSE(device.is60HzMode);
    EXPECT_EQ(GraphicsManager::Instance().GetWindowWidth(), 989);
    EXPECT_EQ(GraphicsManager::Instance().GetWindowHeight(), 542);
    // Two bytes a pixel over the scaled height: 640 x 542 x 2 = 693760 bytes.
    EXPECT_EQ(device.frameBufferSize, 640u * 542u * 2u);
    const GXRenderModeObj mode = VIGetConfiguredMode();
    EXPECT_EQ(mode.viTVmode, 4u);
    EXPECT_EQ(mode.xfbHeight, 542);
    EXPECT_EQ(mode.viXOrigin, 19);
    EXPECT_EQ(mode.vfilter[3], 12);
    EXPECT_EQ(GXHostGetState().dispCopyDst[1], 542) << "the display copy scales 456 lines to 542";

    VIHostReset();
    VIHostSetTvFormat(VI_TV_NTSC);
    SCHostSetProgressiveMode(1);
    VIHostSetDTVStatus(1);
    device.Init();
    // The aspect ratio set for the PAL case still holds, as VIHostReset does not touch it, so the
    // 16:9 variant is the one expected here.
    EXPECT_EQ(device.renderMode, &RenderDevice::NtscProgressiveMode169Obj);
    EXPECT_EQ(device.skipFrames, 100u) << "the interface still scans interlaced";
    EXPECT_FALSE(VIIsBlack());
}

TEST_F(RenderDeviceTest, SkippedFramesWaitForARetraceEvenWithoutVsync)
{
    CommonSettings::Instance().vsync = false;
    SCHostSetProgressiveMode(1);
    VIHostSetDTVStatus(1);
    device.Init();
    // Guards the loop below, which presents exactly this many frames.
    ASSERT_EQ(device.skipFrames, 100u);
    for (int frame = 0; frame < 100; ++frame)
    {
        // Read anew for each frame, so that every skipped present is shown to wait for one
        // retrace, not just the hundred together.
        const uint32_t before = VIGetRetraceCount();
        device.Present();
        EXPECT_EQ(VIGetRetraceCount(), before + 1) << frame;
    }
    // The skipped frames are used up after the loop, so from the 101st present on the vsync
    // setting decides again and nothing is waited for.
    const uint32_t before = VIGetRetraceCount();
    device.Present();
    EXPECT_EQ(VIGetRetraceCount(), before);
}

TEST_F(RenderDeviceTest, AnUnsupportedTvFormatIsReportedWithItsFallbackRatio)
{
    // The device is not started here: the ratio is worked out from the console settings at the
    // time of the call, so changing the aspect ratio between two calls changes the result.
    VIHostSetTvFormat(VI_TV_DEBUG);
    ScopedReportCapture reports;
    EXPECT_FLOAT_EQ(device.GetPixelRatio(), 1.0f);
    SCHostSetAspectRatio(SC_ASPECT_RATIO_16x9);
    EXPECT_FLOAT_EQ(device.GetPixelRatio(), 1.2f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Unsupported tv format: 3"));
}

TEST_F(RenderDeviceTest, TokensKeepRisingOverTheWrapAndCountOldOnesAsReached)
{
    // The register has 16 bits while tokens have 32. When the register falls from 65535 to 0 the
    // device counts a wrap, so the token goes on to 65536.
    GXHostSetDrawSyncRegister(65535);
    EXPECT_EQ(device.GetToken(), 65535u);
    GXHostSetDrawSyncRegister(0);
    EXPECT_EQ(device.GetToken(), 65536u);
    GXHostSetDrawSyncRegister(5);
    // The register's 5 after one wrap makes this 65541. A token up to 16384 ahead, here 81925, is
    // still to come; one further ahead, 81926, is taken for an old one.
    const uint32_t current = device.GetToken();
    EXPECT_FALSE(device.TokenReached(current + 16384));
    EXPECT_TRUE(device.TokenReached(current + 16385)) << "taken as an old, wrapped token";
    EXPECT_TRUE(device.TokenReached(current));
}

TEST_F(RenderDeviceTest, ALoaderWaitingForATokenWakesWhenThePipeReachesIt)
{
    device.Init();
    // Held before the token is set, so the pipe cannot pass it until the test lets go.
    GXHostHoldDrawSync(true);
    const uint32_t token = device.SetToken();
    EXPECT_FALSE(device.TokenReached(token));
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            device.WaitForToken(token, "DestroyTexture");
            done = true;
        });
    // This holds whether or not the loader has begun to wait, since done is set only after the
    // token is reached.
    EXPECT_FALSE(done.load());
    // Must come before the join, or the loader would wait for a token that never arrives and the
    // test would hang.
    GXHostHoldDrawSync(false);
    loader.join();
    EXPECT_TRUE(done.load());
}

TEST_F(RenderDeviceTest, ABufferNeverDrawnIsFreedWithoutWaiting)
{
    device.Init();
    GXHostHoldDrawSync(true); // nothing would ever be reached
    void* buffer = device.CreateVertexBuffer(100);
    // A token of 0 marks a buffer that no draw has used. DestroyBuffer then has nothing to wait
    // for, and a wait here would never end because the draw sync is held.
    EXPECT_EQ(RenderDevice::GetBufferToken(buffer), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 32, 0u);
    device.DestroyBuffer(buffer); // returns: no token to wait for
    GXHostHoldDrawSync(false);
}

TEST_F(RenderDeviceTest, PresentCopiesIntoAlternateBuffersWithTheClearValues)
{
    device.Init();
    // Drops copies logged during the start, so the list below holds those of the two presents.
    GXHostTakeCopies();
    RenderStatesCache::InitDefaults();
    // The first flag is for colour and the second for depth: the first frame clears depth alone,
    // the second clears both.
    device.SetClearFlags(false, true);
    device.Present();
    device.SetClearFlags(true, true);
    device.Present();
    const GXCopyRecords copies = GXHostTakeCopies();
    ASSERT_EQ(copies.size(), 2u);
    // The first present fills the second buffer and the next one goes back to the first, so the
    // buffer being shown is not the one written.
    EXPECT_EQ(copies[0].destination, device.frameBuffer2);
    EXPECT_EQ(copies[1].destination, device.frameBuffer1);
    EXPECT_EQ(copies[0].clearColor.r, 255);
    EXPECT_EQ(copies[0].clearColor.g, 0);
    EXPECT_EQ(copies[0].clearColor.b, 255);
    EXPECT_EQ(copies[0].clearColor.a, 255);
    EXPECT_EQ(copies[0].clearZ, 0xFFFFFFu);
    EXPECT_FALSE(copies[0].colorUpdate) << "colour cleared only with the colour flag";
    EXPECT_TRUE(copies[1].colorUpdate);
    // The copy clears even for depth alone; switching off the colour update is what keeps the
    // colour.
    EXPECT_TRUE(copies[0].clear);
    // The cached states are back.
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::ZTEST), 1u);
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::ZWRITE), 1u);
    EXPECT_TRUE(GXHostGetState().colorUpdate) << "COLOR_WRITE restored";
    EXPECT_EQ(VIGetNextFrameBuffer(), device.frameBuffer1);
}

TEST_F(RenderDeviceTest, ABatchListHoldsItsIndicesBigEndianAndDecodesToThem)
{
    // A header of 3 bytes and 30 vertices with 3 indices of 2 bytes make 183 bytes, rounded up to
    // 192, the next multiple of 32.
    EXPECT_EQ(RenderDevice::CalcLength(3, 2, 10, PRIMITIVETYPE_TRIANGLELIST), 192);
    device.Init();
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_NORMAL, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    descriptor.Add(ATTRIBUTEUSAGE_TEXTURE, ATTRIBUTETYPE_FLOAT, 2, 0, 0);
    GraphicsManager& graphics = GraphicsManager::Instance();
    AttributeStream* indices = graphics.CreateIndexStream(ATTRIBUTETYPE_U16, 40);
    uint16_t data[40];
    // As 7 and 50 share no factor, the 40 values all differ, and an index taken from the wrong
    // place shows.
    for (int i = 0; i < 40; ++i)
        data[i] = static_cast<uint16_t>(i * 7 % 50);
    ASSERT_TRUE(indices->Fill(data, indices->GetDescription(), 0, 40, LOCKFLAG_SAFE));
    // Base vertex 100, first index 5 and 10 triangles: the list starts at the sixth index, 5 x 7 %
    // 50 = 35, which is written as 135.
    Batch* batch =
        device.CreateBatch(descriptor, indices, 100, 0, 0, 5, 10, PRIMITIVETYPE_TRIANGLELIST, true);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->length, 192);
    EXPECT_EQ(batch->displayList[0], GX_TRIANGLES);
    // Bytes 1 and 2 hold the vertex count, high byte first: 10 triangles are 30 vertices.
    EXPECT_EQ(batch->displayList[1], 0);
    EXPECT_EQ(batch->displayList[2], 30);
    // Each index appears once per attribute, plus the base vertex.
    EXPECT_EQ(batch->displayList[3] << 8 | batch->displayList[4], 5 * 7 % 50 + 100);
    // The first vertex takes bytes 3 to 8, two each for position, normal and texture coordinate,
    // so this is its third index.
    EXPECT_EQ(batch->displayList[7] << 8 | batch->displayList[8], 5 * 7 % 50 + 100);

    // Arrays long enough for every index, then the log equals the index stream.
    std::vector<uint8_t> positions(200 * 12), normals(200 * 12), coords(200 * 8);
    // The pipe decodes the list by the current vertex description. It must name the same three
    // attributes as the descriptor, each with a 16-bit index, or the bytes would be split wrongly.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
    GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetArray(GX_VA_POS, positions.data(), 12, static_cast<uint32_t>(positions.size()));
    GXSetArray(GX_VA_NRM, normals.data(), 12, static_cast<uint32_t>(normals.size()));
    GXSetArray(GX_VA_TEX0, coords.data(), 8, static_cast<uint32_t>(coords.size()));
    GXHostTakePrimitives();
    device.RenderBatch(batch);
    const GXPrimitiveRecords log = GXHostTakePrimitives();
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].vertices.size(), 30u);
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ(log[0].vertices[static_cast<size_t>(i)].index[GX_VA_POS],
                  static_cast<uint32_t>((5 + i) * 7 % 50 + 100));
        EXPECT_EQ(log[0].vertices[static_cast<size_t>(i)].index[GX_VA_TEX0],
                  static_cast<uint32_t>((5 + i) * 7 % 50 + 100));
    }
    EXPECT_NE(batch->renderToken, 0u);
    device.DestroyBatch(batch);
    indices->RemoveReference();
    // A strip needs two indices more than it has triangles, but an empty one must give 0 and not
    // 2. Quads give 0 even for five of them.
    EXPECT_EQ(GraphicsManager::PrimitiveCountToIndexCount(0, PRIMITIVETYPE_TRIANGLESTRIP), 0u);
    EXPECT_EQ(GraphicsManager::PrimitiveCountToIndexCount(5, PRIMITIVETYPE_QUADS), 0u);
}

// A streamed model's block as its importer leaves it: three positions and a
// ready display list drawing them, each with a free word in front.
struct alignas(32) StreamedBlock
{
    static constexpr int LIST_BYTES = 32;
    StreamedBlock()
    {
        // The bytes are already zero here, since member initializers run before the constructor's
        // body. So the high bytes and the first index need no writing, and what follows byte 8 is
        // padding.
        unsigned char* list = List();
        list[0] = GX_TRIANGLES;
        list[2] = 3;
        list[6] = 1; // 16-bit indices 0, 1, 2, big-endian
        list[8] = 2;
    }
    // The three positions take 36 bytes from offset 32 and the list 32 bytes from offset 96. Both
    // starts are multiples of 32, and the words in front, at 28 and 92, belong to neither.
    unsigned char* Array() { return bytes + 32; }
    unsigned char* List() { return bytes + 96; }
    // Reads the four bytes just before the data, where a draw leaves its token.
    uint32_t Word(const unsigned char* data) const
    {
        uint32_t word;
        std::memcpy(&word, data - 4, 4);
        return word;
    }
    unsigned char bytes[160] = {};
};

VertexDescriptor Positions()
{
    VertexDescriptor descriptor;
    descriptor.Add(ATTRIBUTEUSAGE_POSITION, ATTRIBUTETYPE_FLOAT, 3, 0, 0);
    return descriptor;
}

AttributeStream* ReadyList(StreamedBlock& block)
{
    // The stream points into the block without copying it, so the block must outlive it. The
    // caller owns the first reference and has to remove it at the end.
    return new AttributeStream(block.List(), AttributeDescription(ATTRIBUTEUSAGE_INDEX, ATTRIBUTETYPE_U16, 1, 0),
                               StreamedBlock::LIST_BYTES / 2, true);
}

TEST_F(RenderDeviceTest, ABatchOverAReadyListHoldsItsStream)
{
    device.Init();
    StreamedBlock block;
    AttributeStream* indices = ReadyList(block);
    // The last argument is false, unlike in the test above: the stream's data already is a display
    // list, so the batch uses it in place and has to hold a reference to keep it.
    Batch* batch = device.CreateBatch(Positions(), indices, 0, 0, 3, 0, 1, PRIMITIVETYPE_TRIANGLELIST, false);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->indexStream, indices);
    EXPECT_EQ(indices->GetReferenceCount(), 2);
    device.DestroyBatch(batch);
    EXPECT_EQ(indices->GetReferenceCount(), 1);
    indices->RemoveReference();
}

TEST_F(RenderDeviceTest, ADrawStampsAStreamedModelsDataAndItsMoveWaitsForTheDraw)
{
    device.Init();
    StreamedBlock block;
    const VertexDescriptor descriptor = Positions();
    std::unique_ptr<VertexUnit> unit(GraphicsManager::Instance().CreateVertexUnit(descriptor, 3, {block.Array()}));
    AttributeStream* indices = ReadyList(block);
    Batch* batch = device.CreateBatch(descriptor, indices, 0, 0, 3, 0, 1, PRIMITIVETYPE_TRIANGLELIST, false);
    ASSERT_NE(batch, nullptr);
    device.SetActiveVertexUnit(unit.get(), false);
    // Held before the draw, so that its token stays unreached while the block is moved.
    GXHostHoldDrawSync(true);
    device.RenderBatch(batch);
    ASSERT_NE(batch->renderToken, 0u);
    // The draw writes its token in front of both the positions and the list, which is how a later
    // move or write finds out what to wait for.
    EXPECT_EQ(block.Word(block.Array()), batch->renderToken);
    EXPECT_EQ(block.Word(block.List()), batch->renderToken);

    // The block moves before the pipe has passed the draw: the loader waits.
    StreamedBlock moved = block;
    AttributeStream* positions = unit->GetVertexStream(ATTRIBUTEUSAGE_POSITION, 0);
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            // This call has to block on the token in front of the old positions, as the pipe may
            // still be reading them.
            device.SetDataPointerForStream(positions, moved.Array(), false);
            device.SetDataPointerForStream(indices, moved.List(), false);
            done = true;
        });
    // Gives the loader time to get past the calls if they did not wait. A slow thread cannot make
    // the check fail, because done stays false until then.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    GXHostHoldDrawSync(false);
    loader.join();
    EXPECT_EQ(positions->GetHandle(), moved.Array());
    // The batch keeps a pointer of its own to the list, so it is moved along by hand before the
    // next draw.
    batch->displayList = moved.List();

    // Bound again, then gone with its model: a later draw leaves its memory alone.
    GraphicsManager::Instance().SetVertexUnit(unit.get(), true);
    device.RenderBatch(batch);
    EXPECT_EQ(moved.Word(moved.Array()), batch->renderToken);
    EXPECT_EQ(moved.Word(moved.List()), batch->renderToken);
    // Destroying the unit has to unbind it from the device, or the next draw would stamp a token
    // into memory that went with the model.
    unit.reset();
    const uint32_t last = batch->renderToken;
    device.RenderBatch(batch);
    // The draw still gets a new token, which makes the unchanged word in front of the positions
    // meaningful.
    EXPECT_NE(batch->renderToken, last);
    EXPECT_EQ(moved.Word(moved.Array()), last);
    device.DestroyBatch(batch);
    indices->RemoveReference();
}

TEST_F(RenderDeviceTest, AWriteToAStreamedModelsArrayWaitsForTheDrawReadingIt)
{
    device.Init();
    StreamedBlock block;
    const VertexDescriptor descriptor = Positions();
    std::unique_ptr<VertexUnit> unit(GraphicsManager::Instance().CreateVertexUnit(descriptor, 3, {block.Array()}));
    AttributeStream* indices = ReadyList(block);
    Batch* batch = device.CreateBatch(descriptor, indices, 0, 0, 3, 0, 1, PRIMITIVETYPE_TRIANGLELIST, false);
    ASSERT_NE(batch, nullptr);
    device.SetActiveVertexUnit(unit.get(), false);
    GXHostHoldDrawSync(true);
    device.RenderBatch(batch);
    ASSERT_EQ(block.Word(block.Array()), batch->renderToken);

    std::atomic<bool> locked{false};
    std::thread writer(
        [&]
        {
            // The 36 bytes are the three positions of 12 bytes each. The lock finds the draw's
            // token in front of the array and returns once the pipe has passed it.
            device.LockBuffer(block.Array(), 0, 36, LOCKFLAG_SAFE);
            locked = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(locked.load()) << "the pipe has not passed the draw";
    GXHostHoldDrawSync(false);
    writer.join();
    EXPECT_TRUE(locked.load());
    // The result is the data's start plus the offset, here 4 bytes in.
    EXPECT_EQ(device.LockBuffer(block.Array(), 4, 36, LOCKFLAG_READONLY), block.Array() + 4);
    // Unbound first, so the device holds no unit when it is destroyed.
    device.SetActiveVertexUnit(nullptr, false);
    unit.reset();
    device.DestroyBatch(batch);
    indices->RemoveReference();

    // A block no draw has stamped has no token word in front: nothing is read there.
    std::vector<unsigned char> plain(36);
    EXPECT_EQ(device.LockBuffer(plain.data(), 0, 36, LOCKFLAG_SAFE), plain.data());
}

TEST_F(RenderDeviceTest, ABatchDestroyedWithNoDeviceLeftLetsGoOfItsStream)
{
    device.Init();
    StreamedBlock block;
    AttributeStream* indices = ReadyList(block);
    Batch* batch = device.CreateBatch(Positions(), indices, 0, 0, 3, 0, 1, PRIMITIVETYPE_TRIANGLELIST, false);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(indices->GetReferenceCount(), 2);
    GraphicsManager& graphics = GraphicsManager::Instance();
    // With no device to pass the batch to, the manager has to delete it itself, and that must also
    // drop the batch's reference to the stream.
    graphics.renderDevice = nullptr;
    graphics.DestroyBatch(batch);
    // Put back before the checks, so the teardown finds the device again whatever their result.
    graphics.renderDevice = &device;
    EXPECT_EQ(indices->GetReferenceCount(), 1) << "the batch is deleted, not dropped";
    indices->RemoveReference();
}

TEST_F(RenderDeviceTest, ACopyIntoAnI4TargetWritesFourBitTexelsAndNothingPastTheTexture)
{
    device.Init();
    RenderStatesCache::InitDefaults();
    TextureHandle target(64, 64, FORMAT_I4, 1, true);
    GXHostTakeCopies();
    // The frame is far larger than the 64 x 64 target, which at four bits a texel holds 2048
    // bytes. The copy must use the four-bit format, as a wider one would write beyond that.
    device.CopyToRenderTarget(&target, IRect(0, 0, 640, 456), IRect(), true, true, Color::BLACK);
    GXCopyRecords copies = GXHostTakeCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].format, static_cast<uint32_t>(GX_CTF_R4));
    EXPECT_TRUE(copies[0].mipmap);
    EXPECT_LE(copies[0].bytesWritten, target.CalcTotalBytes());

    // Exactly half the frame in both directions. The copy halves by filtering although the flags
    // passed are false, and fills the texture to its last byte.
    TextureHandle half(320, 228, FORMAT_A8R8G8B8, 1, true);
    device.CopyToRenderTarget(&half, IRect(0, 0, 640, 456), IRect(), false, false, Color::BLACK);
    copies = GXHostTakeCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].mipmap) << "filtered down by two";
    EXPECT_EQ(copies[0].bytesWritten, half.CalcTotalBytes());
}

} // namespace
