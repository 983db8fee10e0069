// The melee swing's test against the smashable props: the props' own walk
// over their oriented boxes against the first hit of the physics world with
// the same boxes as collision objects, over the same 256 swings that pass
// between 128 jugs without touching one (the common case: every prop is
// tested). Counter "ratio" as in every pair.

#include "Game/GameElements/SmashableProp.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/Ray.h"

#include "bench/BenchSupport.h"

#include <memory>
#include <vector>

namespace
{

constexpr int kJugs = 128;
constexpr int kSwings = 256;
constexpr float kJugSpacing = 2.0f;
const Vector3 kJugHalf(0.25f, 0.5f, 0.25f);

void QuietReports(ReportLevel, const char*, void*) {}

struct JugRows
{
    JugRows()
    {
        SetReportSink(&QuietReports, nullptr);
        Physics::Instance().Init();
        SmashableProp::OneTimeInit();
        for (int i = 0; i < kJugs; ++i)
        {
            const Vector3 at((i % 16) * kJugSpacing, kJugHalf.y, (i / 16) * kJugSpacing);
            props.push_back(std::make_unique<SmashableProp>());
            props.back()->box = Box(Matrix4(at, Quaternion::IDENTITY), kJugHalf);
            shapes.emplace_back(PhysicsUtil::CreateCollisionShapeBox(kJugHalf));
            objects.emplace_back(PhysicsUtil::CreateCollisionObject(shapes.back().get()));
            objects.back()->SetPosition(at);
            Physics::Instance().AddCollisionObject(objects.back().get(), false);
        }
        // Swings along the rows, halfway between two rows of jugs.
        for (int i = 0; i < kSwings; ++i)
        {
            const float z = (static_cast<float>(i % 8) + 0.5f) * kJugSpacing;
            const float y = 0.2f + 0.6f * static_cast<float>(i % 5) / 5.0f;
            swings.emplace_back(Vector3(-1.0f, y, z), Vector3::X_AXIS, 16.0f * kJugSpacing, false);
        }
    }
    ~JugRows()
    {
        for (auto& object : objects)
            Physics::Instance().RemoveCollisionObject(object.get());
        objects.clear();
        props.clear();
        SmashableProp::OneTimeExit();
        Physics::Instance().Exit();
        SetReportSink(nullptr, nullptr);
    }

    std::vector<std::unique_ptr<SmashableProp>> props;
    std::vector<std::unique_ptr<CollisionShape>> shapes;
    std::vector<std::unique_ptr<CollisionObject>> objects;
    std::vector<Ray> swings;
};

void BM_SmashCheck_PropBoxes_vs_PhysicsFirstHit(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    JugRows rows;
    RaycastResult result;
    RunPair(
        state,
        [&]
        {
            Vector3 hit;
            for (const Ray& swing : rows.swings)
                benchmark::DoNotOptimize(SmashableProp::CheckCollision(swing, hit));
        },
        [&]
        {
            for (const Ray& swing : rows.swings)
                benchmark::DoNotOptimize(Physics::Instance().FindFirstIntersection(
                    swing.origin, swing.origin + swing.direction * swing.length, result,
                    Physics::COLLISION_FILTER_ALL));
        });
}
BENCHMARK_PAIR(BM_SmashCheck_PropBoxes_vs_PhysicsFirstHit)->Unit(benchmark::kMicrosecond);

} // namespace
