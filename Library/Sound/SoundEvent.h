#pragma once
// One playing sound event. Least form until the sound engine is built: it keeps
// its name and its last fade.

#include "Library/Debug/CallTrace.h"
#include "Library/Util/String.h"

class SoundEvent
{
public:
    explicit SoundEvent(const char* name_) : name(name_) {}
    void FadeIn(float time, bool)
    {
        CallTrace::Record("SoundEvent::FadeIn");
        fadeTime = time;
        isFadingOut = false;
    }
    void FadeOut(float time)
    {
        CallTrace::Record("SoundEvent::FadeOut");
        fadeTime = time;
        isFadingOut = true;
    }

    String name;
    float fadeTime = 0.0f;
    bool isFadingOut = false;
};
