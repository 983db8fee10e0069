/*
 * Finds contacts and times of impact between a capsule and triangles or boxes. For contacts,
 * processCollision puts both shapes in world space, GetDistance yields a signed distance with a
 * point and normal on the other shape, and AddCapsuleContact stores them when the distance is
 * below the contact margin. A box is handled as the triangles of its faces turned towards the
 * capsule, so both kinds share one distance routine. The sweeps advance the capsule by its gap
 * until it touches; the box sweep runs that same loop once per candidate triangle and keeps the
 * earliest hit. A sweep needs its shapes set beforehand.
 */
#include "Game/Physics/CapsuleAlgorithms.h"

#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/btMatrix4.h"
#include "Library/Math/Capsule.h"
#include "Library/Math/Distance.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>

#include <cfloat>
#include <cmath>
#include <new>

namespace {

// A gap at or below this ends the advance and counts as touching.
constexpr float TOI_TOLERANCE = 0.001f;
// A sweep that has not closed its gap after this many steps reports no hit.
constexpr int TOI_MAX_STEPS = 1000;

Vector3 FromBulletVector(const btVector3& v)
{
    return Vector3(v.x(), v.y(), v.z());
}

btVector3 ToBulletVector(const Vector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// The capsule's axis from its matrix: local (0, -h, 0) to (0, +h, 0).
void CapsuleAxis(const btCapsuleShape* capsule, const Matrix4& m, Vector3& a, Vector3& b)
{
    // Bullet's half height leaves out the round caps, so the two ends are the centres of the cap
    // spheres and the radius has to be taken off any distance measured from this axis.
    const float h = capsule->getHalfHeight();
    a = m * Vector3(0.0f, -h, 0.0f);
    b = m * Vector3(0.0f, h, 0.0f);
}

// Holds for btZavCapsuleShape as well, which inherits the shape type from Bullet's capsule.
bool IsCapsule(const btCollisionObjectWrapper* wrap)
{
    return wrap->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
}

// Adds one point, found on the other shape with the normal towards the
// capsule. The point is kept per triangle (or per pair): it replaces the
// point of the same part and triangle, never one of a neighbour, so that two
// nearby triangles keep a contact each. The manifold's breaking threshold is
// widened to the contact margin so that a refresh does not drop a point the
// margin keeps.
void AddCapsuleContact(btPersistentManifold* manifold, const btCollisionObjectWrapper* capsuleWrap,
                       const btCollisionObjectWrapper* otherWrap, const Vector3& point, const Vector3& normal,
                       float distance, float margin)
{
    manifold->setContactBreakingThreshold(btMax(gContactBreakingThreshold, margin));
    // The manifold fixes which body is 0 and which is 1, and its order need not be that of the
    // wrappers. Points, ids and normal are all sorted by this one flag, so they must be changed
    // together.
    const bool capsuleFirst = manifold->getBody0() == capsuleWrap->getCollisionObject();
    const btCollisionObjectWrapper* wrap0 = capsuleFirst ? capsuleWrap : otherWrap;
    const btCollisionObjectWrapper* wrap1 = capsuleFirst ? otherWrap : capsuleWrap;
    const btVector3 onOther = ToBulletVector(point);
    // The distance is signed: with the point at height 0, an upward normal and a distance of -0.1,
    // the capsule's point lies at -0.1, below the other surface.
    const btVector3 onCapsule = ToBulletVector(point + normal * distance);
    const btVector3 pointOn0 = capsuleFirst ? onCapsule : onOther;
    const btVector3 pointOn1 = capsuleFirst ? onOther : onCapsule;
    // Bullet expects the normal on body 1 pointing towards body 0. It arrives pointing towards the
    // capsule, so it is turned round when the capsule is body 1.
    const btVector3 normalOn1 = ToBulletVector(capsuleFirst ? normal : -normal);
    // The points are stored in each body's local space because a later refresh recomputes their
    // world positions and distance from the bodies' new transforms.
    btManifoldPoint contact(wrap0->getWorldTransform().invXform(pointOn0),
                            wrap1->getWorldTransform().invXform(pointOn1), normalOn1, distance);
    contact.m_positionWorldOnA = pointOn0;
    contact.m_positionWorldOnB = pointOn1;
    contact.m_partId0 = wrap0->m_partId;
    contact.m_partId1 = wrap1->m_partId;
    contact.m_index0 = wrap0->m_index;
    contact.m_index1 = wrap1->m_index;
    for (int i = 0; i < manifold->getNumContacts(); ++i)
    {
        const btManifoldPoint& old = manifold->getContactPoint(i);
        if (old.m_partId0 == contact.m_partId0 && old.m_partId1 == contact.m_partId1 &&
            old.m_index0 == contact.m_index0 && old.m_index1 == contact.m_index1)
        {
            manifold->replaceContactPoint(contact, i);
            return;
        }
    }
    // A Bullet manifold holds four points; when it is full, the new one takes the place of an old
    // one.
    manifold->addManifoldPoint(contact);
}

} // namespace

void btZavCapsuleShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const
{
    // The bounds grow by the margin on all sides so that the broadphase pairs the capsule with
    // shapes it does not touch yet; without this, contacts at a positive distance would be missed.
    // A side at 0.5 with a margin of 0.1 moves to 0.6.
    btCapsuleShape::getAabb(t, aabbMin, aabbMax);
    const btVector3 margin(m_contactMargin, m_contactMargin, m_contactMargin);
    aabbMin -= margin;
    aabbMax += margin;
}

btScalar GetContactMargin(const btCollisionShape* shape)
{
    // Must come before the shape type test: this class carries the same type as Bullet's capsule,
    // and would otherwise get 0 instead of its own margin.
    if (const btZavCapsuleShape* capsule = dynamic_cast<const btZavCapsuleShape*>(shape))
        return capsule->getContactMargin();
    // Bullet's own capsule reports its radius as margin.
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
        return 0;
    return shape->getMargin();
}

// ---- Capsule against triangle ------------------------------------------------------------------

btCapsuleTriangleAlgorithm::btCapsuleTriangleAlgorithm(btPersistentManifold* manifold,
                                                       const btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0Wrap,
                                                       const btCollisionObjectWrapper* body1Wrap)
    : btActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap), m_manifoldPtr(manifold)
{
}

