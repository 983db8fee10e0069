/*
 * Chooses the collision algorithm for a pair of shape types and supplies the dispatcher, overlap
 * filter and warning output used with it. The configuration owns the factories, and the memory
 * pools when none are passed in. Capsules get their own algorithms against triangles and boxes,
 * and unsupported pairs get an empty one. A convex shape against a mesh goes through a widened
 * form of the library's walk, which asks the dispatcher for an algorithm per triangle and so comes
 * back to the choices made here.
 */
#include "Game/Physics/CollisionConfiguration.h"

#include "Game/Physics/CapsuleAlgorithms.h"
#include "Library/Debug/Debug.h"

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btEmptyCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <new>

namespace {

constexpr int MANIFOLD_POOL_DEFAULT = 100;
constexpr int ALGORITHM_POOL_DEFAULT = 100;

// The library's convex-concave walk, with the shared manifold's breaking
// threshold widened to the shapes' contact margins before the walk: the
// library skips triangles farther than the threshold before any pair
// algorithm sees them, which would lose the capsule's margin contacts.
class ZavConvexConcaveAlgorithm : public btConvexConcaveCollisionAlgorithm
{
public:
    using btConvexConcaveCollisionAlgorithm::btConvexConcaveCollisionAlgorithm;

    void processCollision(const btCollisionObjectWrapper* body0Wrap, const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* resultOut) override
    {
        // The larger margin counts, with the global threshold as lower bound: a global 0.02 and
        // margins 0.05 and 0 give 0.05.
        const btScalar margin = btMax(GetContactMargin(body0Wrap->getCollisionShape()),
                                      GetContactMargin(body1Wrap->getCollisionShape()));
        // Kept from pass to pass: a steady pass allocates nothing (main thread only).
        static btManifoldArray manifolds;
        manifolds.resize(0);
        getAllContactManifolds(manifolds);
        for (int i = 0; i < manifolds.size(); ++i)
            manifolds[i]->setContactBreakingThreshold(btMax(gContactBreakingThreshold, margin));
        // Has to follow the loop, because the walk reads the threshold when it picks triangles.
        // The shared array is no longer needed by then.
        btConvexConcaveCollisionAlgorithm::processCollision(body0Wrap, body1Wrap, dispatchInfo, resultOut);
    }

    // SWAPPED tells the base class that the concave shape is body 0. The memory belongs to the
    // dispatcher, which also frees it, hence placement new and no matching delete.
    template <bool SWAPPED> struct CreateFunc : public btCollisionAlgorithmCreateFunc
    {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0Wrap,
                                                       const btCollisionObjectWrapper* body1Wrap) override
        {
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ZavConvexConcaveAlgorithm));
            return new (memory) ZavConvexConcaveAlgorithm(ci, body0Wrap, body1Wrap, SWAPPED);
        }
    };
};

} // namespace

// Pool elements have one fixed size, so each algorithm type the factories create has to be listed
// here, or it may not fit its slot.
int btZavCollisionConfiguration::GetMaxAlgorithmSize()
{
    return static_cast<int>(std::max({sizeof(btConvexConvexAlgorithm), sizeof(ZavConvexConcaveAlgorithm),
                                      sizeof(btEmptyAlgorithm), sizeof(btCapsuleTriangleAlgorithm),
                                      sizeof(btCapsuleBoxAlgorithm)}));
}

