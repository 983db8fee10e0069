#pragma once
// The collision world. Least form until physics is built: it keeps the static
// triangle meshes added to it and answers ray casts through a stand-in that
// tests (and tools) install; without one nothing is ever hit.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Math/Vector3.h"

#include <vector>

class StaticTriangleMesh;

// Groups a ray cast may hit; -1 takes every group.
enum CollisionFilterMask : int
{
    COLLISION_FILTER_UNSPECIFIED = -1,
    COLLISION_FILTER_STATIC_PROP = 8,
    COLLISION_FILTER_HURT_AND_REFLECT = 32,
};

// The nearest hit of a ray cast.
struct RaycastResult
{
    Vector3 point = Vector3::ZERO;
    // What was hit: the level compares it with its collision mesh.
    const void* object = nullptr;
    // The triangle of a hit on a static triangle mesh.
    unsigned long triangle = 0;
};

class Physics : public Singleton<Physics>
{
public:
    // Host addition: answers FindFirstIntersection until the collision world
    // exists; returns whether something was hit and fills the result.
    using RaycastStandIn = bool (*)(void* user, const Vector3& from, const Vector3& to, RaycastResult& result,
                                    CollisionFilterMask mask);

    void Init() { CallTrace::Record("Physics::Init"); }
    void Exit() { CallTrace::Record("Physics::Exit"); }
    void OnLevelExit() { CallTrace::Record("Physics::OnLevelExit"); }

    // The mesh must not be null.
    void AddStaticTriangleMesh(StaticTriangleMesh* mesh);
    void RemoveStaticTriangleMesh(StaticTriangleMesh* mesh);
    bool HasStaticTriangleMesh(const StaticTriangleMesh* mesh) const;

    // The nearest hit between the two points among the groups of the mask.
    bool FindFirstIntersection(const Vector3& from, const Vector3& to, RaycastResult& result,
                               CollisionFilterMask mask);

    void SetRaycastStandIn(RaycastStandIn standIn, void* user)
    {
        raycastStandIn = standIn;
        raycastUser = user;
    }

private:
    std::vector<StaticTriangleMesh*> staticMeshes;
    RaycastStandIn raycastStandIn = nullptr;
    void* raycastUser = nullptr;
};
