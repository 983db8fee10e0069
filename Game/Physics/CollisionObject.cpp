/*
 * Wraps Bullet shapes and collision objects for the game and converts between engine and Bullet
 * math. A shape owns its Bullet shape; an object owns its Bullet object but borrows the shape,
 * which has to outlive it. Changes of transform or margin are passed on to Physics, so that its
 * ray tree takes new boxes. The contact and sweep queries alter shared state for a moment (the
 * shape's margin, the world's breaking threshold), run the detection pass or the cast, and then
 * put the old values back.
 */
#include "Game/Physics/CollisionObject.h"

#include "Game/Physics/BulletMemory.h"
#include "Game/Physics/CapsuleAlgorithms.h"
#include "Game/Physics/Physics.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"
#include "Library/Platform/Platform.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>

CollisionShape::~CollisionShape()
{
    delete shape;
}

void CollisionShape::SetMargin(float margin)
{
    if (shape == nullptr)
        return;
    if (btZavCapsuleShape* capsule = dynamic_cast<btZavCapsuleShape*>(shape))
        capsule->setContactMargin(margin);
    else
        shape->setMargin(margin);
    // Objects that use this shape keep their boxes in the ray tree, and the margin can change
    // those boxes. Before Init there is no tree to tell.
    if (Physics::Instance().IsInitialized())
        Physics::Instance().OnShapeChanged(this);
}

float CollisionShape::GetMargin() const
{
    return shape != nullptr ? GetContactMargin(shape) : 0.0f;
}

