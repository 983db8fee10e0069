#pragma once
// The limited target speed shared by the look-at style controllers: while
// smoothing is on, the point looked at follows its goal at a bounded speed,
// except that the first three goals after an activation are taken at once
// (so that a newly active camera does not swing in from a stale target).

#include "Library/Math/Vector3.h"

class Serializer;

struct SmoothedTarget
{
    // Takes a new goal for `point`.
    void SetGoal(const Vector3& goal, Vector3& point);
    // Moves `point` toward the goal by at most the speed x dt, while smoothing is on.
    void Follow(Vector3& point, float deltaTime) const;
    void SetSmoothMovement(bool smooth, float maxPerSecond)
    {
        smoothenTargetMovement = smooth;
        maxTargetMovementPerSecond = maxPerSecond;
    }
    void SetEnabled(bool enabled)
    {
        smoothenTargetMovement = enabled;
        justGotActivated = enabled;
    }
    void OnActivated() { justGotActivated = true; }
    // The two settings keys.
    void Serialize(Serializer* serializer);

    // The goal of the smoothed point.
    Vector3 interpolationTarget = Vector3::ZERO;
    bool smoothenTargetMovement = false;
    bool justGotActivated = false;
    float maxTargetMovementPerSecond = -1.0f;
    // Goals taken since the activation.
    int counter = 0;
};
