/*
 * Moves a value toward a target by stepping position first and speed second on each Update.
 * StartAnimation sets the direction and full acceleration; Update then switches the acceleration
 * to zero at top speed and to negative for braking. Speed is kept as a magnitude, with the
 * direction applied separately.
 */
#include "Library/Util/Accelerated1DAnimation.h"

namespace
{

// Math::FLOAT_EPSILON, 2^-23.
constexpr float EPSILON = 1.1920929e-07f;

float Abs(float v)
{
    return v < 0.0f ? -v : v;
}

} // namespace

void Accelerated1DAnimation::StartAnimation(float start, float target, float minSpeed, float maxSpeed,
                                            float maxAcceleration, bool allowBraking)
{
    startValue = currentValue = start;
    targetValue = target;
    minAnimationSpeed = minSpeed;
    maxAnimationSpeed = maxSpeed;
    maxAnimationAcceleration = maxAcceleration;
    breakAllowed = allowBraking;
    accDist = 0.0f;
    animationDirection = target > start ? 1.0f : -1.0f;
    currentAnimationSpeed = minSpeed;
    currentAnimationAcceleration = maxAcceleration;
    isAnimating = true;
    hasFinished = false;
    // A start within EPSILON of the target never animates, so hasFinished stays false for it.
    if (target - EPSILON <= start && start <= target + EPSILON)
        isAnimating = false;
}

void Accelerated1DAnimation::Update(float dt)
{
    if (!isAnimating)
    {
        hasFinished = false;
        return;
    }
    currentValue += currentAnimationSpeed * dt * animationDirection;
    const bool passed = animationDirection > 0.0f ? currentValue > targetValue : currentValue < targetValue;
    if (passed)
    {
        // Snapping removes the overshoot of the last step.
        currentValue = targetValue;
        isAnimating = false;
        hasFinished = true;
    }
    currentAnimationSpeed += currentAnimationAcceleration * dt;
    if (currentAnimationSpeed > maxAnimationSpeed && currentAnimationAcceleration > EPSILON)
    {
        currentAnimationSpeed = maxAnimationSpeed;
        currentAnimationAcceleration = 0.0f;
        // The distance covered while speeding up becomes the braking distance: with 2 covered on
        // the way from 0 to 10, braking starts once the value passes 8.
        accDist = Abs(currentValue - startValue);
    }
    // While braking, a positive minimum keeps the value moving until it reaches the target.
    if (currentAnimationSpeed < minAnimationSpeed)
        currentAnimationSpeed = minAnimationSpeed;
    if (!breakAllowed)
        return;
    const float remaining = Abs(currentValue - targetValue);
    if (remaining < accDist)
    {
        accDist = 0.0f;
        currentAnimationAcceleration = -maxAnimationAcceleration;
    }
    if (remaining < 0.5f * Abs(startValue - targetValue) && currentAnimationAcceleration > EPSILON)
    {
        accDist = 0.0f;
        currentAnimationAcceleration = -maxAnimationAcceleration;
    }
}
