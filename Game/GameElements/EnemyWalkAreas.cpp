#include "Game/GameElements/EnemyWalkAreas.h"

#include "Library/Debug/Debug.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Ray.h"

#include <cmath>
#include <cstdio>

static FactoryRegister<GameElement, EnemyWalkAreas> registerEnemyWalkAreas("EnemyWalkAreas");

namespace
{
// Whether the segment passes within the radius of the centre.
bool WalkSegmentNearSphere(const Ray& ray, const Vector3& centre, float radius)
{
    const Vector3 toCentre = centre - ray.origin;
    float along = toCentre.DotProduct(ray.direction);
    along = along < 0.0f ? 0.0f : (along > ray.length ? ray.length : along);
    const Vector3 offset = ray.origin + ray.direction * along - centre;
    return offset.DotProduct(offset) <= radius * radius;
}
} // namespace

void EnemyWalkAreas::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyWalkAreas", name);
    GameElement::Serialize(serializer, name);
    serializer->Update("Do not allow walking", &donotAllowWalking);
    int count = numSubPositions;
    int grownFrom = count;
    serializer->Update("numSubPositions", &count);
    if (serializer->IsReading())
    {
        if (count < 0 || count > MAX_SUB_POSITIONS)
        {
            Warning("EnemyWalkAreas '%s': numSubPositions %d outside 0..%d, capped\n", GetName(), count,
                    MAX_SUB_POSITIONS);
            count = count < 0 ? 0 : MAX_SUB_POSITIONS;
        }
        grownFrom = static_cast<int>(subareas.size());
        subareas.resize(static_cast<size_t>(count));
        numSubPositions = count;
    }
    for (int i = 0; i < numSubPositions; ++i)
    {
        SubArea& area = subareas[static_cast<size_t>(i)];
        // A new box starts beside box 0 as read; its own keys, when present, replace that.
        if (i > 0 && i >= grownFrom)
            area.position = subareas[0].position + Vector3(1.0f, 1.0f, 1.0f);
        char key[32];
        std::snprintf(key, sizeof(key), "Position%d", i);
        serializer->Update(key, &area.position);
        std::snprintf(key, sizeof(key), "Extent%d", i);
        serializer->Update(key, &area.extent);
        std::snprintf(key, sizeof(key), "Rotation%d", i);
        serializer->Update(key, &area.rotation);
    }
    serializer->SectionEnd();
}

Vector3 EnemyWalkAreas::GetPosition() const
{
    return subareas.empty() ? GameElement::GetPosition() : subareas[0].position;
}

unsigned EnemyWalkAreas::GetNumPositionableSubObjects() const
{
    return static_cast<unsigned>(numSubPositions);
}

void EnemyWalkAreas::SetSubPosition(const Vector3& position, unsigned index)
{
    if (index >= subareas.size())
        return;
    subareas[index].position = position;
    if (index == 0)
        GameElement::SetPosition(position);
}

void EnemyWalkAreas::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    if (index >= subareas.size())
        return;
    subareas[index].rotation = rotation;
    if (index == 0)
        GameElement::SetRotation(rotation);
}

Vector3 EnemyWalkAreas::GetSubPosition(unsigned index) const
{
    return index < subareas.size() ? subareas[index].position : GetPosition();
}

Quaternion EnemyWalkAreas::GetSubRotation(unsigned index) const
{
    return index < subareas.size() ? subareas[index].rotation : GetRotation();
}

Vector3 EnemyWalkAreas::GetSubScale(unsigned index) const
{
    return index < subareas.size() ? subareas[index].extent : Vector3::ONE;
}

void EnemyWalkAreas::SetSubScale(const Vector3& scale, unsigned index)
{
    if (index >= subareas.size())
        return;
    Vector3& extent = subareas[index].extent;
    extent = Vector3(extent.x * scale.x, extent.y * scale.y, extent.z * scale.z);
}

bool EnemyWalkAreas::IsInside(unsigned index, const Vector3& point) const
{
    if (index >= subareas.size())
        return false;
    const SubArea& area = subareas[index];
    const Vector3 offset = area.rotation.Inverse().Rotate(area.position - point);
    return std::fabs(offset.x) < area.extent.x && std::fabs(offset.y) < area.extent.y &&
           std::fabs(offset.z) < area.extent.z;
}

bool EnemyWalkAreas::IsInside(const Vector3& point) const
{
    for (unsigned i = 0; i < subareas.size(); ++i)
        if (IsInside(i, point))
            return true;
    return false;
}

bool EnemyWalkAreas::IsInside(unsigned index, const Ray& ray, Vector3& hit) const
{
    if (index >= subareas.size())
        return false;
    const SubArea& area = subareas[index];
    if (!WalkSegmentNearSphere(ray, area.position, area.extent.Length()))
        return false;
    const Quaternion toBox = area.rotation.Inverse();
    const Vector3 start = area.position + toBox.Rotate(ray.origin - area.position);
    const AABB box(area.position - area.extent, area.position + area.extent);
    // The segment's entry point: the slab test on the box-frame ray, kept within the length.
    const Ray local(start, toBox.Rotate(ray.direction), ray.length, false);
    Vector3 entry;
    if (box.IsInside(start))
        entry = start;
    else if (!box.Intersects(local, entry) || (entry - start).Length() > ray.length)
        return false;
    hit = ray.origin + area.rotation.Rotate(entry - start);
    return true;
}

bool EnemyWalkAreas::IsInside(const Ray& ray, Vector3& hit) const
{
    for (unsigned i = 0; i < subareas.size(); ++i)
        if (IsInside(i, ray, hit))
            return true;
    return false;
}
