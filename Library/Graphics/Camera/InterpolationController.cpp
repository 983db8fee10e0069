/*
 * Moves a camera from one stored pose to another, turning by slerp and travelling in a straight
 * line. The setters store the two poses and the duration, and the choice of duration setter
 * decides between a cosine curve and an eased speed ramp. Update advances the timer and the
 * factor, then builds the view from the mixed pose. A new eased blend needs both Reset, for timer
 * and state, and the eased setter, which clears the accumulated speed and factor.
 */
#include "Library/Graphics/Camera/InterpolationController.h"

#include "Library/Graphics/Camera/Camera.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"

#include <algorithm>
#include <cmath>

void InterpolationController::Reset()
{
    timer = 0.0f;
    state = STATE_EASEIN;
}

void InterpolationController::SetInterpolationStart(const Matrix4& transformation)
{
    // Rotation and position are kept apart so that each can be blended in its own way. The
    // translation is later used as the eye position, so a camera's transformation belongs here,
    // not its view matrix.
    quatFrom = Quaternion(transformation.GetRotation());
    translationFrom = transformation.GetTranslation();
}

void InterpolationController::SetInterpolationEnd(const Matrix4& transformation)
{
    quatTo = Quaternion(transformation.GetRotation());
    translationTo = transformation.GetTranslation();
}

void InterpolationController::SetInterpolationTime(float time)
{
    interpolationTime = time;
    // A negative speed selects the cosine curve in Update.
    fullSpeed = -1.0f;
}

void InterpolationController::SetInterpolationTime(float time, float easeIn, float easeOut)
{
    fadeTime = time;
    interpolationTime = time;
    easeInTime = easeIn;
    easeOutTime = easeOut;
    currentSpeed = 0.0f;
    // With time 2 and both eases 0.5 the full speed is 1 / 1.5, about 0.667: each ramp covers
    // 0.167 and the hold of one second 0.667, together 1.
    currentInterpolationFactor = 0.0f;
    // The area under the speed ramp (up, hold, down) is 1 at the end of the time.
    fullSpeed = 1.0f / (time - (easeIn + easeOut) * 0.5f);
}

void InterpolationController::Update(float deltaTime, Camera* camera)
{
    const bool eased = fullSpeed > 0.0f;
    if (eased)
    {
        if (state == STATE_EASEIN)
        {
            // The timer still excludes this frame's step. A zero ease-in therefore leaves this
            // state on the first update, before the division by easeInTime.
            if (timer >= easeInTime)
                state = STATE_FULL_SPEED;
        }
        else if (state == STATE_FULL_SPEED && timer > fadeTime - easeOutTime)
        {
            state = STATE_EASEOUT;
        }
        switch (state)
        {
        case STATE_EASEIN:
            currentSpeed += deltaTime * fullSpeed / easeInTime; // easeInTime > timer >= 0 here
            break;
        case STATE_FULL_SPEED:
            currentSpeed = fullSpeed;
            break;
        case STATE_EASEOUT:
            // No ease-out time: the speed drops at once.
            currentSpeed = easeOutTime > 0.0f ? std::max(0.0f, currentSpeed - deltaTime * fullSpeed / easeOutTime)
                                              : 0.0f;
            break;
        }
        currentInterpolationFactor += currentSpeed * deltaTime;
    }
    timer += deltaTime;

    if (eased)
    {
        // Summing in frame steps only approximates the area under the ramp, so the sum can pass 1
        // and is clamped.
        factor = Math::Clamp(currentInterpolationFactor, 0.0f, 1.0f);
    }
    else
    {
        // Halfway through the time the factor is 0.5, after a quarter about 0.146; a time of 0
        // jumps straight to the end pose.
        const float x = interpolationTime > 0.0f ? std::min(1.0f, timer / interpolationTime) : 1.0f;
        factor = (1.0f - std::cos(Math::PI * x)) * 0.5f;
    }

    if (camera == nullptr)
        return;
    const Quaternion rotation = quatFrom.Slerp(quatTo, factor);
    const Vector3 translation = translationFrom * (1.0f - factor) + translationTo * factor;
    Matrix4 view;
    view.BuildLookDir(translation, rotation * Vector3::Z_AXIS, rotation * Vector3::Y_AXIS);
    camera->SetViewMatrix(view);
}

void InterpolationController::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("InterpolationController", name);
    serializer->Update("Quaternion from", &quatFrom);
    serializer->Update("Translation from", &translationFrom);
    serializer->Update("Quaternion to", &quatTo);
    serializer->Update("Translation to", &translationTo);
    serializer->Update("Interpolation time", &interpolationTime);
    serializer->SectionEnd();
}
