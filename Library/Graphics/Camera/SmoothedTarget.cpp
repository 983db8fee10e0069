/*
 * Limits how fast a point follows its goal: SetGoal records the goal, and Follow, called once per
 * frame, does the moving.
 */
#include "Library/Graphics/Camera/SmoothedTarget.h"

#include "Library/Main/Serializer.h"

void SmoothedTarget::SetGoal(const Vector3& goal, Vector3& point)
{
    if (!smoothenTargetMovement)
    {
        point = goal;
        interpolationTarget = goal;
        return;
    }
    // Read before the counter can clear the flag, so the third goal, which clears it, still jumps.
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

void SmoothedTarget::Follow(Vector3& point, float deltaTime) const
{
    if (!smoothenTargetMovement)
        return;
    const Vector3 toGoal = interpolationTarget - point;
    const float distance = toGoal.Length();
    const float step = maxTargetMovementPerSecond * deltaTime;
    // The last step lands exactly on the goal: 10 away with steps of 4 moves 4, 4, then 2.
    if (distance > 0.0f && distance > step)
        point += toGoal * (step / distance);
    else
        point = interpolationTarget;
}

void SmoothedTarget::Serialize(Serializer* serializer)
{
    serializer->Update("Smoothen Target Movement", &smoothenTargetMovement);
    serializer->Update("Maximum target movement per second", &maxTargetMovementPerSecond);
}
