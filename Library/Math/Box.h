#pragma once
// Oriented box: rows 0-2 of the matrix are its axes, row 3 its centre;
// extent holds the half sizes along the axes.

#include "Library/Math/Matrix4.h"
#include "Library/Math/Vector3.h"

class AABB;
class Ray;

class Box
{
public:
    Matrix4 matrix;
    Vector3 extent;

    Box() = default;
    Box(const Matrix4& matrix_, const Vector3& extent_) : matrix(matrix_), extent(extent_) {}

    void Set(const Matrix4& matrix_, const Vector3& extent_)
    {
        matrix = matrix_;
        extent = extent_;
    }
    // The corners' midpoint is added to the translation as it is (not rotated).
    void Set(const Matrix4& matrix_, const Vector3& lowCornerPoint, const Vector3& highCornerPoint);
    void Set(const AABB& aabb, const Matrix4& matrix_);

    // In the corner order of AABB::GetCorners, transformed by the matrix.
    void GetCorners(Vector3* corners) const;
    // Bounds included.
    bool IsInside(const Vector3& point) const;
    // Per axis the distance to the nearer face, in box space.
    void GetMinDistancesInside(const Vector3& position, Vector3& distances) const;
    // Slab test; the hit may lie behind the origin when it starts inside.
    bool Intersects(const Ray& ray, Vector3& hit, bool rayInBoxSpace) const;
    // Separating-axis test of the ray's segment; touching intersects.
    bool Intersects(const Ray& ray, bool rayInBoxSpace) const;
};
