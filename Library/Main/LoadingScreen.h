#pragma once
// The loading screen. Least body until it is built: never active; the calls
// the disc check makes do nothing but keep `allowVideos` as the screen would.

#include "Library/Base/Singleton.h"

class LoadingScreen : public Singleton<LoadingScreen>
{
public:
    bool IsActive() const { return isActive; }
    // Keeps the current picture to fade from; videos wait until allowed again.
    void MakeScreenshot(bool, bool) { allowVideos = false; }
    // The simple waiting picture of the disc check.
    void RenderSimple(bool) {}
    // The progress of the current load (0..1) while loading is under way; the
    // settings reader reports it after each object it reads.
    void SetProgress(float, bool) {}

    bool isActive = false;
    bool allowVideos = true;
};
