/*
 * Owns the Bullet collision world and answers rays, shape sweeps, pair tests and contact queries
 * in engine types. Init builds the world from the pools upward and Exit takes it down. In between,
 * objects join through AddToWorld, which enters them in Bullet's world, in collisionObjects and in
 * a tree of bounding boxes for rays. A move just marks the object's box stale, and the next ray
 * refreshes it. Detection passes copy Bullet's manifolds into contacts, which GetContacts filters
 * by object. Sweeps walk the world's objects directly, with their own time-of-impact code for
 * capsules against boxes and triangle meshes.
 */
#include "Game/Physics/Physics.h"

#include "Game/Physics/BulletMemory.h"
#include "Game/Physics/CapsuleAlgorithms.h"
#include "Game/Physics/CollisionConfiguration.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/HelperCollision.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Physics/btMatrix4.h"
#include "Library/Debug/Debug.h"
#include "Library/Platform/Platform.h"

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr float DEFAULT_CONTACT_BREAKING_THRESHOLD = 0.02f;
constexpr int POOL_ELEMENTS = 100;
// The broadphase's cube runs from minus this to plus this on each axis, 200 units across.
constexpr float WORLD_HALF_SIZE = 100.0f;
// A reply that keeps the closest fraction from shrinking: every hit is offered.
constexpr float KEEP_ALL_RAY_HITS = 999999.0f;
constexpr float KEEP_ALL_CAST_HITS = 99999.0f;
// A direction component this small counts as parallel to the slab, so the test never divides by
// it.
constexpr float RAY_BOX_PARALLEL = 1e-8f;

Vector3 ToVector(const btVector3& v)
{
    return Vector3(v.x(), v.y(), v.z());
}

btVector3 ToBullet(const Vector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

bool ContactPointCompareFunction(const ContactPoint& a, const ContactPoint& b)
{
    return a.distance < b.distance;
}

// Does the segment reach the box? A start inside counts.
bool SegmentReachesAabb(const btVector3& from, const btVector3& to, const btVector3& aabbMin, const btVector3& aabbMax)
{
    // Starting from 0 and 1 clips to the segment itself. From x = -5 to 5 against a box from -1 to
    // 1, the x axis gives 0.4 and 0.6; the other axes may only narrow that range, and an empty
    // range is a miss.
    float enter = 0.0f;
    float exit = 1.0f;
    const btVector3 d = to - from;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(d[axis]) < 1e-12f)
        {
            // A segment parallel to this slab is either outside it for its whole length, or inside
            // and puts no limit on the range.
            if (from[axis] < aabbMin[axis] || from[axis] > aabbMax[axis])
                return false;
            continue;
        }
        float t1 = (aabbMin[axis] - from[axis]) / d[axis];
        float t2 = (aabbMax[axis] - from[axis]) / d[axis];
        if (t1 > t2)
            std::swap(t1, t2);
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
        if (enter > exit)
            return false;
    }
    return true;
}

// The slab test of a segment against a box of the given half extents (its
// margin not added): entry fraction and the world normal of the entered face.
// A start inside gives a negative fraction; no face entered is no hit.
bool RayBoxIntersects(const btVector3& from, const btVector3& to, const btVector3& halfExtents,
                      const btTransform& boxTransform, btVector3& normal, float& fraction)
{
    // In the box's own space the faces lie on the axes. The transform keeps ratios along the
    // segment, so a fraction found there holds in the world as well.
    const btMatrix4 inverse = btMatrix4(boxTransform).Inverse();
    const btVector3 localFrom = inverse * from;
    const btVector3 localTo = inverse * to;
    const btVector3 d = localTo - localFrom;
    // Open limits, unlike SegmentReachesAabb's 0 and 1, let the entry lie behind the start. With
    // half extent 1, a ray from x = -5 to 5 enters at 0.4, while one from 0 to 10 enters at -0.1.
    float tEnter = -FLT_MAX;
    float tExit = FLT_MAX;
    int enteredAxis = -1;
    float enteredSign = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(d[axis]) > RAY_BOX_PARALLEL)
        {
            const float t1 = (-halfExtents[axis] - localFrom[axis]) / d[axis];
            const float t2 = (halfExtents[axis] - localFrom[axis]) / d[axis];
            // t1 belongs to the negative face and t2 to the positive one. When t1 is the larger,
            // the ray runs towards negative and enters through the positive face, so the outward
            // normal's sign is +1.
            if (t1 > t2)
            {
                if (t2 > tEnter)
                {
                    tEnter = t2;
                    enteredAxis = axis;
                    enteredSign = 1.0f;
                }
                tExit = std::min(tExit, t1);
            }
            else
            {
                if (t1 > tEnter)
                {
                    tEnter = t1;
                    enteredAxis = axis;
                    enteredSign = -1.0f;
                }
                tExit = std::min(tExit, t2);
            }
            // Either the slabs' ranges do not overlap, or the box lies wholly behind the start:
            // from x = 5 to 15 with half extent 1 the range is -0.6 to -0.4.
            if (tEnter > tExit || tExit < 0.0f)
                return false;
        }
        else if (localFrom[axis] < -halfExtents[axis] || localFrom[axis] > halfExtents[axis])
            return false;
    }
    // Reached when the segment is parallel to all three slabs, which means practically no length,
    // and starts inside the box.
    if (enteredAxis < 0)
        return false;
    // The normal is a unit axis in box space, so turning it by the box's rotation gives the world
    // normal; a translation must not enter into it.
    btVector3 local(0, 0, 0);
    local[enteredAxis] = enteredSign;
    normal = btMatrix4(boxTransform).TransformDirection(local).normalized();
    fraction = tEnter;
    return true;
}

