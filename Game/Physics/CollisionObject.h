#pragma once
// The wrappers through which the game talks to the collision world: a shape,
// an object placed in the world, and conversions between engine and Bullet
// math.

#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"

#include <vector>

class btCollisionObject;
class btCollisionShape;
struct btDbvtNode;
class btTransform;
class btVector3;
class Quaternion;
struct ContactPoint;

class CollisionShape
{
public:
    CollisionShape() = default;
    virtual ~CollisionShape();
    CollisionShape(const CollisionShape&) = delete;
    CollisionShape& operator=(const CollisionShape&) = delete;

    // Takes ownership.
    void SetBulletShape(btCollisionShape* bulletShape) { shape = bulletShape; }
    btCollisionShape* GetBulletShape() const { return shape; }
    // A capsule keeps its contact margin beside Bullet's (which is its radius).
    void SetMargin(float margin);
    float GetMargin() const;

private:
    btCollisionShape* shape = nullptr;
};

class CollisionObject
{
public:
    // The shape is not owned and may be null (a static mesh sets its own).
    CollisionObject(CollisionShape* shape, bool isStatic, bool isKinematic);
    virtual ~CollisionObject();
    CollisionObject(const CollisionObject&) = delete;
    CollisionObject& operator=(const CollisionObject&) = delete;

    btCollisionObject* GetBulletObject() const { return object; }
    CollisionShape* GetShape() const { return shape; }

    void SetPosition(const Vector3& position);
    Vector3 GetPosition() const;
    void SetRotation(const Quaternion& rotation);
    // Needs the object in the world (its broadphase proxy).
    void SetCollisionFilter(int category);

    // Moves to `from`; `contacts` (when given) gets the discrete contacts
    // there with the shape's margin widened to contactMargin; `castHits` the
    // hits of a sweep of the bare shape to `to`, nearest first.
    void SetPositionAndLinearCast(const Vector3& from, const Vector3& to, std::vector<ContactPoint>& castHits,
                                  std::vector<ContactPoint>* contacts, bool unused, float contactMargin);
    void GetClosestPoints(float contactMargin, std::vector<ContactPoint>& out);
    bool Intersects(const CollisionObject* other) const;

protected:
    // Its bounding box changes: the physics' ray tree takes it again.
    void BoundsChanged();

    CollisionShape* shape = nullptr;
    btCollisionObject* object = nullptr;

private:
    friend class Physics;
    void CollectContacts(float contactMargin, std::vector<ContactPoint>& out);

    // Kept by Physics while the object is registered.
    btDbvtNode* rayLeaf = nullptr;
    unsigned rayGeneration = 0;
    bool rayBoundsStale = false;
    bool rayUnbounded = false;
};

class PhysicsUtil
{
public:
    PhysicsUtil() = delete;

    static CollisionShape* CreateCollisionShapeBox(const Vector3& halfExtents);
    // Axis along Y; height is the length of the cylinder part.
    static CollisionShape* CreateCollisionShapeCapsule(float radius, float height);
    // Every object made here is static.
    static CollisionObject* CreateCollisionObject(CollisionShape* shape);
    // Into the collision world with the filter group, or out, where wanted
    // differs from inWorld (which follows).
    static void SetInWorld(CollisionObject* object, bool& inWorld, bool wanted, int filterGroup);
    // Out of the world when it is in, then deleted with its shape; all three reset.
    static void DestroyCollisionObject(CollisionObject*& object, CollisionShape*& shape, bool& inWorld);

    static Vector3 BulletToVector3(const btVector3& v);
    static btVector3 Vector3ToBullet(const Vector3& v);
    static btTransform Vector3ToTransform(const Vector3& v);
    static Matrix4 TransformToMatrix(const btTransform& transform);
};
