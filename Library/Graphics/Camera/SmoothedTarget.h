#pragma once
// The limited target speed shared by the look-at style controllers: while
// smoothing is on, the point looked at follows its goal at a bounded speed,
// except that the first three goals after an activation are taken at once
// (so that a newly active camera does not swing in from a stale target).

#include "Library/Math/Vector3.h"

struct SmoothedTarget
{
    // Takes a new goal for `point`.
    static void SetGoal(const Vector3& goal, bool smoothing, bool& justGotActivated, int& counter,
                        Vector3& point, Vector3& interpolationTarget);
    // Moves `point` toward the goal by at most maxPerSecond x dt.
    static void Follow(Vector3& point, const Vector3& goal, float maxPerSecond, float deltaTime);
};
