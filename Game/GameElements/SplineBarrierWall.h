#pragma once
// What the two spline barriers share: the 5 m collision wall along the
// spline's nodes, and the player's horizontal distance to the spline.

#include "Library/Math/Vector3.h"

class ElementSpline;
class StaticTriangleMesh;

namespace SplineBarrierWall
{

constexpr float HALF_HEIGHT = 2.5f;

// Two vertices per node (2.5 below and above), two triangles per segment, one
// attribute byte per vertex coordinate. Null for fewer than two nodes.
StaticTriangleMesh* Build(const ElementSpline& spline, unsigned char attribute);
// Adds the wall to the collision world when it is not there.
void Add(StaticTriangleMesh* wall);
void Remove(StaticTriangleMesh* wall);

// The horizontal (y ignored) distance from the point to the spline's closest
// point, which it writes; a large distance for a spline without nodes.
float HorizontalDistance(const ElementSpline& spline, const Vector3& point, Vector3& closest);

} // namespace SplineBarrierWall
