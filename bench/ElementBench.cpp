// The element container's frame with 2048 elements, a quarter of them
// transparent: the update pass (Update and the two per-frame events), both
// render passes with their frustum test and the transparent sort by camera
// distance, and the full re-ordering after an addition. Against each, in the
// same run, a plain loop making the same calls on the same elements.

#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Math/Frustum.h"
#include "Library/Math/Sphere.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{

constexpr int kElements = 2048;
constexpr float kFrameTime = 1.0f / 30.0f;

class BenchElement : public GameElement
{
public:
    explicit BenchElement(int priority_) : priority(priority_) {}
    const char* GetClassName() const override { return "BenchElement"; }
    void Render() override { ++renders; }
    void Update(float deltaTime) override { elapsed += deltaTime; }
    void OnEvent(const GameEvent& event) override { events += static_cast<int>(event.type); }
    int GetPriority() const override { return priority; }

    int priority;
    int renders = 0;
    int events = 0;
    float elapsed = 0.0f;
};

// A reproducible spread of positions and priorities.
unsigned Next(unsigned& state)
{
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

// The level, the camera and the elements of one benchmark.
class Scene
{
public:
    Scene()
    {
        // The frustum: the cube -1..1 scaled up to hold every element.
        Matrix4 scale = Matrix4::IDENTITY;
        scale.entry[0] = scale.entry[5] = scale.entry[10] = 1.0f / 200.0f;
        level.currentCameraFrustum.FromMatrix4(scale);
        World::Instance().activeLevel = &level;
        camera.position = Vector3(0.0f, 0.0f, 0.0f);
        CameraManager::Instance().AddCamera(&camera, String("BenchCamera"));
        CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 360.0f);

        unsigned state = 7;
        for (int i = 0; i < kElements; ++i)
        {
            auto element = std::make_unique<BenchElement>(static_cast<int>(Next(state) % 8) + 10);
            element->SetPosition(Vector3(static_cast<float>(Next(state) % 300) - 150.0f,
                                         static_cast<float>(Next(state) % 300) - 150.0f,
                                         static_cast<float>(Next(state) % 300) - 150.0f));
            if (i % 4 == 0)
                element->SetStatus(GameElement::STATUS_TRANSPARENT, true);
            elements.push_back(std::move(element));
        }
    }
    ~Scene()
    {
        elements.clear();
        CameraManager::Instance().RemoveCamera(&camera);
        World::Instance().activeLevel = nullptr;
    }

    Level level;
    Camera camera;
    std::vector<std::unique_ptr<BenchElement>> elements;
};

// What a user would write for the container's frame: each element's update
// and its two events, then the opaque ones tested against the frustum and
// drawn, then the transparent ones sorted far to near within their priority,
// tested and drawn.
class PlainFrame
{
public:
    explicit PlainFrame(Scene& scene_) : scene(scene_), frustum(scene_.level.currentCameraFrustum)
    {
        for (const auto& element : scene.elements)
            if (!element->HasStatus(GameElement::STATUS_TRANSPARENT))
                opaque.push_back(element.get());
        std::stable_sort(opaque.begin(), opaque.end(),
                         [](const BenchElement* a, const BenchElement* b)
                         { return a->priority < b->priority; });
    }

    void Run()
    {
        for (const auto& element : scene.elements)
        {
            element->Update(kFrameTime);
            element->OnEvent(updateEvent);
            element->OnEvent(stillExecutingEvent);
        }
        for (BenchElement* element : opaque)
            RenderIfVisible(element);
        transparent.clear();
        for (const auto& element : scene.elements)
        {
            if (!element->HasStatus(GameElement::STATUS_TRANSPARENT))
                continue;
            const Vector3 offset = element->GetPosition() - scene.camera.position;
            transparent.emplace_back(offset.DotProduct(offset), element.get());
        }
        std::sort(transparent.begin(), transparent.end(),
                  [](const auto& a, const auto& b)
                  {
                      if (a.second->priority != b.second->priority)
                          return a.second->priority < b.second->priority;
                      return a.first > b.first;
                  });
        for (const auto& item : transparent)
            RenderIfVisible(item.second);
    }

    // The full re-ordering after an addition: opaque before transparent, then
    // by priority.
    void Reorder()
    {
        all.clear();
        for (const auto& element : scene.elements)
            all.push_back(element.get());
        std::stable_sort(all.begin(), all.end(),
                         [](const BenchElement* a, const BenchElement* b)
                         {
                             const bool ta = a->HasStatus(GameElement::STATUS_TRANSPARENT);
                             const bool tb = b->HasStatus(GameElement::STATUS_TRANSPARENT);
                             if (ta != tb)
                                 return tb;
                             return a->priority < b->priority;
                         });
        benchmark::DoNotOptimize(all.data());
    }

private:
    void RenderIfVisible(BenchElement* element)
    {
        const Sphere local = element->GetBoundingSphere();
        const Sphere world(element->GetRotation().Rotate(local.position) + element->GetPosition(),
                           local.radius);
        if (frustum.Intersects(world) != Frustum::INTERSECT_OUTSIDE)
            element->Render();
    }

    Scene& scene;
    const Frustum frustum;
    const GameEvent updateEvent{GameEvent::TYPE_UPDATE};
    const GameEvent stillExecutingEvent{GameEvent::TYPE_UPDATE_STILL_EXECUTING_SCRIPTS};
    std::vector<BenchElement*> opaque;
    std::vector<BenchElement*> all;
    std::vector<std::pair<float, BenchElement*>> transparent;
};

void ContainerFrame()
{
    GameElementContainer& container = GameElementContainer::Instance();
    container.Update(kFrameTime);
    container.RenderOpaque();
    container.RenderTransparent();
}

void BM_ContainerFrame_vs_PlainLoop(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Scene scene;
    PlainFrame plain(scene);
    RunPair(state, ContainerFrame, [&] { plain.Run(); });
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK_PAIR(BM_ContainerFrame_vs_PlainLoop)->Unit(benchmark::kMicrosecond);

// As above, with one element added and removed every frame: the container
// sorts its whole array again before the passes, the plain loop its list.
void BM_ContainerFrameAfterAddition_vs_PlainLoop(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    Scene scene;
    PlainFrame plain(scene);
    RunPair(
        state,
        []
        {
            {
                BenchElement spawned(12);
            }
            ContainerFrame();
        },
        [&]
        {
            plain.Reorder();
            plain.Run();
        });
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK_PAIR(BM_ContainerFrameAfterAddition_vs_PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
