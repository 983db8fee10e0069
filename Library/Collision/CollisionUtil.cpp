/*
 * Turns a screen position into a ray in world space and tests rays and 2D lines for crossings; the
 * functions keep no state.
 */
#include "Library/Collision/CollisionUtil.h"

#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"

Ray CollisionUtil::CreatePickingRay(const Vector2& screenPos, float length, const Vector2& screenSize,
                                    const Matrix4& projection, const Matrix4& view)
{
    const Matrix4 inverseView = view.Inverse();

    // Maps 0..width to -1..1 and divides by the projection's scale to undo it: at width 640, x =
    // 320 gives 0.
    const float x = (2.0f * screenPos.x / screenSize.x - 1.0f) / projection[0][0];
    // Negated because screen y grows downwards: y = 0 gives +1 before the division.
    const float y = -(2.0f * screenPos.y / screenSize.y - 1.0f) / projection[1][1];
    const float z = 1.0f;
    const Vector3 direction = inverseView.GetRight() * x + inverseView.GetUp() * y + inverseView.GetDir() * z;
    return Ray(inverseView.GetTranslation(), direction, length, true);
}

bool CollisionUtil::IntersectRayTriangle(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3& d = ray.direction;
    const Vector3 e1 = a - c;
    const Vector3 e2 = b - c;
    const Vector3 p = d.CrossProduct(e2);
    const float det = e1.DotProduct(p);
    // det is negative for a ray along the normal and near zero for one parallel to the triangle;
    // both count as a miss.
    if (det < Math::FLOAT_EPSILON)
    {
        return false;
    }
    const Vector3 s = ray.origin - c;
    const float u = s.DotProduct(p);
    // u and v are the weights of a and b scaled by det, so they are compared with det and no
    // division is needed.
    if (u < 0.0f || u > det)
    {
        return false;
    }
    const float v = d.DotProduct(s.CrossProduct(e1));
    return v >= 0.0f && u + v <= det;
}

bool CollisionUtil::IntersectVectorsDirs(const Vector2& p1, const Vector2& d1, const Vector2& p2,
                                         const Vector2& d2, float* t1, float* t2)
{
    // Cross product of the directions, zero when they are parallel. For p1 (0,0), d1 (1,0), p2
    // (2,-1), d2 (0,1) it is 1, which gives t1 = 2 and t2 = 1, both at the point (2,0).
    const float c = d2.y * d1.x - d2.x * d1.y;
    if (c == 0.0f)
    {
        return false;
    }
    const float dy = p1.y - p2.y;
    const float dx = p1.x - p2.x;
    if (t1)
    {
        *t1 = (d2.x * dy - d2.y * dx) / c;
    }
    if (t2)
    {
        *t2 = (d1.x * dy - d1.y * dx) / c;
    }
    return true;
}
