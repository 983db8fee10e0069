/*
 * Keeps joints in world space as an animated model moves, and tests the connections between them
 * against boxes, segments and collision objects. Update reads the posed bones, so it must follow
 * the model's own update; it moves the joints, rebuilds the bounding box and then places the
 * collision boxes. The queries work on the positions of the last Update, and both Intersects
 * methods use the bounding box as a cheap first test. The skeletons share one collision world
 * through a static pointer.
 */
#include "Library/Graphics/Granny/HelperSkeleton.h"

#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Cylinder.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Ray.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cmath>

HelperSkeleton::HelperSkeleton(GrannyModel* model_) : model(model_) {}

// The world must still be set here, since the boxes are taken out and destroyed through it.
HelperSkeleton::~HelperSkeleton()
{
    for (JointConnection& connection : jointConnections)
    {
        if (collisionWorld == nullptr)
            break;
        // Removal comes before destruction, so the world does not hold a deleted object.
        if (connection.colActive)
            collisionWorld->Remove(connection.colObject);
        if (connection.colDataSet)
            collisionWorld->Destroy(connection.colObject, connection.colShape);
    }
}

// Joints are only appended, so a returned index stays good for ConnectJoints.
unsigned HelperSkeleton::AddJoint(const char* boneName, const Vector3& offset)
{
    Joint joint;
    if (model != nullptr && model->GetSkeleton() != nullptr)
        joint.boneIndex = model->GetSkeleton()->FindBone(boneName);
    joint.posBoneSpace = offset;
    joints.push_back(joint);
    return static_cast<unsigned>(joints.size() - 1);
}

// The indices are stored unchecked. ValidConnection filters them before joints are read through
// them, so a connection may be made before its joints.
unsigned HelperSkeleton::ConnectJoints(unsigned j0, unsigned j1, float radius, bool collisionBox)
{
    JointConnection connection;
    connection.j0 = j0;
    connection.j1 = j1;
    connection.radius = radius;
    connection.collisionBox = collisionBox;
    jointConnections.push_back(connection);
    return static_cast<unsigned>(jointConnections.size() - 1);
}

// Enabling only records the wish; the next Update creates the box or adds it again. Disabling
// takes the box out at once but keeps object and shape, so a later enabling reuses them at their
// old size.
void HelperSkeleton::EnableCollision(unsigned index, bool enable)
{
    if (index >= jointConnections.size())
        return;
    JointConnection& connection = jointConnections[index];
    if (enable)
        connection.collisionBox = true;
    else
    {
        if (connection.colActive && collisionWorld != nullptr)
            collisionWorld->Remove(connection.colObject);
        connection.colActive = false;
        connection.collisionBox = false;
    }
}

void HelperSkeleton::Update(const Matrix4& modelMatrix)
{
    boundingBox.Reset();
    for (Joint& joint : joints)
    {
        // A bone the skeleton lacks reads the identity.
        Matrix4 bone;
        if (model != nullptr)
            model->GetPosedBoneMatrix(joint.boneIndex, bone);
        // Saved before it is overwritten: the old and new positions form the move that
        // NeedsSweepTest measures.
        joint.posWorldSpaceBefore = joint.posWorldSpace;
        // The offset goes through the bone first, then through the model's matrix into the world.
        joint.posWorldSpace = modelMatrix * (bone * joint.posBoneSpace);
        // Both ends of the move go in, or the early rejection in Intersects would drop hits along
        // the sweep.
        boundingBox.AddVertex(joint.posWorldSpaceBefore);
        boundingBox.AddVertex(joint.posWorldSpace);
    }
    UpdateCollision();
}

void HelperSkeleton::UpdateCollision()
{
    if (collisionWorld == nullptr)
        return;
    for (JointConnection& connection : jointConnections)
    {
        if (!connection.collisionBox || !ValidConnection(connection))
            continue;
        const Vector3& p0 = joints[connection.j0].posWorldSpace;
        Vector3 d = joints[connection.j1].posWorldSpace - p0;
        const float length = d.Length();
        if (length > 0.0f)
            d = d * (1.0f / length);
        else
            d = Vector3::Z_AXIS; // joints on one spot: any axis will do
        // Joints at (0,0,0) and (0,0,10) give length 10, centre (0,0,5) and a half extent of 5
        // along z, the axis that the rotation below turns onto d.
        const Vector3 centre = p0 + d * (length * 0.5f);
        if (!connection.colDataSet)
        {
            // The box keeps the length of its first update.
            connection.colObject = collisionWorld->CreateBox(
                Vector3(connection.radius, connection.radius, 0.5f * length), connection.colShape);
            // colDataSet stays false after a failed creation, so the next Update tries again.
            if (connection.colObject == nullptr)
                continue;
            connection.colDataSet = true;
        }
        // The helper axis must not be nearly parallel to d, or the cross product would vanish. For
        // d = (0,0,1), side is (-1,0,0) and up is (0,-1,0); side x up gives d back.
        const Vector3 side = std::fabs(d.y) < 0.95f ? d.UnitCrossProduct(Vector3::Y_AXIS) : d.UnitCrossProduct(Vector3::X_AXIS);
        // d x side, not side x d: the axes must form a rotation, not a mirror.
        const Vector3 up = d.UnitCrossProduct(side);
        Matrix3 rotation = Matrix3::IDENTITY;
        rotation.SetRightVector(side);
        rotation.SetUpVector(up);
        rotation.SetLookVector(d);
        collisionWorld->Place(connection.colObject, centre, Quaternion(rotation));
        if (!connection.colActive)
        {
            // Added only after Place, so the box does not enter the world at a stale position.
            collisionWorld->Add(connection.colObject);
            connection.colActive = true;
        }
    }
}

