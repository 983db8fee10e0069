#pragma once
// The collision world as helper skeletons of animated models see it: boxes
// along their joint connections, and the distance from a capsule to them.
// The physics layer hands it to the engine while the world exists.

#include "Library/Graphics/Granny/HelperSkeleton.h"

class HelperCollision : public HelperCollisionWorld
{
public:
    CollisionObject* CreateBox(const Vector3& halfExtents, CollisionShape*& shape) override;
    void Place(CollisionObject* object, const Vector3& position, const Quaternion& rotation) override;
    void Add(CollisionObject* object) override;
    void Remove(CollisionObject* object) override;
    void Destroy(CollisionObject* object, CollisionShape* shape) override;
    // 3.4028235e+38 unless the first object is a capsule and the second a box.
    float GetDistance(const CollisionObject* capsule, const CollisionObject* box, Vector3& point,
                      Vector3& normal) override;
};
