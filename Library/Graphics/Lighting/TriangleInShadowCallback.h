#pragma once
// Gathers the triangles that a shadow box needs from a triangle-tree query.
// Least form until shadows are built: it keeps the triangles it is handed
// that touch the box.

#include "Library/Math/AABB.h"
#include "Library/Math/Box.h"
#include "Library/Math/Plane.h"
#include "Library/Math/TriangleTreeCallback.h"
#include "Library/Math/Vector3.h"

#include <array>
#include <vector>

class Matrix4;

class TriangleInShadowCallback : public TriangleTreeCallback
{
public:
    TriangleInShadowCallback(const Box& box, const Vector3& lightDirection_, Matrix4*)
        : shadowBox(box), lightDirection(lightDirection_)
    {
        bounds.AddBox(box);
    }

    void SetAdditionalClipPlane(const Plane& plane)
    {
        clipPlane = plane;
        hasClipPlane = true;
    }

    bool ProcessTriangle(Vector3* a, Vector3* b, Vector3* c) override
    {
        if (bounds.Intersects(*a, *b, *c))
            triangles.push_back({*a, *b, *c});
        return true;
    }

    Box shadowBox;
    AABB bounds;
    Vector3 lightDirection;
    Plane clipPlane;
    bool hasClipPlane = false;
    std::vector<std::array<Vector3, 3>> triangles;
};