btZavCollisionConfiguration::btZavCollisionConfiguration(const btZavCollisionConstructionInfo& info)
{
    m_convexConvexCreateFunc = new btConvexConvexAlgorithm::CreateFunc(&m_pdSolver);
    m_convexConcaveCreateFunc = new ZavConvexConcaveAlgorithm::CreateFunc<false>;
    m_swappedConvexConcaveCreateFunc = new ZavConvexConcaveAlgorithm::CreateFunc<true>;
    m_emptyCreateFunc = new btEmptyAlgorithm::CreateFunc;
    m_capsuleTriangleCreateFunc = new btCapsuleTriangleAlgorithm::CreateFuncTri(&m_simplexSolver, &m_pdSolver);
    m_capsuleBoxCreateFunc = new btCapsuleBoxAlgorithm::CreateFuncBox(&m_simplexSolver, &m_pdSolver);

    // A pool passed in is borrowed: it must outlive this object, and an algorithm pool needs
    // elements of at least GetMaxAlgorithmSize() bytes. For owned pools, a count of zero or less
    // falls back to 100.
    m_ownsPersistentManifoldPool = info.m_persistentManifoldPool == nullptr;
    m_persistentManifoldPool =
        m_ownsPersistentManifoldPool
            ? new btPoolAllocator(sizeof(btPersistentManifold), info.m_defaultMaxPersistentManifoldPoolSize > 0
                                                                    ? info.m_defaultMaxPersistentManifoldPoolSize
                                                                    : MANIFOLD_POOL_DEFAULT)
            : info.m_persistentManifoldPool;
    m_ownsCollisionAlgorithmPool = info.m_collisionAlgorithmPool == nullptr;
    m_collisionAlgorithmPool =
        m_ownsCollisionAlgorithmPool
            ? new btPoolAllocator(GetMaxAlgorithmSize(), info.m_defaultMaxCollisionAlgorithmPoolSize > 0
                                                             ? info.m_defaultMaxCollisionAlgorithmPoolSize
                                                             : ALGORITHM_POOL_DEFAULT)
            : info.m_collisionAlgorithmPool;
}

// Borrowed pools are left to their supplier. The dispatcher must be destroyed first, since it
// returns memory to these pools.
btZavCollisionConfiguration::~btZavCollisionConfiguration()
{
    delete m_convexConvexCreateFunc;
    delete m_convexConcaveCreateFunc;
    delete m_swappedConvexConcaveCreateFunc;
    delete m_emptyCreateFunc;
    delete m_capsuleTriangleCreateFunc;
    delete m_capsuleBoxCreateFunc;
    if (m_ownsPersistentManifoldPool)
        delete m_persistentManifoldPool;
    if (m_ownsCollisionAlgorithmPool)
        delete m_collisionAlgorithmPool;
}

btCollisionAlgorithmCreateFunc* btZavCollisionConfiguration::getCollisionAlgorithmCreateFunc(int type0, int type1)
{
    const auto either = [type0, type1](int a, int b)
    { return (type0 == a && type1 == b) || (type0 == b && type1 == a); };
    // Capsule, triangle and box are all convex, so these two tests must precede the general convex
    // one or they would never be reached. Capsule against capsule still goes to the convex-convex
    // algorithm.
    if (either(CAPSULE_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE))
        return m_capsuleTriangleCreateFunc;
    if (either(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE))
        return m_capsuleBoxCreateFunc;
    if (btBroadphaseProxy::isConvex(type0) && btBroadphaseProxy::isConvex(type1))
        return m_convexConvexCreateFunc;
    if (btBroadphaseProxy::isConvex(type0) && btBroadphaseProxy::isConcave(type1))
        return m_convexConcaveCreateFunc;
    if (btBroadphaseProxy::isConcave(type0) && btBroadphaseProxy::isConvex(type1))
        return m_swappedConvexConcaveCreateFunc;
    // Concave against concave, and types that are neither, such as compounds, end here and produce
    // no contacts.
    return m_emptyCreateFunc;
}

btCollisionAlgorithmCreateFunc* btZavCollisionConfiguration::getClosestPointsAlgorithmCreateFunc(int type0,
                                                                                                 int type1)
{
    // Sharing the choice keeps closest-point queries consistent with ordinary contacts.
    return getCollisionAlgorithmCreateFunc(type0, type1);
}

// Takes the place of the library's default test, so collision groups and masks are not consulted
// here. Kinematic objects do not count as static and pass, even against static ones.
bool ZavOverlapFilterCallback::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const btCollisionObject* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const btCollisionObject* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    if (a == nullptr || b == nullptr)
        return false;
    return !(a->isStaticObject() && b->isStaticObject());
}

// The base constructor turns the relative-threshold flag on, so it is cleared in the body, leaving
// the other flags as they were.
ZavCollisionDispatcher::ZavCollisionDispatcher(btCollisionConfiguration* configuration)
    : btCollisionDispatcher(configuration)
{
    m_manifoldsPtr.reserve(128);
    // A manifold's breaking threshold is the world's, not one scaled by its shapes.
    setDispatcherFlags(getDispatcherFlags() & ~CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD);
}

void PhysicsDebugDisplay::reportErrorWarning(const char* warningString)
{
    // The text is an argument, not the format, so a percent sign in it prints as it stands.
    Warning("Physics: %s\n", warningString);
}
