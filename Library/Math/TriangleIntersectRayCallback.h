#pragma once
// Collects the exact points where a ray meets the triangles a tree query
// hands it.

#include "Library/Math/Ray.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "Library/Math/Vector3.h"

#include <vector>

class TriangleIntersectRayCallback : public TriangleTreeCallback
{
public:
    // Empties the output list and reserves room in it.
    TriangleIntersectRayCallback(const Ray& ray, std::vector<Vector3>* hits);

    // Appends the hit point, if any; always goes on.
    bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) override;

private:
    Ray ray;
    std::vector<Vector3>* hits;
};
