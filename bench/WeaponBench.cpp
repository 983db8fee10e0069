// The weapons' hot tests. The ice pick's tip test walks the 4,096 triangles
// its collector keeps near the player, against a ray into the collision world
// holding the same triangles (what the tip test would cost without the
// collector). The shot hit test among 64 active enemies, against a plain loop
// of segment-sphere tests over the same positions (the least a hit test can
// do). The same fixed rays and segments for both sides of each pair.
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Game/Player/Weapon/TriangleAABBCollector.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/Ray.h"
#include "tools/Builders/ColbinWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Times four tests in two pairs, where both sides of a pair walk the same 64 rays or segments per
// iteration, so their rates and their hits/iteration counters can be compared directly. A scene
// object builds all the input before the timed loop starts and takes it down after the counters
// are written. Both scenes also put state into singletons, the walls into Physics and the enemies
// into EnemyManager, and their destructors must take it out again so that the next test starts
// without it.
constexpr int kWallCells = 32; // 32 x 32 cells of two triangles on each of two walls
constexpr int kRays = 64;
constexpr int kEnemies = 64;

void QuietWeapons(ReportLevel, const char*, void*) {}

// Two walls of a 4 m box around the player, finely cut, facing the rays'
// side, 0.6 m away; the rays run level in every direction at 1.2 m.
ColbinMesh Walls()
{
    ColbinMesh mesh;
    const float step = 4.0f / kWallCells;
    for (int wall = 0; wall < 2; ++wall)
    {
        // The vertex array is flat, three floats a vertex, so this is the index of the wall's
        // first vertex: 0 for the first wall, 33 x 33 = 1089 for the second.
        const uint32_t base = static_cast<uint32_t>(mesh.vertices.size() / 3);
        for (int j = 0; j <= kWallCells; ++j)
            for (int i = 0; i <= kWallCells; ++i)
            {
                // The step is 0.125, so u runs from -2 to 2 along the wall, while the halved step
                // takes v from 0 to 2 in height.
                const float u = -2.0f + i * step;
                const float v = 0.0f + j * step * 0.5f;
                if (wall == 0)
                    mesh.AddVertex(u, v, 0.6f);
                else
                    mesh.AddVertex(0.6f, v, u);
                mesh.attributes.push_back(224);
            }
        for (int j = 0; j < kWallCells; ++j)
            for (int i = 0; i < kWallCells; ++i)
            {
                // A row holds 33 vertices, one more than its cells. On the second wall, cell j =
                // 1, i = 2 gives a = 1089 + 33 + 2 = 1124 and b = 1157 one row up; the two
                // triangles share the diagonal from a to b + 1.
                const uint32_t a = base + static_cast<uint32_t>(j * (kWallCells + 1) + i);
                const uint32_t b = a + kWallCells + 1;
                mesh.AddTriangle(a, b, b + 1);
                mesh.AddTriangle(a, b + 1, a + 1);
            }
    }
    // The range names its last triangle, not one past it (0 to 4095 here), so it can only be
    // filled in once both walls are cut.
    mesh.models.push_back({"walls", 0, mesh.TriangleCount() - 1});
    return mesh;
}

std::vector<Ray> TipRays()
{
    std::vector<Ray> rays;
    for (int k = 0; k < kRays; ++k)
    {
        // The rays stand 5.625 degrees apart, from +z at k = 0 to +x at k = 16. With a length of
        // 0.7 against walls at 0.6, a ray reaches a wall only within about 31 degrees of its
        // normal: 11 rays a wall, 22 of the 64.
        const float angle = 6.2831853f * static_cast<float>(k) / kRays;
        rays.emplace_back(Vector3(0.0f, 1.2f, 0.0f), Vector3(std::sin(angle), 0.0f, std::cos(angle)), 0.7f, false);
    }
    return rays;
}

// Feeds one set of triangles to both the collector and the collision world. The collector and the
// rays have initializers and so exist before the constructor's body runs.
struct TipScene
{
    TipScene()
    {
        SetReportSink(&QuietWeapons, nullptr);
        const ColbinMesh walls = Walls();
        for (size_t t = 0; t + 2 < walls.indices.size(); t += 3)
        {
            Vector3 corners[3];
            for (int c = 0; c < 3; ++c)
            {
                // Turns a vertex index into its offset in the flat float array: vertex 1124 starts
                // at float 3372.
                const size_t v = 3 * static_cast<size_t>(walls.indices[t + static_cast<size_t>(c)]);
                corners[c] = Vector3(walls.vertices[v], walls.vertices[v + 1], walls.vertices[v + 2]);
            }
            collector.ProcessTriangle(&corners[0], &corners[1], &corners[2]);
        }
        Physics::Instance().Init();
        const std::vector<uint8_t> file = BuildColbin(walls);
        mesh = std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "walls.colbin");
        Physics::Instance().AddStaticTriangleMesh(mesh.get());
    }
    ~TipScene()
    {
        // Physics was given a bare pointer, so the mesh is taken out before Exit and before the
        // unique_ptr member frees it, which happens after this body.
        Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        Physics::Instance().Exit();
        SetReportSink(nullptr, nullptr);
    }

    // Equals 2 walls x 32 x 32 cells x 2 triangles, so it has to follow any change to kWallCells.
    TriangleAABBCollector collector{4096};
    std::unique_ptr<StaticTriangleMesh> mesh;
    std::vector<Ray> rays = TipRays();
};

