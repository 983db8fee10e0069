/*
 * Eases two intensities toward a target taken from the player's speed and uses them to widen the
 * view and shake the camera. Update must run each frame to move them; the two Apply calls only
 * read them, and both do nothing while currentIntensity is practically zero.
 */
#include "Game/Player/CameraRunEffect.h"

#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace RunEffect
{
// Stops exactly at the target instead of overshooting: from 0.9 toward 1 with step 0.25 gives 1.
// The step must not be negative.
float MoveToward(float value, float target, float step)
{
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}
} // namespace RunEffect

using RunEffect::MoveToward;

float CameraRunEffect::TargetIntensity() const
{
    // Full speed no faster than the minimum: a step at the minimum, not a division by zero.
    const float range = fullSpeed - minSpeed;
    if (range <= 0.0f)
        return playerSpeed >= minSpeed ? 1.0f : 0.0f;
    // With the default speeds 2.2 and 3.0, a player at 2.6 gets about 0.5.
    return std::clamp((playerSpeed - minSpeed) / range, 0.0f, 1.0f);
}

void CameraRunEffect::Update(float dt)
{
    float target = TargetIntensity();
    // Uses the speed's own target, before the hold below can raise it, and moves twice as fast, so
    // the turning shake fades first.
    rotateIntensity = MoveToward(rotateIntensity, target, 2.0f * intensityChangeSpeed * dt);
    if (target < 1.0f)
    {
        // Until coolDownTime has passed, the target stays 1. The default start of 10 seconds
        // counts as long expired, so a slow start triggers no hold.
        timeSinceFull += dt;
        if (timeSinceFull < coolDownTime)
            target = 1.0f;
    }
    else
        timeSinceFull = 0.0f;
    currentIntensity = MoveToward(currentIntensity, target, intensityChangeSpeed * dt);
}

bool CameraRunEffect::Apply(Camera*, float& fov)
{
    if (std::fabs(currentIntensity) <= FLT_EPSILON)
        return false;
    // A plain blend: fov 1.0, runFOV 0.75 and intensity 0.5 give 0.875.
    fov += (runFOV - fov) * currentIntensity;
    return true;
}

bool CameraRunEffect::Apply(Camera*, Vector3& position, Vector3& up, Vector3& direction)
{
    if (std::fabs(currentIntensity) <= FLT_EPSILON)
        return false;
    const float t = TimeInfo::Instance().gameTime;
    position.y += currentIntensity * yAmplitude * std::sin(t * yShakeSpeed);
    const Quaternion turn(up, rotateIntensity * rotateAmplitude * std::sin(rotateShakeSpeed * t));
    direction = turn * direction;
    return true;
}

void CameraRunEffect::OnLevelExit()
{
    currentIntensity = 0.0f;
    playerSpeed = 0.0f;
    rotateIntensity = 0.0f;
}

void CameraRunEffect::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CameraRunEffect", name);
    serializer->Update("Adjust Speed", &intensityChangeSpeed);
    serializer->Update("Cool Down Time", &coolDownTime);
    serializer->Update("FOV", &runFOV);
    serializer->Update("Min Speed", &minSpeed);
    serializer->Update("Full Speed", &fullSpeed);
    serializer->Update("Y Amplitude", &yAmplitude);
    serializer->Update("Y Shake Frequency", &yShakeSpeed);
    serializer->Update("Rotate Amplitude", &rotateAmplitude);
    serializer->Update("Rotate Shake Frequency", &rotateShakeSpeed);
    serializer->SectionEnd();
}
