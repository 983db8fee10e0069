// Collision queries on a level mesh of 20,000 triangles, written by the
// collision-file writer and loaded into the collision world, against the same
// arrays in a plain Bullet world (the default configuration and the dynamic
// tree broadphase) queried the way a user would: rayTest with the closest-hit
// and all-hits callbacks, convexSweepTest keeping every hit. The same 1,000
// fixed segments for both. Also the character controller's frame on a
// scripted walk (slope, stairs, wall) and loading the collision file with its
// tree used in place against rebuilt.
//
// Counters: allocations Bullet asked for per iteration, and engine heap blocks
// left over per iteration (both 0 in steady state), sub-steps per frame.

#include "Game/Physics/BulletMemory.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Library/Debug/Debug.h"
#include "Library/Platform/Platform.h"
#include "Library/Render/RenderObject.h"
#include "tools/Builders/ColbinWriter.h"

#include "bench/BenchSupport.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int kCells = 100; // 100 x 100 cells, two triangles each
constexpr float kSpacing = 1.5f;
constexpr int kSegments = 1000;

float Height(float x, float z)
{
    return 2.0f * std::sin(x * 0.15f) * std::cos(z * 0.1f);
}

ColbinMesh Terrain()
{
    ColbinMesh mesh;
    const float origin = -0.5f * kCells * kSpacing;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
        {
            const float x = origin + i * kSpacing;
            const float z = origin + j * kSpacing;
            mesh.AddVertex(x, Height(x, z), z);
            mesh.attributes.push_back(224);
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            const uint32_t a = static_cast<uint32_t>(j * (kCells + 1) + i);
            const uint32_t b = a + kCells + 1;
            mesh.AddTriangle(a, b, b + 1);
            mesh.AddTriangle(a, b + 1, a + 1);
        }
    mesh.models.push_back({"terrain", 0, mesh.TriangleCount() - 1});
    return mesh;
}

struct Segment
{
    Vector3 from;
    Vector3 to;
};

// Fixed, spread over the terrain, slightly slanted.
const std::vector<Segment>& Segments()
{
    static const std::vector<Segment> segments = []
    {
        std::vector<Segment> list;
        unsigned state = 12345;
        const auto next = [&state]
        {
            state = state * 1103515245u + 12345u;
            return static_cast<float>((state >> 16) & 0x7fff) / 32767.0f;
        };
        const float half = 0.45f * kCells * kSpacing;
        for (int i = 0; i < kSegments; ++i)
        {
            const float x = (next() * 2.0f - 1.0f) * half;
            const float z = (next() * 2.0f - 1.0f) * half;
            list.push_back({Vector3(x, 10.0f, z), Vector3(x + 3.0f * next(), -10.0f, z + 3.0f * next())});
        }
        return list;
    }();
    return segments;
}

btVector3 ToBullet(const Vector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

unsigned HeapBlocks()
{
    unsigned blocks1 = 0, blocks2 = 0, free = 0, largest = 0;
    GetMemoryStatistics(HEAPHINT_MEM1, blocks1, free, largest);
    GetMemoryStatistics(HEAPHINT_MEM2, blocks2, free, largest);
    return blocks1 + blocks2;
}

// Counts what one iteration leaves: Bullet's requests and engine heap blocks.
class AllocationCounter
{
public:
    AllocationCounter() : bullet(GetBulletAllocationCount()), heap(HeapBlocks()) {}
    void Report(benchmark::State& state) const
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["bullet_allocs_per_iter"] =
            static_cast<double>(GetBulletAllocationCount() - bullet) / n;
        state.counters["heap_blocks_left_per_iter"] = (static_cast<double>(HeapBlocks()) - heap) / n;
    }

private:
    unsigned long bullet;
    unsigned heap;
};

void Quiet(ReportLevel, const char*, void*) {}

