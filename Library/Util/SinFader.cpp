#include "Library/Util/SinFader.h"

#include "Library/Math/Math.h"

#include <cmath>

void SinFader::SetFade(float value)
{
    sinValue = value;
    startValue = value;
    fader.SetFade(value);
}

void SinFader::FadeTo(float target, float time)
{
    startValue = fader.GetValue();
    fader.FadeTo(target, time);
}

void SinFader::Update(float deltaTime)
{
    fader.Update(deltaTime);
    if (!fader.IsFading())
    {
        sinValue = fader.GetValue();
        return;
    }
    const float requested = fader.GetRequestedValue();
    const float span = requested - startValue;
    // A running fade has a non-zero span; the guard keeps a fade asked for
    // again from a changed start from dividing by zero.
    if (span == 0.0f)
    {
        sinValue = fader.GetValue();
        return;
    }
    const float progress = 1.0f - (requested - fader.GetValue()) / span;
    sinValue = startValue + span * (0.5f + 0.5f * std::sin(progress * Math::PI - Math::HALF_PI));
}
