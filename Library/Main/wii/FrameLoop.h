#pragma once
// The program entry's start-up and frame loop, one frame at a time: Start
// brings the platform up in its fixed order and hands over to the main
// program; RunFrame runs one pass of the loop (render what the previous
// update left, read the controllers, update the game or the home-button menu,
// present, check the disc) and tells whether the loop goes on; Finish runs
// the shutdown sequence and ends the program the way it was asked to.

#include "Console/OS/OS.h"
#include "Library/Main/FrameTimeRing.h"

#include <memory>
#include <span>

class FrameLoop
{
public:
    // The disc check made after each presented frame; replaceable in tests.
    using DiscCheck = bool (*)(const char* path, bool drawAnywhere, bool withScreen);

    static constexpr int TEMP_HEAP_SIZE = 0x80000;
    // After a failed disc check the next render is skipped and the loop sleeps.
    static constexpr double DISC_ERROR_SLEEP_MS = 50.0;
    // A reset or power request waits for a save being written at most this
    // long (system time): a save that never reports its end must not keep
    // the console from going down.
    static constexpr float MAX_SAVE_WAIT = 10.0f;

    // One step of a frame; RunFrame records its name and runs it. A step
    // after the loop has ended does nothing.
    struct FrameStep
    {
        const char* name;
        void (FrameLoop::*run)();
    };
    // The frame's order, the first step first.
    static std::span<const FrameStep> GetFrameSteps();

    FrameLoop();
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Start-up steps 1 to 13: the platform, MainProgram::Init, the clock.
    void Start(unsigned argc, const char** argv);
    // Steps 1 to 11 only (the platform and the frame-time ring).
    void StartPlatform();
    // Step 13: the current tick count is the end of the previous frame.
    void StartClock();

    // One pass of the loop; false once the loop has ended.
    bool RunFrame();
    // The end of the program: shutdown sequence, then restart (2), power off
    // (3) or the system menu (anything else). Returns the code; the console
    // call does not return on the console (nor with the host's default hook).
    int Finish();

    bool IsRunning() const { return doGame; }
    // 0 none, 1 system menu, 2 reset, 3 power off.
    int GetExitCode() const { return exitCode; }
    float GetLastStep() const { return lastStep; }
    bool IsRenderSkipped() const { return skipRender; }
    bool WasMenuShown() const { return menuShown; }

    DiscCheck discCheck;

private:
    void MeasureTime();
    // What the previous update left.
    void RenderPrevious();
    void ReadInput();
    // The home-button menu while it is shown, else the game.
    void UpdateGameOrMenu();
    void PresentFrame();
    void CheckDisc();
    // Draws one black frame after a fatal-error screen, under the render lock.
    void DrawBlackFrame();

    std::unique_ptr<FrameTimeRing> ring;
    OSTime previous = 0;
    int exitCode = 0;
    bool skipRender = false;
    bool menuShown = false;
    bool rendered = false;
    bool doGame = true;
    float lastStep = 0.0f;
    float lastSample = 0.0f;
    float saveWaitTime = 0.0f;
};