struct ClosestRayResultCallback : public btCollisionWorld::RayResultCallback
{
    struct RayResultDesc
    {
        btVector3 m_hitNormalWorld;
        btVector3 m_hitPointWorld;
        int m_triangleIndex = 0;
        const btCollisionObject* m_collisionObject = nullptr;
    };

    ClosestRayResultCallback(const btVector3& from, const btVector3& to) : m_rayFromWorld(from), m_rayToWorld(to) {}

    // Shared by both ray callbacks. The hit point is rebuilt from the fraction along the whole
    // segment, so from and to must be the same points that were given to RayTest.
    static void Describe(const btVector3& from, const btVector3& to, btCollisionWorld::LocalRayResult& hit,
                         bool normalInWorldSpace, RayResultDesc& desc)
    {
        desc.m_collisionObject = hit.m_collisionObject;
        // Bullet may report the normal in the object's space and says so through the flag; only
        // then does the object's rotation have to be applied.
        desc.m_hitNormalWorld = normalInWorldSpace
                                    ? hit.m_hitNormalLocal
                                    : hit.m_collisionObject->getWorldTransform().getBasis() * hit.m_hitNormalLocal;
        desc.m_hitPointWorld = from.lerp(to, hit.m_hitFraction);
        // Without shape info, as for a box, the index reads 0. It therefore means a triangle only
        // when the hit object is a mesh.
        desc.m_triangleIndex = hit.m_localShapeInfo != nullptr ? hit.m_localShapeInfo->m_triangleIndex : 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& hit, bool normalInWorldSpace) override
    {
        // Shrinking the closest fraction makes RayTest and Bullet drop farther hits from now on,
        // so the last result stored is the nearest. Setting m_collisionObject is what makes
        // hasHit() true.
        m_closestHitFraction = hit.m_hitFraction;
        m_collisionObject = hit.m_collisionObject;
        Describe(m_rayFromWorld, m_rayToWorld, hit, normalInWorldSpace, m_resultDesc);
        return hit.m_hitFraction;
    }

    btVector3 m_rayFromWorld;
    btVector3 m_rayToWorld;
    RayResultDesc m_resultDesc;
};

struct AllRayResultsCallback : public btCollisionWorld::RayResultCallback
{
    AllRayResultsCallback(const btVector3& from, const btVector3& to, std::vector<ClosestRayResultCallback::RayResultDesc>& out)
        : m_rayFromWorld(from), m_rayToWorld(to), m_resultsDesc(out)
    {
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& hit, bool normalInWorldSpace) override
    {
        // m_closestHitFraction is left at its starting value on purpose for this callback: were it
        // lowered, objects and triangles behind the first hit would be rejected before they got
        // here.
        m_collisionObject = hit.m_collisionObject;
        m_resultsDesc.emplace_back();
        ClosestRayResultCallback::Describe(m_rayFromWorld, m_rayToWorld, hit, normalInWorldSpace, m_resultsDesc.back());
        return KEEP_ALL_RAY_HITS;
    }

    btVector3 m_rayFromWorld;
    btVector3 m_rayToWorld;
    std::vector<ClosestRayResultCallback::RayResultDesc>& m_resultsDesc;
};

// Turns each sweep hit into a ContactPoint with the caster as side A. It appends in the order hits
// arrive, and ConvexCast sorts them at the end.
struct AllConvexResultCallback : public btCollisionWorld::ConvexResultCallback
{
    AllConvexResultCallback(const Physics& physics_, CollisionObject* caster, const Vector3& from, const Vector3& to,
                            std::vector<ContactPoint>& out)
        : physics(physics_), convexFromWorld(from), convexToWorld(to), castLength((from - to).Length()),
          casterObject(caster), intersections(out)
    {
    }

    // The caster never hits itself.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return proxy->m_clientObject != casterObject->GetBulletObject() &&
               btCollisionWorld::ConvexResultCallback::needsCollision(proxy);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool normalInWorldSpace) override
    {
        ContactPoint contact;
        contact.objectA = casterObject;
        contact.meshA = nullptr;
        contact.triangleIndexA = -1;
        // Also fills contact.meshB, which stays null when the target is not a listed static mesh.
        contact.objectB = physics.FindCollisionObject(hit.m_hitCollisionObject, contact.meshB);
        // Here -1 stands for no triangle, whereas the ray results use 0.
        contact.triangleIndexB = hit.m_localShapeInfo != nullptr ? hit.m_localShapeInfo->m_triangleIndex : -1;
        const btVector3 normal = normalInWorldSpace
                                     ? hit.m_hitNormalLocal
                                     : hit.m_hitCollisionObject->getWorldTransform().getBasis() * hit.m_hitNormalLocal;
        contact.normalOnB = ToVector(normal);
        contact.positionOnB = ToVector(hit.m_hitPointLocal);
        contact.positionOnA = contact.positionOnB;
        // The distance is the way travelled up to the hit: a sweep of length 10 with fraction 0.25
        // gives 2.5. A negative fraction leaves both fields at their initial values.
        if (hit.m_hitFraction >= 0.0f)
        {
            contact.fraction = hit.m_hitFraction;
            contact.distance = castLength * hit.m_hitFraction;
        }
        intersections.push_back(contact);
        return KEEP_ALL_CAST_HITS;
    }

    const Physics& physics;
    Vector3 convexFromWorld;
    Vector3 convexToWorld;
    float castLength;
    CollisionObject* casterObject;
    StaticTriangleMesh* casterMesh = nullptr;
    std::vector<ContactPoint>& intersections;
};

