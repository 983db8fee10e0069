// The streamed-model manager: models shared by path, callbacks, read-ahead
// of model files and of textures counted per loading model, refused and
// missing files, and the level's texture index.
#include "Library/File/FileBuffer.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/ModelStreaming/StreamingModelManager.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Streaming/ResourceManager.h"
#include "tests/Library/File/FileLayerFixture.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/GimgTextureIndexWriter.h"
#include "tools/Builders/GimgWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Loads small model files through the one StreamingModelManager and checks who holds a model, who
// is told about it and what is left behind. A load or a find hands its caller a reference, and the
// model leaves the manager's list when the last one is released. CallbackCounter records each
// model it is told about, so a test can see both whether and how often a callback came. The
// fixture supplies the model files, the texture files and an index that ties models to textures.
// The manager and the file buffer outlive a test, so each test has to leave them empty.
struct CallbackCounter : StreamingModelCallback
{
    void OnMemoryInterpreted(StreamingModel* model) override { models.push_back(model); }
    std::vector<StreamingModel*> models;
};

class StreamingModelManagerTest : public FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        // Hall and tower get the same bytes, so only their paths can make them two models.
        GimgFileDesc file;
        file.materials.push_back({"Granite", {"stone"}});
        file.models.push_back({"Hall", {GimgWriter::Quad("Rock", Vector3(0, 0, 0), 1.0f, true, false)}});
        PutOnDisc("models/hall.gimg", GimgWriter::Write(file));
        PutOnDisc("models/tower.gimg", GimgWriter::Write(file));
        // This file exists but has no bytes, which must be treated like a file that is missing.
        PutOnDisc("models/cellar.gimg", std::string());
        // The contents are only filler: these tests look at queueing and counting, not at a
        // decoded texture.
        for (const char* texture : {"stone", "moss"})
            PutOnDisc(TextureFile(texture), std::string(64, 't'));
        // The index gives the hall "moss" as well, which its material does not name. The list of
        // textures for a model thus comes from the index, not from the model file.
        const std::vector<uint8_t> index = GimgTextureIndexWriter::Write(
            {{"hall.gimg", {"stone", "moss"}, {}}, {"tower.gimg", {"stone"}, {}}}, false);
        ASSERT_TRUE(manager.GetTextureInfo().LoadFromMemory(index.data(), static_cast<unsigned>(index.size()),
                                                            "gimgtimg.str"));
        FileBuffer::Instance().Init(64 * 1024);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the manager lets go of its models and index
        // while the file buffer and the file layer still work.
        manager.OnLevelExit();
        FileBuffer::Instance().Exit();
        FileLayerTest::TearDown();
    }

    static std::string TextureFile(const char* name)
    {
        const String file = TextureManager::Instance().GetDataPath(String::Create("tex/%s.timg", name).c_str());
        return std::string(file.c_str());
    }
    // Fixes the arguments that no test here varies; path, mode, heap id and callback remain.
    StreamingModel* Load(const char* path, bool async, int heapId, StreamingModelCallback* callback = nullptr)
    {
        return manager.Load(path, "tex/", async, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, heapId, 0, callback);
    }
    // The counter slot of a texture of the hall.
    unsigned Counter(const char* texture)
    {
        std::vector<const char*> names;
        std::vector<unsigned short*> slots;
        manager.GetTextureInfo().GetTextures("hall.gimg", names, slots);
        for (size_t i = 0; i < names.size(); ++i)
            if (std::string(names[i]) == texture)
                return *slots[i];
        // No count expected here has this value, so a texture absent from the index, or an index
        // that is not loaded, fails a check for 0 instead of passing it.
        return 0xDEAD;
    }
    std::vector<std::string> Queued()
    {
        std::vector<std::string> names;
        FileBuffer& buffer = FileBuffer::Instance();
        for (unsigned i = 0; i < buffer.GetQueueCount(); ++i)
            names.push_back(buffer.GetQueuedName(i).c_str());
        return names;
    }

    StreamingModelManager& manager = StreamingModelManager::Instance();
};

