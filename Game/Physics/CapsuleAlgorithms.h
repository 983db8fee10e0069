#pragma once
// The character's capsule against level triangles and boxes: discrete
// contacts from an exact segment-to-triangle distance, and the times of
// impact the world's sweeps use for capsules.

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>

class btBoxShape;
class btConvexPenetrationDepthSolver;
class btPersistentManifold;
class btTriangleShape;
class Matrix4;
class Vector3;

// Bullet's capsule ignores setMargin (its margin is its radius) and bounds
// itself tightly; the world's capsules keep a contact margin of their own
// that widens their bounds and the reach of their contacts.
class btZavCapsuleShape : public btCapsuleShape
{
public:
    btZavCapsuleShape(btScalar radius, btScalar height) : btCapsuleShape(radius, height) {}

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;

    void setContactMargin(btScalar margin) { m_contactMargin = margin; }
    btScalar getContactMargin() const { return m_contactMargin; }

private:
    btScalar m_contactMargin = 0;
};

// Contacts are kept while closer than this: a world capsule's contact margin,
// any other shape's own margin.
btScalar GetContactMargin(const btCollisionShape* shape);

class btCapsuleTriangleAlgorithm : public btActivatingCollisionAlgorithm
{
public:
    btCapsuleTriangleAlgorithm(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                               const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap);
    ~btCapsuleTriangleAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifoldArray) override;

    // Signed distance between the capsule with axis a-b and the triangle;
    // `point` on the triangle, `normal` at it towards the capsule.
    static float GetDistance(const Vector3& a, const Vector3& b, float halfHeight, float radius,
                             const Vector3& corner0, const Vector3& corner1, const Vector3& corner2, bool& parallel,
                             Vector3& point, Vector3& normal);
    static float GetDistance(const btCapsuleShape* capsule, const btTriangleShape* triangle, const Matrix4& capsuleMatrix,
                             const Matrix4& triangleMatrix, Vector3& point, Vector3& normal);

    // Holds the solvers as the configuration hands them out; the discrete
    // capsule routines need neither.
    struct CreateFuncTri : public btCollisionAlgorithmCreateFunc
    {
        CreateFuncTri(btSimplexSolverInterface* simplexSolver, btConvexPenetrationDepthSolver* pdSolver)
            : m_simplexSolver(simplexSolver), m_pdSolver(pdSolver)
        {
        }
        btSimplexSolverInterface* m_simplexSolver;
        btConvexPenetrationDepthSolver* m_pdSolver;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0Wrap,
                                                       const btCollisionObjectWrapper* body1Wrap) override;
    };

private:
    btPersistentManifold* m_manifoldPtr;
    bool m_ownManifold = false;
};

class btCapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm
{
public:
    btCapsuleBoxAlgorithm(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                          const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap);
    ~btCapsuleBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifoldArray) override;

    // Over the faces that face the capsule's centre (all of them when the
    // centres coincide); the nearest triangle's distance.
    static float GetDistance(const btCapsuleShape* capsule, const btBoxShape* box, const Matrix4& capsuleMatrix,
                             const Matrix4& boxMatrix, Vector3& point, Vector3& normal);

    // Holds the solvers as the configuration hands them out; the discrete
    // capsule routines need neither.
    struct CreateFuncBox : public btCollisionAlgorithmCreateFunc
    {
        CreateFuncBox(btSimplexSolverInterface* simplexSolver, btConvexPenetrationDepthSolver* pdSolver)
            : m_simplexSolver(simplexSolver), m_pdSolver(pdSolver)
        {
        }
        btSimplexSolverInterface* m_simplexSolver;
        btConvexPenetrationDepthSolver* m_pdSolver;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0Wrap,
                                                       const btCollisionObjectWrapper* body1Wrap) override;
    };

    // Corners 0-7 of a box over (-x, -y, -z)..(+x, +y, +z), two triangles per face.
    static const int faceToTriangles[6][2][3];
    static const float faceNormals[6][3];
    static void GetCorners(const btBoxShape* box, btVector3 corners[8]);

private:
    btPersistentManifold* m_manifoldPtr;
    bool m_ownManifold = false;
};

// Conservative advancement of a capsule against a convex target.
class btContinuousCapsuleCollision : public btContinuousConvexCollision
{
public:
    btContinuousCapsuleCollision(btSimplexSolverInterface* simplexSolver,
                                 btConvexPenetrationDepthSolver* penetrationSolver);

    void setData(btSimplexSolverInterface* simplexSolver, btConvexPenetrationDepthSolver* penetrationSolver,
                 const btConvexShape* convexA, const btConvexShape* convexB);

    bool calcTimeOfImpact(const btTransform& fromA, const btTransform& toA, const btTransform& fromB,
                          const btTransform& toB, CastResult& result) override;

protected:
    btSimplexSolverInterface* m_simplex;
    btConvexPenetrationDepthSolver* m_penetration;
    const btConvexShape* m_convexA = nullptr;
    const btConvexShape* m_convexB = nullptr;
};

// The box taken as static at its start, face triangle by face triangle.
class btContinuousCapsuleBoxCollision : public btContinuousCapsuleCollision
{
public:
    using btContinuousCapsuleCollision::btContinuousCapsuleCollision;

    bool calcTimeOfImpact(const btTransform& fromA, const btTransform& toA, const btTransform& fromB,
                          const btTransform& toB, CastResult& result) override;
};
