/*
 * Runs the main program from start-up through its frames to the way out. Start sets up platform
 * and program and then starts the clock; RunFrame goes through a fixed table of steps until doGame
 * turns false; Finish tears down and leaves by the exit code. The steps talk through members: the
 * measured time feeds input and update, rendered tells the present step whether there is a
 * picture, and skipRender carries a failed disc check into the next frame.
 */
#include "Library/Main/wii/FrameLoop.h"

#include "Console/DVD/DVD.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileBuffer.h"
#include "Library/File/wii/StdFile.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Input/InputController.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/LanguageSelection.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Main/wii/FileErrorScreen.h"
#include "Library/Main/wii/HomeButton.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Platform/GameQueries.h"
#include "Library/Platform/HostFrame.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/GlobalSyncPoint.h"

FrameLoop::FrameLoop() : discCheck(&StdFile::CheckDvdDriveWithDummyIO) {}

FrameLoop::~FrameLoop() = default;

// The clock starts last, so the time spent in MainProgram's Init does not count as part of the
// first frame.
void FrameLoop::Start(unsigned argc, const char** argv)
{
    StartPlatform();
    MainProgram::Instance().Init(argc, argv);
    StartClock();
}

// The order matters: graphics is up before the error screen, and the error presenter is registered
// before DVDInit, so disc errors from then on have somewhere to be shown.
void FrameLoop::StartPlatform()
{
    SetTempMemSize(TEMP_HEAP_SIZE);
    // The console installs a crash handler for data-storage exceptions here;
    // on the host a bad access is the host's business (ErrorHandler formats
    // the report for one that is caught).
    OSSetResetCallback(ResetCallback);
    OSSetPowerCallback(PowerCallback);
    // The quantised load/store formats are the console processor's; the host has none.
    LCEnable();
    VIInit();

    CommonSettings& settings = CommonSettings::Instance();
    settings.region = CommonSettings::REGION_UNITED_KINGDOM;
    const LanguageChoice choice = ChooseLanguage(settings.region, SCGetLanguage());
    settings.SetLanguage(choice.language);
    if (choice.subtitlesOn)
        GameQueries::Get().SetSubtitles(true);

    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.SetFullScreen(true);
    graphics.Init(nullptr);
    FatalErrorScreen::Instance().Init();
    FileErrorPresenter::Set(&FileErrorScreen::Instance());
    WiiInput& input = WiiInput::Instance();
    input.Init();
    input.SetMaxActiveControllers(1);
    DVDInit();
    FileBuffer::Instance();

    const RenderDevice* device = graphics.renderDevice;
    // Letterboxing can be turned off here but not on: it stays if it was set and the device is not
    // widescreen. A missing device counts as not widescreen.
    settings.letterBox = settings.letterBox && !(device && device->IsWideScreen());

    ring = std::make_unique<FrameTimeRing>(settings.timeSmoothing, settings.maxDeltaTimeForAveraging);
    exitCode = 0;
    skipRender = false;
    menuShown = false;
    rendered = false;
    doGame = true;
    saveWaitTime = 0.0f;
}

void FrameLoop::StartClock()
{
    previous = OSGetTime();
}

std::span<const FrameLoop::FrameStep> FrameLoop::GetFrameSteps()
{
    // Render first: it shows what the previous update left, while this
    // frame's update runs after the input is read.
    static constexpr FrameStep steps[] = {
        {"FrameLoop::MeasureTime", &FrameLoop::MeasureTime},
        {"FrameLoop::Render", &FrameLoop::RenderPrevious},
        {"FrameLoop::ReadInput", &FrameLoop::ReadInput},
        {"FrameLoop::Update", &FrameLoop::UpdateGameOrMenu},
        {"FrameLoop::Present", &FrameLoop::PresentFrame},
        {"FrameLoop::CheckDisc", &FrameLoop::CheckDisc},
    };
    return steps;
}

// A step that clears doGame does not stop the table; the remaining steps still run and test doGame
// themselves where it matters. Later calls return false at once.
bool FrameLoop::RunFrame()
{
    if (!doGame)
        return false;
    for (const FrameStep& step : GetFrameSteps())
        (this->*step.run)();
    return doGame;
}

