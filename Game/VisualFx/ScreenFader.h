#pragma once
// The screen fader: 1 shows the picture fully, 0 covers it. Least form until
// the visual effects are built: it keeps the visibility it was given.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class ScreenFader : public Singleton<ScreenFader>
{
public:
    void Update(float) { CallTrace::Record("ScreenFader::Update"); }
    void Render2d() { CallTrace::Record("ScreenFader::Render2d"); }
    void SetAlpha(float value)
    {
        CallTrace::Record("ScreenFader::SetAlpha");
        alpha = value;
    }

    float alpha = 1.0f;
};