// The terrain in the game's world.
struct GameScene
{
    GameScene()
    {
        SetReportSink(&Quiet, nullptr);
        Physics::Instance().Init();
        const std::vector<uint8_t> file = BuildColbin(Terrain());
        mesh = std::make_unique<StaticTriangleMesh>(file.data(), file.size(), "terrain.colbin");
        Physics::Instance().AddStaticTriangleMesh(mesh.get());
        capsuleShape.reset(PhysicsUtil::CreateCollisionShapeCapsule(0.4f, 1.0f));
        capsule = std::make_unique<CollisionObject>(capsuleShape.get(), false, true);
    }
    ~GameScene()
    {
        Physics::Instance().RemoveStaticTriangleMesh(mesh.get());
        Physics::Instance().Exit();
        SetReportSink(nullptr, nullptr);
    }

    std::unique_ptr<StaticTriangleMesh> mesh;
    std::unique_ptr<CollisionShape> capsuleShape;
    std::unique_ptr<CollisionObject> capsule;
};

// The same arrays in a plain Bullet world.
struct PlainScene
{
    PlainScene() : source(Terrain())
    {
        InstallBulletAllocator();
        array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(source.TriangleCount()), reinterpret_cast<int*>(source.indices.data()), 12,
            static_cast<int>(source.VertexCount()), source.vertices.data(), 12);
        shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
        dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
        world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &configuration);
        object.setCollisionShape(shape.get());
        world->addCollisionObject(&object);
        world->updateAabbs();
    }
    ~PlainScene() { world->removeCollisionObject(&object); }

    ColbinMesh source;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btDefaultCollisionConfiguration configuration;
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btCollisionWorld> world;
    btCollisionObject object;
    btCapsuleShape capsule{0.4f, 1.0f};
};

// Keeps every hit, as the game's cast does.
struct AllConvexHits : public btCollisionWorld::ConvexResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool) override
    {
        ++hits;
        (void)hit;
        return m_closestHitFraction;
    }
    int hits = 0;
};

// The game's first-hit rays against plain Bullet's closest-hit rayTest over
// the same segments.
void RunFirstHitPair(benchmark::State& state, PlainScene& plain, Physics::CollisionFilterMask mask)
{
    const std::vector<Segment>& segments = Segments();
    RaycastResult result;
    Physics::Instance().FindFirstIntersection(segments[0].from, segments[0].to, result, mask);
    AllocationCounter count;
    RunPair(
        state,
        [&]
        {
            for (const Segment& s : segments)
                benchmark::DoNotOptimize(Physics::Instance().FindFirstIntersection(s.from, s.to, result, mask));
        },
        [&]
        {
            for (const Segment& s : segments)
            {
                btCollisionWorld::ClosestRayResultCallback callback(ToBullet(s.from), ToBullet(s.to));
                plain.world->rayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
                benchmark::DoNotOptimize(callback.hasHit());
            }
        });
    count.Report(state);
}

void BM_FirstHit_Physics_vs_PlainBullet(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GameScene game;
    PlainScene plain;
    RunFirstHitPair(state, plain, Physics::COLLISION_FILTER_STATIC);
}
BENCHMARK_PAIR(BM_FirstHit_Physics_vs_PlainBullet)->Unit(benchmark::kMicrosecond);

// Boxes standing over the terrain, the same in both worlds: the game's as
// static props, plain Bullet's as box shapes.
struct Boxes
{
    Boxes(int count, GameScene&, PlainScene& plain_) : plain(plain_)
    {
        unsigned state = 777;
        const auto next = [&state]
        {
            state = state * 1103515245u + 12345u;
            return static_cast<float>((state >> 16) & 0x7fff) / 32767.0f;
        };
        const float half = 0.45f * kCells * kSpacing;
        for (int i = 0; i < count; ++i)
        {
            const Vector3 position((next() * 2.0f - 1.0f) * half, 3.0f + 3.0f * next(), (next() * 2.0f - 1.0f) * half);
            const Vector3 extents(0.5f + 2.0f * next(), 0.5f + next(), 0.5f + 2.0f * next());
            shapes.emplace_back(PhysicsUtil::CreateCollisionShapeBox(extents));
            objects.emplace_back(PhysicsUtil::CreateCollisionObject(shapes.back().get()));
            objects.back()->SetPosition(position);
            Physics::Instance().AddCollisionObject(objects.back().get(), false);
            objects.back()->SetCollisionFilter(Physics::COLLISION_FILTER_STATIC_PROP);
            plainShapes.push_back(std::make_unique<btBoxShape>(ToBullet(extents)));
            plainObjects.push_back(std::make_unique<btCollisionObject>());
            btTransform transform;
            transform.setIdentity();
            transform.setOrigin(ToBullet(position));
            plainObjects.back()->setWorldTransform(transform);
            plainObjects.back()->setCollisionShape(plainShapes.back().get());
            plain.world->addCollisionObject(plainObjects.back().get());
            centres.push_back(position);
            halfExtents.push_back(extents);
        }
        plain.world->updateAabbs();
    }
    ~Boxes()
    {
        for (const auto& object : objects)
            Physics::Instance().RemoveCollisionObject(object.get());
        for (const auto& object : plainObjects)
            plain.world->removeCollisionObject(object.get());
    }

