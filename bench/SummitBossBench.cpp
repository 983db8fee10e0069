// The summit boss: a frame of its second stage as the game draws it, on the
// demo disc's figure (its body and ten blades, library "SummitBoss"): its
// update (the stage's states, the blades' spin and touch test, the snow
// vortex emitted, swirled and aged), the animation system's step, and its
// drawing (the body skinned, the blades, their trails and the vortex's 200-odd
// flakes) on the software pipe with one drawing thread, seen by a camera
// kept on it from the player's side; the frame cleared first, as the display
// copy does. Against the frame's budget at 30 frames a second, with the
// allocations of a steady frame counted. After the timing one frame is
// checked: the trails drawn, every live flake sent and covering pixels. And the ten
// blade touch tests of a frame (one segment against the box round the player
// per blade) against the hit skeleton's box test.
//
// Counters: ratio (ours / reference), ref_ms; allocs_per_frame, vortex
// (its live flakes), drawn_pixels (the frame's pixels the boss covered).

#include "BenchGround.h"
#include "BenchPipe.h"
#include "BenchSupport.h"
#include "Console/GX/GX.h"
#include "DemoFigures.h"
#include "Game/Enemy/EnemyRendering.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/World/World.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/wii/TextureHandle.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tools/Builders/ColbinWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float SUMMIT_FRAME = 1.0f / 30.0f;
// The flakes live a second; the boss whirls up about 200 a second near the
// ground, so some 200 are alive from the second second on.
constexpr unsigned VORTEX_POOL = 256;
constexpr float FLAKE_LIFE = 1.0f;
constexpr float FLAKE_SIZE = 0.12f;
constexpr int WARM_UP_FRAMES = 45;
constexpr int COUNTED_FRAMES = 10;
constexpr int FLAKE_TEXELS = 16;
constexpr int BLADE_TEST_FRAMES = 1000;
// The boss whirls snow up only while ground lies within four metres below
// it, and its strafes climb to six: a snowfield raised under its flight
// keeps the vortex going.
constexpr float SNOWFIELD_HEIGHT = 2.5f;
// Where level 9 places the boss, and the camera behind the player.
const Vector3 BOSS_AT(0.0f, 3.0f, 4.0f);
const Vector3 EYE_FROM_BOSS(0.0f, -0.5f, -11.0f);
const GXColor SKY{40, 44, 60, 255};