btCapsuleTriangleAlgorithm::~btCapsuleTriangleAlgorithm()
{
    // A manifold handed in at construction belongs to the caller; the one released here was
    // requested by processCollision.
    if (m_ownManifold && m_manifoldPtr != nullptr)
        m_dispatcher->releaseManifold(m_manifoldPtr);
}

void btCapsuleTriangleAlgorithm::getAllContactManifolds(btManifoldArray& manifoldArray)
{
    // Reports the manifold under the same ownership rule as the destructor, leaving a borrowed one
    // for its owner to report.
    if (m_manifoldPtr != nullptr && m_ownManifold)
        manifoldArray.push_back(m_manifoldPtr);
}

float btCapsuleTriangleAlgorithm::GetDistance(const Vector3& a, const Vector3& b, float halfHeight, float radius,
                                              const Vector3& corner0, const Vector3& corner1,
                                              const Vector3& corner2, bool& parallel, Vector3& point,
                                              Vector3& normal)
{
    float u = 0.0f;
    float s = 0.0f;
    float t = 0.0f;
    // The query yields the nearest pair as weights: u runs along the axis from a (0) to b (1),
    // while s and t run along the triangle's two edges from corner0.
    const float sqr = Distance::SqrDistance(a, b - a, corner0, corner1, corner2, &parallel, &u, &s, &t);
    // Rounding can leave the square at or slightly below zero; both count as touching, and the
    // root never sees a negative number.
    const float d = sqr > 0.0f ? std::sqrt(sqr) : 0.0f;
    point = corner0 + (corner1 - corner0) * s + (corner2 - corner0) * t;
    const Vector3 axisPoint = a + (b - a) * u;
    const Vector3 centre = (a + b) * 0.5f;
    // The face normal is turned to the side where the capsule's centre lies, so the triangle acts
    // as two-sided and the winding of its corners does not matter.
    Vector3 faceNormal = (corner1 - corner0).UnitCrossProduct(corner2 - corner0);
    if (faceNormal.DotProduct(centre - point) < 0.0f)
        faceNormal = -faceNormal;
    // With the axis on the triangle, the two nearest points coincide and give no direction, so the
    // face normal serves instead.
    if (d <= 0.0f)
    {
        // Pierced: the depth from the nearer end of the axis, plus the radius.
        normal = faceNormal;
        // Measured along the axis, from the end that has gone through. With half height 0.5,
        // radius 0.3 and u 0.25 the result is -(1.0 * 0.25) - 0.3 = -0.55; u 0.75 gives the same
        // from the other end.
        return u <= 0.5f ? -(2.0f * halfHeight * u) - radius : -(2.0f * halfHeight * (1.0f - u)) - radius;
    }
    // Here the nearest point lies on an edge or corner, where the face normal may point well away
    // from the capsule. The normal then comes from the capsule's own surface, negated to point
    // towards the capsule.
    if (s <= 0.0f || t <= 0.0f || s + t >= 1.0f)
        normal = -Capsule::GetCapsuleNormal(a, b, radius, u, point - axisPoint);
    else
        normal = faceNormal;
    // From axis distance to surface distance: with radius 0.3, an axis 0.5 away gives a gap of
    // 0.2, and one 0.2 away gives an overlap of -0.1.
    return d - radius;
}

