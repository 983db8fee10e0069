#include "Library/Graphics/Camera/SmoothedTarget.h"

void SmoothedTarget::SetGoal(const Vector3& goal, bool smoothing, bool& justGotActivated, int& counter,
                             Vector3& point, Vector3& interpolationTarget)
{
    if (!smoothing)
    {
        point = goal;
        interpolationTarget = goal;
        return;
    }
    const bool jump = justGotActivated;
    if (justGotActivated && ++counter > 2)
    {
        counter = 0;
        justGotActivated = false;
    }
    if (jump)
        point = goal;
    interpolationTarget = goal;
}

void SmoothedTarget::Follow(Vector3& point, const Vector3& goal, float maxPerSecond, float deltaTime)
{
    const Vector3 toGoal = goal - point;
    const float distance = toGoal.Length();
    const float step = maxPerSecond * deltaTime;
    if (distance > 0.0f && distance > step)
        point += toGoal * (step / distance);
    else
        point = goal;
}
