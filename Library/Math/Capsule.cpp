/*
 * Chooses between the cap and wall formulas for a capsule's surface normal by where t falls.
 */
#include "Library/Math/Capsule.h"

Vector3 Capsule::GetCapsuleNormal(const Vector3& start, const Vector3& end, float /*unused*/, float t,
                                  const Vector3& offset)
{
    if (t <= 0.0f || t >= 1.0f)
    {
        Vector3 n = offset;
        n.Normalize();
        return n;
    }
    const Vector3 axis = end - start;
    // (axis x offset) x axis equals offset * |axis|^2 - axis * (axis . offset), which cancels the
    // part along the axis.
    return axis.CrossProduct(offset).UnitCrossProduct(axis);
}