float btCapsuleTriangleAlgorithm::GetDistance(const btCapsuleShape* capsule, const btTriangleShape* triangle,
                                              const Matrix4& capsuleMatrix, const Matrix4& triangleMatrix,
                                              Vector3& point, Vector3& normal)
{
    Vector3 a;
    Vector3 b;
    // The axis and the corners both go to world space, so the point and normal come out in world
    // space too.
    CapsuleAxis(capsule, capsuleMatrix, a, b);
    const Vector3 c0 = triangleMatrix * FromBulletVector(triangle->m_vertices1[0]);
    const Vector3 c1 = triangleMatrix * FromBulletVector(triangle->m_vertices1[1]);
    const Vector3 c2 = triangleMatrix * FromBulletVector(triangle->m_vertices1[2]);
    bool parallel = false;
    return GetDistance(a, b, capsule->getHalfHeight(), capsule->getRadius(), c0, c1, c2, parallel, point, normal);
}

void btCapsuleTriangleAlgorithm::processCollision(const btCollisionObjectWrapper* body0Wrap,
                                                  const btCollisionObjectWrapper* body1Wrap,
                                                  const btDispatcherInfo&, btManifoldResult* resultOut)
{
    // The pair can arrive in either order, and the create function serves both, so the capsule is
    // looked up on each call.
    const bool capsuleFirst = IsCapsule(body0Wrap);
    const btCollisionObjectWrapper* capsuleWrap = capsuleFirst ? body0Wrap : body1Wrap;
    const btCollisionObjectWrapper* otherWrap = capsuleFirst ? body1Wrap : body0Wrap;
    // Requested on the first call if none was handed in, then kept, so that contacts persist from
    // one step to the next.
    if (m_manifoldPtr == nullptr)
    {
        m_manifoldPtr = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
        m_ownManifold = true;
    }
    // Has to precede refreshContactPoints, which works on the manifold set here.
    resultOut->setPersistentManifold(m_manifoldPtr);

    const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const btTriangleShape* triangle = static_cast<const btTriangleShape*>(otherWrap->getCollisionShape());
    Vector3 point;
    Vector3 normal;
    const float distance =
        GetDistance(capsule, triangle, PhysicsUtil::TransformToMatrix(capsuleWrap->getWorldTransform()),
                    PhysicsUtil::TransformToMatrix(otherWrap->getWorldTransform()), point, normal);
    // The wider of the two margins decides. With 0.1, a capsule still 0.05 away already gets a
    // contact, stored with its positive distance.
    const float margin = btMax(GetContactMargin(capsule), GetContactMargin(triangle));
    if (distance < margin)
        AddCapsuleContact(m_manifoldPtr, capsuleWrap, otherWrap, point, normal, distance, margin);
    // Runs even when no point was added above, so that old points which have drifted apart are
    // dropped. A borrowed manifold is left for its owner to refresh.
    if (m_ownManifold && m_manifoldPtr->getNumContacts() != 0)
        resultOut->refreshContactPoints();
}

