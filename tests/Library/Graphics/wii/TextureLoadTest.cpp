// A TIMG texture loaded in the background: its file goes into a movable
// block of a resource heap and the loader thread points the device texture
// at it under the global safe state.
#include "Console/GX/GX.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"
#include "tools/Builders/ImageWriters.h"

#include <thread>

namespace {

class TextureLoadTest : public FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        GXHostReset();
        GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
        RenderStatesCache::ResetForTests();
        GlobalSyncPoint::OnInit();
        CommonSettings::Instance().maxFps = 0;
        // The device is a member of the fixture and the manager is not, so the old pointer has to
        // return before the fixture ends.
        savedDevice = GraphicsManager::Instance().renderDevice;
        GraphicsManager::Instance().renderDevice = &device;
        std::vector<ResourceManager::ResourceHeap> heaps(1);
        heaps[0].size = 64 * 1024;
        heaps[0].id = 0;
        ResourceManager::Instance().Init(heaps, 0.001f);
    }
    void TearDown() override
    {
        ResourceManager::Instance().Exit();
        // The main thread holds the safe state during a test. It lets it go here, and the sync
        // point is set up anew for whatever runs next.
        GlobalSyncPoint::OnExit();
        GlobalSyncPoint::OnInit();
        GraphicsManager::Instance().renderDevice = savedDevice;
        CommonSettings::Instance().maxFps = 30;
        RenderStatesCache::ResetForTests();
        GXHostReset();
        FileLayerTest::TearDown();
    }

    std::vector<uint8_t> fifo = std::vector<uint8_t>(4096);
    RenderDevice device;
    RenderDevice* savedDevice = nullptr;
};

TEST_F(TextureLoadTest, TheLoaderThreadPointsTheDeviceTextureIntoTheBlock)
{
    TimgDesc desc;
    desc.groups = {{TimgImageOf(RgbaPicture(16, 16, {0, 255, 0, 255}), FORMAT_R5G6B5, false)}};
    const std::vector<uint8_t> file = BuildTimg(desc);
    PutOnDisc("data/wii/grass.timg", file);
    // The 3 and the 5 are levels and overflow action, which the checks below find again. The main
    // thread holds the safe state, which the loader needs to fill the texture, so those checks do
    // not race with it.
    Texture* texture = TextureManager::Instance().Load("data/wii/grass.timg", 3, true, false, true,
                                                       REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0, 5);
    ASSERT_NE(texture, nullptr);
    // Until its data arrives: one texel, the levels asked for, a block of
    // the file's length in whole 32s, and the overflow action kept.
    EXPECT_EQ(texture->width, 1);
    EXPECT_EQ(texture->height, 1);
    EXPECT_EQ(texture->format, FORMAT_A8R8G8B8);
    EXPECT_TRUE(texture->useAlpha);
    EXPECT_EQ(texture->mipLevels, 3);
    EXPECT_EQ(texture->memOverflowAction, 5);
    // A file of 600 bytes, for example, needs a block of 608.
    EXPECT_EQ(texture->GetLength(), (static_cast<unsigned>(file.size()) + 31u) & ~31u);
    ASSERT_TRUE(StreamingTest::WaitUntil(
        [&]
        {
            ResourceManager::Instance().Update();
            // Ready alone is not enough: the test also waits until the device texture has been
            // given its data.
            return texture->GetState() == RESOURCE_STATE_READY && texture->dataWasSet;
        }));
    ASSERT_NE(texture->handle, nullptr);
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->format, FORMAT_R5G6B5);
    unsigned char* block = texture->MovableMemory::Lock();
    // The device reads the pixels inside the block, without a copy. The lock keeps the block in
    // place while the two addresses are compared.
    EXPECT_EQ(static_cast<const TextureHandle*>(texture->handle)->texObj.image, block + texture->pixelOffset);
    texture->MovableMemory::Unlock();
    texture->RemoveReference();
}

