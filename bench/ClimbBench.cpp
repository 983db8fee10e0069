// The climb's geometry: the smoothed normals of a wall of 1,000 to 20,000
// triangles (every cell its own corners, so most corners meet by position
// four times), grouped by exact position against the pairwise merge in
// index order, which gives the same sums; and one frame of climbing up (the
// direction test's six rays and the placement's one) against the same seven
// segments through plain Bullet's closest-hit rayTest.

#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/Physics/BulletMemory.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/AABB.h"
#include "tools/Builders/ColbinWriter.h"

#include "bench/BenchSupport.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace
{

void QuietClimb(ReportLevel, const char*, void*) {}

// A wall across Z at z = 2 facing the climber, in cells of 0.5 m, about the
// number of triangles asked for.
ColbinMesh ClimbWall(int triangles)
{
    const int cells = triangles / 2;
    const int columns = static_cast<int>(std::sqrt(static_cast<float>(cells)));
    const int rows = cells / columns;
    ColbinMesh mesh;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const float x0 = 0.5f * static_cast<float>(column - columns / 2);
            const float y0 = 0.5f * static_cast<float>(row);
            // A gentle bend, so that the normals differ.
            const float z0 = 2.0f + 0.05f * std::sin(x0);
            const float z1 = 2.0f + 0.05f * std::sin(x0 + 0.5f);
            const uint32_t a = mesh.AddVertex(x0, y0, z0);
            const uint32_t b = mesh.AddVertex(x0 + 0.5f, y0, z1);
            const uint32_t c = mesh.AddVertex(x0 + 0.5f, y0 + 0.5f, z1);
            const uint32_t d = mesh.AddVertex(x0, y0 + 0.5f, z0);
            for (int k = 0; k < 4; ++k)
                mesh.attributes.push_back(224);
            mesh.AddTriangle(a, c, b);
            mesh.AddTriangle(a, d, c);
        }
    return mesh;
}

struct ClimbScene
{
    explicit ClimbScene(int triangles) : source(ClimbWall(triangles))
    {
        SetReportSink(&QuietClimb, nullptr);
        Physics::Instance().Init();
        const std::vector<uint8_t> file = BuildColbin(source);
        mesh = std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "wall.colbin");
        Physics::Instance().AddStaticTriangleMesh(mesh.get());
        level = std::make_unique<Level>();
        level->collisionMesh = mesh.get();
        levelBefore = World::Instance().activeLevel;
        World::Instance().activeLevel = level.get();
        climb.aabbPosition = Vector3(0.0f, 50.0f, 2.0f);
        climb.aabbScale = Vector3(100.0f, 100.0f, 1.0f);
        climb.lookVector = Vector3::Z_AXIS;
        climb.playerHeight = 1.74f;
    }
    ~ClimbScene()
    {
        World::Instance().activeLevel = levelBefore;
        level->collisionMesh = nullptr;
        Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        Physics::Instance().Exit();
        SetReportSink(nullptr, nullptr);
    }

    ColbinMesh source;
    std::unique_ptr<StaticTriangleMesh> mesh;
    std::unique_ptr<Level> level;
    Level* levelBefore = nullptr;
    ClimbTrigger climb;
};

// The reference merge: every pair of entries, in index order, whose vertices
// lie at exactly the same position takes the first's running sum plus the
// second's own.
void PairwiseNormals(ClimbTrigger& climb, StaticTriangleMesh& mesh)
{
    climb.vertexNormals.clear();
    AABB box;
    box.minVertex = climb.aabbPosition - climb.aabbScale;
    box.maxVertex = climb.aabbPosition + climb.aabbScale;
    mesh.EnumTriangles(&climb, box);
    const std::map<int, Vector3> unmerged = climb.vertexNormals;
    for (auto first = climb.vertexNormals.begin(); first != climb.vertexNormals.end(); ++first)
    {
        Vector3 a;
        mesh.GetVertex(static_cast<unsigned>(first->first), a);
        for (auto second = std::next(first); second != climb.vertexNormals.end(); ++second)
        {
            Vector3 b;
            mesh.GetVertex(static_cast<unsigned>(second->first), b);
            if (a.x != b.x || a.y != b.y || a.z != b.z)
                continue;
            first->second = first->second + unmerged.at(second->first);
            second->second = first->second;
        }
    }
    for (auto& entry : climb.vertexNormals)
        entry.second.Normalize();
}