btCollisionAlgorithm* btCapsuleTriangleAlgorithm::CreateFuncTri::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap)
{
    // The memory comes from the dispatcher, so the algorithm is built in place and must go back
    // through the dispatcher after an explicit destructor call, not through delete.
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btCapsuleTriangleAlgorithm));
    return new (memory) btCapsuleTriangleAlgorithm(ci.m_manifold, ci, body0Wrap, body1Wrap);
}

// ---- Capsule against box -----------------------------------------------------------------------

const int btCapsuleBoxAlgorithm::faceToTriangles[6][2][3] = {
    {{0, 1, 5}, {0, 5, 4}}, {{1, 2, 6}, {1, 6, 5}}, {{2, 3, 7}, {2, 7, 6}},
    {{3, 0, 4}, {3, 4, 7}}, {{4, 5, 6}, {4, 6, 7}}, {{3, 2, 1}, {3, 1, 0}},
};

// Outward normals in the box's local space. Row i belongs to row i of faceToTriangles, so the two
// tables must keep the same order: row 1 is +x, and its corners 1, 2, 5 and 6 all have positive x.
const float btCapsuleBoxAlgorithm::faceNormals[6][3] = {
    {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0},
};

// Corners 0 to 3 go round the bottom and 4 to 7 round the top in the same order, so corner i + 4
// sits straight above corner i. Corner 5, for example, is (+x, +y, -z). The face table relies on
// this numbering.
void btCapsuleBoxAlgorithm::GetCorners(const btBoxShape* box, btVector3 corners[8])
{
    // The extents the box was made with: Bullet keeps them as its dimensions plus margin.
    const btVector3 h = box->getHalfExtentsWithMargin();
    const float xs[8] = {-1, 1, 1, -1, -1, 1, 1, -1};
    const float zs[8] = {-1, -1, 1, 1, -1, -1, 1, 1};
    for (int i = 0; i < 8; ++i)
        corners[i] = btVector3(xs[i] * h.x(), (i < 4 ? -1.0f : 1.0f) * h.y(), zs[i] * h.z());
}

btCapsuleBoxAlgorithm::btCapsuleBoxAlgorithm(btPersistentManifold* manifold,
                                             const btCollisionAlgorithmConstructionInfo& ci,
                                             const btCollisionObjectWrapper* body0Wrap,
                                             const btCollisionObjectWrapper* body1Wrap)
    : btActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap), m_manifoldPtr(manifold)
{
}

btCapsuleBoxAlgorithm::~btCapsuleBoxAlgorithm()
{
    // Releases the manifold only if this algorithm requested it, as for the triangle.
    if (m_ownManifold && m_manifoldPtr != nullptr)
        m_dispatcher->releaseManifold(m_manifoldPtr);
}

void btCapsuleBoxAlgorithm::getAllContactManifolds(btManifoldArray& manifoldArray)
{
    if (m_manifoldPtr != nullptr && m_ownManifold)
        manifoldArray.push_back(m_manifoldPtr);
}

