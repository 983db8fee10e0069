#pragma once
// Keeps the level triangles a box query hands over, so that later ray tests
// walk a short list instead of the level's triangle tree.

#include "Library/Math/TriangleTreeCallback.h"
#include "Library/Math/Vector3.h"

#include <vector>

class Ray;

class TriangleAABBCollector : public TriangleTreeCallback
{
public:
    struct Triangle
    {
        Vector3 v0;
        Vector3 v1;
        Vector3 v2;
    };

    explicit TriangleAABBCollector(unsigned capacity = 0) { triangles.reserve(capacity); }

    bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) override
    {
        triangles.push_back({*a, *b, *c});
        return true;
    }
    // With `release` the storage goes too; otherwise the capacity stays.
    void ClearStoredTriangles(bool release)
    {
        triangles.clear();
        if (release)
            triangles.shrink_to_fit();
    }
    // The point of the first stored triangle the ray meets, in collection
    // order: the first found, not the nearest.
    bool RayIntersection(const Ray& ray, Vector3* point) const;

    std::vector<Triangle> triangles;
};