    PlainScene& plain;
    std::vector<std::unique_ptr<CollisionShape>> shapes;
    std::vector<std::unique_ptr<CollisionObject>> objects;
    std::vector<std::unique_ptr<btBoxShape>> plainShapes;
    std::vector<std::unique_ptr<btCollisionObject>> plainObjects;
    // Each box's centre and half extents (the boxes are not turned).
    std::vector<Vector3> centres;
    std::vector<Vector3> halfExtents;

    // The first box on a segment by the exact slab test, with the fraction at
    // which the segment enters it: negative when it starts inside (where the
    // segment, extended backwards, would have entered it). The box entered
    // first wins; -1 when the segment meets none.
    int FirstBoxHit(const Segment& s, float& fraction) const
    {
        int found = -1;
        for (size_t i = 0; i < centres.size(); ++i)
        {
            const Vector3 from = s.from - centres[i];
            const Vector3 d = s.to - s.from;
            const float start[3] = {from.x, from.y, from.z};
            const float step[3] = {d.x, d.y, d.z};
            const float half[3] = {halfExtents[i].x, halfExtents[i].y, halfExtents[i].z};
            float enter = -FLT_MAX;
            float exit = FLT_MAX;
            bool meets = true;
            for (int axis = 0; axis < 3 && meets; ++axis)
            {
                if (step[axis] == 0.0f)
                {
                    meets = std::fabs(start[axis]) <= half[axis];
                    continue;
                }
                const float t1 = (-half[axis] - start[axis]) / step[axis];
                const float t2 = (half[axis] - start[axis]) / step[axis];
                enter = std::max(enter, std::min(t1, t2));
                exit = std::min(exit, std::max(t1, t2));
                meets = enter <= exit && exit >= 0.0f;
            }
            if (meets && enter <= 1.0f && (found < 0 || enter < fraction))
            {
                found = static_cast<int>(i);
                fraction = enter;
            }
        }
        return found;
    }

    // How far a point lies outside a box (0 inside or on it).
    float OutsideBy(size_t box, const Vector3& p) const
    {
        const Vector3 q = p - centres[box];
        const Vector3& h = halfExtents[box];
        return std::max({0.0f, std::fabs(q.x) - h.x, std::fabs(q.y) - h.y, std::fabs(q.z) - h.z});
    }
};

bool SameAnswer(bool hitA, const RaycastResult& a, bool hitB, const RaycastResult& b)
{
    if (hitA != hitB)
        return false;
    return !hitA || (a.object == b.object && a.triangleIndex == b.triangleIndex &&
                     std::memcmp(&a.collisionPoint, &b.collisionPoint, sizeof(Vector3)) == 0 &&
                     std::memcmp(&a.collisionNormal, &b.collisionNormal, sizeof(Vector3)) == 0);
}