// The capsule's time of impact against each mesh triangle the sweep's box meets.
struct CapsuleTriangleCastCallback : public btTriangleCallback
{
    CapsuleTriangleCastCallback(btContinuousCapsuleCollision& toi_, const btConvexShape* capsule_,
                                const btTransform& from_, const btTransform& to_, const btCollisionObject* mesh_,
                                btCollisionWorld::ConvexResultCallback& result_)
        : toi(toi_), capsule(capsule_), from(from_), to(to_), mesh(mesh_), result(result_)
    {
    }

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
    {
        // The vertices come in the mesh's local space, so the mesh's transform has to go into the
        // time-of-impact call below.
        btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
        // The triangle must count as a bare surface; Bullet's default margin would thicken it and
        // bring the impact forward.
        shape.setMargin(0.0f);
        // The time-of-impact object is shared by all triangles of the sweep and has to be pointed
        // at this one before it is asked.
        toi.setData(simplex, penetration, capsule, &shape);
        btConvexCast::CastResult cast;
        const btTransform& meshTransform = mesh->getWorldTransform();
        // The mesh's transform is passed as both start and end because the mesh stands still while
        // the capsule moves. The callback never lowers its closest fraction, so the comparison
        // only drops impacts at or past the sweep's end.
        if (toi.calcTimeOfImpact(from, to, meshTransform, meshTransform, cast) &&
            cast.m_fraction < result.m_closestHitFraction)
        {
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = partId;
            info.m_triangleIndex = triangleIndex;
            btCollisionWorld::LocalConvexResult hit(mesh, &info, cast.m_normal, cast.m_hitPoint, cast.m_fraction);
            result.addSingleResult(hit, true);
        }
    }

    btContinuousCapsuleCollision& toi;
    btSimplexSolverInterface* simplex = nullptr;
    btConvexPenetrationDepthSolver* penetration = nullptr;
    const btConvexShape* capsule;
    const btTransform& from;
    const btTransform& to;
    const btCollisionObject* mesh;
    btCollisionWorld::ConvexResultCallback& result;
};

// The sweeps' shared time-of-impact objects and their solvers.
struct CapsuleCasts
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btContinuousCapsuleCollision triangle{&simplex, &penetration};
    btContinuousCapsuleBoxCollision box{&simplex, &penetration};
};

CapsuleCasts& GetCapsuleCasts()
{
    // Built at the first sweep and kept until the program ends. Each cast rewrites these objects
    // through setData, so two sweeps must not run at the same time.
    static CapsuleCasts casts;
    return casts;
}

} // namespace

Physics::~Physics()
{
    // Exit deletes through pointers it resets to null, so running it here after an explicit Exit
    // does no harm.
    Exit();
}

bool Physics::Init()
{
    // Helper skeletons may outlive the world: removing from no world is
    // harmless, and their boxes are still deleted.
    static HelperCollision helperCollision;
    // Done ahead of the early return, so a repeated Init hands the helper world over again even
    // when the collision world already stands.
    HelperSkeleton::SetCollisionWorld(&helperCollision);
    if (collisionWorld != nullptr)
        return true;
    InstallBulletAllocator();
    BeginAllocGroup(ALLOCGROUP_PHYSICS);
    PushHint(HEAPHINT_MEM2);
    // Each piece takes pointers to the ones before it: pools, configuration, dispatcher, pair
    // cache, broadphase, world. The pools are passed in through the info, so they stay Physics'
    // own to delete.
    persistentManifoldPool = new btPoolAllocator(sizeof(btPersistentManifold), POOL_ELEMENTS);
    collisionAlgorithmPool = new btPoolAllocator(btZavCollisionConfiguration::GetMaxAlgorithmSize(), POOL_ELEMENTS);
    btZavCollisionConstructionInfo info;
    info.m_persistentManifoldPool = persistentManifoldPool;
    info.m_collisionAlgorithmPool = collisionAlgorithmPool;
    info.m_defaultMaxPersistentManifoldPoolSize = POOL_ELEMENTS;
    info.m_defaultMaxCollisionAlgorithmPoolSize = POOL_ELEMENTS;
    collisionConfiguration = new btZavCollisionConfiguration(info);
    dispatcher = new ZavCollisionDispatcher(collisionConfiguration);
    overlapCallback = new ZavOverlapFilterCallback;
    hashedPairCache = new btHashedOverlappingPairCache;
    // The filter has to be in place before the first object is added, or pairs made earlier would
    // have escaped it.
    hashedPairCache->setOverlapFilterCallback(overlapCallback);
    const btVector3 worldMin(-WORLD_HALF_SIZE, -WORLD_HALF_SIZE, -WORLD_HALF_SIZE);
    const btVector3 worldMax(WORLD_HALF_SIZE, WORLD_HALF_SIZE, WORLD_HALF_SIZE);
    // Rays and sweeps visit the objects themselves: no raycast accelerator.
    pairCache = new btAxisSweep3(worldMin, worldMax, MAX_OBJECTS, hashedPairCache, true);
    // The world borrows the dispatcher, broadphase and configuration it is given and does not
    // delete them; Exit does.
    collisionWorld = new btCollisionWorld(dispatcher, pairCache, collisionConfiguration);
    PopHint();
    debugRenderer = new PhysicsDebugDisplay;
    collisionWorld->setDebugDrawer(debugRenderer);
    collisionWorld->getCollisionObjectArray().reserve(128);
    contacts.reserve(64);
    collisionObjects.reserve(128);
    PushHint(HEAPHINT_MEM2);
    rayBounds = new btDbvt;
    PopHint();
    // A new number for each world makes leaf pointers left over in objects from an earlier one
    // count as invalid.
    ++rayGeneration;
    staleRayBounds.reserve(MAX_OBJECTS);
    rayCandidates.reserve(MAX_OBJECTS);
    // A binary tree with n leaves has 2n - 1 nodes, so twice the object limit holds any walk
    // without growing the stack.
    rayStack.reserve(2 * MAX_OBJECTS);
    // Comes after the dispatcher is made, since the setter also visits the dispatcher's manifolds.
    SetContactBreakingThreshold(DEFAULT_CONTACT_BREAKING_THRESHOLD);
    EndAllocGroup();
    return true;
}

