#pragma once
// The pointer cursor of the menus. Least form until the menus are built:
// shown or hidden, with the fade time of the last change.

#include "Library/Base/Singleton.h"

class Cursor : public Singleton<Cursor>
{
public:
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

    bool isVisible = true;
    float lastFadeTime = 0.0f;
    int hideCount = 0;
};
