/*
 * Hides a level load behind a picture drawn by a second thread and adds up the progress of nested
 * sections. BeginLoading prepares the picture, the root section and the fade, then starts the
 * alarm; each wake-up lets DrawFrame draw one frame and suspend again. EndLoading stops that
 * thread, keeps a copy of the picture and leaves the fade into the game to RenderFading on the
 * caller's thread. isThreadedRendering says who draws: while it is set, Render and RenderSimple
 * return at once. Both fades share fadingTimer and the screenshot pointer.
 */
#include "Library/Main/LoadingScreen.h"

#include "Library/CommonSettings.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Events/Delegate.h"
#include "Library/File/DataFileSystem.h"
#include "Library/File/wii/StdFile.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Main/wii/HBMIcon.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Math/Vector2.h"
#include "Library/Menu/Cursor.h"
#include "Library/Platform/MemoryTracker.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "Library/Threads/Thread.h"
#include "Library/Util/Color.h"
#include "Library/Util/IRect.h"

#include <algorithm>
#include <cmath>

// Static, so the constructor creates a thread only when none exists, and IsDrawThreadSuspended can
// ask without an instance.
Thread* LoadingScreen::drawThread = nullptr;

namespace
{

const char* const WHEEL_TEXTURE = "<CP>/Menu/Textures/LoadingWheel.tga";
const char* const BACKGROUND_TEXTURE = "<CP>/Menu/Textures/loadingScreen1.tga";
const char* const BACKGROUND_ARCHIVE = "data\\LoadingScreen.dat";
const char* const LEVEL_NAME_FONT = "normal";
constexpr float SOUND_FADE_TIME = 0.3f;
constexpr float OUTLINE_OFFSET = 2.0f;
constexpr float LEVEL_NAME_CHARACTER_SCALE = 1.5f;
constexpr float LAYOUT_WIDTH = 1280.0f;
constexpr float LAYOUT_HEIGHT = 720.0f;
constexpr unsigned TEXTURE_MEMORY_OVERFLOW_ACTION = 7;
// How often the end of a load looks whether the draw thread has stopped.
constexpr float DRAW_THREAD_POLL_MS = 50.0f;

float Clamp01(float value)
{
    return std::min(1.0f, std::max(0.0f, value));
}

Color Black(float alpha)
{
    return Color(0.0f, 0.0f, 0.0f, alpha);
}

Texture* LoadPicture(const char* name)
{
    return TextureManager::Instance().Load(name, 1, false, true, true, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2,
                                           -1, TEXTURE_MEMORY_OVERFLOW_ACTION);
}

// Divides in double and narrows only the quotient, since a large tick count would lose digits as a
// float.
float ProcessorSeconds()
{
    return static_cast<float>(static_cast<double>(PerformanceTimer::GetTicks()) /
                              static_cast<double>(PerformanceTimer::TICKS_PER_SECOND));
}

} // namespace

LoadingScreen::LoadingScreen()
{
    loadingTimer.Start();
    fadingTimer.Start();
    if (!drawThread)
    {
        // The thread runs DrawFrame on this object, so the object must outlive it; the destructor
        // therefore stops the thread before releasing the textures.
        drawThread = new Thread(Delegate<void, void, NullType, NullType>(this, &LoadingScreen::DrawFrame));
        drawThread->SetPriority(Thread::PRIORITY_HIGH);
    }
}

LoadingScreen::~LoadingScreen()
{
    CancelAlarm();
    // The draw thread sleeps between loads: wake it until it has seen the
    // request to stop, then join it.
    stopDrawThread = true;
    if (drawThread)
    {
        // One Resume is not enough: it can land between DrawFrame's test of stopDrawThread and its
        // Suspend and be lost, so it is repeated until the thread has ended.
        while (drawThreadResumed && drawThread->IsRunning())
        {
            drawThread->Resume();
            Thread::Sleep(1.0f);
        }
        delete drawThread;
        drawThread = nullptr;
    }
    // The textures go only after the thread has gone, because DoRender reads both pointers. Exit
    // sets wheel to null, so a reference it dropped is not dropped again here.
    CleanUp();
    if (wheel)
        wheel->RemoveReference();
}