void FrameLoop::MeasureTime()
{
    RunHostFrameHook();
    // The frame time and the smoothed step.
    const OSTime now = OSGetTime();
    lastSample = static_cast<float>(OSTicksToSeconds(now - previous));
    previous = now;
    // Covers a frame run without StartPlatform, which otherwise makes the ring with the same two
    // settings.
    if (!ring)
        ring = std::make_unique<FrameTimeRing>(CommonSettings::Instance().timeSmoothing,
                                               CommonSettings::Instance().maxDeltaTimeForAveraging);
    ring->AddSample(lastSample);
    lastStep = ring->GetStep();
}

void FrameLoop::RenderPrevious()
{
    // A skipped render leaves rendered false, so PresentFrame does not present an old picture.
    rendered = skipRender ? false : MainProgram::Instance().Render();
    skipRender = false;
}

void FrameLoop::ReadInput()
{
    WiiInput::Instance().Update(lastStep);
    InputController::Instance().Update(lastStep);
}

// While the home menu is shown it alone is updated, and a non-zero exit code from it ends the
// loop. Otherwise a pending reset or power request is weighed against a running save before the
// game is updated.
void FrameLoop::UpdateGameOrMenu()
{
    HomeButton& menu = HomeButton::Instance();
    const bool requestPending = IsResetRequested() || IsShutDownRequested();
    if (menu.IsShown())
    {
        menuShown = true;
        // The request is not served directly here; the menu is told to fade out and the loop goes
        // on until it closes or gives an exit code.
        if (requestPending)
            menu.FadeOut();
        menu.Update(lastStep);
        exitCode = menu.GetExitCode();
        if (exitCode != 0)
            doGame = false;
        return;
    }
    const bool saving = GameQueries::Get().IsSaving();
    // Without a save the request ends the loop at once. With one, the real frame times add up in
    // saveWaitTime, and the loop ends when the save does or when the sum reaches MAX_SAVE_WAIT.
    if (requestPending && (!saving || saveWaitTime >= MAX_SAVE_WAIT))
    {
        if (saving)
            Warning("The save did not end within %g s; going down anyway\n", static_cast<double>(MAX_SAVE_WAIT));
        doGame = false;
        return;
    }
    // A request waits (and the game runs on) until the save has ended.
    if (requestPending)
        saveWaitTime += lastSample;
    if (menuShown)
        menuShown = false; // the frame after the menu closed skips the update
    else
        MainProgram::Instance().Update(lastStep);
    if (MainProgram::Instance().IsReturnToMenuRequested())
    {
        exitCode = 1;
        doGame = false;
    }
}

void FrameLoop::PresentFrame()
{
    if (!doGame)
        return;
    FatalErrorScreen& fatalScreen = FatalErrorScreen::Instance();
    if (fatalScreen.wasError)
        DrawBlackFrame();
    if (rendered)
    {
        MainProgram::Instance().Present();
        if (CommonSettings::Instance().vsync)
            VIWaitForRetrace();
    }
    // Cleared before CheckDisc runs, so an error raised there is still marked when the next frame
    // is presented.
    fatalScreen.wasError = false;
}

void FrameLoop::CheckDisc()
{
    if (!doGame || menuShown || GameQueries::Get().IsVideoPlaying())
        return;
    // On failure the next render is skipped and the thread sleeps, so repeated checks do not keep
    // the processor busy.
    if (!discCheck(StdFile::DUMMY_IO_FILENAME, false, false))
    {
        skipRender = true;
        OSSleepTicks(OSMillisecondsToTicks(DISC_ERROR_SLEEP_MS));
    }
}

void FrameLoop::DrawBlackFrame()
{
    GlobalSyncPoint::AcquireRenderLock();
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.BeginRender();
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(false);
    render2d.RenderQuad(Align2d::fullscreenRect, Color::BLACK);
    render2d.End();
    graphics.EndRender();
    GlobalSyncPoint::ReleaseRenderLock();
}

// The teardown comes before the exit code is settled, so a request noted meanwhile still counts.
// Power is tested after reset and wins if both are set: 3 shuts down, 2 restarts, and any other
// code returns to the console's menu.
int FrameLoop::Finish()
{
    RunShutdownSequence(true);
    if (IsResetRequested())
        exitCode = 2;
    if (IsShutDownRequested())
        exitCode = 3;
    // The ring stays: it was made before the one-time initialisation's end,
    // and the teardown frees nothing made then.
    const int code = exitCode;
    if (code == 2)
        OSRestart(0);
    else if (code == 3)
        OSShutdownSystem();
    else
        OSReturnToMenu();
    return code;
}