// The summit with its floor, the player, the shared effects (the vortex given
// a soft round flake) and the demo's boss in stage 2 above the floor.
class Summit : public DemoFigures, public BenchGround
{
public:
    Summit()
    {
        GetPlayer().SetPosition(BOSS_AT + Vector3(0.0f, -3.0f, -8.0f));
        ColbinMesh field;
        field.AddFloor(-50.0f, -50.0f, 50.0f, 50.0f, SNOWFIELD_HEIGHT);
        fieldFile = BuildColbin(field, {});
        fieldMesh =
            std::make_unique<StaticTriangleMesh>(fieldFile.data(), fieldFile.size(), "snowfield.colbin");
        Physics::Instance().AddStaticTriangleMesh(fieldMesh.get());
        levelBefore = World::Instance().currentLevelId;
        World::Instance().currentLevelId = SummitBoss::LEVEL_ID;
        SummitBoss::OnLevelInit();
        MakeFlake();
        projection.BuildPerspective(
            0.9f, static_cast<float>(GX_HOST_EFB_WIDTH) / static_cast<float>(GX_HOST_EFB_HEIGHT), 0.1f,
            100.0f, true);
        FastParticleSystem& snow = *SummitBoss::bladesParticles;
        snow.numParticles = VORTEX_POOL;
        snow.gravity = Vector3::ZERO;
        snow.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(FLAKE_LIFE));
        snow.sizeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(FLAKE_SIZE));
        snow.positionEmitter.Set(VectorEmitterFactory::CreateCircleEmitter(Vector3::ZERO, 2.5f));
        snow.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(0.3f, 0.5f, 0.0f)));
        Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
        snow.Create(String(), colors, 0.1f, 0.1f);
        flake.AddReference(); // the system's
        snow.texture = &flake;
        snow.SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
        boss = std::make_unique<SummitBoss>();
        boss->Create();
        boss->SetPosition(BOSS_AT);
        boss->origin = boss->GetPosition();
        boss->SetStatus(
            GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED | GameElement::STATUS_VISIBLE, true);
        boss->fader.SetFade(1.0f);
        boss->SetRotation(Quaternion(Vector3::Y_AXIS, 3.14159265f)); // facing the player
        boss->SetStage(2);
        boss->currentState = SummitBoss::STATE2_RANDOM_STRAFE;
        // Its blades' trails and the vortex show in the enemies' pass alone
        // (the sensing view), the heaviest way the game draws it.
        boss->SetStatus(Enemy::STATUS_ENEMY_PASS, true);
    }
    ~Summit()
    {
        EnemyRendering::Reset();
        boss.reset();
        SummitBoss::OnLevelExit();
        World::Instance().currentLevelId = levelBefore;
        Physics::Instance().RemoveStaticTriangleMesh(fieldMesh.get());
        GXHostUnregisterMemory(flakeTexels.buffer);
        flake.handle = nullptr; // the handle is ours
        // The boss's ghost technique is made on its first creation.
        Technique::DestroyAllTechniques();
    }
    Summit(const Summit&) = delete;
    Summit& operator=(const Summit&) = delete;

    bool HasFigure() const
    {
        return boss->GetModel() != nullptr && boss->GetModel()->GetMeshCount() > SummitBoss::NUM_BLADES;
    }

    // A frame, the pipe's log of it dropped.
    void Frame()
    {
        Step();
        GXHostTakePrimitives();
    }
    // The game's own work of a frame.
    void Step()
    {
        boss->Update(SUMMIT_FRAME);
        AnimationSystem::Instance().Update(SUMMIT_FRAME);
        Draw();
    }

    // A frame checked: empty when it drew the blades' trails and every live
    // flake of the vortex, else what it missed.
    std::string CheckedFrame()
    {
        Step();
        const GXPrimitiveRecords sent = GXHostTakePrimitives();
        int meshes = 0;
        unsigned flakeCorners = 0;
        for (const GXPrimitiveRecord& primitive : sent)
        {
            if (primitive.immediate && primitive.type == GX_QUADS)
                flakeCorners += primitive.count;
            else
                ++meshes;
        }
        FastParticleSystem& snow = *SummitBoss::bladesParticles;
        if (meshes <= 2 * (SummitBoss::NUM_BLADES + 1))
            return "the blades' trails were not drawn";
        if (flakeCorners != 4 * snow.CountLiveParticles())
            return "the vortex's flakes were not all sent";
        // The same frame again without its flakes covers fewer pixels.
        const int withFlakes = DrawnPixels();
        Texture* look = snow.texture;
        snow.texture = nullptr;
        Draw();
        GXHostTakePrimitives();
        snow.texture = look;
        if (DrawnPixels() >= withFlakes)
            return "the vortex's flakes left no pixel";
        return std::string();
    }

    // The boss drawn as the sensing view draws it, seen from the player's side.
    void Draw()
    {
        // The camera stays on the boss wherever its strafes take it.
        const Vector3 target = boss->GetPosition();
        Matrix4 view;
        view.BuildLookAt(target + EYE_FROM_BOSS, target, Vector3::Y_AXIS);
        GraphicsManager& graphics = GraphicsManager::Instance();
        graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
        graphics.SetMatrix(view, MATRIXSTACK_VIEW);
        graphics.SetMatrix(projection, MATRIXSTACK_PROJECTION);
        GXHostFillEfb(SKY, 0xFFFFFF);
        boss->Render();
        EnemyRendering::RenderQueuedEnemies();
        EnemyRendering::Reset();
    }

    // The frame's pixels that are not the sky.
    static int DrawnPixels()
    {
        int drawn = 0;
        for (uint32_t y = 0; y < GX_HOST_EFB_HEIGHT; ++y)
            for (uint32_t x = 0; x < GX_HOST_EFB_WIDTH; ++x)
            {
                GXColor c{};
                if (GXHostReadEfb(x, y, &c, nullptr) && (c.r != SKY.r || c.g != SKY.g || c.b != SKY.b))
                    ++drawn;
            }
        return drawn;
    }

    std::unique_ptr<SummitBoss> boss;

private:
    // A white flake whose alpha falls off from its centre.
    void MakeFlake()
    {
        std::vector<uint8_t> texels(FLAKE_TEXELS * FLAKE_TEXELS * 4, 255);
        const float half = 0.5f * static_cast<float>(FLAKE_TEXELS);
        for (int y = 0; y < FLAKE_TEXELS; ++y)
            for (int x = 0; x < FLAKE_TEXELS; ++x)
            {
                const float dx = (static_cast<float>(x) + 0.5f - half) / half;
                const float dy = (static_cast<float>(y) + 0.5f - half) / half;
                const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                texels[static_cast<size_t>(y * FLAKE_TEXELS + x) * 4 + 3] = static_cast<uint8_t>(255.0f * a);
            }
        GXHostEncodeTexture(texels.data(), FLAKE_TEXELS, FLAKE_TEXELS, GX_TF_RGBA8, flakeTexels.buffer,
                            flakeTexels.CalcTotalBytes());
        flake.handle = &flakeTexels;
        // The pipe reads texels from the console's arenas or from memory
        // registered with it, wherever the flake's were allocated.
        GXHostRegisterMemory(flakeTexels.buffer, flakeTexels.CalcTotalBytes());
    }

    std::vector<uint8_t> fieldFile;
    std::unique_ptr<StaticTriangleMesh> fieldMesh;
    TextureHandle flakeTexels{FLAKE_TEXELS, FLAKE_TEXELS, FORMAT_A8R8G8B8, 1, true};
    Texture flake{"summit flake", FLAKE_TEXELS, FLAKE_TEXELS};
    Matrix4 projection;
    unsigned levelBefore = 0;
};