bool LoadingScreen::IsDrawThreadSuspended()
{
    return drawThread && drawThread->IsSuspended();
}

void LoadingScreen::Init()
{
    BeginAllocGroup(ALLOCGROUP_MENU);
    // Up to SECTION_RESERVE nested sections then need no allocation during a load.
    activeSections.reserve(SECTION_RESERVE);
    // The wheel stays loaded between loads, also for RenderSimple, while the background is fetched
    // by BeginLoading and dropped by CleanUp for each load.
    if (!wheel)
        wheel = LoadPicture(WHEEL_TEXTURE);
    EndAllocGroup();
}

void LoadingScreen::Exit()
{
    FreeVector(activeSections);
    if (wheel)
    {
        wheel->RemoveReference();
        wheel = nullptr;
    }
}

void LoadingScreen::BeginLoading(float, const char* name)
{
    // The name is set before the draw thread is started below, as DoRender reads it without a
    // lock.
    levelName = name ? name : "";

    BeginAllocGroup(ALLOCGROUP_MENU);
    PushHint(HEAPHINT_MEM2);
    PushHeapAllocDirection(HEAPALLOC_DIRECTION_RIGHT);
    Cursor::Instance().HideCursor(0.0f);
    DataFileSystem& archives = DataFileSystem::Instance();
    // The archive is open only around the texture load. If it cannot be opened the load is still
    // tried, and the close is skipped.
    const bool archiveOpened =
        archives.Open(BACKGROUND_ARCHIVE, DataFileSystem::OM_LEAVE, DataFileSystem::MH_DEFAULT);
    if (!background)
        background = LoadPicture(BACKGROUND_TEXTURE);
    if (archiveOpened)
        archives.Close(BACKGROUND_ARCHIVE);
    // The heap settings are undone in the reverse order of their pushes, so the caller's own hint
    // and direction are in force again.
    PopHeapAllocDirection();
    PopHint();
    EndAllocGroup();

    isActive = true;
    RunAccount::Instance().LoadingBegun();
    loadingTimer.Start();
    // The root section covers the whole load: with a share of 1.0 its own progress is the total
    // progress.
    PushSection(1.0f);
    isFadingIn = false;
    // Without a kept game frame the loading picture shows at once.
    isFadingOut = screenshot.load() != nullptr;
    fadingTimer.Start();
    SoundEngine::Instance().SetLoadingScreenFactor(0.0f, SOUND_FADE_TIME);
    // Must stay last: from here on the draw thread reads the name, the background, the fade flag
    // and the fade timer set above.
    BeginThreadedRendering();
}

void LoadingScreen::EndLoading()
{
    // The draw thread has to be at rest first, because the next steps draw on this thread and then
    // release the background it uses.
    EndThreadedRendering();
    // Draws the loading picture once more and copies it, so it must come before CleanUp;
    // RenderFading shows this copy after the background is gone.
    MakeScreenshot(true, false);
    PopSection();
    loadingTimer.GetElapsedSeconds();
    CleanUp();
    // isActive stays set here; RenderFading clears it once the screen has reached black.
    isFadingIn = true;
    RunAccount::Instance().LoadingEnded();
    fadingTimer.Start();
    SoundEngine::Instance().SetLoadingScreenFactor(1.0f, SOUND_FADE_TIME);
}

void LoadingScreen::CleanUp()
{
    if (background)
    {
        background->RemoveReference();
        background = nullptr;
    }
}

void LoadingScreen::BeginThreadedRendering()
{
    FatalErrorScreen::Instance().isEnabled = false;
    // Set before the alarm starts, since DrawFrame draws nothing on a wake-up while this is false.
    isThreadedRendering = true;
    HBMIcon::Instance().Reset();
    StartAlarm();
}