bool Physics::Exit()
{
    // Objects still registered keep their leaf pointers, which now dangle. InRayTree refuses them,
    // first because the tree is null and later because the generation differs.
    delete rayBounds;
    rayBounds = nullptr;
    unboundedObjects = 0;
    FreeVector(staleRayBounds);
    FreeVector(rayCandidates);
    FreeVector(rayStack);
    // Bullet's destructor goes through the objects still in the world to free their broadphase
    // proxies. Those objects have to be alive at this point, and so do the broadphase and the
    // dispatcher, which are deleted further down.
    delete collisionWorld;
    collisionWorld = nullptr;
    delete debugRenderer;
    debugRenderer = nullptr;
    delete pairCache;
    pairCache = nullptr;
    delete hashedPairCache;
    hashedPairCache = nullptr;
    delete overlapCallback;
    overlapCallback = nullptr;
    delete dispatcher;
    dispatcher = nullptr;
    delete collisionConfiguration;
    collisionConfiguration = nullptr;
    // The pools go last of Bullet's parts, because manifolds and algorithms live in them until the
    // world and the dispatcher are gone.
    delete persistentManifoldPool;
    persistentManifoldPool = nullptr;
    delete collisionAlgorithmPool;
    collisionAlgorithmPool = nullptr;
    // Whatever was registered is gone from the world with it.
    FreeVector(staticMeshes);
    FreeVector(collisionObjects);
    FreeVector(contacts);
    return true;
}

void Physics::OnLevelExit()
{
    // Empties the mesh list and nothing else. Meshes still in the world stay in collisionObjects
    // until they are removed; until then hits report them as objects with a null mesh.
    FreeVector(staticMeshes);
}

bool Physics::AddToWorld(CollisionObject* object, int group)
{
    if (object == nullptr || object->GetBulletObject() == nullptr)
    {
        Error("Physics: no object to add\n");
        return false;
    }
    if (collisionWorld == nullptr)
    {
        Error("Physics: object added before the world exists\n");
        return false;
    }
    // Adding an object twice is quietly refused. The false result also keeps AddStaticTriangleMesh
    // from listing the same mesh a second time.
    if (std::find(collisionObjects.begin(), collisionObjects.end(), object) != collisionObjects.end())
        return false;
    // The shape is needed from here on: the broadphase, RayTestObject and ConvexCast ask it for a
    // bounding box without checking for null.
    if (object->GetBulletObject()->getCollisionShape() == nullptr)
    {
        Error("Physics: an object without a shape is not added\n");
        return false;
    }
    // The broadphase was created with room for MAX_OBJECTS, and the ray buffers were reserved for
    // the same number.
    if (collisionWorld->getNumCollisionObjects() >= MAX_OBJECTS)
    {
        Error("Physics: the world holds %d objects already; one more is not added\n", MAX_OBJECTS);
        return false;
    }
    collisionWorld->addCollisionObject(object->GetBulletObject(), group, COLLISION_FILTER_UNSPECIFIED);
    collisionObjects.push_back(object);
    // Each object in the world needs a leaf: CollectRayCandidates compares the two counts and
    // gives up on the tree when they differ.
    AddRayBounds(object);
    return true;
}

void Physics::AddStaticTriangleMesh(StaticTriangleMesh* mesh)
{
    if (AddToWorld(mesh, COLLISION_FILTER_STATIC))
        staticMeshes.push_back(mesh);
}

void Physics::RemoveStaticTriangleMesh(StaticTriangleMesh* mesh)
{
    const auto it = std::find(staticMeshes.begin(), staticMeshes.end(), mesh);
    // The mesh may be missing from this list after OnLevelExit and still be in the world, so the
    // removal below runs either way.
    if (it != staticMeshes.end())
        staticMeshes.erase(it);
    RemoveCollisionObject(mesh);
}

void Physics::AddCollisionObject(CollisionObject* object, bool)
{
    AddToWorld(object, COLLISION_FILTER_DEFAULT);
}

void Physics::RemoveCollisionObject(CollisionObject* object)
{
    const auto it = std::find(collisionObjects.begin(), collisionObjects.end(), object);
    // An object that is not registered, or any object after Exit, is ignored; its pointer has then
    // been compared but not followed.
    if (it == collisionObjects.end())
        return;
    // Must come while the Bullet object is alive, because the world reaches its proxy and its
    // pairs through it.
    if (collisionWorld != nullptr)
        collisionWorld->removeCollisionObject(object->GetBulletObject());
    RemoveRayBounds(object);
    collisionObjects.erase(it);
    // Contacts of the last pass must not point at an object that may be deleted.
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [object](const ContactPoint& c) { return c.objectA == object || c.objectB == object; }),
                   contacts.end());
}

bool Physics::HasStaticTriangleMesh(const StaticTriangleMesh* mesh) const
{
    return std::find(staticMeshes.begin(), staticMeshes.end(), mesh) != staticMeshes.end();
}

// ---- The ray tree ----------------------------------------------------------------------------------

// An object keeps its leaf only for the world that gave it: after Exit and
// Init the old one is forgotten, without touching objects that may be gone.
bool Physics::InRayTree(const CollisionObject* object) const
{
    return rayBounds != nullptr && object->rayLeaf != nullptr && object->rayGeneration == rayGeneration;
}

