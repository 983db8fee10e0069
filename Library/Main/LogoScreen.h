#pragma once
// The start-up logos, shown while the main program runs its long one-time
// initialisation: Begin() before it, End() after it. In between a draw
// thread woken every 0.05 s by an alarm fades each logo in, shows it, fades
// it out and pauses on black. The sequence does not end before End() has
// been called; once it has, the player may skip the logos after the
// mandatory ones with A, B or MINUS.

#include "Library/Util/Color.h"
#include "Library/Util/PerformanceTimer.h"

#include <atomic>
#include <vector>

class Texture;
class Thread;
struct OSAlarm;

class LogoScreen
{
public:
    enum State
    {
        STATE_FADEIN = 0,
        STATE_DISPLAY = 1,
        STATE_FADEOUT = 2,
        STATE_STAY_BLACK = 3,
    };

    static constexpr unsigned MAX_LOGOS = 16;
    static constexpr float DRAW_PERIOD = 0.05f;
    // A longer frame is counted as this long.
    static constexpr float MAX_FRAME_TIME = 0.05f;
    // A, B and MINUS skip the logos.
    static constexpr unsigned CANCEL_BUTTONS = 0x1C00;

    LogoScreen() = default;
    ~LogoScreen();
    LogoScreen(const LogoScreen&) = delete;
    LogoScreen& operator=(const LogoScreen&) = delete;

    // Loads the logos and starts the draw thread when there is one; always true.
    bool Begin();
    // Lets the sequence finish and waits for it (at once without logos).
    void End();
    // Releases the logos.
    void OnExit();

    // One step of the sequence; false ends it.
    bool Update(float dt);
    void Render();
    // The next frame time from the thread timer's seconds: the time since
    // the last frame (added to totalThreadTime), at most MAX_FRAME_TIME.
    static float NextFrameTime(float timerSeconds, float& totalTime);

    unsigned currentLogo = 0;
    State state = STATE_FADEIN;
    float logoTime = 0.0f;
    bool cancel = false;
    // 0 while logos remain; 1 once the last has faded out; 2 once a black
    // frame has been drawn after it.
    unsigned waitForFinalBlack = 0;
    std::atomic<bool> isThreadedRendering{false};

    static float totalThreadTime;
    static PerformanceTimer threadTimer;
    static std::atomic<bool> finished;
    static std::atomic<bool> cancelPossible;
    static std::vector<Texture*> logos;
    static bool exitCalled;
    static bool isActive;
    static Color fadeColor;
    static Color backColor;
    static float timePerLogo;
    static float fadeTime;
    static float stayBlackTime;
    static unsigned numMandatoryLogos;
    // Host additions for tests: frames the draw thread has drawn.
    static std::atomic<int> framesDrawn;

private:
    void BeginThreadedRendering();
    void EndThreadedRendering();
    // Host: on the virtual clock, until the frame an alarm woke is drawn.
    void WaitForDrawnFrame();
    void DrawFrame();
    // Console side: the periodic alarm that wakes the draw thread.
    void StartAlarm();
    void CancelAlarm();
    static void LogoScreenCallback(OSAlarm* alarm);

    OSAlarm* alarm = nullptr;

    static Thread* drawThread;
};