CollisionObject::CollisionObject(CollisionShape* shape_, bool isStatic, bool isKinematic) : shape(shape_)
{
    InstallBulletAllocator();
    BeginAllocGroup(ALLOCGROUP_PHYSICS);
    object = new btCollisionObject;
    EndAllocGroup();
    btTransform identity;
    identity.setIdentity();
    object->setWorldTransform(identity);
    if (shape != nullptr)
        object->setCollisionShape(shape->GetBulletShape());
    object->setUserPointer(this);
    int flags = 0;
    if (isKinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (isStatic)
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    object->setCollisionFlags(flags);
}

CollisionObject::~CollisionObject()
{
    delete object;
}

void CollisionObject::SetPosition(const Vector3& position)
{
    object->getWorldTransform().setOrigin(PhysicsUtil::Vector3ToBullet(position));
    BoundsChanged();
}

void CollisionObject::BoundsChanged()
{
    // The leaf is null until Physics takes the object in, so moving an object that was never added
    // costs nothing more here.
    if (rayLeaf != nullptr)
        Physics::Instance().OnObjectBoundsChanged(this);
}

Vector3 CollisionObject::GetPosition() const
{
    return PhysicsUtil::BulletToVector3(object->getWorldTransform().getOrigin());
}

void CollisionObject::SetRotation(const Quaternion& rotation)
{
    const Matrix3 m = rotation.BuildMatrix();
    const Vector3 right = m.GetRightVector();
    const Vector3 up = m.GetUpVector();
    const Vector3 look = m.GetLookVector();
    // Bullet's basis takes local axes to world as columns.
    object->getWorldTransform().getBasis().setValue(right.x, up.x, look.x, right.y, up.y, look.y, right.z, up.z,
                                                    look.z);
    BoundsChanged();
}

void CollisionObject::SetCollisionFilter(int category)
{
    // The proxy exists just while the object is in the world; without one the call does nothing.
    // The group changes, the mask the object was added with stays.
    if (btBroadphaseProxy* proxy = object->getBroadphaseHandle())
        proxy->m_collisionFilterGroup = category;
}

void CollisionObject::CollectContacts(float contactMargin, std::vector<ContactPoint>& out)
{
    Physics& physics = Physics::Instance();
    // The old margin is kept because the shape may serve other objects too; the wide margin must
    // last for this one pass.
    const float margin = shape != nullptr ? shape->GetMargin() : 0.0f;
    if (shape != nullptr)
        shape->SetMargin(contactMargin);
    const float threshold = physics.GetContactBreakingThreshold();
    // Zero keeps Bullet from holding points whose gap is above nothing, so the reach of this pass
    // comes from the margin. The value is global and also copied into live manifolds, hence the
    // restore right after the pass.
    physics.SetContactBreakingThreshold(0.0f);
    physics.PerformCollisionDetection();
    physics.SetContactBreakingThreshold(threshold);
    if (shape != nullptr)
        shape->SetMargin(margin);
    physics.GetContacts(this, out);
}

void CollisionObject::SetPositionAndLinearCast(const Vector3& from, const Vector3& to,
                                               std::vector<ContactPoint>& castHits,
                                               std::vector<ContactPoint>* contacts, bool, float contactMargin)
{
    Physics& physics = Physics::Instance();
    castHits.clear();
    if (contacts != nullptr)
        contacts->clear();
    // Manifolds persist between passes. Emptied here, they cannot carry points from the object's
    // previous place into the contacts found at the new one.
    physics.ClearContacts();
    SetPosition(from);
    if (contacts != nullptr)
        CollectContacts(contactMargin, *contacts);
    const float margin = shape != nullptr ? shape->GetMargin() : 0.0f;
    // CollectContacts has already put the normal margin back, so the sweep needs its own saving,
    // zeroing and restoring.
    if (shape != nullptr)
        shape->SetMargin(0.0f);
    physics.ConvexCast(this, from, to, castHits);
    if (shape != nullptr)
        shape->SetMargin(margin);
}

void CollisionObject::GetClosestPoints(float contactMargin, std::vector<ContactPoint>& out)
{
    out.clear();
    Physics::Instance().ClearContacts();
    CollectContacts(contactMargin, out);
}

bool CollisionObject::Intersects(const CollisionObject* other) const
{
    return Physics::Instance().Intersects(this, other, nullptr);
}

CollisionShape* PhysicsUtil::CreateCollisionShapeBox(const Vector3& halfExtents)
{
    InstallBulletAllocator();
    BeginAllocGroup(ALLOCGROUP_PHYSICS);
    CollisionShape* shape = new CollisionShape;
    shape->SetBulletShape(new btBoxShape(Vector3ToBullet(halfExtents)));
    EndAllocGroup();
    return shape;
}

CollisionShape* PhysicsUtil::CreateCollisionShapeCapsule(float radius, float height)
{
    InstallBulletAllocator();
    BeginAllocGroup(ALLOCGROUP_PHYSICS);
    CollisionShape* shape = new CollisionShape;
    shape->SetBulletShape(new btZavCapsuleShape(radius, height));
    EndAllocGroup();
    return shape;
}

CollisionObject* PhysicsUtil::CreateCollisionObject(CollisionShape* shape)
{
    return new CollisionObject(shape, true, false);
}

void PhysicsUtil::SetInWorld(CollisionObject* object, bool& inWorld, bool wanted, int filterGroup)
{
    if (object == nullptr || wanted == inWorld)
        return;
    if (wanted)
    {
        Physics::Instance().AddCollisionObject(object, false);
        // The add puts the object in the default group and gives it its proxy; the wanted group
        // can be written only after that.
        object->SetCollisionFilter(filterGroup);
    }
    else
    {
        Physics::Instance().RemoveCollisionObject(object);
    }
    inWorld = wanted;
}

void PhysicsUtil::DestroyCollisionObject(CollisionObject*& object, CollisionShape*& shape, bool& inWorld)
{
    // Order matters: the world lets go of the object while its Bullet object still exists, and the
    // object goes before the shape it points to. Null pointers pass through harmlessly.
    if (object != nullptr && inWorld)
        Physics::Instance().RemoveCollisionObject(object);
    inWorld = false;
    delete object;
    object = nullptr;
    delete shape;
    shape = nullptr;
}

Vector3 PhysicsUtil::BulletToVector3(const btVector3& v)
{
    return Vector3(v.x(), v.y(), v.z());
}

btVector3 PhysicsUtil::Vector3ToBullet(const Vector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

btTransform PhysicsUtil::Vector3ToTransform(const Vector3& v)
{
    btTransform t;
    t.setIdentity();
    t.setOrigin(Vector3ToBullet(v));
    return t;
}

Matrix4 PhysicsUtil::TransformToMatrix(const btTransform& transform)
{
    const btMatrix3x3& basis = transform.getBasis();
    Matrix4 m;
    // The local axes are the basis' columns (see SetRotation).
    const btVector3 right = basis.getColumn(0);
    const btVector3 up = basis.getColumn(1);
    const btVector3 look = basis.getColumn(2);
    m.SetRight(Vector3(right.x(), right.y(), right.z()));
    m.SetUp(Vector3(up.x(), up.y(), up.z()));
    m.SetDir(Vector3(look.x(), look.y(), look.z()));
    const btVector3& origin = transform.getOrigin();
    m.SetTranslation(origin.x(), origin.y(), origin.z());
    return m;
}