void Physics::AddRayBounds(CollisionObject* object)
{
    // An object that already has a valid leaf is left alone; a second leaf would upset the leaf
    // count and leave the first one behind in the tree.
    if (rayBounds == nullptr || InRayTree(object))
        return;
    object->rayBoundsStale = false;
    object->rayUnbounded = false;
    object->rayGeneration = rayGeneration;
    PushHint(HEAPHINT_MEM2);
    // An empty box at the origin is a placeholder, so that there is a leaf for TakeRayBounds to
    // update. The object itself is the leaf's data and is read back when a ray collects
    // candidates.
    object->rayLeaf = rayBounds->insert(btDbvtVolume::FromMM(btVector3(0, 0, 0), btVector3(0, 0, 0)), object);
    PopHint();
    TakeRayBounds(object);
}

void Physics::RemoveRayBounds(CollisionObject* object)
{
    if (!InRayTree(object))
        return;
    rayBounds->remove(object->rayLeaf);
    object->rayLeaf = nullptr;
    // The flag and the list go together: a stale object is in staleRayBounds exactly once. Left
    // there, its pointer would be followed at the next ray, perhaps after the object was deleted.
    if (object->rayBoundsStale)
        staleRayBounds.erase(std::find(staleRayBounds.begin(), staleRayBounds.end(), object));
    object->rayBoundsStale = false;
    // The count must drop with the object, or rays would keep on avoiding the tree for its sake.
    if (object->rayUnbounded)
        --unboundedObjects;
    object->rayUnbounded = false;
}

// The leaf gets the box the ray test itself takes; a box that is not finite
// (or an object without a shape) sends rays back to visiting every object.
void Physics::TakeRayBounds(CollisionObject* object)
{
    const btCollisionObject* body = object->GetBulletObject();
    const btCollisionShape* shape = body->getCollisionShape();
    btVector3 aabbMin(0, 0, 0);
    btVector3 aabbMax(0, 0, 0);
    bool finite = shape != nullptr;
    if (finite)
    {
        shape->getAabb(body->getWorldTransform(), aabbMin, aabbMax);
        for (int axis = 0; axis < 3; ++axis)
            finite = finite && std::isfinite(aabbMin[axis]) && std::isfinite(aabbMax[axis]);
    }
    // Equal values mean that the state has changed. An object not marked unbounded whose box is no
    // longer finite gives false == false: the count goes up by one and the mark is set. The way
    // back gives true == true and takes one off.
    if (finite == object->rayUnbounded)
    {
        unboundedObjects += finite ? -1 : 1;
        object->rayUnbounded = !finite;
    }
    // A box that is not finite is kept out of the tree, where it would spoil the parent nodes'
    // boxes. The leaf's old box does no harm, since rays skip the tree while unboundedObjects is
    // above zero.
    if (finite)
    {
        btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
        rayBounds->update(object->rayLeaf, volume);
    }
}

void Physics::OnObjectBoundsChanged(CollisionObject* object)
{
    // One entry is enough however often the object moves before the next ray, so its box is
    // computed once and not at each move.
    if (!InRayTree(object) || object->rayBoundsStale)
        return;
    object->rayBoundsStale = true;
    staleRayBounds.push_back(object);
}

void Physics::OnShapeChanged(const CollisionShape* shape)
{
    // Objects are matched by the Bullet shape they use, which finds all registered objects that
    // share it.
    const btCollisionShape* changed = shape != nullptr ? shape->GetBulletShape() : nullptr;
    if (changed == nullptr)
        return;
    for (CollisionObject* object : collisionObjects)
        if (object->GetBulletObject()->getCollisionShape() == changed)
            OnObjectBoundsChanged(object);
}

// The objects whose box in the tree the segment reaches, in the world's
// order. False when the tree cannot answer: rays then visit every object.
bool Physics::CollectRayCandidates(const btVector3& from, const btVector3& to)
{
    if (!useRayBounds || rayBounds == nullptr)
        return false;
    // Pending boxes are taken now, before the walk; a stale box could hide an object that has
    // moved into the ray's way.
    for (CollisionObject* object : staleRayBounds)
    {
        object->rayBoundsStale = false;
        TakeRayBounds(object);
    }
    staleRayBounds.clear();
    // A count that differs from the world's means some object has no leaf and would be missed, so
    // the full loop has to answer.
    if (unboundedObjects > 0 || rayBounds->m_leaves != collisionWorld->getNumCollisionObjects())
        return false;
    // Comparisons with NaN are false and infinities spoil the divisions, so the tree walk could
    // not be relied on for such a segment.
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(from[axis]) || !std::isfinite(to[axis]))
            return false;
    // A node's box holds its children's, so the test that skips an object
    // skips every node above it first.
    rayCandidates.clear();
    rayStack.clear();
    if (rayBounds->m_root != nullptr)
        rayStack.push_back(rayBounds->m_root);
    while (!rayStack.empty())
    {
        const btDbvtNode* node = rayStack.back();
        rayStack.pop_back();
        if (!SegmentReachesAabb(from, to, node->volume.Mins(), node->volume.Maxs()))
            continue;
        if (node->isleaf())
        {
            rayCandidates.push_back(static_cast<CollisionObject*>(node->data)->GetBulletObject());
            continue;
        }
        // The second child goes on first so that the first is visited first. The order does not
        // affect the outcome, because the candidates are sorted afterwards.
        rayStack.push_back(node->childs[1]);
        rayStack.push_back(node->childs[0]);
    }
    // The world's array order is the order of the full loop. When two objects are hit at the same
    // fraction the first one visited wins, so both ways give the same result.
    std::sort(rayCandidates.begin(), rayCandidates.end(), [](const btCollisionObject* a, const btCollisionObject* b)
              { return a->getWorldArrayIndex() < b->getWorldArrayIndex(); });
    return true;
}