TEST_F(StreamingModelManagerTest, OnePathTwiceGivesOneModelAndTheLateCallbackAtOnce)
{
    CallbackCounter first;
    CallbackCounter second;
    // A synchronous load has finished when it returns, so the state and the callback can be
    // checked at once, without waiting.
    StreamingModel* model = Load("models/hall.gimg", false, 0, &first);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetState(), RESOURCE_STATE_READY);
    EXPECT_EQ(first.models, std::vector<StreamingModel*>{model});
    ASSERT_EQ(model->children.size(), 1u);

    EXPECT_EQ(Load("models/HALL.gimg", false, 0, &second), model);
    EXPECT_EQ(model->GetReferenceCount(), 2);
    EXPECT_EQ(second.models, std::vector<StreamingModel*>{model});
    EXPECT_EQ(first.models.size(), 1u) << "a callback is told once";
    EXPECT_EQ(manager.GetModelCount(), 1u);
    // Found by its path in any case, with a reference for the finder.
    StreamingModel* found = manager.Find("Models/Hall.GIMG");
    EXPECT_EQ(found, model);
    // One reference from each of the two loads and one from Find make 3. The finder gives its own
    // back below, which leaves 2 for the two releases at the end.
    EXPECT_EQ(model->GetReferenceCount(), 3);
    // EXPECT_EQ does not end the test, so a failed find gets here with null.
    if (found != nullptr)
        found->RemoveReference();
    EXPECT_EQ(manager.Find("models/none.gimg"), nullptr);

    model->RemoveReference();
    model->RemoveReference(); // the last one: the model leaves the list
    EXPECT_EQ(manager.GetModelCount(), 0u);
}

TEST_F(StreamingModelManagerTest, SynchronousLoadsNeitherReadAheadNorCountAndTheirReleaseLowersNothing)
{
    StreamingModel* hall = Load("models/hall.gimg", false, 0);
    ASSERT_NE(hall, nullptr);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(Counter("stone"), 0u);
    // The counters are unsigned shorts: lowering one that was never raised would turn 0 into
    // 65535. The release therefore has to depend on whether this model was counted.
    hall->RemoveReference();
    EXPECT_EQ(Counter("stone"), 0u) << "no wrap to 65535";
    EXPECT_EQ(manager.GetModelCount(), 0u);
}

TEST_F(StreamingModelManagerTest, ARefusedAsyncLoadIsUnlistedAndUncountedBeforeLoadReturnsNull)
{
    // No resource manager running: the load cannot start, after the
    // textures were counted and queued.
    CallbackCounter callback;
    EXPECT_EQ(Load("models/hall.gimg", true, 0, &callback), nullptr);
    EXPECT_EQ(manager.GetModelCount(), 0u);
    // The count raised before the refusal has been taken back; otherwise the texture would seem to
    // be awaited by a model that no longer exists.
    EXPECT_EQ(Counter("stone"), 0u);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(callback.models.empty());
}

TEST_F(StreamingModelManagerTest, AFileWithoutLengthGivesNoModel)
{
    for (bool async : {true, false})
    {
        for (const char* path : {"models/cellar.gimg", "models/none.gimg"})
        {
            // A new capture for each path and mode, so a message from an earlier round cannot
            // satisfy this one. The level differs: an error for an async load, a warning for a
            // synchronous one.
            ScopedReportCapture reports;
            EXPECT_EQ(Load(path, async, 0), nullptr) << path;
            EXPECT_TRUE(reports.Contains(async ? ReportLevel::Error : ReportLevel::Warning,
                                         std::string("Failed to detect filesize of model '") + path + "'\n"))
                << path;
            EXPECT_EQ(manager.GetModelCount(), 0u);
        }
    }
}

TEST_F(StreamingModelManagerTest, LevelExitUnlistsEveryModelAndDropsTheIndexWhichLevelInitReadsAgain)
{
    StreamingModel* hall = Load("models/hall.gimg", false, 0);
    StreamingModel* tower = Load("models/tower.gimg", false, 0);
    ASSERT_EQ(manager.GetModelCount(), 2u);
    manager.OnLevelExit();
    EXPECT_EQ(manager.GetModelCount(), 0u);
    EXPECT_FALSE(manager.GetTextureInfo().IsLoaded());
    EXPECT_EQ(hall->children.size(), 1u) << "unlisted, not deleted";
    // The references still belong to the test after the exit. Releasing the last one must also
    // work for a model that is no longer in the list.
    hall->RemoveReference();
    tower->RemoveReference();

    // With "<PP>" standing for Data/Wii, the level name alone has to lead to
    // Data/Wii/Level007/Meshes/gimgtimg.str.
    FileSystem::Instance().SetShortcut("<PP>", "Data/Wii");
    // Written without model names, so the hall is found here by its hash alone.
    const std::vector<uint8_t> index = GimgTextureIndexWriter::Write({{"hall.gimg", {"stone"}, {}}}, true);
    PutOnDisc("Data/Wii/Level007/Meshes/gimgtimg.str", index);
    manager.OnLevelInit("Level007");
    EXPECT_TRUE(manager.GetTextureInfo().IsLoaded());
    EXPECT_EQ(Counter("stone"), 0u);
}

} // namespace