// On equal distances the earlier connection wins. Point and normal stay untouched when no box is
// found.
float HelperSkeleton::GetDistanceToCapsule(const CollisionObject* object, Vector3& point, Vector3& normal) const
{
    float best = 3.4028235e+38f;
    if (collisionWorld == nullptr || object == nullptr)
        return best;
    for (const JointConnection& connection : jointConnections)
    {
        if (!connection.collisionBox || !connection.colActive || !connection.colDataSet)
            continue;
        Vector3 p, n;
        const float distance = collisionWorld->GetDistance(object, connection.colObject, p, n);
        if (distance < best)
        {
            best = distance;
            point = p;
            normal = n;
        }
    }
    return best;
}

bool HelperSkeleton::NeedsSweepTest(const JointConnection& connection, float threshold) const
{
    // Squares are compared to spare the root: a threshold of 1 and a move of 1.5 give 2.25 > 1, so
    // a sweep. One joint beyond the limit is enough.
    const float limit = threshold * threshold;
    for (unsigned j : {connection.j0, connection.j1})
        if ((joints[j].posWorldSpace - joints[j].posWorldSpaceBefore).SquaredLength() > limit)
            return true;
    return false;
}

bool HelperSkeleton::Intersects(const AABB& box) const
{
    if (!boundingBox.Intersects(box))
        return false;
    const Vector3 size = box.GetDimension();
    // A box of 4 x 2 x 6 gives a threshold of 1; with longer moves a connection could pass the box
    // between two updates.
    const float threshold = 0.5f * std::min({size.x, size.y, size.z});
    for (const JointConnection& connection : jointConnections)
    {
        if (!ValidConnection(connection))
            continue;
        const Joint& a = joints[connection.j0];
        const Joint& b = joints[connection.j1];
        // The sweep covers the area between the old and the new connection with two triangles that
        // share the edge from b's new to a's old position. The radius plays no part in this test.
        const bool hit = NeedsSweepTest(connection, threshold)
                             ? box.Intersects(a.posWorldSpace, b.posWorldSpace, a.posWorldSpaceBefore) ||
                                   box.Intersects(b.posWorldSpace, b.posWorldSpaceBefore, a.posWorldSpaceBefore)
                             : box.Intersects(a.posWorldSpace, b.posWorldSpace);
        if (hit)
            return true;
    }
    return false;
}

bool HelperSkeleton::Intersects(const Vector3& start, const Vector3& end, Vector3& hit, unsigned& j0,
                                unsigned& j1) const
{
    if (!boundingBox.Intersects(start, end))
        return false;
    Vector3 direction = end - start;
    const float length = direction.Length();
    direction.Normalize();
    const Ray ray(start, direction, length, false);
    for (const JointConnection& connection : jointConnections)
    {
        // A connection without thickness has no cylinder to hit, but still counts in the box test
        // above.
        if (connection.radius <= 1.1920929e-07f || !ValidConnection(connection))
            continue;
        const Vector3& p0 = joints[connection.j0].posWorldSpace;
        const Vector3& p1 = joints[connection.j1].posWorldSpace;
        Vector3 axis = p1 - p0;
        const float height = axis.Length();
        axis.Normalize();
        const Cylinder cylinder((p0 + p1) * 0.5f, axis, connection.radius, height);
        float t[2] = {0.0f, 0.0f};
        const int count = cylinder.GetIntersection(ray, t);
        if (count <= 0)
            continue;
        // The direction has unit length, so t is a distance from the start: on a segment of length
        // 10, a nearest crossing at 12 is a miss.
        const float nearest = count > 1 ? std::min(t[0], t[1]) : t[0];
        // Only where the segment itself meets the cylinder.
        if (nearest > length || (count > 1 ? std::max(t[0], t[1]) : t[0]) < 0.0f)
            continue;
        // Crossings at -2 and 3 mean that the start lies inside the cylinder; the clamp to 0 then
        // makes the start itself the hit point.
        hit = start + direction * std::max(nearest, 0.0f);
        j0 = connection.j0;
        j1 = connection.j1;
        return true;
    }
    return false;
}

// Only bone index and offset are passed on, under names numbered by position. The joint count and
// the connections are not, so the joints must already exist, added in the same order.
void HelperSkeleton::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("HelperSkeleton", name);
    for (size_t i = 0; i < joints.size(); ++i)
    {
        const String bone = String::Create("Joint Bone %d", static_cast<int>(i));
        const String offset = String::Create("Joint Offset %d", static_cast<int>(i));
        serializer->Update(bone.c_str(), &joints[i].boneIndex);
        serializer->Update(offset.c_str(), &joints[i].posBoneSpace);
    }
    serializer->SectionEnd();
}
