// A frame of 200 trigger volumes, each watching 2 elements that walk through
// it, per volume type: the triggers' own update (two inside tests per watched
// element, crossing tests on planes, events queued and delivered) against
// Bullet ghost objects over the same volumes, the way a user would watch
// volumes with Bullet: the walkers' spheres moved, the broadphase updated and
// each ghost's overlapping pairs read. Planes and polygons are thin boxes in
// Bullet, a multi-shape a compound of a box and a sphere.

#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/Physics/BulletMemory.h"
#include "Library/GameElements/GameEvent.h"

#include "bench/BenchSupport.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int kTriggers = 200;
constexpr int kWatched = 2;
// The distance between neighbouring volumes along X. The widest Bullet volume is a sphere of
// radius 3.46, so two neighbours need 6.93 units and 10 keeps each walker to its own volume.
constexpr float kGap = 10.0f;

class BenchWalker : public GameElement
{
public:
    void Render() override {}
    void Update(float) override {}
};

class BenchCounter : public GameElement
{
public:
    void Render() override {}
    void Update(float) override {}
    // One counter is registered with all the triggers, so events is the total over the whole scene
    // and all frames.
    void OnEvent(const GameEvent&) override { ++events; }
    long events = 0;
};

// Where walker w of trigger t is in frame f: back and forth along Z through the volume.
Vector3 WalkerAt(int t, int w, int f)
{
    // One sweep takes 40 frames and walker 1 runs 7 frames ahead of walker 0. In frame 10 walker 0
    // has phase 0.25 and z = 4, its far point, while walker 1 has 17 / 40 = 0.425 and z of about
    // 1.8. The volumes reach less than 4 along Z, so every sweep goes in and out.
    const float phase = static_cast<float>((f + 7 * w) % 40) / 40.0f;
    const float z = 4.0f * std::sin(phase * 6.2831853f);
    return Vector3(static_cast<float>(t) * kGap, 0.2f * static_cast<float>(w), z);
}

struct TriggerScene
{
    explicit TriggerScene(TriggerShape::Type type)
    {
        for (int t = 0; t < kTriggers; ++t)
        {
            auto trigger = std::make_unique<TriggerShape>();
            trigger->SetPosition(Vector3(static_cast<float>(t) * kGap, 0.0f, 0.0f));
            trigger->SetType(type);
            if (type == TriggerShape::TYPE_POLYGON)
            {
                // The cast is unchecked and relies on SetType having been called with this same
                // type just before.
                auto* polygon = static_cast<TriggerShape::TriggerPolygon*>(trigger->GetShape());
                // The vertices carry the trigger's X themselves: for t = 3 they span 28 to 32.
                // They go row by row, two at z = -2 and then two at z = 2, and not around the
                // outline.
                const float x = static_cast<float>(t) * kGap;
                polygon->vertices[0].position = Vector3(x - 2, 0, -2);
                polygon->vertices[1].position = Vector3(x + 2, 0, -2);
                polygon->vertices[2].position = Vector3(x - 2, 0, 2);
                polygon->vertices[3].position = Vector3(x + 2, 0, 2);
            }
            if (type == TriggerShape::TYPE_MULTISHAPE)
            {
                auto* multi = static_cast<TriggerShape::TriggerMultiShape*>(trigger->GetShape());
                multi->AddMultiShape(TriggerShape::TYPE_BOX);
                multi->AddMultiShape(TriggerShape::TYPE_SPHERE);
                // Shapes are indexed in the order they were added, so 1 is the sphere. GhostScene
                // gives its compound's sphere the same shift of 2 along Z.
                multi->shapes[1].position.z += 2.0f;
            }
            // The same scale goes to every type, whereas GhostScene writes its sizes out by hand
            // per type. A change here has to be carried over there to keep the volumes alike.
            trigger->SetScale(Vector3(2, 2, 2));
            for (int w = 0; w < kWatched; ++w)
            {
                // Walkers are appended trigger by trigger, so walker w of trigger t sits at t *
                // kWatched + w; walker 1 of trigger 3 is at 7. Each is its own allocation, so the
                // pointer given to RegisterNotify stays good while the vector grows.
                walkers.push_back(std::make_unique<BenchWalker>());
                walkers.back()->SetPosition(WalkerAt(t, w, 0));
                trigger->RegisterNotify(&counter, walkers.back().get());
            }
            triggers.push_back(std::move(trigger));
        }
    }
    void Frame(int f)
    {
        // All walkers are moved before the first trigger updates, so each update sees the
        // positions of one and the same frame.
        for (int t = 0; t < kTriggers; ++t)
            for (int w = 0; w < kWatched; ++w)
                walkers[static_cast<size_t>(t * kWatched + w)]->SetPosition(WalkerAt(t, w, f));
        for (auto& trigger : triggers)
            trigger->Update(1.0f / 30.0f);
    }

    BenchCounter counter;
    std::vector<std::unique_ptr<BenchWalker>> walkers;
    // Declared last, so the triggers are destroyed before the walkers and the counter that were
    // registered with them.
    std::vector<std::unique_ptr<TriggerShape>> triggers;
};