// Tests the tree's candidates when the tree can answer and otherwise each object of the world;
// both go through RayTestObject. Without a world the callback is left untouched, which reads as no
// hit.
template <class Callback> void Physics::RayTest(const btVector3& from, const btVector3& to, Callback& callback)
{
    if (collisionWorld == nullptr)
        return;
    btTransform fromTransform;
    fromTransform.setIdentity();
    fromTransform.setOrigin(from);
    btTransform toTransform;
    toTransform.setIdentity();
    toTransform.setOrigin(to);
    if (CollectRayCandidates(from, to))
    {
        for (btCollisionObject* object : rayCandidates)
        {
            // Nothing can be nearer than a hit at the very start, so the remaining objects are
            // skipped. For the callback that collects all hits the fraction stays as it was and
            // the loop runs to its end.
            if (callback.m_closestHitFraction == 0.0f)
                break;
            RayTestObject(object, from, to, fromTransform, toTransform, callback);
        }
        return;
    }
    const btCollisionObjectArray& objects = collisionWorld->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
    {
        if (callback.m_closestHitFraction == 0.0f)
            break;
        RayTestObject(objects[i], from, to, fromTransform, toTransform, callback);
    }
}

template <class Callback>
void Physics::RayTestObject(btCollisionObject* object, const btVector3& from, const btVector3& to,
                            const btTransform& fromTransform, const btTransform& toTransform, Callback& callback)
{
    // Filtering comes first as the cheapest test; it compares the groups and masks of the ray and
    // the object's proxy.
    if (!callback.needsCollision(object->getBroadphaseHandle()))
        return;
    const btCollisionShape* shape = object->getCollisionShape();
    btVector3 aabbMin;
    btVector3 aabbMax;
    shape->getAabb(object->getWorldTransform(), aabbMin, aabbMax);
    // The same test the tree uses, here on the object's current box. The full loop needs it, and
    // for candidates it simply passes again.
    if (!SegmentReachesAabb(from, to, aabbMin, aabbMax))
        return;
    // Boxes are tested exactly by the slab test with their outer size, margin included, and not by
    // Bullet's general convex cast.
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
    {
        const btBoxShape* box = static_cast<const btBoxShape*>(shape);
        btVector3 normal;
        float fraction = 0.0f;
        // Past the segment's end is no hit, whatever the callback keeps.
        if (RayBoxIntersects(from, to, box->getHalfExtentsWithMargin(), object->getWorldTransform(), normal,
                             fraction) &&
            fraction <= 1.0f && fraction < callback.m_closestHitFraction)
        {
            // The normal is already in world space, hence the true below, and the null shape info
            // makes the triangle index 0.
            btCollisionWorld::LocalRayResult hit(object, nullptr, normal, fraction);
            callback.addSingleResult(hit, true);
        }
        return;
    }
    // Other shapes, triangle meshes among them, go to Bullet, which calls the callback itself and
    // may do so several times for one mesh.
    btCollisionWorld::rayTestSingle(fromTransform, toTransform, object, shape, object->getWorldTransform(),
                                    callback);
}

bool Physics::FindFirstIntersection(const Vector3& from, const Vector3& to, RaycastResult& result,
                                    CollisionFilterMask mask)
{
    ClosestRayResultCallback callback(ToBullet(from), ToBullet(to));
    // The ray takes part as a member of the default group, while the mask selects the groups it
    // can hit.
    callback.m_collisionFilterGroup = COLLISION_FILTER_DEFAULT;
    callback.m_collisionFilterMask = mask;
    RayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
    // On a miss the result keeps what the caller had in it.
    if (!callback.hasHit())
        return false;
    const ClosestRayResultCallback::RayResultDesc& desc = callback.m_resultDesc;
    result.collisionPoint = ToVector(desc.m_hitPointWorld);
    result.collisionNormal = ToVector(desc.m_hitNormalWorld);
    result.collisionNormal.Normalize();
    // Also fills result.mesh, which is null when the object hit is not a listed static mesh.
    result.object = FindCollisionObject(desc.m_collisionObject, result.mesh);
    result.triangleIndex = desc.m_triangleIndex;
    return true;
}

bool Physics::FindAllIntersections(const Vector3& from, const Vector3& to, std::vector<RaycastResult>& results,
                                   bool clear, CollisionFilterMask mask)
{
    // Reused from query to query: steady queries allocate nothing.
    static std::vector<ClosestRayResultCallback::RayResultDesc> hits;
    // The static list is shared by all calls, so two of these queries must not overlap.
    hits.clear();
    AllRayResultsCallback callback(ToBullet(from), ToBullet(to), hits);
    callback.m_collisionFilterGroup = COLLISION_FILTER_DEFAULT;
    callback.m_collisionFilterMask = mask;
    RayTest(callback.m_rayFromWorld, callback.m_rayToWorld, callback);
    // Nothing hit leaves results as they were, even with clear set; callers have to go by the
    // return value and not by the list.
    if (hits.empty())
        return false;
    if (clear)
        results.clear();
    // Results follow the world's object order, not the distance; a caller that needs the nearest
    // first has to sort them.
    for (const ClosestRayResultCallback::RayResultDesc& desc : hits)
    {
        RaycastResult result;
        result.collisionPoint = ToVector(desc.m_hitPointWorld);
        result.collisionNormal = ToVector(desc.m_hitNormalWorld);
        result.collisionNormal.Normalize();
        result.object = FindCollisionObject(desc.m_collisionObject, result.mesh);
        result.triangleIndex = desc.m_triangleIndex;
        results.push_back(result);
    }
    return true;
}

