/*
 * Moves a value linearly toward a target, one step per Update. A non-zero deltaFade is what marks
 * a running fade: FadeTo sets it, Update clears it on arrival.
 */
#include "Library/Util/Fader.h"

#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

void Fader::SetFade(float value)
{
    currentValue = value;
    requestedValue = value;
    deltaFade = 0.0f;
}

void Fader::FadeTo(float target, float time)
{
    if (time <= Math::FLOAT_EPSILON)
    {
        SetFade(target);
        return;
    }
    // Recomputing the speed from the shrinking distance at each repeated call would slow the fade
    // down.
    if (requestedValue == target && IsFading())
        return;
    requestedValue = target;
    deltaFade = (target - currentValue) / time;
}

void Fader::Update(float deltaTime)
{
    if (!IsFading())
        return;
    currentValue += deltaFade * deltaTime;
    // The sign of the speed tells which side lies past the target, so an overshoot lands exactly
    // on it.
    if ((deltaFade > 0.0f && currentValue >= requestedValue) ||
        (deltaFade < 0.0f && currentValue <= requestedValue))
    {
        currentValue = requestedValue;
        deltaFade = 0.0f;
    }
}

void Fader::Reset()
{
    currentValue = 1.0f;
    requestedValue = 0.0f;
    deltaFade = 0.0f;
}

void Fader::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Fader", name);
    serializer->Update("currentValue", &currentValue);
    serializer->Update("requestedValue", &requestedValue);
    serializer->Update("deltaFade", &deltaFade);
    serializer->SectionEnd();
}
