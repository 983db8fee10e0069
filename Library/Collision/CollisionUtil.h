#pragma once
// Screen picking rays and small intersection tests.

#include "Library/Math/Ray.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

class Matrix4;

class CollisionUtil
{
public:
    CollisionUtil() = delete;

    // From the camera through a screen position of the current render target.
    // This one and the next read the graphics state, so they are built with
    // it (Library/Graphics/PickingRay.cpp).
    static Ray CreatePickingRay(const Vector2& screenPos, float length);
    // From the camera through a screen position of a screen of the given size.
    static Ray CreatePickingRay(const Vector2& screenPos, float length, const Vector2& screenSize);
    // From the camera of these matrices through a screen position.
    static Ray CreatePickingRay(const Vector2& screenPos, float length, const Vector2& screenSize,
                                const Matrix4& projection, const Matrix4& view);
    // One-sided: only rays travelling against the normal (b - a) x (c - a)
    // can hit. Whether the line of the ray crosses the triangle; neither the
    // ray's length nor its start limits the test.
    static bool IntersectRayTriangle(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c);
    // The 2D lines p1 + t1 d1 and p2 + t2 d2; false for parallel lines, which
    // leave t1 and t2 untouched.
    static bool IntersectVectorsDirs(const Vector2& p1, const Vector2& d1, const Vector2& p2,
                                     const Vector2& d2, float* t1, float* t2);
};
