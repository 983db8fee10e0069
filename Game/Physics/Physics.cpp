#include "Game/Physics/Physics.h"

#include "Library/Debug/Debug.h"

#include <algorithm>

void Physics::AddStaticTriangleMesh(StaticTriangleMesh* mesh)
{
    if (mesh == nullptr)
    {
        Error("Physics: AddStaticTriangleMesh without a mesh\n");
        return;
    }
    staticMeshes.push_back(mesh);
}

void Physics::RemoveStaticTriangleMesh(StaticTriangleMesh* mesh)
{
    std::vector<StaticTriangleMesh*>::iterator it = std::find(staticMeshes.begin(), staticMeshes.end(), mesh);
    if (it != staticMeshes.end())
        staticMeshes.erase(it);
}

bool Physics::HasStaticTriangleMesh(const StaticTriangleMesh* mesh) const
{
    return std::find(staticMeshes.begin(), staticMeshes.end(), mesh) != staticMeshes.end();
}

bool Physics::FindFirstIntersection(const Vector3& from, const Vector3& to, RaycastResult& result,
                                    CollisionFilterMask mask)
{
    if (raycastStandIn == nullptr)
        return false;
    return raycastStandIn(raycastUser, from, to, result, mask);
}
