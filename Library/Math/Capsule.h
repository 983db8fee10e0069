#pragma once
// A flat capsule record; its one operation gives the outward normal of a
// capsule surface.

#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

class Capsule
{
public:
    Vector2 origin;
    Vector2 direction;
    float extent = 0.0f;
    float radius = 0.0f;

    // t: parameter of the closest axis point between start and end; offset:
    // from that point toward the surface. On an end cap (t <= 0 or t >= 1)
    // the offset itself, else the offset without its part along the axis;
    // normalised in both cases. The third argument does not matter.
    static Vector3 GetCapsuleNormal(const Vector3& start, const Vector3& end, float unused, float t,
                                    const Vector3& offset);
};
