#pragma once
// The screen fader that scripts drive: 1 shows the picture fully, 0 covers it. Least form until
// the visual effects are built: it keeps the visibility it was given.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class ScriptableScreenFader : public Singleton<ScriptableScreenFader>
{
public:
    void Update(float) { CallTrace::Record("ScriptableScreenFader::Update"); }
    void Render2d() { CallTrace::Record("ScriptableScreenFader::Render2d"); }
    void SetAlpha(float value)
    {
        CallTrace::Record("ScriptableScreenFader::SetAlpha");
        alpha = value;
    }

    float alpha = 1.0f;
};
