#pragma once
// The world's collision configuration: which algorithm serves which pair of
// shape types, and the pools they live in; the broadphase filter; the debug
// drawer.

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btIDebugDraw.h>

struct btZavCollisionConstructionInfo
{
    // Null: the configuration makes and owns its own.
    btPoolAllocator* m_persistentManifoldPool = nullptr;
    btPoolAllocator* m_collisionAlgorithmPool = nullptr;
    int m_defaultMaxPersistentManifoldPoolSize = 100;
    int m_defaultMaxCollisionAlgorithmPoolSize = 100;
};

class btZavCollisionConfiguration : public btCollisionConfiguration
{
public:
    explicit btZavCollisionConfiguration(const btZavCollisionConstructionInfo& info);
    ~btZavCollisionConfiguration() override;

    btPoolAllocator* getPersistentManifoldPool() override { return m_persistentManifoldPool; }
    btPoolAllocator* getCollisionAlgorithmPool() override { return m_collisionAlgorithmPool; }
    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0, int proxyType1) override;
    btCollisionAlgorithmCreateFunc* getClosestPointsAlgorithmCreateFunc(int proxyType0, int proxyType1) override;

    // Bytes of the largest algorithm the table creates: the pool's element.
    static int GetMaxAlgorithmSize();

private:
    btPoolAllocator* m_persistentManifoldPool;
    bool m_ownsPersistentManifoldPool;
    btPoolAllocator* m_collisionAlgorithmPool;
    bool m_ownsCollisionAlgorithmPool;
    btVoronoiSimplexSolver m_simplexSolver;
    btGjkEpaPenetrationDepthSolver m_pdSolver;
    btCollisionAlgorithmCreateFunc* m_convexConvexCreateFunc;
    btCollisionAlgorithmCreateFunc* m_convexConcaveCreateFunc;
    btCollisionAlgorithmCreateFunc* m_swappedConvexConcaveCreateFunc;
    btCollisionAlgorithmCreateFunc* m_emptyCreateFunc;
    btCollisionAlgorithmCreateFunc* m_capsuleTriangleCreateFunc;
    btCollisionAlgorithmCreateFunc* m_capsuleBoxCreateFunc;
};

// Broadphase pairs of two static objects are never made.
struct ZavOverlapFilterCallback : public btOverlapFilterCallback
{
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// Keeps the manifold list's room from the start, so that steady detection
// passes do not grow it.
class ZavCollisionDispatcher : public btCollisionDispatcher
{
public:
    explicit ZavCollisionDispatcher(btCollisionConfiguration* configuration);
};

// Draws nothing; Bullet's warnings become ours.
class PhysicsDebugDisplay : public btIDebugDraw
{
public:
    void drawLine(const btVector3&, const btVector3&, const btVector3&) override {}
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char* warningString) override;
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return 0; }
};
