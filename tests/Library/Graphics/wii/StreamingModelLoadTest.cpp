// Streamed models loaded through the resource manager and the loader
// thread: texture counters of counting loads, texture tasks
// and the order they fill a material in, materials and models that go while
// their work waits, and loads, draws and flushes running side by side.
#include "Console/GX/GX.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/3d/VertexUnit.h"
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Graphics/RenderDevice.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Streaming/RequestScheduler.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Library/Graphics/wii/PrimitiveRecords.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"
#include "tools/Builders/GimgTextureIndexWriter.h"
#include "tools/Builders/GimgWriter.h"
#include "tools/Builders/ImageWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The fixture puts small models and textures on the test disc and runs the real path over them:
// Load queues work, the loader thread does it, and PumpUntil runs frames until a condition holds.
// The device and the heaps are set up before a load can start. Most of what is touched here is a
// process-wide singleton, so SetUp and TearDown must put back the same things. A model from Load
// carries a reference that the test drops with RemoveReference, and most tests then pump until the
// loader is idle.
class StreamingModelLoadTest : public FileLayerTest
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
        // The graphics manager outlives the fixture while the device is a member of it, so the old
        // pointer is kept and put back before the member goes.
        savedDevice = GraphicsManager::Instance().renderDevice;
        GraphicsManager::Instance().renderDevice = &device;
        device.Init();
        RenderStatesCache::InitDefaults();
        VertexUnit::OneTimeInit();

        // Both models name the same stone texture, which lets the counter tests tell one counter
        // per texture from one per model.
        PutModel("models/hall.gimg", {"stone", "moss"});
        PutModel("models/tower.gimg", {"stone"});
        // Paired by index with the names below, so stone is {200, 80, 40}; the loop's 5 must match
        // the length of both arrays.
        const unsigned char shades[][3] = {{200, 80, 40}, {40, 160, 60}, {30, 30, 220}, {250, 250, 0}, {0, 0, 0}};
        const char* textures[] = {"stone", "moss", "a", "b", "c"};
        for (size_t i = 0; i < 5; ++i)
        {
            TimgDesc desc;
            desc.groups = {{TimgImageOf(RgbaPicture(8, 8, {shades[i][0], shades[i][1], shades[i][2], 255}),
                                        FORMAT_R5G6B5, false)}};
            PutOnDisc(std::string("tex/") + textures[i] + ".timg", BuildTimg(desc));
        }
        // The index lists its models by bare file name and must name the same textures as the two
        // files above. Models that a test adds itself are not in it, and Counter finds nothing for
        // them.
        const std::vector<uint8_t> index = GimgTextureIndexWriter::Write(
            {{"hall.gimg", {"stone", "moss"}, {}}, {"tower.gimg", {"stone"}, {}}}, false);
        ASSERT_TRUE(manager.GetTextureInfo().LoadFromMemory(index.data(), static_cast<unsigned>(index.size()),
                                                            "gimgtimg.str"));
        // A load picks its heap by id. Only loads into id 0 raise texture counters in these tests;
        // id 1 is there to show a load that raises none.
        std::vector<ResourceManager::ResourceHeap> heaps(2);
        heaps[0].size = 256 * 1024;
        heaps[0].id = 0;
        heaps[1].size = 64 * 1024;
        heaps[1].id = 1;
        ResourceManager::Instance().Init(heaps, 0.001f);
    }
    void TearDown() override
    {
        // Models go before the heaps that hold their blocks. The last test of this file runs the
        // two steps the other way round.
        manager.OnLevelExit();
        ResourceManager::Instance().Exit();
        GlobalSyncPoint::OnExit(); // the main thread lets the global lock go
        // Set up again at once, so that whatever runs next in this process finds the sync point
        // ready.
        GlobalSyncPoint::OnInit();
        RenderQueue::Instance().OnLevelExit();
        // Must come before the fixture's members are destroyed, or the manager would keep a
        // pointer to a dead device.
        GraphicsManager::Instance().renderDevice = savedDevice;
        CommonSettings::Instance().maxFps = 30;
        RenderStatesCache::ResetForTests();
        GXHostReset();
        FileLayerTest::TearDown();
    }

    // A model file of one quad drawn with one material of these textures.
    void PutModel(const std::string& path, const std::vector<std::string>& textures)
    {
        GimgFileDesc file;
        file.materials.push_back({"Granite", textures});
        file.models.push_back({"Hall", {GimgWriter::Quad("Rock", Vector3(0, 0, 0), 1.0f, true, true)}});
        PutOnDisc(path, GimgWriter::Write(file));
    }
    // Fixes the arguments that the tests do not vary. The default heap id 0 is the one whose loads
    // count textures.
    StreamingModel* Load(const char* path, bool async, int heapId = 0)
    {
        return manager.Load(path, "tex/", async, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, heapId, 0, nullptr);
    }
    // Runs frames until the condition holds (at most ten seconds).
    static bool PumpUntil(const std::function<bool()>& condition)
    {
        return StreamingTest::WaitUntil(
            [&]
            {
                // Update runs before the condition, so the condition sees what this frame
                // finished. It is called once per round and may do work of its own, as the drawing
                // test does.
                ResourceManager::Instance().Update();
                return condition();
            });
    }
    static bool LoaderIdle()
    {
        RequestScheduler* scheduler = ResourceManager::Instance().GetScheduler();
        // The order matters: a task that leaves the queue between the first two questions can
        // still be seen executing, while asking the other way round could miss it in both places.
        // The pending count covers loads that the resource manager has not finished.
        return !scheduler->IsTaskQueued() && !scheduler->IsTaskExecuting() &&
               ResourceManager::Instance().GetPendingCount() == 0;
    }
    static bool Settled(StreamingModel* model)
    {
        // The model's file and its textures finish at different times, so both are asked. A
        // texture that failed also counts as finished, so this does not mean that the textures are
        // good.
        return model->GetState() == RESOURCE_STATE_READY && model->AreTexturesReady();
    }
    static std::string TextureFile(const char* name)
    {
        // Textures are named by their resolved path, so expected names go through the same lookup
        // instead of being spelled out.
        return TextureManager::Instance().GetDataPath(String::Create("tex/%s", name).c_str()).c_str();
    }
    // The counter slot of a texture of a model file.
    unsigned Counter(const char* model, const char* texture)
    {
        std::vector<const char*> names;
        std::vector<unsigned short*> slots;
        manager.GetTextureInfo().GetTextures(model, names, slots);
        for (size_t i = 0; i < names.size(); ++i)
            if (std::string(names[i]) == texture)
                return *slots[i];
        // A texture that is not in the index gives a value no test expects, so a misspelt name
        // cannot pass for a counter of 0.
        return 0xDEAD;
    }
    // Names in slot order, the order in which the tasks added the textures to the material.
    static std::vector<std::string> TextureNames(const BaseMaterial* material)
    {
        std::vector<std::string> names;
        for (const Texture* texture : material->textures)
            names.push_back(texture->GetName());
        return names;
    }
    // The request list belongs to a singleton and may hold entries from before the test, so
    // callers compare with a count taken first. The name is the one asked for, such as tex/a, not
    // the resolved path.
    static size_t TextureRequests(const char* file)
    {
        size_t count = 0;
        for (const TextureManager::LoadRequest& request : TextureManager::Instance().requests)
            count += std::strcmp(request.fileName.c_str(), file) == 0 ? 1 : 0;
        return count;
    }

    StreamingModelManager& manager = StreamingModelManager::Instance();
    // Handed to GXInit as raw memory, so it has to live as long as the test draws.
    std::vector<uint8_t> fifo = std::vector<uint8_t>(4096);
    RenderDevice device;
    RenderDevice* savedDevice = nullptr;
};

