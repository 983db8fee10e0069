/*
 * Holds the steps the barriers share: passing three status bits through save data, and turning a
 * spline into an upright collision wall, its bounds and a distance. The caller owns the wall
 * pointer and the added flag and hands both in; AddWall builds the wall on first need, and the
 * flag keeps later calls from adding it twice.
 */
#include "Game/GameElements/BarrierParts.h"

#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Library/GameElements/ElementSpline.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"

#include <cmath>
#include <cstdint>

namespace BarrierParts
{

SavedStatus ExchangeStatus(Serializer* serializer, const GameElement& element)
{
    // Filled from the element first, so writing stores its present state. Reading changes only
    // this copy, which lets Barrier set its parameters before it calls ApplyStatus.
    SavedStatus status{element.IsEnabled(), element.IsVisible(), element.IsActive()};
    serializer->Update("Enabled", &status.enabled);
    serializer->Update("Visible", &status.visible);
    serializer->Update("Active", &status.active);
    return status;
}

void ApplyStatus(GameElement& element, const SavedStatus& status)
{
    element.SetEnabled(status.enabled);
    element.SetVisible(status.visible);
    element.SetActive(status.active);
}

void StatusSaveData(Serializer* serializer, const char* section, const char* name, GameElement& element)
{
    serializer->Section(section, name);
    const SavedStatus status = ExchangeStatus(serializer, element);
    serializer->SectionEnd();
    if (serializer->IsReading())
        ApplyStatus(element, status);
}

void OnPropertiesRead(Serializer* serializer, GameElement& element, const ElementSpline& spline)
{
    if (!serializer->IsReading())
        return;
    element.SetBoundingSphere(NodeBounds(spline, element.GetPosition()));
    if (serializer->IsSerializingToDisk())
        element.Reset();
}

StaticTriangleMesh* BuildWall(const ElementSpline& spline, unsigned char attribute)
{
    const unsigned n = spline.GetPointCount();
    // Must come before the counts: n is unsigned, so n - 1 would wrap round for an empty spline.
    if (n < 2)
        return nullptr;
    // Three nodes give 6 vertices, 12 indices for 4 triangles, and 18 attribute bytes.
    const unsigned long vertexCount = 2ul * n;
    const unsigned long indexCount = 6ul * (n - 1);
    float* vertices = new float[3 * vertexCount];
    uint32_t* indices = new uint32_t[indexCount];
    unsigned char* attributes = new unsigned char[3 * vertexCount];
    for (unsigned i = 0; i < n; ++i)
    {
        const Vector3 node = spline.GetPoint(i);
        const Vector3 corners[2] = {node - Vector3(0.0f, HALF_HEIGHT, 0.0f), node + Vector3(0.0f, HALF_HEIGHT, 0.0f)};
        for (unsigned c = 0; c < 2; ++c)
        {
            float* v = &vertices[3 * (2 * i + c)];
            v[0] = corners[c].x;
            v[1] = corners[c].y;
            v[2] = corners[c].z;
        }
        if (i == 0)
            continue;
        // Node i owns vertex 2i below and 2i + 1 above. For i = 1 the triangles are (0, 1, 2) and
        // (2, 1, 3): they share the edge between 1 and 2 and wind the same way.
        uint32_t* t = &indices[6 * (i - 1)];
        const uint32_t a = 2 * i;
        t[0] = a - 2;
        t[1] = a - 1;
        t[2] = a;
        t[3] = a;
        t[4] = a - 1;
        t[5] = a + 1;
    }
    for (unsigned long i = 0; i < 3 * vertexCount; ++i)
        attributes[i] = attribute;
    BeginAllocGroup(ALLOCGROUP_COLLISION_GEOMETRY);
    StaticTriangleMesh* wall = new StaticTriangleMesh(vertices, indices, attributes, vertexCount, indexCount);
    EndAllocGroup();
    return wall;
}

void AddWall(StaticTriangleMesh*& wall, bool& added, const ElementSpline& spline, unsigned char attribute)
{
    // An existing wall is reused even if the spline has changed since. With too few nodes it stays
    // null and added stays false, so the next call tries again.
    if (wall == nullptr)
        wall = BuildWall(spline, attribute);
    if (wall == nullptr || added)
        return;
    Physics& physics = Physics::Instance();
    if (!physics.HasStaticTriangleMesh(wall))
        physics.AddStaticTriangleMesh(wall);
    added = true;
}

void RemoveWall(StaticTriangleMesh* wall, bool& added)
{
    if (!added)
        return;
    Physics& physics = Physics::Instance();
    if (wall != nullptr && physics.HasStaticTriangleMesh(wall))
        physics.RemoveStaticTriangleMesh(wall);
    // Cleared even when the world no longer held the wall, so that a later AddWall can add it
    // again.
    added = false;
}

Sphere NodeBounds(const ElementSpline& spline, const Vector3& elementPosition)
{
    Sphere bounds(Vector3::ZERO, 1.0f);
    for (unsigned i = 0; i < spline.GetPointCount(); ++i)
    {
        const Sphere around(spline.GetPoint(i) - elementPosition, 1.0f);
        // The first node replaces the starting sphere instead of growing it; otherwise the bounds
        // would always take in the element's origin. Without nodes the unit sphere round the
        // element remains.
        if (i == 0)
            bounds = around;
        else
            bounds.Grow(around);
    }
    return bounds;
}

float HorizontalDistance(const ElementSpline& spline, const Vector3& point, Vector3& closest)
{
    if (spline.GetNodeCount() == 0)
    {
        closest = point;
        // Large enough to fail any ordinary range check, so callers need no separate test for an
        // empty spline.
        return 1.0e9f;
    }
    closest = spline.GetPosition(spline.GetClosestPointOnSpline(point));
    // Height is dropped only after the closest point is chosen: offsets of 3 in x and 4 in z give
    // 5 at any height difference.
    const float dx = closest.x - point.x;
    const float dz = closest.z - point.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace BarrierParts