struct GhostScene
{
    // Bullet's allocator must be in place before the configuration makes its pools.
    explicit GhostScene(TriggerShape::Type type)
    {
        dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
        // Bullet fills a pair-caching ghost's list through this callback; without it the lists
        // stay empty. It is set before objects are added because adding them already creates
        // pairs.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &configuration);
        switch (type)
        {
        case TriggerShape::TYPE_SPHERE:
            // 2 * sqrt(3), about 3.46, is the distance from the centre to a corner of a box with
            // half extents of 2, so this sphere encloses the default box.
            volume = std::make_unique<btSphereShape>(2.0f * std::sqrt(3.0f));
            break;
        case TriggerShape::TYPE_PLANE:
            // Bullet takes half extents: a sheet 4 by 4 and 0.02 thick, facing along Z, the
            // direction in which the walkers cross it.
            volume = std::make_unique<btBoxShape>(btVector3(2, 2, 0.01f));
            break;
        case TriggerShape::TYPE_POLYGON:
            // A slab 0.4 thick around y = 0. Walker 0 runs through its middle and walker 1, at y =
            // 0.2, along its top face.
            volume = std::make_unique<btBoxShape>(btVector3(2, 0.2f, 2));
            break;
        case TriggerShape::TYPE_CYLINDER:
            // The axis of btCylinderShape is Y, so these half extents mean a radius of 2 and a
            // height of 2.
            volume = std::make_unique<btCylinderShape>(btVector3(2, 1, 2));
            break;
        case TriggerShape::TYPE_MULTISHAPE:
        {
            // A compound shape only refers to its children, so parts owns them and has to live as
            // long as the volume is in use.
            auto compound = std::make_unique<btCompoundShape>();
            parts.push_back(std::make_unique<btBoxShape>(btVector3(1, 1, 1)));
            parts.push_back(std::make_unique<btSphereShape>(std::sqrt(3.0f)));
            btTransform at;
            at.setIdentity();
            compound->addChildShape(at, parts[0].get());
            at.setOrigin(btVector3(0, 0, 2));
            compound->addChildShape(at, parts[1].get());
            volume = std::move(compound);
            break;
        }
        default:
            volume = std::make_unique<btBoxShape>(btVector3(2, 2, 2));
            break;
        }
        for (int t = 0; t < kTriggers; ++t)
        {
            auto ghost = std::make_unique<btPairCachingGhostObject>();
            // All 200 ghosts share one shape and differ only in their transforms.
            ghost->setCollisionShape(volume.get());
            ghost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
            btTransform at;
            at.setIdentity();
            at.setOrigin(btVector3(static_cast<float>(t) * kGap, 0, 0));
            ghost->setWorldTransform(at);
            world->addCollisionObject(ghost.get());
            ghosts.push_back(std::move(ghost));
            for (int w = 0; w < kWatched; ++w)
            {
                auto walker = std::make_unique<btCollisionObject>();
                walker->setCollisionShape(&point);
                world->addCollisionObject(walker.get());
                walkers.push_back(std::move(walker));
            }
        }
        // The walkers were added with identity transforms, all at the origin. This frame spreads
        // them to their start positions before timing begins, and its overlaps are already in the
        // total.
        Frame(0);
    }
    // The ghosts and walkers are declared after the world and so freed before it, while the
    // world's destructor goes through the objects it still lists. Taking them out first keeps it
    // from touching freed ones.
    ~GhostScene()
    {
        for (auto& walker : walkers)
            world->removeCollisionObject(walker.get());
        for (auto& ghost : ghosts)
            world->removeCollisionObject(ghost.get());
    }
    void Frame(int f)
    {
        for (int t = 0; t < kTriggers; ++t)
            for (int w = 0; w < kWatched; ++w)
            {
                const Vector3 p = WalkerAt(t, w, f);
                btTransform at;
                at.setIdentity();
                at.setOrigin(btVector3(p.x, p.y, p.z));
                walkers[static_cast<size_t>(t * kWatched + w)]->setWorldTransform(at);
            }
        // This refreshes the bounding boxes, updates the pairs and then runs the narrow phase. The
        // ghosts' lists come from the broadphase step, so what is counted below is overlapping
        // bounding boxes, not exact contact with a sphere or cylinder.
        world->performDiscreteCollisionDetection();
        for (auto& ghost : ghosts)
            overlaps += ghost->getNumOverlappingObjects();
    }

    btDefaultCollisionConfiguration configuration;
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostPairs;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btCollisionWorld> world;
    std::unique_ptr<btCollisionShape> volume;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    btSphereShape point{0.01f};
    std::vector<std::unique_ptr<btPairCachingGhostObject>> ghosts;
    std::vector<std::unique_ptr<btCollisionObject>> walkers;
    long overlaps = 0;
};

void BM_TriggerUpdate_vs_BulletGhosts(benchmark::State& state)
{
    BenchMemory memory(BenchMemory::HOST);
    const auto type = static_cast<TriggerShape::Type>(state.range(0));
    // The collision configuration is a member of GhostScene and is built before that constructor's
    // body, so the allocator has to be installed out here.
    InstallBulletAllocator();
    TriggerScene ours(type);
    GhostScene bullet(type);
    // Each side has its own frame number, so the averages below hold however the runs are divided.
    // Both start at 0 and are raised before use, as the constructors have already set up frame 0.
    int ourFrame = 0;
    int bulletFrame = 0;
    RunPair(
        state, [&] { ours.Frame(++ourFrame); }, [&] { bullet.Frame(++bulletFrame); });
    state.counters["events_per_frame"] =
        ourFrame > 0 ? static_cast<double>(ours.counter.events) / static_cast<double>(ourFrame) : 0.0;
    // The extra 1 stands for the Frame(0) of the constructor, whose overlaps are in the total.
    state.counters["ghost_overlaps_per_frame"] =
        bulletFrame > 0 ? static_cast<double>(bullet.overlaps) / static_cast<double>(bulletFrame + 1) : 0.0;
}
// DenseRange includes both ends, giving six runs whose argument is cast straight to
// TriggerShape::Type.
BENCHMARK_PAIR(BM_TriggerUpdate_vs_BulletGhosts)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

} // namespace