void LoadingScreen::EndThreadedRendering()
{
    // The alarm still runs during this wait, so the draw thread goes on drawing the icon until it
    // is hidden; a reset or shutdown request is still served.
    while (HBMIcon::Instance().isVisible)
    {
        DoResetOrShutdown();
        Thread::Sleep(50.0f);
    }
    CancelAlarm();
    Thread::Sleep(1.0f);
    // The alarm is gone, so the draw thread suspends after its current frame.
    // However long the host takes to draw that frame, a run on the virtual
    // clock ends its loading at the same time on it.
    while (drawThreadResumed && drawThread->IsRunning() && !drawThread->IsSuspended())
    {
        DoResetOrShutdown();
        Thread::SleepOffClock(DRAW_THREAD_POLL_MS);
    }
    // Cleared only after the wait, so that Render cannot draw on this thread while the draw thread
    // finishes its last frame.
    isThreadedRendering = false;
    FatalErrorScreen::Instance().isEnabled = true;
}

// The body of the draw thread: one pass per wake-up. A pass that may not draw still handles reset
// and shutdown and then suspends like the others.
void LoadingScreen::DrawFrame()
{
    while (!drawThread->IsTerminating() && !stopDrawThread)
    {
        if (isThreadedRendering && StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, true, false))
        {
            ++drawThreadFramesStarted;
            GlobalSyncPoint::AcquireRenderLock();
            // The frame may already be open, in which case OpenFrame returns false and the picture
            // is drawn into it without closing it. An own frame is closed and synced before the
            // lock is released.
            const bool opened = OpenFrame();
            DoRender();
            if (CommonSettings::Instance().renderMemoryMap)
                MemoryTracker::RenderMemoryMap(true);
            if (opened)
                CloseFrame(true);
            ++drawThreadFramesDrawn;
            GlobalSyncPoint::ReleaseRenderLock();
        }
        DoResetOrShutdown();
        // Tested again because a stop may have been requested during the frame; suspending then
        // would only make the destructor wake the thread once more.
        if (!stopDrawThread)
            drawThread->Suspend();
    }
}

// The result tells who owns the frame: callers close it only on true, so a frame opened elsewhere
// is neither cleared nor presented from here.
bool LoadingScreen::OpenFrame()
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    if (graphics.inBeginRender)
        return false;
    graphics.BeginRender();
    RenderTarget* frameBuffer = graphics.GetFramebufferRenderTarget();
    graphics.ColorRegion(IRect(0, 0, frameBuffer->GetWidth(), frameBuffer->GetHeight()), Color::BLACK);
    return true;
}

void LoadingScreen::CloseFrame(bool sync)
{
    GraphicsManager& graphics = GraphicsManager::Instance();
    graphics.EndRender();
    graphics.Present();
    if (sync)
        graphics.Sync();
}

