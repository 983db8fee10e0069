#pragma once
// The image-space effects. Least form until the visual effects are built:
// only the notice that the background (the sky dome) has been drawn.

#include "Library/Base/Singleton.h"

class VisualFxImageSpace : public Singleton<VisualFxImageSpace>
{
public:
    void OnBackgroundRendered() { ++backgroundRenderedCount; }

    // Host addition (tests).
    int backgroundRenderedCount = 0;
};