TEST_F(StreamingModelLoadTest, AnAsyncLoadWithHeapZeroCountsItsTexturesAndOnlyItsOwnReleaseLowersThem)
{
    StreamingModel* hall = Load("models/hall.gimg", true, 0);
    ASSERT_NE(hall, nullptr);
    // Read before any frame has run: the counters go up within Load, not when the data arrives.
    EXPECT_EQ(Counter("hall.gimg", "stone"), 1u);
    EXPECT_EQ(Counter("hall.gimg", "moss"), 1u);

    StreamingModel* tower = Load("models/tower.gimg", true, 1);
    ASSERT_NE(tower, nullptr);
    // Stone has one slot, shared by both models. The 1 is the hall's; had the tower's load
    // counted, it would read 2.
    EXPECT_EQ(Counter("tower.gimg", "stone"), 1u) << "another heap id counts nothing";

    ASSERT_TRUE(PumpUntil([&] { return Settled(hall) && Settled(tower); }));
    // The heap id given to Load decides which heap the block comes from: 0 for the hall, 1 for the
    // tower.
    EXPECT_EQ(hall->MovableMemory::GetHeap(), ResourceManager::Instance().GetHeap(0));
    EXPECT_EQ(tower->MovableMemory::GetHeap(), ResourceManager::Instance().GetHeap(1));
    EXPECT_EQ(hall->GetImageAddress(), hall->MovableMemory::Lock()) << "drawn from its block";
    hall->MovableMemory::Unlock();

    tower->RemoveReference();
    ASSERT_TRUE(PumpUntil([&] { return manager.GetModelCount() == 1; }));
    // The tower raised nothing, so its going must leave the hall's 1 alone; lowering it here would
    // give 0 while the hall still uses the texture.
    EXPECT_EQ(Counter("hall.gimg", "stone"), 1u) << "a release lowers only what its load raised";
    hall->RemoveReference();
    ASSERT_TRUE(PumpUntil([&] { return manager.GetModelCount() == 0; }));
    EXPECT_EQ(Counter("hall.gimg", "stone"), 0u);
    EXPECT_EQ(Counter("hall.gimg", "moss"), 0u);
}