// Draws from back to front: black, background, level name, wheel, fade, home-menu icon, letterbox
// bars. It runs on the draw thread through DrawFrame and on the calling thread through Render and
// MakeScreenshot.
void LoadingScreen::DoRender()
{
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(true);
    const float seconds = ProcessorSeconds();

    render2d.RenderQuad(Align2d::fullscreenRect, Color::BLACK);

    // The screen is laid out on 1280 x 720.
    const Align2d::ReferenceScreenScope layout(LAYOUT_WIDTH, LAYOUT_HEIGHT, Align2d::currentSize.x,
                                               Align2d::currentSize.y);
    if (background)
    {
        FRect rect = Align2d::ConvertRect(FRect(0.0f, 0.0f, 1280.0f, 720.0f), Align2d::COORD_ALIGN_CENTER,
                                          Align2d::COORD_ALIGN_CENTER, Align2d::SIZE_ALIGN_FULLSCREEN,
                                          Align2d::SIZE_ALIGN_FULLSCREEN);
        rect = Align2d::CorrectRatio(rect);
        render2d.RenderQuad(rect, background, Color::WHITE, static_cast<Vector2*>(nullptr), true);
    }

    // The level name, centred at the top of its rectangle with a black outline.
    TextDisplay& text = TextDisplay::Instance();
    const FRect textRect = Align2d::ConvertRect(FRect(0.0f, 318.0f, 1280.0f, 64.0f),
                                                Align2d::COORD_ALIGN_CENTER, Align2d::COORD_ALIGN_CENTER,
                                                Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM);
    // The converted 1 x 1 rectangle gives the size of one layout unit on the screen, which scales
    // the characters along with the layout.
    const FRect unit = Align2d::ConvertRect(FRect(0.0f, 0.0f, 1.0f, 1.0f), Align2d::COORD_ALIGN_CENTER,
                                            Align2d::COORD_ALIGN_CENTER, Align2d::SIZE_SCALE_UNIFORM,
                                            Align2d::SIZE_SCALE_UNIFORM);
    // The style is pushed and popped around the name so that its scale, font and colours do not
    // leak into later text.
    text.PushStyle();
    text.fontStyle.scaleX = unit.width * LEVEL_NAME_CHARACTER_SCALE;
    text.fontStyle.scaleY = unit.height * LEVEL_NAME_CHARACTER_SCALE;
    text.fontStyle.hasGradient = false;
    text.SetFont(LEVEL_NAME_FONT);
    // Centres the measured width: in a rectangle at 0 that is 1280 wide, a text 400 wide starts at
    // 440.
    const float x = textRect.x + (textRect.width - text.GetTextWidth(levelName.c_str())) * 0.5f;
    const float y = textRect.y;
    text.fontStyle.textColor[0] = text.fontStyle.textColor[1] = Color::BLACK;
    // Four black copies, one towards each diagonal, form the outline. They come before the light
    // text, which has to lie on top.
    for (float dx : {-OUTLINE_OFFSET, OUTLINE_OFFSET})
        for (float dy : {-OUTLINE_OFFSET, OUTLINE_OFFSET})
            text.DrawSimple(x + dx, y + dy, levelName.c_str(), Vector2());
    text.fontStyle.textColor[0] = text.fontStyle.textColor[1] =
        Color(240.0f / 255.0f, 240.0f / 255.0f, 240.0f / 255.0f, 1.0f);
    text.DrawSimple(x, y, levelName.c_str(), Vector2());
    text.PopStyle();

    RenderWheel(seconds);

    if (isFadingOut)
    {
        const float f = fadingTimer.GetElapsedSeconds();
        // Taken from the same reading as the drawing below, so the frame that ends the fade is
        // still drawn, with alpha 0, before the flag is cleared.
        const bool fadeOver = f > FADE_OUT_END;
        if (f < FADE_OUT_TO_BLACK)
        {
            // The last game frame goes to black.
            RenderScreenshot(1.0f);
            // The black grows over the old frame, which hides the loading picture below: at 0.6 s
            // its alpha is 0.6 / 1.2 = 0.5.
            render2d.RenderQuad(Align2d::fullscreenRect, Black(f / FADE_OUT_TO_BLACK));
        }
        else
        {
            // The loading picture comes out of black.
            allowVideos = true;
            // At 1.6 s the alpha is 1 - 0.4 / 0.8 = 0.5. The clamp keeps a late frame, say at 2.4
            // s, at 0 instead of -0.5.
            const float alpha = Clamp01(1.0f - (f - FADE_OUT_TO_BLACK) / (FADE_OUT_END - FADE_OUT_TO_BLACK));
            render2d.RenderQuad(Align2d::fullscreenRect, Black(alpha));
        }
        if (fadeOver)
            isFadingOut = false;
    }

    // Drawn after the fade, so the black does not cover the icon.
    HBMIcon::Instance().Render();
    if (CommonSettings::Instance().letterBox)
        RenderLetterBox();
    render2d.End();
}