// The first hit with 0 to 200 boxes beside the terrain, every object
// category. Before timing, each ray's answer is checked, ray by ray: from the
// box tree against visiting every object (identical hit, point, normal,
// triangle); against the exact slab test of the boxes (the box entered first,
// its point within a millimetre, unless the terrain comes before it); and
// against plain Bullet's (the same object, the point within a millimetre).
// Two differences from Bullet are expected and counted, any other fails the
// benchmark:
// - a segment that starts inside a box reports that box, its point behind
//   the start where the segment would have entered it, whatever lies ahead
//   (plain Bullet does not see a box from inside): `starts_inside`, the
//   timed segments and one more from the centre of each box straight down;
// - Bullet's ray against a box is an iterative convex cast that stops within
//   millimetres of the surface, so that it may report a point a little
//   outside the box, or a box that the segment passes at that distance:
//   `bullet_inexact`, where Bullet's point lies within a centimetre outside
//   the box it reports and our answer is the exact one.
void BM_FirstHitBoxes_Physics_vs_PlainBullet(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GameScene game;
    PlainScene plain;
    Boxes boxes(static_cast<int>(state.range(0)), game, plain);
    std::vector<Segment> checked = Segments();
    for (const Vector3& centre : boxes.centres)
        checked.push_back({centre, centre - Vector3(0.0f, 20.0f, 0.0f)});
    Physics& physics = Physics::Instance();
    const auto mask = Physics::COLLISION_FILTER_UNSPECIFIED;
    constexpr float SAME_POINT = 1e-3f;
    constexpr float BULLET_TOLERANCE = 1e-2f;
    int differ = 0;
    int wrong = 0;
    int startsInside = 0;
    int bulletInexact = 0;
    int boxHits = 0;
    for (const Segment& s : checked)
    {
        RaycastResult tree;
        RaycastResult every;
        const bool treeHit = physics.FindFirstIntersection(s.from, s.to, tree, mask);
        physics.SetRayBoundsTree(false);
        const bool everyHit = physics.FindFirstIntersection(s.from, s.to, every, mask);
        physics.SetRayBoundsTree(true);
        differ += SameAnswer(treeHit, tree, everyHit, every) ? 0 : 1;
        const bool oursOnBox = treeHit && tree.object != game.mesh.get();
        boxHits += oursOnBox ? 1 : 0;

        // Ours against the exact boxes.
        const Vector3 d = s.to - s.from;
        float entered = 0.0f;
        const int exact = boxes.FirstBoxHit(s, entered);
        const Vector3 exactPoint = s.from + d * entered;
        bool right;
        if (oursOnBox)
            right = exact >= 0 && tree.object == boxes.objects[static_cast<size_t>(exact)].get() &&
                    (tree.collisionPoint - exactPoint).Length() < SAME_POINT;
        else
            right = exact < 0 || (treeHit && (tree.collisionPoint - s.from).Length() <=
                                                 entered * d.Length() + SAME_POINT);
        if (exact >= 0 && entered < 0.0f)
        {
            ++startsInside;
            wrong += right ? 0 : 1;
            continue;
        }

        // Ours against plain Bullet.
        btCollisionWorld::ClosestRayResultCallback callback(ToBullet(s.from), ToBullet(s.to));
        plain.world->rayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
        const Vector3 bulletPoint(callback.m_hitPointWorld.x(), callback.m_hitPointWorld.y(),
                                  callback.m_hitPointWorld.z());
        const auto found = std::find_if(boxes.plainObjects.begin(), boxes.plainObjects.end(),
                                        [&](const auto& o) { return o.get() == callback.m_collisionObject; });
        const bool bulletOnBox = callback.hasHit() && found != boxes.plainObjects.end();
        const size_t bulletBox = static_cast<size_t>(found - boxes.plainObjects.begin());
        bool agree = treeHit == callback.hasHit();
        if (agree && treeHit)
        {
            const CollisionObject* expected = bulletOnBox ? boxes.objects[bulletBox].get() : game.mesh.get();
            agree = tree.object == expected && (tree.collisionPoint - bulletPoint).Length() < SAME_POINT;
        }
        if (!agree && right && bulletOnBox && boxes.OutsideBy(bulletBox, bulletPoint) < BULLET_TOLERANCE &&
            (!oursOnBox || tree.object == boxes.objects[bulletBox].get() ||
             (tree.collisionPoint - s.from).Length() < (bulletPoint - s.from).Length()))
        {
            ++bulletInexact;
            continue;
        }
        wrong += agree && right ? 0 : 1;
    }
    state.counters["box_hits"] = boxHits;
    state.counters["starts_inside"] = startsInside;
    state.counters["bullet_inexact"] = bulletInexact;
    state.counters["answers_wrong"] = wrong;
    if (differ != 0)
    {
        state.SkipWithError("the box tree's answers differ from visiting every object");
        return;
    }
    if (wrong != 0)
    {
        state.SkipWithError("answers differ from the exact boxes or from plain Bullet's beyond the expected");
        return;
    }
    RunFirstHitPair(state, plain, mask);
}

