#pragma once
// The small icon telling that the HOME menu is unavailable. Least body until
// the home-button menu is built: it never shows; Update (from the screens'
// alarms and the disc check) and Render (from the draw threads) are counted.

#include "Library/Base/Singleton.h"

#include <atomic>

class HBMIcon : public Singleton<HBMIcon>
{
public:
    void Init() {}
    void Exit() {}
    void Update() { ++updateCount; }
    void Render() { ++renderCount; }
    void Reset() { isVisible = false; }

    std::atomic<bool> isVisible{false};
    // Host additions for tests.
    std::atomic<int> updateCount{0};
    std::atomic<int> renderCount{0};
};
