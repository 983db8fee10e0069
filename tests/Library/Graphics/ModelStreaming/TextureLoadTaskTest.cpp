// Texture-load tasks of streamed models: the texture reaches the material,
// and a material deleted first (or meanwhile, on another thread) cancels
// the task.
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/ModelStreaming/StreamingMaterial.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/ModelStreaming/TextureLoadTask.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Threads/GlobalSyncPoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

TEST(TextureLoadTaskTest, TheTextureGoesToTheMaterialAndTheTaskLetsGo)
{
    GlobalSyncPoint::OnInit(); // not exiting
    // A missing file gives the manager's placeholder.
    Texture placeholder{"missing", 4, 4};
    TextureManager& textures = TextureManager::Instance();
    Texture* saved = textures.missingTexture;
    textures.missingTexture = &placeholder;
    StreamingModel model("m.gimg");
    model.SetLoadingParams(REQUEST_PRIORITY_HIGH, 3, 7);
    {
        BaseMaterial material("stone");
        TextureLoadTask* task = new TextureLoadTask(&model, &material, "no/such/texture");
        EXPECT_EQ(material.observers.size(), 1u);
        EXPECT_TRUE(task->Execute());
        ASSERT_EQ(material.GetTextureCount(), 1u);
        EXPECT_EQ(material.GetTexture(0), &placeholder);
        EXPECT_TRUE(material.observers.empty());
        delete task;
    }
    EXPECT_EQ(placeholder.GetReferenceCount(), 1) << "the material released what the task handed it";
    {
        BaseMaterial material("stone");
        TextureLoadTask task(&model, &material, "no/such/texture");
        GlobalSyncPoint::OnExit();
        EXPECT_TRUE(task.Execute());
        GlobalSyncPoint::OnInit();
        EXPECT_EQ(material.GetTextureCount(), 0u) << "nothing loads once the program exits";
    }
    textures.missingTexture = saved;
}

TEST(TextureLoadTaskTest, AMaterialDeletedFirstCancelsTheTask)
{
    std::unique_ptr<BaseMaterial> material(new BaseMaterial("stone"));
    std::unique_ptr<TextureLoadTask> task(new TextureLoadTask(nullptr, material.get(), "no/such/texture"));
    material.reset();
    EXPECT_TRUE(task->IsCanceled());
    const size_t requests = TextureManager::Instance().requests.size();
    EXPECT_TRUE(task->Execute());
    EXPECT_EQ(TextureManager::Instance().requests.size(), requests) << "nothing is loaded";
}

TEST(TextureLoadTaskTest, AMaterialDeletedWhileTheTaskRunsOnAnotherThread)
{
    for (int round = 0; round < 20; ++round)
    {
        BaseMaterial* material = new BaseMaterial("stone");
        TextureLoadTask* task = new TextureLoadTask(nullptr, material, "no/such/texture");
        std::thread loader([task] { task->Execute(); });
        // Materials go in the global lock, as the main thread holds it.
        GlobalSyncPoint::AcquireSafeState();
        delete material;
        GlobalSyncPoint::ReleaseSafeState();
        loader.join();
        delete task;
    }
}

TEST(TextureLoadTaskTest, ATaskThatGetsNoTextureLeavesItsSlotEmptyAndSettled)
{
    GlobalSyncPoint::OnInit();
    // No placeholder can be made without a device: the load gives nothing.
    TextureManager& textures = TextureManager::Instance();
    Texture* savedPlaceholder = textures.missingTexture;
    textures.missingTexture = nullptr;
    RenderDevice* savedDevice = GraphicsManager::Instance().renderDevice;
    GraphicsManager::Instance().renderDevice = nullptr;
    {
        StreamingModel model("m.gimg");
        StreamingMaterial* material = new StreamingMaterial;
        material->ReserveTextures(1);
        model.AddMaterial(material);
        EXPECT_FALSE(model.AreTexturesReady());
        TextureLoadTask task(&model, material, "no/such/texture");
        EXPECT_TRUE(task.Execute());
        ASSERT_EQ(material->GetTextureCount(), 1u);
        EXPECT_EQ(material->GetTexture(0), nullptr);
        EXPECT_TRUE(model.AreTexturesReady());
        EXPECT_TRUE(model.GetTexturesError());
    }
    GraphicsManager::Instance().renderDevice = savedDevice;
    textures.missingTexture = savedPlaceholder;
}

} // namespace