float btCapsuleBoxAlgorithm::GetDistance(const btCapsuleShape* capsule, const btBoxShape* box,
                                         const Matrix4& capsuleMatrix, const Matrix4& boxMatrix, Vector3& point,
                                         Vector3& normal)
{
    btVector3 local[8];
    GetCorners(box, local);
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = boxMatrix * FromBulletVector(local[i]);
    // Normals go through the inverse transpose, which keeps them perpendicular to their faces even
    // if the matrix scales the axes unequally. For a pure rotation it equals the rotation itself.
    const Matrix3 normalMatrix = boxMatrix.Inverse().Transposed().GetRotation();
    Vector3 direction = capsuleMatrix.GetTranslation() - boxMatrix.GetTranslation();
    direction.Normalize();
    // A capsule centred on the box faces no face: then every face is tried.
    const bool centred = direction.SquaredLength() == 0.0f;

    Vector3 a;
    Vector3 b;
    CapsuleAxis(capsule, capsuleMatrix, a, b);
    const float halfHeight = capsule->getHalfHeight();
    const float radius = capsule->getRadius();
    float best = FLT_MAX;
    for (int face = 0; face < 6; ++face)
    {
        Vector3 faceNormal = normalMatrix * Vector3(faceNormals[face][0], faceNormals[face][1], faceNormals[face][2]);
        faceNormal.Normalize();
        // Faces turned away from the capsule's centre are skipped. Opposite faces have opposite
        // normals, so at most three remain: a capsule straight above an unrotated box tests just
        // the top face. A face seen exactly edge-on is skipped as well.
        if (!centred && faceNormal.DotProduct(direction) <= 0.0f)
            continue;
        for (const int* tri : faceToTriangles[face])
        {
            bool parallel = false;
            Vector3 p;
            Vector3 n;
            const float d = btCapsuleTriangleAlgorithm::GetDistance(a, b, halfHeight, radius, corners[tri[0]],
                                                                    corners[tri[1]], corners[tri[2]], parallel, p, n);
            // The distances are signed, so the smallest is the nearest triangle or, in an overlap,
            // the deepest one: -0.1 wins over 0.2. On a tie, as along the diagonal two triangles
            // share, the first one stays.
            if (d < best)
            {
                best = d;
                point = p;
                normal = n;
            }
        }
    }
    return best;
}

void btCapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0Wrap,
                                             const btCollisionObjectWrapper* body1Wrap, const btDispatcherInfo&,
                                             btManifoldResult* resultOut)
{
    const bool capsuleFirst = IsCapsule(body0Wrap);
    const btCollisionObjectWrapper* capsuleWrap = capsuleFirst ? body0Wrap : body1Wrap;
    const btCollisionObjectWrapper* boxWrap = capsuleFirst ? body1Wrap : body0Wrap;
    // Same rule as for triangles: request a manifold once, keep it, and own it from then on.
    if (m_manifoldPtr == nullptr)
    {
        m_manifoldPtr = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
        m_ownManifold = true;
    }
    resultOut->setPersistentManifold(m_manifoldPtr);

    const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const btBoxShape* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    Vector3 point;
    Vector3 normal;
    const float distance = GetDistance(capsule, box, PhysicsUtil::TransformToMatrix(capsuleWrap->getWorldTransform()),
                                       PhysicsUtil::TransformToMatrix(boxWrap->getWorldTransform()), point, normal);
    // A box has no part or triangle number to report, hence -1. These calls set the result's ids;
    // the contact added below takes its ids from the wrappers.
    resultOut->setShapeIdentifiersA(-1, -1);
    resultOut->setShapeIdentifiersB(-1, -1);
    const float margin = btMax(GetContactMargin(capsule), GetContactMargin(box));
    // One call adds at most one point, taken from the nearest triangle over the whole box.
    if (distance < margin)
        AddCapsuleContact(m_manifoldPtr, capsuleWrap, boxWrap, point, normal, distance, margin);
    if (m_ownManifold && m_manifoldPtr->getNumContacts() != 0)
        resultOut->refreshContactPoints();
}

btCollisionAlgorithm* btCapsuleBoxAlgorithm::CreateFuncBox::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap)
{
    // Built in the dispatcher's memory, with the same rule for its release as the triangle
    // algorithm.
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btCapsuleBoxAlgorithm));
    return new (memory) btCapsuleBoxAlgorithm(ci.m_manifold, ci, body0Wrap, body1Wrap);
}

// ---- Times of impact ---------------------------------------------------------------------------

