#pragma once
// The small icon telling that the HOME menu is unavailable, shown for 1.5 s
// when HOME is pressed while the menu cannot open (loading screens, disc
// checks). Update runs in the screens' alarms and on the disc-checking thread,
// Render on the draw threads under the render lock.

#include "Library/Base/Singleton.h"
#include "Library/Util/FRect.h"

#include <atomic>
#include <cstdint>

class Texture;

class HBMIcon : public Singleton<HBMIcon>
{
public:
    static constexpr float SHOW_TIME = 1.5f;
    static constexpr float FADE_TIME = 0.25f;

    void Init();
    void Exit();
    // Shown: runs the time; hidden: reads the controller itself and shows the
    // icon when HOME was pressed.
    void Update();
    void Render();
    void Reset() { isVisible = false; }

    // The icon's opacity t seconds after it was shown.
    static float AlphaAt(float t);
    // Where it is drawn: its area, moved down by half the letterbox bar.
    FRect GetDrawRect() const;

    std::atomic<bool> isVisible{false};
    std::atomic<float> frameTime{0.0f};
    FRect area;
    // Host additions for tests.
    std::atomic<int> updateCount{0};
    std::atomic<int> renderCount{0};

private:
    Texture* texture = nullptr;
    std::atomic<int64_t> timer{0};
};
