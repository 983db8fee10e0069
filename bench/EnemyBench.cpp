// Where an enemy stands: the enemies' ground search (every hit of a vertical
// segment, each checked for steepness, the nearest to the player's height
// kept) against the one first-hit ray a plain ground test would cast over the
// same segment, on the demo level's collision, at points spread over its
// floors and walls.
//
// Counters: ratio (ours / reference), ref_ms.

#include "Game/Enemy/EnemyUtil.h"
#include "Game/Physics/Physics.h"

#include "bench/BenchSupport.h"
#include "bench/DemoCollision.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int GROUND_POINTS = 400;
// The search reaches this far above a point (and, as the enemies' search does, 5 below).
constexpr float SEARCH_UP = 1.0f;
constexpr float SEARCH_DOWN = 5.0f;

// Fixed points over the level (x -10..10, z -10..50) and a little beside it, at standing height.
std::vector<Vector3> GroundPoints()
{
    std::vector<Vector3> points;
    unsigned state = 2024;
    const auto next = [&state]
    {
        state = state * 1103515245u + 12345u;
        return static_cast<float>((state >> 16) & 0x7fff) / 32767.0f;
    };
    for (int i = 0; i < GROUND_POINTS; ++i)
        points.emplace_back(-11.0f + 22.0f * next(), 0.5f, -10.0f + 60.0f * next());
    return points;
}

void BM_EnemyGroundHeight_AllHits_vs_FirstHitRay(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    DemoCollision scene;
    if (!scene.mesh)
    {
        state.SkipWithError("the demo level's collision did not build");
        return;
    }
    const std::vector<Vector3> points = GroundPoints();
    RunPair(
        state,
        [&]
        {
            for (const Vector3& point : points)
            {
                float height = 0.0f;
                benchmark::DoNotOptimize(EnemyUtil::GetGroundHeight(point, height, SEARCH_UP, nullptr));
                benchmark::DoNotOptimize(height);
            }
        },
        [&]
        {
            RaycastResult result;
            for (const Vector3& point : points)
                benchmark::DoNotOptimize(Physics::Instance().FindFirstIntersection(
                    point + Vector3(0.0f, SEARCH_UP, 0.0f), point - Vector3(0.0f, SEARCH_DOWN, 0.0f), result,
                    Physics::COLLISION_FILTER_STATIC));
        });
}
BENCHMARK_PAIR(BM_EnemyGroundHeight_AllHits_vs_FirstHitRay)->Unit(benchmark::kMicrosecond);

} // namespace
