// Texture-load tasks of streamed models: the texture reaches the material,
// and a material deleted first (or meanwhile, on another thread) cancels
// the task.
#include "Library/Graphics/BaseMaterial.h"
#include "Library/Graphics/ModelStreaming/StreamingModel.h"
#include "Library/Graphics/ModelStreaming/TextureLoadTask.h"
#include "Library/Graphics/Texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{

TEST(TextureLoadTaskTest, TheTextureGoesToTheMaterialAndTheTaskLetsGo)
{
    StreamingModel model("m.gimg");
    model.SetLoadingParams(REQUEST_PRIORITY_HIGH, 3, 7);
    BaseMaterial material("stone");
    TextureLoadTask* task = new TextureLoadTask(&model, &material, "no/such/texture");
    EXPECT_EQ(material.observers.size(), 1u);
    EXPECT_TRUE(task->Execute());
    EXPECT_EQ(material.GetTextureCount(), 1u) << "the missing-texture placeholder at least";
    EXPECT_TRUE(material.observers.empty());
    delete task;
}

TEST(TextureLoadTaskTest, AMaterialDeletedFirstCancelsTheTask)
{
    std::unique_ptr<BaseMaterial> material(new BaseMaterial("stone"));
    std::unique_ptr<TextureLoadTask> task(new TextureLoadTask(nullptr, material.get(), "no/such/texture"));
    material.reset();
    EXPECT_TRUE(task->IsCanceled());
    EXPECT_TRUE(task->Execute());
}

TEST(TextureLoadTaskTest, AMaterialDeletedWhileTheTaskRunsOnAnotherThread)
{
    for (int round = 0; round < 20; ++round)
    {
        BaseMaterial* material = new BaseMaterial("stone");
        TextureLoadTask* task = new TextureLoadTask(nullptr, material, "no/such/texture");
        std::thread loader([task] { task->Execute(); });
        delete material;
        loader.join();
        delete task;
    }
}

} // namespace
