#pragma once
// The collision world: static triangle meshes and convex collision objects
// over Bullet's collision part (no dynamics), answering rays, sweeps, pair
// tests and the contacts of a discrete detection pass. It never owns what is
// registered with it: owners remove their objects before deleting them.

#include "Library/Base/Singleton.h"
#include "Library/Math/Vector3.h"

#include <vector>

class btCollisionObject;
class btCollisionWorld;
struct btDbvt;
struct btDbvtNode;
class btAxisSweep3;
class btHashedOverlappingPairCache;
class btPoolAllocator;
class btTransform;
class btVector3;
class btZavCollisionConfiguration;
class CollisionObject;
class CollisionShape;
class PhysicsDebugDisplay;
class StaticTriangleMesh;
class ZavCollisionDispatcher;
struct ZavOverlapFilterCallback;

struct ContactPoint
{
    StaticTriangleMesh* meshA = nullptr;
    StaticTriangleMesh* meshB = nullptr;
    CollisionObject* objectA = nullptr;
    CollisionObject* objectB = nullptr;
    Vector3 positionOnA;
    Vector3 positionOnB;
    // Points from B towards A.
    Vector3 normalOnB;
    // Signed separation (negative: penetration); for casts the distance travelled.
    float distance = 0.0f;
    // Casts only: where along the cast, 0 to 1.
    float fraction = 0.0f;
    int triangleIndexA = -1;
    int triangleIndexB = -1;
};

class RaycastResult
{
public:
    Vector3 collisionPoint;
    Vector3 collisionNormal;
    StaticTriangleMesh* mesh = nullptr;
    CollisionObject* object = nullptr;
    int triangleIndex = 0;
};

class Physics : public Singleton<Physics>
{
public:
    // An object's category and a query's selection share these bits.
    enum CollisionFilterMask
    {
        COLLISION_FILTER_UNSPECIFIED = -1,
        COLLISION_FILTER_DEFAULT = 1,
        COLLISION_FILTER_STATIC = 2,
        COLLISION_FILTER_KINEMATIC = 4,
        COLLISION_FILTER_STATIC_PROP = 8,
        COLLISION_FILTER_RIPPABLES = 16,
        COLLISION_FILTER_HURT_AND_REFLECT = 32,
        COLLISION_FILTER_ALL = 63,
    };

    // The sweep-and-prune broadphase has this many handles.
    static constexpr int MAX_OBJECTS = 256;

    ~Physics() override;

    bool Init();
    bool Exit();
    bool IsInitialized() const { return collisionWorld != nullptr; }
    void OnLevelExit();

    void AddStaticTriangleMesh(StaticTriangleMesh* mesh);
    void RemoveStaticTriangleMesh(StaticTriangleMesh* mesh);
    // The bool is not used.
    void AddCollisionObject(CollisionObject* object, bool unused);
    void RemoveCollisionObject(CollisionObject* object);

    bool FindFirstIntersection(const Vector3& from, const Vector3& to, RaycastResult& result,
                               CollisionFilterMask mask);
    // Every hit, in the order found; with no hit `results` is left as it was.
    bool FindAllIntersections(const Vector3& from, const Vector3& to, std::vector<RaycastResult>& results,
                              bool clear, CollisionFilterMask mask);
    // Sweeps the object's shape (identity orientation); every hit, nearest first.
    void ConvexCast(CollisionObject* object, const Vector3& from, const Vector3& to, std::vector<ContactPoint>& hits);
    bool Intersects(const CollisionObject* a, const CollisionObject* b, std::vector<ContactPoint>* contacts);

    void PerformCollisionDetection();
    void UpdateContactList();
    void ClearContacts();
    // Appends the contacts of the last pass that involve the object.
    void GetContacts(CollisionObject* object, std::vector<ContactPoint>& out);
    void SortContacts(std::vector<ContactPoint>& contacts) const;
    const std::vector<ContactPoint>& GetContactList() const { return contacts; }

    // Also applied to the manifolds that exist already.
    void SetContactBreakingThreshold(float threshold);
    float GetContactBreakingThreshold() const;

    CollisionObject* FindCollisionObject(const btCollisionObject* object, StaticTriangleMesh*& mesh) const;
    StaticTriangleMesh* FindStaticTriangleMesh(const btCollisionObject* object) const;

    bool HasStaticTriangleMesh(const StaticTriangleMesh* mesh) const;
    const std::vector<CollisionObject*>& GetCollisionObjects() const { return collisionObjects; }
    btCollisionWorld* GetCollisionWorld() const { return collisionWorld; }

    // Rays take their candidates from a tree of the registered objects'
    // bounding boxes, each box taken again before the next ray once its object
    // moved or its shape changed. Off, every ray visits every object; the
    // answers are the same.
    void SetRayBoundsTree(bool enabled) { useRayBounds = enabled; }
    void OnObjectBoundsChanged(CollisionObject* object);
    void OnShapeChanged(const CollisionShape* shape);

private:
    bool AddToWorld(CollisionObject* object, int group);
    template <class Callback> void RayTest(const btVector3& from, const btVector3& to, Callback& callback);
    bool InRayTree(const CollisionObject* object) const;
    void AddRayBounds(CollisionObject* object);
    void RemoveRayBounds(CollisionObject* object);
    void TakeRayBounds(CollisionObject* object);
    bool CollectRayCandidates(const btVector3& from, const btVector3& to);
    template <class Callback>
    static void RayTestObject(btCollisionObject* object, const btVector3& from, const btVector3& to,
                              const btTransform& fromTransform, const btTransform& toTransform, Callback& callback);
    void FillContact(const btCollisionObject* a, const btCollisionObject* b, const void* manifold,
                     ContactPoint& contact, int index) const;

    btZavCollisionConfiguration* collisionConfiguration = nullptr;
    ZavCollisionDispatcher* dispatcher = nullptr;
    ZavOverlapFilterCallback* overlapCallback = nullptr;
    btHashedOverlappingPairCache* hashedPairCache = nullptr;
    btAxisSweep3* pairCache = nullptr;
    btCollisionWorld* collisionWorld = nullptr;
    PhysicsDebugDisplay* debugRenderer = nullptr;
    btPoolAllocator* persistentManifoldPool = nullptr;
    btPoolAllocator* collisionAlgorithmPool = nullptr;
    std::vector<StaticTriangleMesh*> staticMeshes;
    std::vector<CollisionObject*> collisionObjects;
    std::vector<ContactPoint> contacts;
    btDbvt* rayBounds = nullptr;
    std::vector<CollisionObject*> staleRayBounds;
    std::vector<btCollisionObject*> rayCandidates;
    std::vector<const btDbvtNode*> rayStack;
    // Registered objects whose box is not finite: rays then visit every object.
    int unboundedObjects = 0;
    unsigned rayGeneration = 0;
    bool useRayBounds = true;
};
