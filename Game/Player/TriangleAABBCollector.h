#pragma once
// Stores the triangles of a triangle-tree query that lie in a box. Least
// form until the player is built: it keeps every triangle it is handed.

#include "Library/Math/TriangleTreeCallback.h"
#include "Library/Math/Vector3.h"

#include <array>
#include <vector>

class TriangleAABBCollector : public TriangleTreeCallback
{
public:
    void ClearStoredTriangles(bool releaseMemory)
    {
        triangles.clear();
        if (releaseMemory)
            triangles.shrink_to_fit();
    }

    bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) override
    {
        triangles.push_back({*a, *b, *c});
        return true;
    }

    std::vector<std::array<Vector3, 3>> triangles;
};