BENCHMARK_PAIR(BM_FirstHitBoxes_Physics_vs_PlainBullet)
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond);

// The same rays visiting every object one by one, as before the box tree:
// what the tree saves.
void BM_FirstHitBoxes_BoxTree_vs_EveryObject(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GameScene game;
    PlainScene plain;
    Boxes boxes(static_cast<int>(state.range(0)), game, plain);
    const std::vector<Segment>& segments = Segments();
    Physics& physics = Physics::Instance();
    const auto mask = Physics::COLLISION_FILTER_UNSPECIFIED;
    RaycastResult result;
    const auto rays = [&](bool tree)
    {
        physics.SetRayBoundsTree(tree);
        for (const Segment& s : segments)
            benchmark::DoNotOptimize(physics.FindFirstIntersection(s.from, s.to, result, mask));
        physics.SetRayBoundsTree(true);
    };
    RunPair(state, [&] { rays(true); }, [&] { rays(false); });
}
BENCHMARK_PAIR(BM_FirstHitBoxes_BoxTree_vs_EveryObject)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_AllHits_Physics_vs_PlainBullet(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GameScene game;
    PlainScene plain;
    const std::vector<Segment>& segments = Segments();
    std::vector<RaycastResult> results;
    results.reserve(64);
    Physics::Instance().FindAllIntersections(segments[0].from, segments[0].to, results, true,
                                             Physics::COLLISION_FILTER_STATIC);
    AllocationCounter count;
    RunPair(
        state,
        [&]
        {
            for (const Segment& s : segments)
                benchmark::DoNotOptimize(Physics::Instance().FindAllIntersections(
                    s.from, s.to, results, true, Physics::COLLISION_FILTER_STATIC));
        },
        [&]
        {
            for (const Segment& s : segments)
            {
                btCollisionWorld::AllHitsRayResultCallback callback(ToBullet(s.from), ToBullet(s.to));
                plain.world->rayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
                benchmark::DoNotOptimize(callback.hasHit());
            }
        });
    count.Report(state);
}
BENCHMARK_PAIR(BM_AllHits_Physics_vs_PlainBullet)->Unit(benchmark::kMicrosecond);

void BM_CapsuleCast_Physics_vs_PlainBullet(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    GameScene game;
    PlainScene plain;
    const std::vector<Segment>& segments = Segments();
    std::vector<ContactPoint> hits;
    hits.reserve(64);
    Physics::Instance().ConvexCast(game.capsule.get(), segments[0].from, segments[0].to, hits);
    AllocationCounter count;
    RunPair(
        state,
        [&]
        {
            for (const Segment& s : segments)
            {
                Physics::Instance().ConvexCast(game.capsule.get(), s.from, s.to, hits);
                benchmark::DoNotOptimize(hits.size());
            }
        },
        [&]
        {
            for (const Segment& s : segments)
            {
                btTransform from;
                from.setIdentity();
                from.setOrigin(ToBullet(s.from));
                btTransform to;
                to.setIdentity();
                to.setOrigin(ToBullet(s.to));
                AllConvexHits callback;
                plain.world->convexSweepTest(&plain.capsule, from, to, callback);
                benchmark::DoNotOptimize(callback.hits);
            }
        });
    count.Report(state);
}
BENCHMARK_PAIR(BM_CapsuleCast_Physics_vs_PlainBullet)->Unit(benchmark::kMicrosecond);

class Walker : public RenderObject
{
public:
    void Render() override {}
    void Update(float) override {}
};

