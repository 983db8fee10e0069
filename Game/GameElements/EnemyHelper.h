#pragma once
// A trigger that marks a place enemies use, such as a portal they leave by.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"

class EnemyWalkAreas;

// Least form until the helper elements are built: there is never a helper.
class EnemyHelper : public GameElement
{
public:
    enum HelperType
    {
        TYPE_PORTAL = 1,
        TYPE_ALL = 255,
    };

    const char* GetClassName() const override { return "EnemyHelper"; }
    void Update(float) override {}
    void Render() override {}

    // The nearest helper of the mask inside the areas, its squared distance and closest point; false for none.
    static bool GetNearestHelperInWalkArea(EnemyWalkAreas*, const Vector3&, EnemyHelper*&, float&, Vector3&, int)
    {
        return false;
    }
    bool IsInside(const Vector3&) const { return false; }
};