btContinuousCapsuleCollision::btContinuousCapsuleCollision(btSimplexSolverInterface* simplexSolver,
                                                           btConvexPenetrationDepthSolver* penetrationSolver)
    : btContinuousConvexCollision(nullptr, nullptr, simplexSolver, penetrationSolver), m_simplex(simplexSolver),
      m_penetration(penetrationSolver)
{
}

// Must be called before calcTimeOfImpact, which reports no hit while either shape is null. The
// pointers are stored without ownership, so the shapes and solvers have to outlive the sweep.
void btContinuousCapsuleCollision::setData(btSimplexSolverInterface* simplexSolver,
                                           btConvexPenetrationDepthSolver* penetrationSolver,
                                           const btConvexShape* convexA, const btConvexShape* convexB)
{
    m_simplex = simplexSolver;
    m_penetration = penetrationSolver;
    m_convexA = convexA;
    m_convexB = convexB;
}

bool btContinuousCapsuleCollision::calcTimeOfImpact(const btTransform& fromA, const btTransform& toA,
                                                    const btTransform& fromB, const btTransform& toB,
                                                    CastResult& result)
{
    if (m_convexA == nullptr || m_convexB == nullptr)
        return false;
    // The solver is shared between queries and may still hold the simplex of the last one.
    m_simplex->reset();
    // Motion of B relative to A: with the normal pointing from B to A, an
    // approach projects positively.
    const btVector3 r = (toB.getOrigin() - fromB.getOrigin()) - (toA.getOrigin() - fromA.getOrigin());
    // Without relative movement there is no time of impact, even if the shapes overlap.
    if (r.isZero())
        return false;

    float lambda = 0.0f;
    btPointCollector first;
    {
        btGjkPairDetector gjk(m_convexA, m_convexB, m_simplex, m_penetration);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = fromA;
        input.m_transformB = fromB;
        gjk.getClosestPoints(input, first, nullptr);
    }
    if (!first.m_hasResult)
        return false;
    float distance = first.m_distance;
    btVector3 normal = first.m_normalOnBInWorld;
    btVector3 point = first.m_pointInWorld;
    // Already overlapping: reported before the start.
    if (distance < 0.0f)
        lambda = distance;

    int steps = 0;
    float lastLambda = lambda;
    // Conservative advancement: the gap divided by the approach along the normal gives a step that
    // does not pass the surface of a convex target. With a gap of 2 and an approach of 4, lambda
    // moves to 0.5; a slanted path needs more steps, each measured afresh. A start that touches or
    // overlaps skips the loop.
    while (distance > TOI_TOLERANCE)
    {
        if (++steps > TOI_MAX_STEPS)
            return false;
        const float approach = r.dot(normal);
        // Moving apart or sliding along the surface never closes this gap; stopping here also
        // avoids dividing by zero or by a negative approach.
        if (approach <= SIMD_EPSILON)
            return false;
        lambda += distance / approach;
        // Past 1 the sweep ends before contact. A lambda that no longer grows means the step was
        // lost to rounding, and the loop would stay where it is.
        if (lambda > 1.0f || lambda < 0.0f || lambda <= lastLambda)
            return false;
        lastLambda = lambda;
        // Starting from the initial transforms keeps the initial rotations; just the origins are
        // interpolated, so turning during the sweep is not taken into account.
        btTransform a = fromA;
        btTransform b = fromB;
        a.setOrigin(fromA.getOrigin().lerp(toA.getOrigin(), lambda));
        b.setOrigin(fromB.getOrigin().lerp(toB.getOrigin(), lambda));
        btPointCollector collector;
        btGjkPairDetector gjk(m_convexA, m_convexB, m_simplex, m_penetration);
        btGjkPairDetector::ClosestPointInput input;
        input.m_transformA = a;
        input.m_transformB = b;
        gjk.getClosestPoints(input, collector, nullptr);
        if (!collector.m_hasResult)
            return false;
        // The step ended slightly inside the target. The current lambda is taken as the impact,
        // without the approach test that follows the loop.
        if (collector.m_distance < 0.0f)
        {
            result.m_fraction = lambda;
            result.m_normal = collector.m_normalOnBInWorld;
            result.m_hitPoint = collector.m_pointInWorld;
            return true;
        }
        distance = collector.m_distance;
        normal = collector.m_normalOnBInWorld;
        point = collector.m_pointInWorld;
    }
    // Leaves out touching or overlapping shapes that move apart or barely approach. The approach
    // is a length over the whole sweep: with 0.04 allowed, closing in by 0.02 is no hit.
    if (r.dot(normal) <= result.m_allowedPenetration)
        return false;
    // Normally a share of the sweep from 0 to 1. For a start overlap it is the negative depth,
    // such as -0.05, so callers comparing fractions place overlaps before later hits and deeper
    // ones first.
    result.m_fraction = lambda;
    result.m_normal = normal;
    result.m_hitPoint = point;
    return true;
}