void Physics::ConvexCast(CollisionObject* object, const Vector3& from, const Vector3& to,
                         std::vector<ContactPoint>& hits)
{
    hits.clear();
    if (collisionWorld == nullptr || object == nullptr || object->GetBulletObject() == nullptr)
        return;
    const btCollisionShape* shape = object->GetBulletObject()->getCollisionShape();
    // Triangle meshes and other shapes that are not convex are refused here, which is what makes
    // the cast to btConvexShape below valid.
    if (shape == nullptr || !shape->isConvex())
    {
        Error("Physics: only a convex shape can be swept\n");
        return;
    }
    const btConvexShape* castShape = static_cast<const btConvexShape*>(shape);
    AllConvexResultCallback callback(*this, object, from, to, hits);
    // Both transforms carry a position and no rotation, so the shape is swept unrotated whatever
    // the object's own rotation is.
    btTransform fromTransform;
    fromTransform.setIdentity();
    fromTransform.setOrigin(ToBullet(from));
    btTransform toTransform;
    toTransform.setIdentity();
    toTransform.setOrigin(ToBullet(to));

    // The box the shape sweeps through.
    btVector3 startMin;
    btVector3 startMax;
    btVector3 endMin;
    btVector3 endMax;
    castShape->getAabb(fromTransform, startMin, startMax);
    castShape->getAabb(toTransform, endMin, endMax);
    btVector3 sweepMin = startMin;
    btVector3 sweepMax = startMax;
    // The sweep is a straight move without turning, so the box around the start and end boxes
    // covers all of it. A shape of half width 1 going from x = 0 to 10 gives -1 to 11.
    sweepMin.setMin(endMin);
    sweepMax.setMax(endMax);

    const bool isCapsule = castShape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
    CapsuleCasts& casts = GetCapsuleCasts();
    const btCollisionObjectArray& objects = collisionWorld->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
    {
        btCollisionObject* target = objects[i];
        // This also skips the caster itself when it is in the world.
        if (!callback.needsCollision(target->getBroadphaseHandle()))
            continue;
        const btCollisionShape* targetShape = target->getCollisionShape();
        btVector3 aabbMin;
        btVector3 aabbMax;
        targetShape->getAabb(target->getWorldTransform(), aabbMin, aabbMax);
        if (!TestAabbAgainstAabb2(sweepMin, sweepMax, aabbMin, aabbMax))
            continue;
        if (isCapsule && targetShape->getShapeType() == BOX_SHAPE_PROXYTYPE)
        {
            // The shared cast object still refers to the previous target, so it is set up anew for
            // each box.
            casts.box.setData(&casts.simplex, &casts.penetration, castShape,
                              static_cast<const btConvexShape*>(targetShape));
            btConvexCast::CastResult cast;
            // The target stands still, so its transform serves as both start and end. The closest
            // fraction is never lowered, so each box hit before the sweep's end is kept.
            if (casts.box.calcTimeOfImpact(fromTransform, toTransform, target->getWorldTransform(),
                                           target->getWorldTransform(), cast) &&
                cast.m_fraction < callback.m_closestHitFraction)
            {
                btCollisionWorld::LocalConvexResult hit(target, nullptr, cast.m_normal, cast.m_hitPoint, cast.m_fraction);
                callback.addSingleResult(hit, true);
            }
            continue;
        }
        if (isCapsule && targetShape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
        {
            btBvhTriangleMeshShape* mesh =
                static_cast<btBvhTriangleMeshShape*>(const_cast<btCollisionShape*>(targetShape));
            // The mesh looks up its triangles in its own space, so the path's two ends are brought
            // there.
            const btTransform toLocal = target->getWorldTransform().inverse();
            btVector3 boxMin;
            btVector3 boxMax;
            btTransform rotation = toLocal;
            // The box passed along must surround the shape about its own origin, since the mesh
            // adds it to the path. The position is therefore dropped and the relative rotation
            // kept.
            rotation.setOrigin(btVector3(0, 0, 0));
            castShape->getAabb(rotation, boxMin, boxMax);
            CapsuleTriangleCastCallback triangles(casts.triangle, castShape, fromTransform, toTransform, target,
                                                  callback);
            // Both pointers start as null and are handed on for each triangle, so they must be set
            // before the mesh is searched.
            triangles.simplex = &casts.simplex;
            triangles.penetration = &casts.penetration;
            mesh->performConvexcast(&triangles, toLocal * fromTransform.getOrigin(), toLocal * toTransform.getOrigin(),
                                    boxMin, boxMax);
            continue;
        }
        // Pairs with no special case here go to Bullet's own convex sweep, which reports through
        // the same callback; the last argument allows no penetration.
        btCollisionWorld::objectQuerySingle(castShape, fromTransform, toTransform, target, targetShape,
                                            target->getWorldTransform(), callback, 0.0f);
    }
    SortContacts(hits);
}

// Tests one pair on the spot, outside the broadphase: neither object has to be in the world, and
// groups and masks play no part. Contacts are appended to out, which is not cleared.
bool Physics::Intersects(const CollisionObject* a, const CollisionObject* b, std::vector<ContactPoint>* out)
{
    if (dispatcher == nullptr || a == nullptr || b == nullptr)
        return false;
    const btCollisionObject* objectA = a->GetBulletObject();
    const btCollisionObject* objectB = b->GetBulletObject();
    if (objectA->getCollisionShape() == nullptr || objectB->getCollisionShape() == nullptr)
        return false;
    btCollisionObjectWrapper wrapA(nullptr, objectA->getCollisionShape(), objectA, objectA->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wrapB(nullptr, objectB->getCollisionShape(), objectB, objectB->getWorldTransform(), -1, -1);
    // No manifold is passed in, so the algorithm has to bring its own; it is read through the
    // result afterwards.
    btCollisionAlgorithm* algorithm = dispatcher->findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (algorithm == nullptr)
        return false;
    btManifoldResult result(&wrapA, &wrapB);
    algorithm->processCollision(&wrapA, &wrapB, collisionWorld->getDispatchInfo(), &result);
    // The pointer can be null when the algorithm made no manifold for this pair, which counts as
    // no hit.
    const btPersistentManifold* manifold = result.getPersistentManifold();
    const bool hit = manifold != nullptr && manifold->getNumContacts() > 0;
    if (hit && out != nullptr)
    {
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            ContactPoint contact;
            FillContact(objectA, objectB, manifold, contact, i);
            // The arguments are used directly and not looked up, so objects that are not
            // registered are reported as well.
            contact.objectA = const_cast<CollisionObject*>(a);
            contact.objectB = const_cast<CollisionObject*>(b);
            out->push_back(contact);
        }
    }
    // The algorithm was built in memory from the dispatcher, so it is destroyed by hand and its
    // block given back; delete would be wrong here. The contacts had to be copied before this,
    // because the manifold goes with the algorithm.
    algorithm->~btCollisionAlgorithm();
    dispatcher->freeCollisionAlgorithm(algorithm);
    return hit;
}

// Fills a contact as seen from a and b, apart from objectA and objectB, which both callers set
// themselves.
void Physics::FillContact(const btCollisionObject* a, const btCollisionObject* b, const void* manifoldPtr,
                          ContactPoint& contact, int index) const
{
    const btPersistentManifold* manifold = static_cast<const btPersistentManifold*>(manifoldPtr);
    const btManifoldPoint& point = manifold->getContactPoint(index);
    // The manifold may hold its bodies the other way round.
    const bool swapped = manifold->getBody0() != a;
    contact.meshA = FindStaticTriangleMesh(a);
    contact.meshB = FindStaticTriangleMesh(b);
    // When the bodies are swapped, points and triangle indices change sides and the normal is
    // reversed: (0, 1, 0) on Bullet's second body becomes (0, -1, 0). The distance is the same
    // from both sides, negative when the objects overlap.
    contact.positionOnA = ToVector(swapped ? point.m_positionWorldOnB : point.m_positionWorldOnA);
    contact.positionOnB = ToVector(swapped ? point.m_positionWorldOnA : point.m_positionWorldOnB);
    contact.normalOnB = ToVector(swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
    contact.distance = point.getDistance();
    contact.triangleIndexA = swapped ? point.m_index1 : point.m_index0;
    contact.triangleIndexB = swapped ? point.m_index0 : point.m_index1;
}

void Physics::PerformCollisionDetection()
{
    if (collisionWorld == nullptr)
        return;
    // The list is rebuilt at once after the pass, so contacts always match the manifolds of the
    // latest detection.
    collisionWorld->performDiscreteCollisionDetection();
    UpdateContactList();
}

void Physics::UpdateContactList()
{
    contacts.clear();
    if (dispatcher == nullptr)
        return;
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
    {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        StaticTriangleMesh* meshA = nullptr;
        StaticTriangleMesh* meshB = nullptr;
        // Both lookups are linear searches, so they are made once for each manifold and not again
        // for every point.
        CollisionObject* objectA = FindCollisionObject(a, meshA);
        CollisionObject* objectB = FindCollisionObject(b, meshB);
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            ContactPoint contact;
            // The bodies are passed in the manifold's own order, so nothing is swapped on this
            // path.
            FillContact(a, b, manifold, contact, i);
            contact.objectA = objectA;
            contact.objectB = objectB;
            contacts.push_back(contact);
        }
    }
}

void Physics::ClearContacts()
{
    contacts.clear();
    if (dispatcher == nullptr)
        return;
    // The manifolds stay with the dispatcher but hold no points, so the next pass starts without
    // remembered contacts.
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
        dispatcher->getManifoldByIndexInternal(m)->clearManifold();
}

void Physics::GetContacts(CollisionObject* object, std::vector<ContactPoint>& out)
{
    if (out.capacity() < 10)
        out.reserve(10);
    // The object may be on either side of a contact and the sides are not turned round, so callers
    // have to check which one it is. Contacts are appended, and out is not cleared.
    for (const ContactPoint& contact : contacts)
        if (contact.objectA == object || contact.objectB == object)
            out.push_back(contact);
}

void Physics::SortContacts(std::vector<ContactPoint>& list) const
{
    // Nearest first; contacts at equal distance may come out in either order.
    std::sort(list.begin(), list.end(), ContactPointCompareFunction);
}

void Physics::SetContactBreakingThreshold(float threshold)
{
    // The global value serves manifolds made later. Those that exist carry their own copy, so they
    // are updated one by one below.
    gContactBreakingThreshold = threshold;
    if (dispatcher == nullptr)
        return;
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
        dispatcher->getManifoldByIndexInternal(m)->setContactBreakingThreshold(threshold);
}

float Physics::GetContactBreakingThreshold() const
{
    return gContactBreakingThreshold;
}

CollisionObject* Physics::FindCollisionObject(const btCollisionObject* object, StaticTriangleMesh*& mesh) const
{
    // In this case mesh is not written, so callers should have set it to null beforehand.
    if (object == nullptr)
        return nullptr;
    // The two lists are searched separately: a mesh found here is normally returned as the object
    // too, while for other objects mesh becomes null.
    mesh = FindStaticTriangleMesh(object);
    for (CollisionObject* candidate : collisionObjects)
        if (candidate->GetBulletObject() == object)
            return candidate;
    return nullptr;
}

StaticTriangleMesh* Physics::FindStaticTriangleMesh(const btCollisionObject* object) const
{
    for (StaticTriangleMesh* mesh : staticMeshes)
        if (mesh->GetBulletObject() == object)
            return mesh;
    return nullptr;
}
