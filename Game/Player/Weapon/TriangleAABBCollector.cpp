/*
 * Walks the stored triangles in a plain loop, leaving the geometry of each test to the maths
 * library.
 */
#include "Game/Player/Weapon/TriangleAABBCollector.h"

#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"

bool TriangleAABBCollector::RayIntersection(const Ray& ray, Vector3* point) const
{
    for (const Triangle& triangle : triangles)
        if (Math::TriangleRayIntersection(ray, triangle.v0, triangle.v1, triangle.v2, point))
            return true;
    // An empty set ends here too: no triangles, no hit.
    return false;
}