// A floor with a 20 degree slope, three stairs and a wall across the way.
ColbinMesh WalkScene()
{
    ColbinMesh mesh;
    mesh.AddFloor(-5, -5, 5, 5, 0, 224);
    const float rise = 5.0f * std::tan(20.0f * 3.14159265f / 180.0f);
    const uint32_t a = mesh.AddVertex(5, 0, -5);
    const uint32_t b = mesh.AddVertex(5, 0, 5);
    const uint32_t c = mesh.AddVertex(10, rise, 5);
    const uint32_t d = mesh.AddVertex(10, rise, -5);
    mesh.AddTriangle(a, b, c);
    mesh.AddTriangle(a, c, d);
    mesh.attributes.insert(mesh.attributes.end(), 4, 28);
    for (int step = 0; step < 3; ++step)
        mesh.AddFloor(10 + step * 0.6f, -5, 12 + step * 0.6f, 5, rise + 0.2f * (step + 1), 252);
    // The wall at x = 14.
    const uint32_t w0 = mesh.AddVertex(14, 0, -5);
    const uint32_t w1 = mesh.AddVertex(14, 5, -5);
    const uint32_t w2 = mesh.AddVertex(14, 5, 5);
    const uint32_t w3 = mesh.AddVertex(14, 0, 5);
    mesh.AddTriangle(w0, w1, w2);
    mesh.AddTriangle(w0, w2, w3);
    mesh.attributes.insert(mesh.attributes.end(), 4, 0);
    return mesh;
}

// Its reference is the frame's time budget (1/60 s).
void BM_CharacterControllerFrame_vs_FrameBudget(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    SetReportSink(&Quiet, nullptr);
    Physics::Instance().Init();
    const std::vector<uint8_t> file = BuildColbin(WalkScene());
    StaticTriangleMesh mesh(file.data(), file.size(), "walk.colbin");
    Physics::Instance().AddStaticTriangleMesh(&mesh);
    Walker walker;
    {
        CharacterController controller(&walker, true);
        CharacterController::InitParams params;
        params.maxSlopeRadians = 3.14159265f / 4.0f;
        params.height = 1.8f;
        params.radius = 0.4f;
        params.startPos = Vector3(-4, 0.05f, 0.3f);
        params.gravity = Vector3(0, -100, 0);
        params.airGravity = Vector3(0, -20, 0);
        params.keepDistance = 0.036f;
        params.stairHeightLow = 0.1f;
        params.stairHeightHigh = 0.5f;
        params.wallSlidingMinDot = -0.95f;
        controller.Init(params);
        const float frame = 1.0f / 60.0f;
        // Walk the script once, so that every surface has been met.
        int frameOfScript = 0;
        const auto step = [&]
        {
            // Along +X at 3 m/s, drifting sideways now and then; back to the start after 8 s.
            const float drift = (frameOfScript / 60) % 2 == 0 ? 0.3f : -0.3f;
            controller.Update(frame, Vector3(3.0f, 0.0f, drift) * frame);
            if (++frameOfScript == 480)
            {
                frameOfScript = 0;
                controller.ForcePosition(params.startPos);
            }
        };
        for (int i = 0; i < 480; ++i)
            step();
        AllocationCounter count;
        double subSteps = 0.0;
        RunAgainstBudget(state, frame,
                         [&]
                         {
                             step();
                             subSteps += controller.GetShape()->GetLastSubSteps();
                         });
        count.Report(state);
        state.counters["sub_steps_per_frame"] = subSteps / static_cast<double>(state.iterations());
    }
    Physics::Instance().RemoveStaticTriangleMesh(&mesh);
    Physics::Instance().Exit();
    SetReportSink(nullptr, nullptr);
}
BENCHMARK_PAIR(BM_CharacterControllerFrame_vs_FrameBudget)->Unit(benchmark::kMicrosecond);

// The file's tree used in place against the same file without a tree, whose
// tree the loader builds.
void BM_LoadCollisionFile_TreeInPlace_vs_Rebuilt(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    SetReportSink(&Quiet, nullptr);
    ColbinFaults faults;
    const std::vector<uint8_t> withTree = BuildColbin(Terrain());
    faults.noTree = true;
    const std::vector<uint8_t> withoutTree = BuildColbin(Terrain(), faults);
    const auto load = [](const std::vector<uint8_t>& file)
    {
        return [&file]
        {
            StaticTriangleMesh mesh(file.data(), file.size(), "terrain.colbin");
            benchmark::DoNotOptimize(mesh.IsTreeInPlace());
        };
    };
    RunPair(state, load(withTree), load(withoutTree));
    SetReportSink(nullptr, nullptr);
}
BENCHMARK_PAIR(BM_LoadCollisionFile_TreeInPlace_vs_Rebuilt)->Unit(benchmark::kMillisecond);

} // namespace