TEST_F(StreamingModelLoadTest, TextureTasksFillAMaterialInFileOrderOnTheLoaderAndInReverseFromTheMainThread)
{
    PutModel("models/async.gimg", {"a", "b", "c"});
    PutModel("models/sync.gimg", {"a", "b", "c"});
    // Taken before the load, so that the check below counts only the request made by this test.
    const size_t requestsBefore = TextureRequests("tex/a");
    StreamingModel* async = Load("models/async.gimg", true);
    ASSERT_NE(async, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Settled(async); }));
    EXPECT_EQ(TextureNames(async->GetMaterial(0)),
              (std::vector<std::string>{TextureFile("a"), TextureFile("b"), TextureFile("c")}));
    EXPECT_FALSE(async->GetTexturesError());
    EXPECT_EQ(TextureRequests("tex/a"), requestsBefore + 1) << "one task, one texture load";
    for (const Texture* texture : async->GetMaterial(0)->textures)
        EXPECT_EQ(texture->GetState(), RESOURCE_STATE_READY) << texture->GetName();

    // The file lists a, b, c as before, but this time it is interpreted on the calling thread, and
    // the slots fill last name first. Code that relies on slot order therefore depends on which
    // thread loaded the model.
    StreamingModel* sync = Load("models/sync.gimg", false);
    ASSERT_NE(sync, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Settled(sync); }));
    EXPECT_EQ(TextureNames(sync->GetMaterial(0)),
              (std::vector<std::string>{TextureFile("c"), TextureFile("b"), TextureFile("a")}));
    async->RemoveReference();
    sync->RemoveReference();
    EXPECT_TRUE(PumpUntil([&] { return LoaderIdle() && manager.GetModelCount() == 0; }));
}