void BM_ClimbNormals_Grouped_vs_Pairwise(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    ClimbScene scene(static_cast<int>(state.range(0)));
    RunPair(
        state, [&] { scene.climb.ComputeVertexNormals(); },
        [&] { PairwiseNormals(scene.climb, *scene.mesh); });
    state.counters["triangles"] = static_cast<double>(scene.mesh->GetTriangleCount());
}
// The pairwise reference is quadratic: one iteration says enough, and
// under the sanitizers (where the benchmarks only run) the walls are an
// eighth of the size.
#ifdef ZAV_BENCH_CHECK_ONLY
constexpr int CLIMB_WALL_SCALE = 8;
#else
constexpr int CLIMB_WALL_SCALE = 1;
#endif
BENCHMARK_PAIR(BM_ClimbNormals_Grouped_vs_Pairwise)
    ->Arg(1000 / CLIMB_WALL_SCALE)
    ->Arg(5000 / CLIMB_WALL_SCALE)
    ->Arg(20000 / CLIMB_WALL_SCALE)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

btVector3 ClimbToBullet(const Vector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// The segments one upward frame casts from the player at the point.
std::vector<std::pair<Vector3, Vector3>> UpwardFrameRays(const Vector3& feet, float height)
{
    const Vector3 up = Vector3::Y_AXIS;
    const Vector3 right = Vector3::X_AXIS;
    const Vector3 look = Vector3::Z_AXIS;
    const Vector3 head = feet + height * up;
    const Vector3 top = head + 0.4f * up;
    const Vector3 probe = feet - 2.0f * look + (height + 0.5f) * up;
    const Vector3 placement = feet + 0.66f * height * up;
    return {{head, top},
            {head + 0.15f * right, top + 0.1f * right},
            {head - 0.15f * right, top - 0.1f * right},
            {probe, probe + 3.0f * look},
            {probe + 0.3f * right, probe + 0.3f * right + 3.0f * look},
            {probe - 0.3f * right, probe - 0.3f * right + 3.0f * look},
            {placement, placement + 100.0f * look}};
}

void BM_ClimbFrameRays_Climb_vs_PlainBullet(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    ClimbScene scene(5000);
    scene.climb.ComputeVertexNormals();
    std::unique_ptr<Player> owned;
    Player* player = Player::singletonPointer;
    if (player == nullptr)
    {
        owned = std::make_unique<Player>();
        player = owned.get();
    }
    const Vector3 feet(0.0f, 5.0f, 1.35f);
    player->SetPosition(feet);

    InstallBulletAllocator();
    btTriangleIndexVertexArray array(static_cast<int>(scene.source.TriangleCount()),
                                     reinterpret_cast<int*>(scene.source.indices.data()), 12,
                                     static_cast<int>(scene.source.VertexCount()), scene.source.vertices.data(), 12);
    btBvhTriangleMeshShape shape(&array, true, true);
    btDefaultCollisionConfiguration configuration;
    btDbvtBroadphase broadphase;
    btCollisionDispatcher dispatcher(&configuration);
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    world.addCollisionObject(&object);
    world.updateAabbs();
    const auto rays = UpwardFrameRays(feet, scene.climb.playerHeight);

    ClimbTrigger::ClimbPositionData placed;
    RunPair(
        state,
        [&]
        {
            benchmark::DoNotOptimize(scene.climb.CanClimbDirection(Vector3::Y_AXIS, Vector3::X_AXIS, Vector3::Z_AXIS,
                                                                   ClimbTrigger::CLIMB_UP));
            benchmark::DoNotOptimize(scene.climb.ComputePlayerPosition(Vector3(0.0f, 5.0f, 0.0f), placed, true));
        },
        [&]
        {
            for (const auto& ray : rays)
            {
                btCollisionWorld::ClosestRayResultCallback callback(ClimbToBullet(ray.first), ClimbToBullet(ray.second));
                world.rayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
                benchmark::DoNotOptimize(callback.hasHit());
            }
        });
    world.removeCollisionObject(&object);
}
BENCHMARK_PAIR(BM_ClimbFrameRays_Climb_vs_PlainBullet)->Unit(benchmark::kMicrosecond);

} // namespace