void BM_SummitBossStage2Frame_vs_Budget(benchmark::State& state)
{
    if (!DemoFigures::DiscFound())
    {
        state.SkipWithError("no demo disc beside the benchmarks or in the working folder");
        return;
    }
    BenchMemory memory(BenchMemory::HOST);
    SoftwarePipe pipe(1);
    Random::Seed(5);
    Summit summit;
    if (!summit.HasFigure())
    {
        state.SkipWithError("the demo summit boss's figure (its body and ten blades) did not load");
        return;
    }
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        summit.Frame();
    const long before = BenchAllocationCount();
    BenchCountAllocations(true);
    for (int i = 0; i < COUNTED_FRAMES; ++i)
        summit.Step();
    BenchCountAllocations(false);
    GXHostTakePrimitives();
    const double steady = static_cast<double>(BenchAllocationCount() - before) / COUNTED_FRAMES;
    RunAgainstBudget(state, SUMMIT_FRAME, [&] { summit.Frame(); });
    state.counters["allocs_per_frame"] = steady;
    state.counters["vortex"] = static_cast<double>(SummitBoss::bladesParticles->CountLiveParticles());
    state.counters["drawn_pixels"] = Summit::DrawnPixels();
    const std::string missed = summit.CheckedFrame();
    if (summit.boss->currentStage != 2)
        state.SkipWithError("the boss left its second stage");
    else if (SummitBoss::bladesParticles->CountLiveParticles() == 0)
        state.SkipWithError("the vortex whirled up no snow");
    else if (!missed.empty())
        state.SkipWithError(missed.c_str());
}
BENCHMARK_PAIR(BM_SummitBossStage2Frame_vs_Budget)->Unit(benchmark::kMicrosecond);

// Ten blades turning through a frame round the player's box: ours, one
// segment per blade against the box; the reference, the hit skeleton's
// connections against the box (each capsule swept over its last move).
// Counters as above; ref_ms is a thousand frames' tests.
void BM_BladeSegmentBoxTests_vs_SkeletonBoxTest(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    HelperSkeleton skeleton(nullptr);
    // The hit skeleton's shape, its joints where the boss's bones would sit.
    const Vector3 joints[] = {{2.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 1.0f}, {1.5f, 2.5f, 0.5f}, {1.0f, 3.0f, 0.0f},
                              {-2.0f, 2.0f, 2.5f}, {-2.0f, 2.0f, 1.0f}, {-1.5f, 2.5f, 0.5f}, {-1.0f, 3.0f, 0.0f},
                              {0.0f, 4.7f, 0.0f}, {0.0f, 3.9f, 0.0f}, {0.0f, 3.1f, 0.0f}, {0.0f, 2.3f, 0.0f},
                              {0.0f, 1.0f, 0.0f}};
    for (const Vector3& joint : joints)
        skeleton.AddJoint("none", joint);
    const float radii[] = {0.2f, 0.5f, 0.6f, 0.2f, 0.45f, 0.4f, 0.9f, 1.2f, 1.0f, 0.8f};
    const unsigned pairs[][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {5, 6}, {6, 7}, {8, 9}, {9, 10}, {10, 11}, {11, 12}};
    for (unsigned i = 0; i < 10; ++i)
        skeleton.ConnectJoints(pairs[i][0], pairs[i][1], radii[i], false);
    Matrix4 placed = Matrix4::IDENTITY;
    placed.SetTranslation(0.0f, 0.0f, 8.0f);
    skeleton.Update(placed);
    skeleton.Update(placed);
    // The player inside the ring, where the skeleton's bounding box does not reject the test.
    const Vector3 at(1.5f, 0.0f, 9.0f);
    const AABB box(Vector3(at.x - 0.4f, at.y, at.z - 0.4f), Vector3(at.x + 0.4f, at.y + 2.0f, at.z + 0.4f));
    Vector3 before[10];
    Vector3 now[10];
    for (int i = 0; i < 10; ++i)
    {
        const float a = 0.628f * static_cast<float>(i);
        before[i] = Vector3(3.0f * std::sin(a), 1.0f, 8.0f + 3.0f * std::cos(a));
        now[i] = Vector3(3.0f * std::sin(a + 0.2f), 1.0f, 8.0f + 3.0f * std::cos(a + 0.2f));
    }
    // One frame's tests take tens of nanoseconds, too few for the clock:
    // each timed run makes a thousand frames' worth.
    RunPair(
        state,
        [&]
        {
            for (int frame = 0; frame < BLADE_TEST_FRAMES; ++frame)
            {
                int touched = 0;
                for (int i = 0; i < 10; ++i)
                    touched += box.Intersects(before[i], now[i]) ? 1 : 0;
                benchmark::DoNotOptimize(touched);
            }
        },
        [&]
        {
            for (int frame = 0; frame < BLADE_TEST_FRAMES; ++frame)
            {
                bool touched = skeleton.Intersects(box);
                benchmark::DoNotOptimize(touched);
            }
        });
}
BENCHMARK_PAIR(BM_BladeSegmentBoxTests_vs_SkeletonBoxTest)->Unit(benchmark::kMicrosecond);
} // namespace
