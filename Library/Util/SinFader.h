#pragma once
// A fade that eases in and out along half a sine wave between its start
// value and the requested value. The eased output is GetValue().

#include "Library/Util/Fader.h"

class SinFader
{
public:
    // The fader at 1.0 (requested 0, no fade), start value 0, output 0.
    SinFader() : fader(1.0f) {}

    // Output, start value and fader all become the value at once.
    void SetFade(float value);
    void FadeTo(float target, float time);
    void Update(float deltaTime);

    float GetValue() const { return sinValue; }
    const Fader& GetFader() const { return fader; }

private:
    Fader fader;
    // The value at the start of the current fade.
    float startValue = 0.0f;
    float sinValue = 0.0f;
};
