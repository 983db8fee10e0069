#pragma once
// Joints hung on bones of an animated model, and capsules joining pairs of
// them: hit tests of large enemies against boxes and segments. The joints'
// collision objects in the collision world come with the physics layer;
// here the flags that ask for them are kept.

#include "Library/Math/AABB.h"
#include "Library/Math/Vector3.h"

#include <vector>

class CollisionObject;
class CollisionShape;
class GrannyModel;
class Matrix4;
class Serializer;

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
    virtual ~HelperSkeleton() = default;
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
    virtual void Serialize(Serializer* serializer, const char* name);

    unsigned GetJointCount() const { return static_cast<unsigned>(joints.size()); }
    const Joint& GetJoint(unsigned index) const { return joints[index]; }
    const JointConnection& GetConnection(unsigned index) const { return jointConnections[index]; }
    const AABB& GetBoundingBox() const { return boundingBox; }

private:
    bool NeedsSweepTest(const JointConnection& connection, float threshold) const;
    bool ValidConnection(const JointConnection& connection) const
    {
        return connection.j0 < joints.size() && connection.j1 < joints.size();
    }

    std::vector<Joint> joints;
    std::vector<JointConnection> jointConnections;
    GrannyModel* model;
    AABB boundingBox;
};