void LoadingScreen::RenderWheel(float seconds)
{
    if (!wheel)
        return;
    // Sets its own layout because RenderSimple calls this without the one DoRender sets up.
    const Align2d::ReferenceScreenScope layout(LAYOUT_WIDTH, LAYOUT_HEIGHT, Align2d::currentSize.x,
                                               Align2d::currentSize.y);
    const FRect square = Align2d::ConvertRect(
        FRect(668.0f, 368.0f, 64.0f, 64.0f), Align2d::COORD_ALIGN_CENTER,
        Align2d::COORD_ALIGN_BOTTOMRIGHT_FIXED, Align2d::SIZE_SCALE_UNIFORM, Align2d::SIZE_SCALE_UNIFORM);
    const float cx = square.x + square.width * 0.5f;
    const float cy = square.y + square.height * 0.5f;
    // The time in seconds is used as the angle in radians, so a full turn takes about 6.28 s. The
    // angle depends on the clock alone, so skipped frames do not slow the wheel.
    const float c = std::cos(seconds);
    const float s = std::sin(seconds);
    const float hx = square.width * 0.5f;
    const float hy = square.height * 0.5f;
    const float offsets[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    Vector2 corners[4];
    // Turns each corner offset about the centre. At a quarter turn (c = 0, s = 1) the corner (-hx,
    // -hy) moves to (hy, -hx).
    for (int i = 0; i < 4; ++i)
        corners[i].Set(cx + offsets[i][0] * c - offsets[i][1] * s,
                       cy + offsets[i][0] * s + offsets[i][1] * c);
    // The ratio is corrected after the turn; a stretch applied before it would rotate with the
    // wheel and distort it.
    Align2d::CorrectRatio(corners, 4);
    Vector2 uvs[4] = {Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 1.0f)};
    const Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
    Render2d::Instance().RenderQuad(corners, wheel, colors, uvs, true, nullptr);
}

// percentOfParent is a fraction, not a percentage: 0.25 stands for a quarter of the enclosing
// section.
void LoadingScreen::PushSection(float percentOfParent)
{
    Section section;
    section.percentOfParent = percentOfParent;
    section.current = 0.0f;
    activeSections.push_back(section);
    UpdateProgressBar();
}

void LoadingScreen::PopSection()
{
    if (activeSections.empty())
        return;
    const Section finished = activeSections.back();
    activeSections.pop_back();
    // Popping the outermost section leaves currentProgress at its last value, as there is no
    // parent to credit.
    if (activeSections.empty())
        return;
    // Adds the whole share however far the section got: a parent at 0.5 goes to 0.75 when a child
    // of 0.25 ends, even if that child stood at 0.4.
    activeSections.back().current += finished.percentOfParent;
    UpdateProgressBar();
}

void LoadingScreen::SetProgress(float progress, bool render)
{
    if (!isActive || activeSections.empty())
        return;
    // Replaces the value instead of adding to it, so what finished child sections have credited
    // here is overwritten; the caller's number must include them.
    activeSections.back().current = progress;
    UpdateProgressBar();
    // The observer gets the raw sum, which can pass 1, while currentProgress is clamped to 0..1.
    if (progressObserver)
        progressObserver(CalcProgress(), progressObserverUser);
    if (render && !isThreadedRendering)
        Render();
}

float LoadingScreen::CalcProgress() const
{
    float progress = 0.0f;
    float share = 1.0f;
    for (const Section& section : activeSections)
    {
        // Each level counts by the product of the shares down to it. A root at 0.5 with a child of
        // share 0.25 at 0.4 gives 0.5 + 0.25 * 0.4 = 0.6. Without sections the result is 0.
        share *= section.percentOfParent;
        progress += share * section.current;
    }
    return progress;
}

void LoadingScreen::UpdateProgressBar()
{
    currentProgress = Clamp01(CalcProgress());
}

void LoadingScreen::Render()
{
    if (!isActive || isThreadedRendering)
        return;
    const bool opened = OpenFrame();
    DoRender();
    if (opened)
        CloseFrame(false);
}

void LoadingScreen::RenderSimple(bool drawScreenshot)
{
    // Refused from BeginLoading until RenderFading clears isActive, so the waiting frame does not
    // replace the loading picture.
    if (isActive || isThreadedRendering)
        return;
    const bool opened = OpenFrame();
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(true);
    if (drawScreenshot)
        RenderScreenshot(0.5f);
    RenderWheel(ProcessorSeconds());
    if (HBMIcon::Instance().isVisible)
        HBMIcon::Instance().Render();
    render2d.End();
    if (opened)
        CloseFrame(false);
}