bool btContinuousCapsuleBoxCollision::calcTimeOfImpact(const btTransform& fromA, const btTransform& toA,
                                                       const btTransform& fromB, const btTransform&,
                                                       CastResult& result)
{
    // The type is tested before the cast below, which does no checking of its own.
    if (m_convexA == nullptr || m_convexB == nullptr || m_convexB->getShapeType() != BOX_SHAPE_PROXYTYPE)
        return false;
    const btConvexShape* boxShape = m_convexB;
    const btBoxShape* box = static_cast<const btBoxShape*>(boxShape);
    const btMatrix4 boxMatrix(fromB);
    // Inverse transpose, as in the discrete test. The normals are not normalised here because just
    // the sign of their dot product is used.
    const btMatrix4 normalMatrix = boxMatrix.Inverse().Transposed();
    btVector3 corners[8];
    btCapsuleBoxAlgorithm::GetCorners(box, corners);
    for (btVector3& corner : corners)
        corner = boxMatrix * corner;
    // The faces are chosen once, from where the capsule starts, not from where it moves to.
    const btVector3 direction = fromA.getOrigin() - fromB.getOrigin();
    const bool centred = direction.isZero();
    // The corners are already in world space, so the triangles stand at identity from start to
    // end, and the relative motion is the capsule's alone.
    btTransform identity;
    identity.setIdentity();

    bool hit = false;
    for (int face = 0; face < 6; ++face)
    {
        const float* n = btCapsuleBoxAlgorithm::faceNormals[face];
        const btVector3 faceNormal = normalMatrix.TransformDirection(btVector3(n[0], n[1], n[2]));
        if (!centred && faceNormal.dot(direction) <= 0.0f)
            continue;
        for (const int* tri : btCapsuleBoxAlgorithm::faceToTriangles[face])
        {
            btTriangleShape triangle(corners[tri[0]], corners[tri[1]], corners[tri[2]]);
            // Bullet's default margin would thicken the triangle and report the impact before the
            // capsule reaches the face.
            triangle.setMargin(0.0f);
            // The inherited sweep reads its target from this member, so the triangle is lent to it
            // for one call.
            m_convexB = &triangle;
            // A separate result per triangle keeps a miss or a later hit from overwriting the best
            // one so far. Being fresh, it needs the caller's allowed penetration copied in.
            CastResult local;
            local.m_allowedPenetration = result.m_allowedPenetration;
            const bool found = btContinuousCapsuleCollision::calcTimeOfImpact(fromA, toA, identity, identity, local);
            // Restored at once, because the triangle dies at the end of this pass and the next
            // sweep checks that the target is a box.
            m_convexB = boxShape;
            // The first hit is taken whatever fraction the caller left in the result; after that
            // an earlier one wins, so 0.25 replaces 0.4. If nothing is hit, these fields of the
            // result stay untouched.
            if (found && (!hit || local.m_fraction < result.m_fraction))
            {
                hit = true;
                result.m_fraction = local.m_fraction;
                result.m_normal = local.m_normal;
                result.m_hitPoint = local.m_hitPoint;
            }
        }
    }
    return hit;
}
