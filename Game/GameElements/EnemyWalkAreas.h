#pragma once
// Where an enemy may stand: a set of oriented boxes of a walk group.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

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

    std::vector<SubArea> subareas{SubArea()};
};
