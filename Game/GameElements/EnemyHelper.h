#pragma once
// A trigger that marks a place enemies use, such as a portal they leave by.
// Enemies find helpers through the class-wide list, within their walk areas.

#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/Math/Vector3.h"

#include <vector>

class EnemyWalkAreas;

class EnemyHelper : public TriggerElement
{
public:
    enum HelperType
    {
        TYPE_PORTAL = 1,
        TYPE_ALL = 255,
    };

    EnemyHelper();
    ~EnemyHelper() override;

    const char* GetClassName() const override { return "EnemyHelper"; }
    void Serialize(Serializer* serializer, const char* name) override;

    // Every helper of the mask whose position is inside the areas, in list
    // order (out is emptied first). Without areas there is none.
    static void GetHelpersInWalkArea(std::vector<EnemyHelper*>& out, EnemyWalkAreas* areas, int mask);
    // The nearest such helper with its squared distance and closest point;
    // false, outputs untouched, when there is none.
    static bool GetNearestHelperInWalkArea(EnemyWalkAreas* areas, const Vector3& point, EnemyHelper*& helper,
                                           float& distanceSqr, Vector3& closest, int mask);
    // Squared distance from the point to the volume: a box writes its closest
    // point; a sphere measures from its surface and writes none; other shapes -1.
    float GetSquaredDistance(Vector3 point, Vector3* closest) const;
    // The point lies in the helper's volume.
    bool IsInside(const Vector3& point) const;

    int helperType = TYPE_PORTAL;

    static inline std::vector<EnemyHelper*> enemyHelpers;
};
