#pragma once
// What the barriers share: the status bits in their save data, and for the
// two spline barriers the 5 m collision wall along the spline's nodes, the
// bounds around the nodes and the player's horizontal distance to the spline.

#include "Library/Math/Sphere.h"
#include "Library/Math/Vector3.h"

class ElementSpline;
class GameElement;
class Serializer;
class StaticTriangleMesh;

namespace BarrierParts
{

struct SavedStatus
{
    bool enabled;
    bool visible;
    bool active;
};

// "Enabled", "Visible", "Active": written from the element, or read.
SavedStatus ExchangeStatus(Serializer* serializer, const GameElement& element);
// SetEnabled, SetVisible, SetActive, in that order.
void ApplyStatus(GameElement& element, const SavedStatus& status);
// The save data of a spline barrier: its section with the three status bits.
void StatusSaveData(Serializer* serializer, const char* section, const char* name, GameElement& element);
// After a spline barrier's properties are read: the bounds around its nodes,
// and, read from disk, its reset.
void OnPropertiesRead(Serializer* serializer, GameElement& element, const ElementSpline& spline);

constexpr float HALF_HEIGHT = 2.5f;

// Two vertices per node (2.5 below and above), two triangles per segment, one
// attribute byte per vertex coordinate. Null for fewer than two nodes.
StaticTriangleMesh* BuildWall(const ElementSpline& spline, unsigned char attribute);
// Builds the wall once and adds it to the collision world when it is not there.
void AddWall(StaticTriangleMesh*& wall, bool& added, const ElementSpline& spline, unsigned char attribute);
// Takes it out and keeps it for the next add.
void RemoveWall(StaticTriangleMesh* wall, bool& added);
// Spheres of radius 1 around the nodes, joined; centre relative to the element.
Sphere NodeBounds(const ElementSpline& spline, const Vector3& elementPosition);

// The horizontal (y ignored) distance from the point to the spline's closest
// point, which it writes; a large distance for a spline without nodes.
float HorizontalDistance(const ElementSpline& spline, const Vector3& point, Vector3& closest);

} // namespace BarrierParts