void BM_IcePickTipOnCollectedTriangles(benchmark::State& state)
{
    TipScene scene;
    int hits = 0;
    for (auto _ : state)
        for (const Ray& ray : scene.rays)
        {
            Vector3 point;
            hits += scene.collector.RayIntersection(ray, &point) ? 1 : 0;
            benchmark::DoNotOptimize(point);
        }
    state.counters["triangles"] = static_cast<double>(scene.collector.triangles.size());
    // Hits add up over all iterations, so the division gives the hits of one pass over the 64
    // rays.
    state.counters["hits/iteration"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_IcePickTipOnCollectedTriangles);

void BM_IcePickTipOnCollisionWorld(benchmark::State& state)
{
    TipScene scene;
    int hits = 0;
    for (auto _ : state)
        for (const Ray& ray : scene.rays)
        {
            RaycastResult result;
            // This query wants two end points. The direction has unit length, so origin +
            // direction * length ends the segment where the ray ends.
            hits += Physics::Instance().FindFirstIntersection(ray.origin, ray.origin + ray.direction * ray.length,
                                                              result, Physics::COLLISION_FILTER_UNSPECIFIED)
                        ? 1
                        : 0;
            benchmark::DoNotOptimize(result);
        }
    state.counters["hits/iteration"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_IcePickTipOnCollisionWorld);

// 64 ghosts in a ring 3 to 9 m around the shooter; the segments fan out 10 m.
// The hit shape the plain loop repeats: a sphere of this radius.
constexpr float kEnemyRadius = 1.0f;
// Registers its own array elements with EnemyManager by pointer. The destructor's body clears that
// list before the array is destroyed, and it clears the whole list, not just these entries.
struct EnemyRing
{
    EnemyRing()
    {
        for (int i = 0; i < kEnemies; ++i)
        {
            const float angle = 6.2831853f * static_cast<float>(i) / kEnemies;
            // Distances cycle through 3 to 9 m: enemy 10 stands at 3 + 10 % 7 = 6 m.
            const float distance = 3.0f + static_cast<float>(i % 7);
            enemies[i].SetPosition(Vector3(std::sin(angle) * distance, 1.0f, std::cos(angle) * distance));
            EnemyManager::Instance().activeEnemies.push_back(&enemies[i]);
        }
        for (int k = 0; k < kRays; ++k)
        {
            // The quarter step keeps the segments off the enemies' centres. Segment k passes enemy
            // k 1.4 degrees to the side, about 0.07 m at 3 m and 0.22 m at 9 m, so in the plain
            // loop each segment finds a hit.
            const float angle = 6.2831853f * (static_cast<float>(k) + 0.25f) / kRays;
            ends.emplace_back(std::sin(angle) * 10.0f, 1.0f, std::cos(angle) * 10.0f);
        }
    }
    ~EnemyRing() { EnemyManager::Instance().activeEnemies.clear(); }

    Enemy enemies[kEnemies];
    std::vector<Vector3> ends;
    Vector3 start = Vector3(0.0f, 1.0f, 0.0f);
};

void BM_ShotHitTestAmong64Enemies(benchmark::State& state)
{
    EnemyRing ring;
    int hits = 0;
    for (auto _ : state)
        for (const Vector3& end : ring.ends)
        {
            GhostEntity* entity = nullptr;
            Vector3 point;
            // The call is handed no enemies; the ring has already put them in EnemyManager.
            hits += RangedWeapon::TestShotForHit(ring.start, end, entity, RangedWeapon::HITOBJECT_GHOSTENTITY,
                                                 nullptr, &point) != RangedWeapon::HITOBJECT_NONE
                        ? 1
                        : 0;
            benchmark::DoNotOptimize(entity);
        }
    state.counters["hits/iteration"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_ShotHitTestAmong64Enemies);

void BM_PlainSphereLoopAmong64Enemies(benchmark::State& state)
{
    EnemyRing ring;
    int hits = 0;
    for (auto _ : state)
        for (const Vector3& end : ring.ends)
        {
            const Vector3 d = end - ring.start;
            const float lengthSqr = d.DotProduct(d);
            float best = 1.0e9f;
            const Enemy* nearest = nullptr;
            for (const Enemy& enemy : ring.enemies)
            {
                const Vector3 at = enemy.GetPosition();
                // Projects the centre onto the segment as a fraction of its length; the segments
                // are 10 m long, so lengthSqr is about 100 and never zero. The clamp below keeps
                // the closest point on the segment: an enemy behind the shooter gets t = 0 and is
                // missed, being at least 3 m away.
                float t = (at - ring.start).DotProduct(d) / lengthSqr;
                t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
                const Vector3 offset = at - (ring.start + d * t);
                // Squared distance from the shooter to the centre, at most 81 here and so below
                // the starting best; the nearest centre wins, not the first surface entered.
                const float distance = (at - ring.start).DotProduct(at - ring.start);
                if (offset.DotProduct(offset) <= kEnemyRadius * kEnemyRadius && distance < best)
                {
                    best = distance;
                    nearest = &enemy;
                }
            }
            hits += nearest != nullptr ? 1 : 0;
            benchmark::DoNotOptimize(nearest);
        }
    state.counters["hits/iteration"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_PlainSphereLoopAmong64Enemies);

} // namespace
