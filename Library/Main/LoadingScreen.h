#pragma once
// The screen that covers level loads. While the main thread loads, a draw
// thread woken every 0.05 s by an alarm draws the loading picture (background,
// level name with an outline, a turning wheel) after fading from the last
// game frame; when loading ends the frames fade from a screenshot of the
// loading picture through black into the game. It also tracks the progress of
// nested loading sections and draws simple waiting frames for the disc check.
// Every frame of the draw thread is drawn under the global render lock.

#include "Library/Base/Singleton.h"
#include "Library/Util/PerformanceTimer.h"
#include "Library/Util/String.h"

#include <atomic>
#include <vector>

class RenderTarget;
class Texture;
class Thread;
struct OSAlarm;

class LoadingScreen : public Singleton<LoadingScreen>
{
public:
    struct Section
    {
        float percentOfParent = 0.0f; // share of the parent section this one covers
        float current = 0.0f;         // 0..1
    };

    static constexpr int SECTION_RESERVE = 20;
    static constexpr float DRAW_PERIOD = 0.05f;
    // The fade from the last game frame: to black, then out of black until 2 s.
    static constexpr float FADE_OUT_TO_BLACK = 1.2f;
    static constexpr float FADE_OUT_END = 2.0f;
    // The fade into the game: to black, then out of black until 1 s.
    static constexpr float FADE_IN_TO_BLACK = 0.3f;
    static constexpr float FADE_IN_END = 1.0f;

    LoadingScreen();
    ~LoadingScreen() override;

    void Init();
    void Exit();

    // The float argument has no effect; a null name draws an empty text.
    void BeginLoading(float unused, const char* name);
    void EndLoading();

    void PushSection(float percentOfParent);
    // The finished innermost section counts fully in its parent.
    void PopSection();
    // Only while active: the innermost section's progress; draws a frame at
    // once when asked and no draw thread runs.
    void SetProgress(float progress, bool render);
    float CalcProgress() const;
    void UpdateProgressBar();

    // One loading frame on the calling thread (active, no draw thread).
    void Render();
    // The disc check's waiting frame: black, the wheel and the home-menu icon.
    void RenderSimple(bool drawScreenshot);
    // The fade into the game, from the main program's render.
    void RenderFading();
    // Keeps the current frame (with the loading picture when asked) in the
    // screenshot target; videos wait until allowed again.
    void MakeScreenshot(bool drawLoadingPicture, bool skipCopy);
    void RenderScreenshot(float alpha);
    void RenderLetterBox();

    bool IsActive() const { return isActive; }
    // The full-screen render target the screenshot is copied into (the
    // image-space effects' target; set up by whoever creates it).
    void SetScreenshotTarget(RenderTarget* target) { screenshotTarget = target; }

    std::vector<Section> activeSections;
    std::atomic<bool> isActive{false};
    PerformanceTimer loadingTimer;
    Texture* background = nullptr;
    Texture* wheel = nullptr;
    float currentProgress = 0.0f;
    std::atomic<RenderTarget*> screenshot{nullptr};
    PerformanceTimer fadingTimer;
    std::atomic<bool> isFadingIn{false};
    std::atomic<bool> isFadingOut{false};
    std::atomic<bool> allowVideos{true};
    String levelName;
    std::atomic<bool> isThreadedRendering{false};

    // Host additions for tests: frames the draw thread began (before it
    // waits for the render lock) and finished drawing.
    std::atomic<int> drawThreadFramesStarted{0};
    std::atomic<int> drawThreadFramesDrawn{0};
    // Called with CalcProgress after every SetProgress that counts (null: none).
    void (*progressObserver)(float progress, void* user) = nullptr;
    void* progressObserverUser = nullptr;
    // The draw thread waits for the alarm (also before its first frame).
    static bool IsDrawThreadSuspended();

private:
    void BeginThreadedRendering();
    void EndThreadedRendering();
    void DrawFrame();
    void DoRender();
    void RenderWheel(float seconds);
    void CleanUp();
    // Opens a frame cleared to black when none is open; true if it did.
    static bool OpenFrame();
    static void CloseFrame(bool sync);
    // Console side: the periodic alarm that wakes the draw thread.
    void StartAlarm();
    void CancelAlarm();
    static void LoadingScreenCallback(OSAlarm* alarm);

    OSAlarm* alarm = nullptr;
    RenderTarget* screenshotTarget = nullptr;
    std::atomic<bool> stopDrawThread{false};
    std::atomic<bool> drawThreadResumed{false};

    static Thread* drawThread;
};