void LoadingScreen::RenderFading()
{
    if (!isFadingIn)
        return;
    const float f = fadingTimer.GetElapsedSeconds();
    // A long frame can jump past the second phase, so the end sets isActive and allowVideos itself
    // as well.
    if (f > FADE_IN_END)
    {
        isFadingIn = false;
        isActive = false;
        allowVideos = true;
        // Forgets the old picture; unless MakeScreenshot runs again, the next BeginLoading finds
        // null and starts without a fade.
        screenshot = nullptr;
        RunAccount::Instance().LoadingIdle();
        return;
    }

    // When the caller already has a frame open, the fade is drawn over what it holds, and
    // presenting is left to the caller.
    const bool opened = OpenFrame();
    Render2d& render2d = Render2d::Instance();
    render2d.Begin(true);
    if (f < FADE_IN_TO_BLACK)
    {
        // The loading picture goes to black.
        RenderScreenshot(1.0f);
        // At 0.15 s the alpha is 0.15 / 0.3 = 0.5.
        render2d.RenderQuad(Align2d::fullscreenRect, Black(f / FADE_IN_TO_BLACK));
    }
    else
    {
        // The game comes out of black.
        isActive = false;
        allowVideos = true;
        // From full black at 0.3 s down to none at 1 s: at 0.65 s the alpha is 1 - 0.35 / 0.7 =
        // 0.5.
        const float alpha = Clamp01(1.0f - (f - FADE_IN_TO_BLACK) / (FADE_IN_END - FADE_IN_TO_BLACK));
        render2d.RenderQuad(Align2d::fullscreenRect, Black(alpha));
    }
    if (CommonSettings::Instance().letterBox)
        RenderLetterBox();
    render2d.End();
    if (opened)
        CloseFrame(false);
}

void LoadingScreen::MakeScreenshot(bool drawLoadingPicture, bool skipCopy)
{
    // Set even when the copy is skipped, so the target's present content then serves as the
    // picture to fade from. Without a target this is null and the next load starts without a fade.
    screenshot = screenshotTarget;
    if (!skipCopy)
    {
        bool opened = false;
        if (drawLoadingPicture)
        {
            opened = OpenFrame();
            DoRender();
        }
        GraphicsManager& graphics = GraphicsManager::Instance();
        RenderTarget* frameBuffer = graphics.GetFramebufferRenderTarget();
        // Copied before CloseFrame, while the finished picture is still in the frame buffer and
        // not yet presented.
        if (screenshot.load())
            graphics.CopyToRenderTarget(screenshot,
                                        IRect(0, 0, frameBuffer->GetWidth(), frameBuffer->GetHeight()),
                                        Vector2(0.0f, 0.0f), false, false, Color::BLACK);
        if (opened)
            CloseFrame(false);
    }
    // Videos stay blocked until one of the fades has passed its black point.
    allowVideos = false;
}

void LoadingScreen::RenderScreenshot(float alpha)
{
    // The shared pointer is read once into a local, so the null test holds for the uses below even
    // if another thread clears it.
    RenderTarget* target = screenshot;
    if (!target)
        return;
    Render2d::Instance().RenderQuad(
        FRect(0.0f, 0.0f, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight())),
        target->GetTexture(), Color(1.0f, 1.0f, 1.0f, alpha), static_cast<Vector2*>(nullptr), false);
}

void LoadingScreen::RenderLetterBox()
{
    const float w = Align2d::currentSize.x;
    const float h = Align2d::currentSize.y;
    const float aspect = CommonSettings::Instance().letterBoxAspect;
    Render2d& render2d = Render2d::Instance();
    // A screen narrower than the wanted aspect gets bars above and below: 640 x 480 at 16:9 shows
    // 360 lines, so each bar is 60 high. The test on h avoids dividing by zero.
    if (h > 0.0f && w / h < aspect)
    {
        const float bar = 0.5f * (h - w / aspect);
        render2d.RenderQuad(FRect(0.0f, 0.0f, w, bar), Color::BLACK);
        render2d.RenderQuad(FRect(0.0f, h - bar, w, bar), Color::BLACK);
    }
    else
    {
        // A wider screen gets bars left and right: 1000 x 500 at an aspect of 1.6 keeps 800, so
        // each bar is 100 wide. At an exact match the bars have no width.
        const float bar = 0.5f * (w - aspect * h);
        render2d.RenderQuad(FRect(0.0f, 0.0f, bar, h), Color::BLACK);
        render2d.RenderQuad(FRect(w - bar, 0.0f, bar, h), Color::BLACK);
    }
}
