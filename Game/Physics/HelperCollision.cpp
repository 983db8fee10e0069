/*
 * Gives helper skeletons boxes in the collision world and measures the distance from a capsule to
 * such a box. A box is created with its shape, then placed and added; Destroy does not take it out
 * of the world, so Remove has to come first for a box that was added.
 */
#include "Game/Physics/HelperCollision.h"

#include "Game/Physics/CapsuleAlgorithms.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

CollisionObject* HelperCollision::CreateBox(const Vector3& halfExtents, CollisionShape*& shape)
{
    shape = PhysicsUtil::CreateCollisionShapeBox(halfExtents);
    shape->SetMargin(1.0f);
    return PhysicsUtil::CreateCollisionObject(shape);
}

void HelperCollision::Place(CollisionObject* object, const Vector3& position, const Quaternion& rotation)
{
    object->SetRotation(rotation);
    object->SetPosition(position);
}

void HelperCollision::Add(CollisionObject* object) { Physics::Instance().AddCollisionObject(object, false); }

void HelperCollision::Remove(CollisionObject* object) { Physics::Instance().RemoveCollisionObject(object); }

void HelperCollision::Destroy(CollisionObject* object, CollisionShape* shape)
{
    delete object;
    delete shape;
}

float HelperCollision::GetDistance(const CollisionObject* capsule, const CollisionObject* box, Vector3& point,
                                   Vector3& normal)
{
    const auto* capsuleShape = capsule != nullptr && capsule->GetShape() != nullptr
                                   ? dynamic_cast<const btCapsuleShape*>(capsule->GetShape()->GetBulletShape())
                                   : nullptr;
    const auto* boxShape = box != nullptr && box->GetShape() != nullptr
                               ? dynamic_cast<const btBoxShape*>(box->GetShape()->GetBulletShape())
                               : nullptr;
    // Null objects, missing shapes and a swapped pair end here too; point and normal are then left
    // as the caller had them.
    if (capsuleShape == nullptr || boxShape == nullptr)
        return 3.4028235e+38f;
    // The capsule contributes its position alone, so it is measured as standing along Y whatever
    // its rotation. The box brings its full transform, rotation included.
    const Matrix4 capsuleMatrix = Matrix4::CreateTranslation(capsule->GetPosition());
    const Matrix4 boxMatrix = PhysicsUtil::TransformToMatrix(box->GetBulletObject()->getWorldTransform());
    return btCapsuleBoxAlgorithm::GetDistance(capsuleShape, boxShape, capsuleMatrix, boxMatrix, point, normal);
}
