#pragma once
// Joints hung on bones of an animated model, and capsules joining pairs of
// them: hit tests of large enemies against boxes and segments, and boxes in
// the collision world along the connections that ask for them. The
// collision world belongs to the game, which hands it in through
// HelperCollisionWorld; without one the connections keep only their flags.

#include "Library/Math/AABB.h"
#include "Library/Math/Vector3.h"

#include <vector>

class CollisionObject;
class CollisionShape;
class GrannyModel;
class Matrix4;
class Quaternion;
class Serializer;

// What a helper skeleton needs of the collision world.
class HelperCollisionWorld
{
public:
    virtual ~HelperCollisionWorld() = default;
    // A static box object of the half extents with margin 1, not yet in the world.
    virtual CollisionObject* CreateBox(const Vector3& halfExtents, CollisionShape*& shape) = 0;
    virtual void Place(CollisionObject* object, const Vector3& position, const Quaternion& rotation) = 0;
    virtual void Add(CollisionObject* object) = 0;
    virtual void Remove(CollisionObject* object) = 0;
    virtual void Destroy(CollisionObject* object, CollisionShape* shape) = 0;
    // Between the capsule of `capsule` (at its position, unrotated) and the
    // box as it stands: the distance, a point and the normal there.
    virtual float GetDistance(const CollisionObject* capsule, const CollisionObject* box, Vector3& point,
                              Vector3& normal) = 0;
};

class HelperSkeleton
{
public:
    struct Joint
    {
        int boneIndex = -1; // -1: the bone was not found (the joint sits at its offset in model space)
        Vector3 posBoneSpace;
        Vector3 posWorldSpaceBefore;
        Vector3 posWorldSpace;
    };
    struct JointConnection
    {
        unsigned j0 = 0;
        unsigned j1 = 0;
        float radius = 0.0f;
        CollisionObject* colObject = nullptr;
        CollisionShape* colShape = nullptr;
        bool collisionBox = false; // the connection should have a collision object
        bool colActive = false;    // the object is in the collision world
        bool colDataSet = false;   // shape and object exist
    };

    explicit HelperSkeleton(GrannyModel* model);
    // Takes the boxes out of the collision world and deletes them.
    virtual ~HelperSkeleton();
    HelperSkeleton(const HelperSkeleton&) = delete;
    HelperSkeleton& operator=(const HelperSkeleton&) = delete;

    // The joint's index; on the first bone of exactly that name.
    unsigned AddJoint(const char* boneName, const Vector3& offset);
    unsigned ConnectJoints(unsigned j0, unsigned j1, float radius, bool collisionBox);
    void EnableCollision(unsigned connection, bool enable);
    // Moves the joints with the model (its matrix) after the model's update.
    void Update(const Matrix4& modelMatrix);
    // Whether a connection meets the box: swept over the last update when a
    // joint moved more than half the box's smallest size, else as it stands.
    bool Intersects(const AABB& box) const;
    // The first connection (in order, radius above 0) whose cylinder the
    // segment meets: the hit point and the connection's joints.
    bool Intersects(const Vector3& start, const Vector3& end, Vector3& hit, unsigned& j0, unsigned& j1) const;
    // The smallest distance from the object's capsule to a box in the
    // world (3.4028235e+38 without one), with the point and normal there.
    float GetDistanceToCapsule(const CollisionObject* object, Vector3& point, Vector3& normal) const;
    virtual void Serialize(Serializer* serializer, const char* name);

    // The game's collision world (null: none).
    static void SetCollisionWorld(HelperCollisionWorld* world) { collisionWorld = world; }
    static HelperCollisionWorld* GetCollisionWorld() { return collisionWorld; }

    unsigned GetJointCount() const { return static_cast<unsigned>(joints.size()); }
    const Joint& GetJoint(unsigned index) const { return joints[index]; }
    const JointConnection& GetConnection(unsigned index) const { return jointConnections[index]; }
    const AABB& GetBoundingBox() const { return boundingBox; }

private:
    void UpdateCollision();
    bool NeedsSweepTest(const JointConnection& connection, float threshold) const;
    bool ValidConnection(const JointConnection& connection) const
    {
        return connection.j0 < joints.size() && connection.j1 < joints.size();
    }

    std::vector<Joint> joints;
    std::vector<JointConnection> jointConnections;
    GrannyModel* model;
    AABB boundingBox;

    static inline HelperCollisionWorld* collisionWorld = nullptr;
};
