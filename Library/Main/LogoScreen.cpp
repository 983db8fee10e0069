#include "Library/Main/LogoScreen.h"

#include "Library/Events/Delegate.h"
#include "Library/File/FileSystem.h"
#include "Library/File/wii/StdFile.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Main/wii/HBMIcon.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Platform/HostFrame.h"
#include "Library/Platform/Platform.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Threads/Thread.h"
#include "Library/Util/String.h"

#include <algorithm>
#include <cfloat>
#include <chrono>

Thread* LogoScreen::drawThread = nullptr;
float LogoScreen::totalThreadTime = 0.0f;
PerformanceTimer LogoScreen::threadTimer;
std::atomic<bool> LogoScreen::finished{false};
std::atomic<bool> LogoScreen::cancelPossible{false};
std::vector<Texture*> LogoScreen::logos;
bool LogoScreen::exitCalled = false;
bool LogoScreen::isActive = false;
Color LogoScreen::fadeColor(0.0f, 0.0f, 0.0f, 1.0f);
Color LogoScreen::backColor(0.0f, 0.0f, 0.0f, 1.0f);
float LogoScreen::timePerLogo = 2.5f;
float LogoScreen::fadeTime = 0.4f;
float LogoScreen::stayBlackTime = 0.3f;
unsigned LogoScreen::numMandatoryLogos = 1;
std::atomic<int> LogoScreen::framesDrawn{0};

namespace
{

constexpr unsigned LOGO_TEXTURE_OVERFLOW_ACTION = 7;
// The most host time a frame on the virtual clock is waited for.
constexpr int DRAWN_FRAME_HOST_SECONDS = 20;

} // namespace

LogoScreen::~LogoScreen()
{
    if (drawThread)
        EndThreadedRendering();
}

bool LogoScreen::Begin()
{
    BeginAllocGroup(ALLOCGROUP_MENU);
    PushHeapAllocDirection(HEAPALLOC_DIRECTION_RIGHT);
    logos.clear();
    logos.reserve(MAX_LOGOS);
    FileSystem& fileSystem = FileSystem::Instance();
    for (unsigned i = 0; i < MAX_LOGOS; ++i)
    {
        const String path = String::Create("<PP>\\Logos\\logo%u.timg", i);
        if (!fileSystem.FileExists(path.c_str(), true))
            break;
        Texture* logo =
            TextureManager::Instance().Load(path.c_str(), 1, false, false, true, REQUEST_PRIORITY_HIGH,
                                            HEAPHINT_MEM2, -1, LOGO_TEXTURE_OVERFLOW_ACTION);
        if (!logo)
            break;
        logos.push_back(logo);
    }
    PopHeapAllocDirection();
    EndAllocGroup();

    isActive = true;
    if (!logos.empty())
        BeginThreadedRendering();
    return true;
}

void LogoScreen::End()
{
    if (!logos.empty())
        EndThreadedRendering();
    isActive = false;
    OnExit();
}

void LogoScreen::OnExit()
{
    for (Texture* logo : logos)
        logo->RemoveReference();
    logos.clear();
    exitCalled = true;
}

void LogoScreen::BeginThreadedRendering()
{
    FatalErrorScreen::Instance().isEnabled = false;
    drawThread = new Thread(Delegate<void, void, NullType, NullType>(this, &LogoScreen::DrawFrame));
    drawThread->SetPriority(Thread::PRIORITY_HIGH);
    HBMIcon::Instance().Reset();
    isThreadedRendering = true;
    finished = false;
    cancelPossible = false;
    totalThreadTime = 0.0f;
    threadTimer.Start();
    StartAlarm();
}

void LogoScreen::EndThreadedRendering()
{
    if (!drawThread)
        return;
    cancelPossible = true;
    // The sequence ends on the draw thread, which the alarm keeps waking (the
    // sleeps move the virtual clock in tests); a draw thread that has ended
    // cannot finish it any more.
    while (!finished && drawThread->IsRunning())
    {
        DoResetOrShutdown();
        RunHostWaitHook();
        // On the virtual clock the woken frame is waited for below, so the
        // millisecond needs no host time: the logos take no longer to show.
        if (Thread::IsClockVirtual())
            Thread::AdvanceVirtualClock(1.0f);
        else
            Thread::Sleep(1.0f);
        WaitForDrawnFrame();
    }
    while (HBMIcon::Instance().isVisible)
    {
        StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, false);
        DoResetOrShutdown();
        Thread::Sleep(50.0f);
    }
    CancelAlarm();
    delete drawThread;
    drawThread = nullptr;
    isThreadedRendering = false;
}

void LogoScreen::WaitForDrawnFrame()
{
    // The clock moves on only once the woken frame is drawn: the logos then
    // end at the same time however slow the host is, and with them the
    // frames, pictures and random numbers of the run that follows. A draw
    // thread stuck for long is left to itself.
    if (!Thread::IsClockVirtual())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(DRAWN_FRAME_HOST_SECONDS);
    while (!finished && drawThread->IsRunning() && !drawThread->IsSuspended() &&
           std::chrono::steady_clock::now() < deadline)
        Thread::SleepOffClock(0.1f);
}