TEST_F(StreamingModelLoadTest, AModelDestroyedWhileItsTextureTasksWaitLoadsNoTexture)
{
    // The main thread holds the global lock: the loader's texture tasks wait
    // for it while the model, and with it its materials, goes.
    const size_t requestsBefore = TextureRequests("tex/stone");
    // A synchronous load, so the material already exists when Load returns, while its texture
    // tasks are still waiting.
    StreamingModel* hall = Load("models/hall.gimg", false);
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(hall->GetMaterialCount(), 1u);
    hall->RemoveReference();
    // Checked without a frame in between: dropping the last reference of a loaded model removes it
    // at once.
    EXPECT_EQ(manager.GetModelCount(), 0u);
    // Pumping lets the waiting tasks through. They have to notice that their material is gone and
    // end without asking for a texture.
    ASSERT_TRUE(PumpUntil(&LoaderIdle));
    EXPECT_EQ(TextureRequests("tex/stone"), requestsBefore);
    // Not only was no request made, the manager holds no entry under the resolved name either.
    EXPECT_EQ(TextureManager::Instance().FindIndex(TextureFile("stone").c_str()), -1);
}

TEST_F(StreamingModelLoadTest, AModelReleasedWhileItsLoadIsQueuedGoes)
{
    for (bool cancel : {false, true})
    {
        SCOPED_TRACE(cancel ? "cancelled, as a sector unloading does" : "released only");
        StreamingModel* hall = Load("models/hall.gimg", true);
        ASSERT_NE(hall, nullptr);
        // The group id is read from the model, so the cancel has to come before the reference is
        // dropped.
        if (cancel)
            ResourceManager::Instance().CancelGroup(hall->GetGroupId());
        hall->RemoveReference();
        EXPECT_TRUE(PumpUntil([&] { return LoaderIdle() && manager.GetModelCount() == 0; }));
        EXPECT_EQ(ResourceManager::Instance().GetLoadedCount(), 0u);
        // Load had already raised the counter, so it has to come down again even if the data never
        // arrived. The second pass also starts from this zero.
        EXPECT_EQ(Counter("hall.gimg", "stone"), 0u);
    }
}

TEST_F(StreamingModelLoadTest, ModelsInterpretedOnTheLoaderWhileTheMainThreadQueuesDrawsAndFlushes)
{
    std::vector<StreamingModel*> models;
    for (int i = 0; i < 8; ++i)
    {
        const std::string path = "models/m" + std::to_string(i) + ".gimg";
        PutModel(path, {"stone", "moss"});
        models.push_back(Load(path.c_str(), true));
        ASSERT_NE(models.back(), nullptr);
        // Draws every model loaded so far, 1 in the first round and 8 in the last, while the
        // loader may be interpreting any of them. Render has to cope with a model that has no
        // meshes yet.
        for (StreamingModel* model : models)
            model->Render();
        RenderQueue::Instance().Flush(0);
        ResourceManager::Instance().Update();
    }
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            bool all = true;
            for (StreamingModel* model : models)
            {
                // Drawn before the check, so every model is drawn in every frame, even after an
                // earlier one has turned out not to be ready.
                model->Render();
                all = all && Settled(model);
            }
            RenderQueue::Instance().Flush(0);
            return all;
        }));
    // Throws away what the frames above drew, so that the count below belongs to one pass: 8
    // models of one quad with one material give 8 primitives.
    GXHostTakePrimitives();
    for (StreamingModel* model : models)
        model->Render();
    RenderQueue::Instance().Flush(0);
    EXPECT_EQ(GXHostTakePrimitives().size(), models.size());
    for (StreamingModel* model : models)
        model->RemoveReference();
    EXPECT_TRUE(PumpUntil([&] { return LoaderIdle() && manager.GetModelCount() == 0; }));
}

