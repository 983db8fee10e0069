#pragma once
// Where an enemy may stand: a set of oriented boxes of a walk group.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

#include <algorithm>
#include <utility>
#include <vector>

// Least form until the helper elements are built: boxes a caller gives, and the point test.
class EnemyWalkAreas : public GameElement
{
public:
    struct SubArea
    {
        Quaternion rotation = Quaternion::IDENTITY;
        Vector3 position = Vector3::ZERO;
        Vector3 extent{1.0f, 1.0f, 1.0f}; // half size
    };

    const char* GetClassName() const override { return "EnemyWalkAreas"; }
    void Update(float) override {}
    void Render() override {}

    // The point lies inside any box.
    bool IsInside(const Vector3& point) const
    {
        for (const SubArea& area : subareas)
        {
            const Vector3 local = area.rotation.Inverse().Rotate(point - area.position);
            if (local.x >= -area.extent.x && local.x <= area.extent.x && local.y >= -area.extent.y &&
                local.y <= area.extent.y && local.z >= -area.extent.z && local.z <= area.extent.z)
                return true;
        }
        return false;
    }

    // The segment's first point inside any box; false when it meets none.
    bool IsInside(const Vector3& from, const Vector3& to, Vector3& hit) const
    {
        bool found = false;
        float nearest = 2.0f;
        for (const SubArea& area : subareas)
        {
            const Quaternion toLocal = area.rotation.Inverse();
            const Vector3 start = toLocal.Rotate(from - area.position);
            const Vector3 way = toLocal.Rotate(to - from);
            float enter = 0.0f;
            float leave = 1.0f;
            const float starts[3] = {start.x, start.y, start.z};
            const float ways[3] = {way.x, way.y, way.z};
            const float extents[3] = {area.extent.x, area.extent.y, area.extent.z};
            for (int axis = 0; axis < 3 && enter <= leave; ++axis)
            {
                if (ways[axis] == 0.0f)
                {
                    if (starts[axis] < -extents[axis] || starts[axis] > extents[axis])
                        leave = -1.0f;
                    continue;
                }
                float a = (-extents[axis] - starts[axis]) / ways[axis];
                float b = (extents[axis] - starts[axis]) / ways[axis];
                if (a > b)
                    std::swap(a, b);
                enter = std::max(enter, a);
                leave = std::min(leave, b);
            }
            if (enter <= leave && enter < nearest)
            {
                nearest = enter;
                found = true;
            }
        }
        if (found)
            hit = from + (to - from) * nearest;
        return found;
    }

    std::vector<SubArea> subareas{SubArea()};
};