float LogoScreen::NextFrameTime(float timerSeconds, float& totalTime)
{
    const float frameTime = timerSeconds - totalTime;
    totalTime = timerSeconds;
    return std::min(frameTime, MAX_FRAME_TIME);
}

void LogoScreen::DrawFrame()
{
    while (!drawThread->IsTerminating())
    {
        const float frameTime = NextFrameTime(threadTimer.GetElapsedSeconds(), totalThreadTime);
        if (!finished && StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, true, false))
        {
            if (!Update(frameTime))
            {
                finished = true;
            }
            else
            {
                GlobalSyncPoint::AcquireRenderLock();
                GraphicsManager& graphics = GraphicsManager::Instance();
                const bool opened = !graphics.inBeginRender;
                if (opened)
                    graphics.BeginRender();
                Render();
                if (opened)
                {
                    graphics.EndRender();
                    graphics.Present();
                    graphics.Sync();
                }
                ++framesDrawn;
                GlobalSyncPoint::ReleaseRenderLock();
            }
        }
        // Once finished there is nothing left to draw: the thread ends
        // instead of waiting to be deleted.
        if (finished)
            break;
        drawThread->Suspend();
    }
    FatalErrorScreen::Instance().isEnabled = true;
}

bool LogoScreen::Update(float dt)
{
    logoTime += dt;
    const bool iconVisible = HBMIcon::Instance().isVisible;
    switch (state)
    {
    case STATE_FADEIN:
        if (logoTime >= fadeTime)
            state = STATE_DISPLAY;
        break;
    case STATE_DISPLAY:
        if (logoTime >= timePerLogo - fadeTime)
            state = STATE_FADEOUT;
        break;
    case STATE_FADEOUT:
        if (logoTime >= timePerLogo)
        {
            // Past the last logo the index stays one beyond it.
            currentLogo = std::min<unsigned>(currentLogo + 1, static_cast<unsigned>(logos.size()));
            if (currentLogo >= logos.size())
            {
                if (waitForFinalBlack <= 1)
                    waitForFinalBlack = 1; // a black frame is still to be drawn
                else if (cancelPossible && !iconVisible)
                    return false;
            }
            else
            {
                if (!iconVisible && cancel)
                    return false;
                logoTime = 0.0f;
                state = STATE_STAY_BLACK;
            }
        }
        break;
    case STATE_STAY_BLACK:
        if (logoTime >= stayBlackTime)
        {
            logoTime = 0.0f;
            state = STATE_FADEIN;
        }
        break;
    }

    WiiInput& input = WiiInput::Instance();
    input.Update(dt);
    const uint32_t pressed = input.GetButtonsTriggered(0);
    if (currentLogo >= numMandatoryLogos && cancelPossible && (pressed & CANCEL_BUTTONS) != 0)
    {
        switch (state)
        {
        case STATE_STAY_BLACK:
            return false;
        case STATE_DISPLAY:
            logoTime = timePerLogo - fadeTime;
            break;
        case STATE_FADEIN:
            // The fade-out starts from the brightness reached.
            logoTime = timePerLogo - logoTime;
            break;
        case STATE_FADEOUT:
            break;
        }
        state = STATE_FADEOUT;
        cancel = true;
    }

    DoResetOrShutdown();
    return true;
}

void LogoScreen::Render()
{
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(true);
    const FRect& screen = Align2d::fullscreenRect;
    render2d.RenderQuad(screen, backColor);

    if (currentLogo < logos.size() && logos[currentLogo])
    {
        // Full height; the width keeps the picture undistorted when the 2D
        // screen's pixels are not those of the window.
        const GraphicsManager& graphics = GraphicsManager::Instance();
        const float scaleX = screen.width / static_cast<float>(graphics.GetWindowWidth());
        const float scaleY = screen.height / static_cast<float>(graphics.GetWindowHeight());
        const float width = screen.width * (scaleY / scaleX);
        render2d.RenderQuad(FRect(screen.x + (screen.width - width) * 0.5f, screen.y, width, screen.height),
                            logos[currentLogo], Color(1.0f, 1.0f, 1.0f, 1.0f), FRect(0.0f, 0.0f, 1.0f, 1.0f),
                            true);
    }

    float alpha = 0.0f;
    switch (state)
    {
    case STATE_FADEIN:
        alpha = 1.0f - logoTime / fadeTime;
        break;
    case STATE_DISPLAY:
        alpha = 0.0f;
        break;
    case STATE_FADEOUT:
        alpha = (logoTime - (timePerLogo - fadeTime)) / fadeTime;
        break;
    case STATE_STAY_BLACK:
        alpha = 1.0f;
        break;
    }
    alpha = std::min(1.0f, std::max(0.0f, alpha));
    if (alpha > FLT_EPSILON)
        render2d.RenderQuad(screen, Color(fadeColor.red, fadeColor.green, fadeColor.blue, alpha));

    HBMIcon::Instance().Render();
    render2d.End();
    if (waitForFinalBlack == 1)
        waitForFinalBlack = 2;
}