TEST_F(TextureLoadTest, ASynchronousLoadOffTheMainThreadReadsIntoABlock)
{
    TimgDesc desc;
    desc.groups = {{TimgImageOf(RgbaPicture(8, 8, {0, 0, 255, 255}), FORMAT_A8R8G8B8, false)}};
    PutOnDisc("data/wii/sky.timg", BuildTimg(desc));
    Texture* texture = nullptr;
    // As a loader task does: inside the main thread's safe window, holding the safe state.
    GlobalSyncPoint::ReleaseSafeState();
    // The main thread has just let the safe state go. If it still held it, the thread would wait
    // for it forever and the join below would never return.
    std::thread loader(
        [&]
        {
            GlobalSyncPoint::AcquireSafeState();
            // The third argument is false, so the load is finished when the call returns and no
            // frame has to be pumped.
            texture = TextureManager::Instance().Load("data/wii/sky.timg", 1, false, false, true, REQUEST_PRIORITY_HIGH,
                                                      HEAPHINT_MEM2, 0, 7);
            GlobalSyncPoint::ReleaseSafeState();
        });
    // Joined before the main thread takes the safe state back. The join also makes the texture
    // pointer written by the other thread visible here.
    loader.join();
    GlobalSyncPoint::AcquireSafeState();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetState(), RESOURCE_STATE_READY);
    EXPECT_TRUE(texture->dataWasSet);
    EXPECT_EQ(texture->memoryBuffer, nullptr) << "no plain buffer: the block holds the file";
    unsigned char* block = texture->MovableMemory::Lock();
    ASSERT_NE(block, nullptr);
    // The same rule as for a background load: the pixels lie in the block at the offset found in
    // the file.
    EXPECT_EQ(static_cast<const TextureHandle*>(texture->handle)->texObj.image, block + texture->pixelOffset);
    texture->MovableMemory::Unlock();
    texture->RemoveReference();
}

TEST_F(TextureLoadTest, ABrokenFileLoadedInTheBackgroundEndsInTheErrorState)
{
    TimgDesc desc;
    desc.groups = {{TimgImageOf(RgbaPicture(16, 16, {0, 255, 0, 255}), FORMAT_R5G6B5, false)}};
    const std::vector<uint8_t> good = BuildTimg(desc);
    std::vector<uint8_t> badMagic = good;
    // Turns over every bit of the first byte and leaves the rest good, so only the check of the
    // file's start can refuse it.
    badMagic[0] ^= 0xFF;
    // The opposite case: the first 24 bytes are right, but the rest that they announce is not
    // there.
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + 24);
    const struct
    {
        const char* path;
        // A reference, so the two vectors above have to outlive the loop.
        const std::vector<uint8_t>& bytes;
    } cases[] = {{"data/wii/badmagic.timg", badMagic}, {"data/wii/truncated.timg", truncated}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        PutOnDisc(c.path, c.bytes);
        Texture* texture = TextureManager::Instance().Load(c.path, 1, true, false, true, REQUEST_PRIORITY_NORMAL,
                                                           HEAPHINT_MEM2, 0, 7);
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(StreamingTest::WaitUntil(
            [&]
            {
                ResourceManager::Instance().Update();
                // Waits for any end of the load, not for the error alone, so a file wrongly
                // accepted shows up as a wrong state and not as a timeout.
                return texture->GetState() != RESOURCE_STATE_LOAD_PENDING;
            }));
        EXPECT_EQ(texture->GetState(), RESOURCE_STATE_LOADING_ERROR);
        EXPECT_EQ(texture->GetLastError(), LOADING_ERROR_UNKNOWN);
        // A refused file leaves no device texture behind, so there is nothing that could point
        // into its block.
        EXPECT_EQ(texture->handle, nullptr);
        EXPECT_FALSE(texture->dataWasSet);
        texture->RemoveReference();
    }
}

TEST_F(TextureLoadTest, WithoutTheResourceManagerABackgroundLoadIsDoneAtOnce)
{
    TimgDesc desc;
    desc.groups = {{TimgImageOf(RgbaPicture(8, 8, {0, 0, 255, 255}), FORMAT_R5G6B5, false)}};
    PutOnDisc("data/wii/early.timg", BuildTimg(desc));
    // Ends the manager before the load. TearDown calls Exit again, which has to do no harm.
    ResourceManager::Instance().Exit();
    Texture* texture = TextureManager::Instance().Load("data/wii/early.timg", 1, true, false, true,
                                                       REQUEST_PRIORITY_NORMAL, HEAPHINT_MEM2, 0, 7);
    ASSERT_NE(texture, nullptr);
    // A background load was asked for, yet the texture is ready as soon as the call returns, with
    // no Update in between.
    EXPECT_EQ(texture->GetState(), RESOURCE_STATE_READY);
    ASSERT_NE(texture->handle, nullptr);
    // With no resource heap to take a block from, the file sits in a plain buffer of the texture,
    // and the device points into that.
    EXPECT_EQ(static_cast<const TextureHandle*>(texture->handle)->texObj.image,
              texture->memoryBuffer + texture->pixelOffset);
    texture->RemoveReference();
}

} // namespace
