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
#include "Library/Streaming/RequestScheduler.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "tests/Library/Streaming/StreamingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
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

// The task joins its model's load group and waits for the global lock, which
// the main thread holds when it unloads the model and cancels that group: the
// cancel must not wait for the task (the main thread would wait for itself).
// Here another thread cancels, so that a wait shows as a cancel that does not
// return until the lock is let go.
TEST(TextureLoadTaskTest, CancellingItsGroupWhileItWaitsForTheGlobalLockDoesNotWaitForIt)
{
    GlobalSyncPoint::OnInit();
    Texture placeholder{"missing", 4, 4};
    TextureManager& textures = TextureManager::Instance();
    Texture* saved = textures.missingTexture;
    textures.missingTexture = &placeholder;
    StreamingModel model("m.gimg");
    BaseMaterial material("stone");
    // A hold an earlier test left on this thread stays out of the way.
    const bool held = GlobalSyncPoint::IsInGlobalLock();
    if (held)
        GlobalSyncPoint::GetGlobalLock().Unlock();
    {
        RequestScheduler scheduler{RequestScheduler::Callback()};
        scheduler.Start();
        GlobalSyncPoint::AcquireSafeState();
        TextureLoadTask* task = new TextureLoadTask(&model, &material, "no/such/texture");
        task->groupId = 9;
        scheduler.AddTask(task, REQUEST_PRIORITY_HIGH);
        ASSERT_TRUE(StreamingTest::WaitUntil([&] { return scheduler.IsTaskExecuting(); }));
        std::atomic<bool> returned{false};
        std::thread canceller(
            [&]
            {
                scheduler.CancelGroup(9);
                returned.store(true);
            });
        EXPECT_TRUE(StreamingTest::WaitUntil([&] { return returned.load(); }, 2.0))
            << "the cancel waited for a step that waits for the global lock";
        GlobalSyncPoint::ReleaseSafeState();
        canceller.join();
        scheduler.Flush();
    }
    if (held)
        GlobalSyncPoint::GetGlobalLock().Lock();
    EXPECT_EQ(material.GetTextureCount(), 1u) << "the task ran once the lock was free";
    textures.missingTexture = saved;
}

} // namespace
