#include "Library/Main/wii/FrameLoop.h"

#include "Console/DVD/DVD.h"
#include "Console/SC/SC.h"
#include "Console/VI/VI.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/CallTrace.h"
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

void FrameLoop::Start(unsigned argc, const char** argv)
{
    StartPlatform();
    MainProgram::Instance().Init(argc, argv);
    StartClock();
}

void FrameLoop::StartPlatform()
{
    CallTrace::Record("FrameLoop::StartPlatform");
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

bool FrameLoop::RunFrame()
{
    if (!doGame)
        return false;
    RunHostFrameHook();

    // 1-2. Frame time and the smoothed step.
    const OSTime now = OSGetTime();
    const float sample = static_cast<float>(OSTicksToSeconds(now - previous));
    previous = now;
    if (!ring)
        ring = std::make_unique<FrameTimeRing>(CommonSettings::Instance().timeSmoothing,
                                               CommonSettings::Instance().maxDeltaTimeForAveraging);
    ring->AddSample(sample);
    const float step = ring->GetStep();
    lastStep = step;

    // 3. Render what the previous update left.
    MainProgram& program = MainProgram::Instance();
    rendered = skipRender ? false : program.Render();
    skipRender = false;

    // 4. Input.
    CallTrace::Record("WiiInput::Update");
    WiiInput::Instance().Update(step);
    CallTrace::Record("InputController::Update");
    InputController::Instance().Update(step);

    // 5. The home-button menu, or the game.
    HomeButton& menu = HomeButton::Instance();
    const bool requestPending = IsResetRequested() || IsShutDownRequested();
    if (menu.IsShown())
    {
        menuShown = true;
        if (requestPending)
            menu.FadeOut();
        CallTrace::Record("HomeButton::Update");
        menu.Update(step);
        exitCode = menu.GetExitCode();
        if (exitCode != 0)
            doGame = false;
    }
    else
    {
        const bool saving = GameQueries::Get().IsSaving();
        if (requestPending && (!saving || saveWaitTime >= MAX_SAVE_WAIT))
        {
            if (saving)
                Warning("The save did not end within %g s; going down anyway\n",
                        static_cast<double>(MAX_SAVE_WAIT));
            doGame = false;
        }
        else
        {
            // A request waits (and the game runs on) until the save has ended.
            if (requestPending)
                saveWaitTime += sample;
            if (menuShown)
                menuShown = false; // the frame after the menu closed skips the update
            else
                program.Update(step);
        }
    }

    // 6. Present and check the disc.
    if (doGame)
    {
        FatalErrorScreen& fatalScreen = FatalErrorScreen::Instance();
        if (fatalScreen.wasError)
            DrawBlackFrame();
        if (rendered)
        {
            program.Present();
            if (CommonSettings::Instance().vsync)
                VIWaitForRetrace();
        }
        fatalScreen.wasError = false;
        if (!menuShown && !GameQueries::Get().IsVideoPlaying())
        {
            CallTrace::Record("StdFile::CheckDvdDriveWithDummyIO");
            if (!discCheck(StdFile::DUMMY_IO_FILENAME, false, false))
            {
                skipRender = true;
                OSSleepTicks(OSMillisecondsToTicks(DISC_ERROR_SLEEP_MS));
            }
        }
    }
    return doGame;
}

void FrameLoop::DrawBlackFrame()
{
    CallTrace::Record("FrameLoop::BlackFrame");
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

int FrameLoop::Finish()
{
    CallTrace::Record("FrameLoop::Finish");
    RunShutdownSequence(true);
    if (IsResetRequested())
        exitCode = 2;
    if (IsShutDownRequested())
        exitCode = 3;
    ring.reset();
    const int code = exitCode;
    if (code == 2)
        OSRestart(0);
    else if (code == 3)
        OSShutdownSystem();
    else
        OSReturnToMenu();
    return code;
}