TEST_F(StreamingModelLoadTest, ASynchronousLoadGoesIntoABlockThatAModelHeldPastTheLevelKeeps)
{
    StreamingModel* hall = Load("models/hall.gimg", false);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->MovableMemory::GetHeap(), ResourceManager::Instance().GetHeap(0));
    // Points into the model's own mesh list, so it stays usable only while the test holds its
    // reference to the hall.
    StreamingMesh* rock = hall->children.at(0)->meshes.at(0);
    GXHostTakePrimitives();
    rock->Render(nullptr);
    const GXPrimitiveRecords before = GXHostTakePrimitives();
    ASSERT_EQ(before.size(), 1u);

    manager.OnLevelExit();
    // The manager has let the model go, yet the test's reference keeps the object, its block and
    // the mesh alive.
    EXPECT_EQ(manager.GetModelCount(), 0u);
    rock->Render(nullptr);
    const GXPrimitiveRecords after = GXHostTakePrimitives();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(SamePositions(after[0], before[0])) << "still drawn from the model's own block";
    hall->RemoveReference();
    EXPECT_TRUE(PumpUntil(&LoaderIdle));
}

TEST_F(StreamingModelLoadTest, ABrokenTextureFileIsSeenAsAFailureAndCountsAsSettled)
{
    // 64 equal bytes replace the good moss file from SetUp. The hall uses moss and stone and the
    // tower only stone, so one broken file must show in one model and not in the other.
    std::vector<uint8_t> broken(64, 0xAB);
    PutOnDisc("tex/moss.timg", broken);
    StreamingModel* hall = Load("models/hall.gimg", true);
    StreamingModel* tower = Load("models/tower.gimg", true);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(tower, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Settled(hall) && Settled(tower); }));
    EXPECT_TRUE(hall->GetTexturesError());
    EXPECT_FALSE(tower->GetTexturesError());
    const BaseMaterial* material = hall->GetMaterial(0);
    ASSERT_EQ(material->GetTextureCount(), 2u);
    for (const Texture* texture : material->textures)
    {
        const bool moss = std::string(texture->GetName()) == TextureFile("moss");
        EXPECT_EQ(texture->GetState(), moss ? RESOURCE_STATE_LOADING_ERROR : RESOURCE_STATE_READY)
            << texture->GetName();
    }
    hall->RemoveReference();
    tower->RemoveReference();
    EXPECT_TRUE(PumpUntil([&] { return LoaderIdle() && manager.GetModelCount() == 0; }));
}

TEST_F(StreamingModelLoadTest, TheResourceHeapsEndingFirstTakeTheirBlocksFromTheHeldModelsAndTextures)
{
    StreamingModel* hall = Load("models/hall.gimg", true);
    ASSERT_NE(hall, nullptr);
    // Waits for the loader as well, so that no task is still at work in the heaps when they end.
    ASSERT_TRUE(PumpUntil([&] { return Settled(hall) && LoaderIdle(); }));
    Texture* stone = hall->GetMaterial(0)->GetTexture(0);
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(stone->handle, nullptr);
    ASSERT_FALSE(hall->children.empty());

    // Ends the heaps while the hall and its texture are still referenced. TearDown calls Exit once
    // more, so a second call has to be harmless.
    ResourceManager::Instance().Exit();
    EXPECT_EQ(hall->GetImageAddress(), nullptr);
    EXPECT_EQ(hall->MovableMemory::GetHeap(), nullptr);
    EXPECT_TRUE(hall->children.empty()) << "nothing is left that reads the freed image";
    // The material outlives the image, which is why its texture can still be looked at below.
    EXPECT_EQ(hall->GetMaterialCount(), 1u);
    EXPECT_EQ(stone->handle, nullptr) << "no device texture points into the freed block";
    EXPECT_FALSE(stone->dataWasSet);
    GXHostTakePrimitives();
    // An emptied model may still be asked to draw; it queues nothing.
    hall->Render();
    RenderQueue::Instance().Flush(0);
    EXPECT_TRUE(GXHostTakePrimitives().empty());
    // The last release comes after the heap has gone, so it must not reach for the block again.
    hall->RemoveReference();
}

} // namespace
