#pragma once
// A value moved toward a target with acceleration: it speeds up from the
// minimum speed, cruises at the maximum, and (with braking) mirrors its
// acceleration distance into a braking distance, or brakes from the half-way
// point when full speed is never reached. hasFinished is true only for the
// step that reaches the target.

struct Accelerated1DAnimation
{
    float currentValue = 0.0f;
    float targetValue = 0.0f;
    float startValue = 0.0f;
    bool isAnimating = false;
    bool hasFinished = false;
    float accDist = 0.0f;
    float animationDirection = 0.0f;
    float currentAnimationSpeed = 0.0f;
    float maxAnimationSpeed = 0.0f;
    float minAnimationSpeed = 0.0f;
    float maxAnimationAcceleration = 0.0f;
    float currentAnimationAcceleration = 0.0f;
    bool breakAllowed = true;

    void StartAnimation(float start, float target, float minSpeed, float maxSpeed, float maxAcceleration,
                        bool allowBraking);
    void Update(float dt);
};
