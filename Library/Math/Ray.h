#pragma once
// A segment: origin, unit direction and length. Tests against a ray respect
// the length unless they say otherwise.

#include "Library/Math/Vector3.h"

class Matrix4;

class Ray
{
public:
    Vector3 origin;
    Vector3 direction;
    float length;

    constexpr Ray() : origin(0.0f, 0.0f, 0.0f), direction(0.0f, 1.0f, 0.0f), length(1.0f) {}
    // normalize = true for a raw end - start difference. Note the opposite
    // sense of SetDirection's flag.
    Ray(const Vector3& origin_, const Vector3& direction_, float length_, bool normalize);

    void SetOrigin(const Vector3& o) { origin = o; }
    void SetLength(float l) { length = l; }
    // Normalises unless isNormalized says the direction already is.
    void SetDirection(const Vector3& d, bool isNormalized);
    // No guard: from == to gives a non-finite direction.
    void FromPoints(const Vector3& from, const Vector3& to);
    void ToPoints(Vector3& start, Vector3& end) const;
    // Nearest point of the infinite line (not clamped to the segment).
    Vector3 ClosestPoint(const Vector3& p) const;
    // Direction by the 3x3 block, not renormalised; length unchanged.
    void Transform(const Matrix4& m);
};
