/*
 * Runs the exact ray test on each triangle it is handed and gathers the hit points in the caller's
 * list, in order of arrival.
 */
#include "Library/Math/TriangleIntersectRayCallback.h"

#include "Library/Math/Math.h"

TriangleIntersectRayCallback::TriangleIntersectRayCallback(const Ray& ray_, std::vector<Vector3>* hits_)
    : ray(ray_), hits(hits_)
{
    if (hits)
    {
        hits->clear();
        hits->reserve(100);
    }
}

bool TriangleIntersectRayCallback::ProcessTriangle(Vector3* a, Vector3* b, Vector3* c)
{
    Vector3 hit;
    if (hits && Math::TriangleRayIntersection(ray, *a, *b, *c, &hit))
    {
        hits->push_back(hit);
    }
    return true;
}
