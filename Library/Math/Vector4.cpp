/*
 * Turns homogeneous coordinates into three components: (2, 4, 6, 2) becomes (1, 2, 3).
 */
#include "Library/Math/Vector4.h"

#include "Library/Math/Math.h"
#include "Library/Math/Vector3.h"

Vector3 Vector4::ToVector3() const
{
    if (w > Math::FLOAT_EPSILON)
    {
        const float inv = 1.0f / w;
        return Vector3(x * inv, y * inv, z * inv);
    }
    return Vector3(x, y, z);
}
