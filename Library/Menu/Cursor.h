#pragma once
// The pointer cursor of the menus. Least form until the cursor is built:
// shown or hidden, with the fade time of the last change.

#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"

class Cursor : public Singleton<Cursor>
{
public:
    void Init() { CallTrace::Record("Cursor::Init"); }
    void Exit() { CallTrace::Record("Cursor::Exit"); }
    void Update(float) { CallTrace::Record("Cursor::Update"); }
    void Render() { CallTrace::Record("Cursor::Render"); }

    void ShowCursor(float fadeTime)
    {
        isVisible = true;
        lastFadeTime = fadeTime;
    }
    void HideCursor(float fadeTime)
    {
        isVisible = false;
        lastFadeTime = fadeTime;
        ++hideCount;
    }
    // Menu items react to the pointer only while it is shown.
    bool IsVisible() const { return isVisible; }

    bool isVisible = true;
    float lastFadeTime = 0.0f;
    int hideCount = 0;
};
