/*
 * Drives the loading screen through progress sections, threaded drawing, fades and its simple
 * frames, and checks the recorded quads, text primitives and counters. Time comes from a virtual
 * clock: a test moves it by one draw period, the draw thread draws a frame, and the test reads the
 * records once that thread is suspended again. After loading, the test thread renders the fade-in
 * itself. The loading screen and the managers around it are shared singletons, so the fixture
 * resets them before and after each test.
 */
#include "Library/Main/LoadingScreen.h"

#include "Console/GX/GX.h"
#include "Console/OS/OS.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderTarget.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Main/wii/HBMIcon.h"
#include "Library/Menu/Cursor.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Threads/GlobalSyncPoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include "tests/Support/SoundTestSupport.h"
#include "tests/Support/TestFont.h"

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace
{

// Waits (bounded, in real time) for a condition another thread makes true.
bool WaitUntil(const std::function<bool()>& condition)
{
    // Measured in real time, because nothing moves the virtual clock during the wait. The limit
    // turns a condition that never comes true into a failed check instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Compares without tolerance, so a rectangle that differs only by rounding does not count as
// full-screen.
bool IsFullScreen(const FRect& r)
{
    const FRect& s = Align2d::fullscreenRect;
    return r.x == s.x && r.y == s.y && r.width == s.width && r.height == s.height;
}

// The alpha of a frame's black overlay: its last quad when that is an
// untextured full-screen quad (after the black background of a loading frame).
std::optional<float> OverlayAlpha(const std::vector<Render2d::Quad>& quads, size_t firstOverlay = 1)
{
    // firstOverlay is the number of quads that must come before an overlay. With the default 1, a
    // frame holding nothing but its black background gives no overlay instead of having that
    // background taken for one; with 0, a lone quad can count.
    if (quads.size() < firstOverlay + 1)
        return std::nullopt;
    const Render2d::Quad& last = quads.back();
    if (last.texture || last.freeQuad || !IsFullScreen(last.rect))
        return std::nullopt;
    return last.color.alpha;
}

// Compares texture addresses, so a null texture would match any untextured quad.
bool Draws(const std::vector<Render2d::Quad>& quads, const Texture* texture)
{
    for (const Render2d::Quad& q : quads)
        if (q.texture == texture)
            return true;
    return false;
}

class LoadingScreenTest : public ::testing::Test
{
protected:
    // As a member it exists before SetUp and until after TearDown, so the sound engine is still
    // there when TearDown ends a load, which changes the loading screen's sound factor.
    ScopedSoundEngine sound;
    void SetUp() override
    {
        OSSetVirtualClock(true);
        // The setting is shared with other tests, so the old value is kept for TearDown to put
        // back.
        savedLetterBox = CommonSettings::Instance().letterBox;
        CommonSettings::Instance().letterBox = false;
        screenshotTarget.SetTexture(&screenshotTexture);
        // The fixture keeps ownership of the font. TearDown calls TextDisplay's Exit before the
        // member is destroyed, so no pointer to a dead font is used there.
        TextDisplay::Instance().AddFont("normal", font.get());
        Reset();
    }
    void TearDown() override
    {
        // A test may leave its load running, on purpose or because an ASSERT ended it early.
        // EndLoading stops the threaded rendering but starts the fade-in, which the next step has
        // to finish.
        if (screen.isThreadedRendering)
            screen.EndLoading();
        if (screen.isFadingIn)
        {
            // The fade-in lasts 1 second, so 1.1 seconds lies past its end and RenderFading can
            // finish it.
            OSAdvanceVirtualClock(OSSecondsToTicks(1.1));
            screen.RenderFading();
        }
        Reset();
        TextDisplay::Instance().Exit();
        CommonSettings::Instance().letterBox = savedLetterBox;
        // Comes last, because ending the fade above depends on moving the virtual clock.
        OSSetVirtualClock(false);
    }
    // Puts the screen back to idle by setting its fields directly, and throws away recorded quads
    // and primitives so that a test sees only its own drawing. It must not run while the draw
    // thread is at work on the same fields, which is why TearDown ends loading first.
    void Reset()
    {
        // The target, and a picture kept in it, are members of the fixture, so the long-lived
        // screen must let go of them before the fixture is destroyed.
        screen.SetScreenshotTarget(nullptr);
        screen.screenshot = nullptr;
        screen.activeSections.clear();
        screen.currentProgress = 0.0f;
        screen.isActive = false;
        screen.allowVideos = true;
        Render2d::Instance().TakeQuads();
        GXHostTakePrimitives();
    }
    // Moves the clock to the next alarm and waits until the draw thread has
    // drawn that frame and waits again; returns the frame's quads.
    std::vector<Render2d::Quad> NextThreadFrame()
    {
        // Read before the clock moves, since the thread may finish its frame right after that.
        const int before = screen.drawThreadFramesDrawn;
        OSAdvanceVirtualClock(OSSecondsToTicks(LoadingScreen::DRAW_PERIOD));
        EXPECT_TRUE(WaitUntil(
            [&] {
                // Both parts are needed: the count shows that exactly one frame was drawn, and the
                // suspended state that the thread is no longer drawing while the records are taken
                // below.
                return screen.drawThreadFramesDrawn == before + 1 && LoadingScreen::IsDrawThreadSuspended();
            }));
        frameLog = GXHostTakePrimitives();
        return Render2d::Instance().TakeQuads();
    }

    // The glyph triangle lists of a frame's primitives.
    static std::vector<GXPrimitiveRecord> TextLists(const GXPrimitiveRecords& log)
    {
        std::vector<GXPrimitiveRecord> lists;
        // A glyph is two triangles, so its list length is a multiple of 6. The last condition
        // drops lists whose first texture coordinate is 0, so the test font's glyphs must not
        // begin at the left edge of their texture.
        for (const GXPrimitiveRecord& primitive : log)
            if (primitive.immediate && primitive.type == GX_TRIANGLES && !primitive.vertices.empty() &&
                primitive.vertices.size() % 6 == 0 && primitive.vertices[0].texCoord[0][0] > 0.0f)
                lists.push_back(primitive);
        return lists;
    }

    LoadingScreen& screen = LoadingScreen::Instance();
    std::unique_ptr<Font> font = MakeTestFont();
    // Primitives of the frame last drawn through NextThreadFrame, which itself returns only the
    // quads.
    GXPrimitiveRecords frameLog;
    Texture screenshotTexture{"screenshot", 640, 480};
    RenderTarget screenshotTarget{640, 480};
    bool savedLetterBox = true;
};

TEST_F(LoadingScreenTest, NestedSectionsGiveTheWeightedProgress)
{
    // Set by hand, because progress is ignored while the screen is inactive and BeginLoading would
    // start the draw thread.
    screen.isActive = true;
    screen.PushSection(1.0f);
    screen.SetProgress(0.4f, false);
    screen.PushSection(0.5f);
    screen.SetProgress(0.5f, false);
    // The inner section covers 0.5 of the outer one and is half done: 0.4 + 0.5 * 0.5 = 0.65.
    EXPECT_FLOAT_EQ(screen.CalcProgress(), 0.65f);
    EXPECT_FLOAT_EQ(screen.currentProgress, 0.65f);
    // A popped section counts as complete, however far it had got: 0.4 + 0.5 = 0.9.
    screen.PopSection();
    EXPECT_FLOAT_EQ(screen.currentProgress, 0.9f);
    // The last pop leaves no section and the progress as it was.
    screen.PopSection();
    EXPECT_TRUE(screen.activeSections.empty());
    EXPECT_FLOAT_EQ(screen.currentProgress, 0.9f);
}

TEST_F(LoadingScreenTest, SetProgressWhileInactiveDoesNothing)
{
    screen.PushSection(1.0f);
    const int presents = GraphicsManager::Instance().presentCount;
    // The section itself was accepted while inactive; only its progress is refused. The true flag
    // asks for a frame, and that is ignored too.
    screen.SetProgress(0.7f, true);
    EXPECT_EQ(screen.activeSections[0].current, 0.0f);
    EXPECT_EQ(screen.currentProgress, 0.0f);
    EXPECT_EQ(GraphicsManager::Instance().presentCount, presents);
}

TEST_F(LoadingScreenTest, SetProgressCanDrawAFrameWhenNoDrawThreadRuns)
{
    screen.isActive = true;
    screen.PushSection(1.0f);
    const int presents = GraphicsManager::Instance().presentCount;
    // Without a draw thread the calling thread draws, so the frame is already presented when
    // SetProgress returns.
    screen.SetProgress(0.5f, true);
    EXPECT_EQ(GraphicsManager::Instance().presentCount, presents + 1);
    EXPECT_FALSE(Render2d::Instance().TakeQuads().empty());
}

TEST_F(LoadingScreenTest, WithoutAKeptFrameLoadingStartsWithThePictureAndTheLevelName)
{
    // Reset left no screenshot target, so there is no game frame to fade out from and the picture
    // appears at once, without a black overlay.
    screen.BeginLoading(0.0f, "Level 1");
    EXPECT_TRUE(screen.IsActive());
    EXPECT_TRUE(screen.isThreadedRendering);
    EXPECT_FALSE(screen.isFadingOut);
    EXPECT_FALSE(FatalErrorScreen::Instance().isEnabled);
    EXPECT_FALSE(Cursor::Instance().IsVisible());
    EXPECT_EQ(SoundEngine::Instance().loadingScreenFactor.GetRequestedValue(), 0.0f);
    EXPECT_FLOAT_EQ(FadeSeconds(SoundEngine::Instance().loadingScreenFactor), 0.3f);
    ASSERT_EQ(screen.activeSections.size(), 1u);
    ASSERT_NE(screen.background, nullptr);

    const int iconUpdates = HBMIcon::Instance().updateCount;
    const int iconRenders = HBMIcon::Instance().renderCount;
    const std::vector<Render2d::Quad> quads = NextThreadFrame();
    EXPECT_FALSE(OverlayAlpha(quads).has_value());
    EXPECT_TRUE(Draws(quads, screen.background));
    EXPECT_EQ(quads[0].color.alpha, 1.0f); // the black background first
    // The picture: landscape, centred on the screen.
    for (const Render2d::Quad& q : quads)
    {
        // The Draws check above fails if no quad has this texture, so the loop cannot pass by
        // matching nothing.
        if (q.texture != screen.background)
            continue;
        EXPECT_GT(q.rect.width, q.rect.height);
        EXPECT_NEAR(q.rect.x + q.rect.width * 0.5f, Align2d::currentSize.x * 0.5f, 0.01f);
        EXPECT_NEAR(q.rect.y + q.rect.height * 0.5f, Align2d::currentSize.y * 0.5f, 0.01f);
    }
    EXPECT_GT(HBMIcon::Instance().updateCount, iconUpdates);
    EXPECT_EQ(HBMIcon::Instance().renderCount, iconRenders + 1);

    // The name: four black copies around it, then the name itself in light
    // grey, each one triangle list of its six glyphs in the "normal" font.
    const std::vector<GXPrimitiveRecord> texts = TextLists(frameLog);
    // Must be an ASSERT, because the code below indexes up to texts[4].
    ASSERT_EQ(texts.size(), 5u);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(texts[i].vertices.size(), 36u) << "\"Level 1\": six glyphs";
    // The copies lie 2 layout pixels around it, as the ratio correction
    // places them on the frame: the same distance each way.
    const float dx = std::abs(texts[0].vertices[0].position[0] - texts[4].vertices[0].position[0]);
    const float dy = std::abs(texts[0].vertices[0].position[1] - texts[4].vertices[0].position[1]);
    EXPECT_GT(dx, 1.0f);
    EXPECT_LT(dx, 2.5f);
    EXPECT_GT(dy, 1.0f);
    EXPECT_LT(dy, 2.5f);
    for (int i = 0; i < 4; ++i)
    {
        // Colours are packed as red, green, blue, alpha from the highest byte down, so this is
        // opaque black.
        EXPECT_EQ(texts[i].vertices[0].color[0], 0x000000FFu);
        // Only the distance is compared, not its sign, since the copies lie on different sides of
        // the name.
        EXPECT_NEAR(std::abs(texts[i].vertices[0].position[0] - texts[4].vertices[0].position[0]), dx, 0.01f);
        EXPECT_NEAR(std::abs(texts[i].vertices[0].position[1] - texts[4].vertices[0].position[1]), dy, 0.01f);
    }
    EXPECT_EQ(texts[4].vertices[0].color[0], 0xF0F0F0FFu);

    screen.EndLoading();
    EXPECT_FALSE(screen.isThreadedRendering);
    EXPECT_TRUE(FatalErrorScreen::Instance().isEnabled);
    // The fade-in starts even though no final picture could be kept without a screenshot target.
    EXPECT_TRUE(screen.isFadingIn);
    EXPECT_EQ(screen.background, nullptr);
    EXPECT_TRUE(screen.activeSections.empty());
    EXPECT_EQ(SoundEngine::Instance().loadingScreenFactor.GetRequestedValue(), 1.0f);
}

TEST_F(LoadingScreenTest, ANullLevelNameDrawsAnEmptyText)
{
    screen.BeginLoading(0.0f, nullptr);
    // Called to fill frameLog; the returned quads are not needed. It also checks that a frame
    // really was drawn, so the empty list below means something.
    NextThreadFrame();
    EXPECT_TRUE(TextLists(frameLog).empty()) << "an empty text draws no glyph";
}

TEST_F(LoadingScreenTest, TheDrawThreadDrawsOnlyUnderTheRenderLock)
{
    screen.BeginLoading(0.0f, "Level 2");
    const int drawn = screen.drawThreadFramesDrawn;
    const int started = screen.drawThreadFramesStarted;
    const int presents = GraphicsManager::Instance().presentCount;

    // Taken before the clock moves, so that the thread starts its frame but is held up before it
    // draws.
    GlobalSyncPoint::AcquireRenderLock();
    OSAdvanceVirtualClock(OSSecondsToTicks(LoadingScreen::DRAW_PERIOD));
    // Waits for the started count, since the drawn count cannot rise while this thread holds the
    // lock.
    ASSERT_TRUE(WaitUntil([&] { return screen.drawThreadFramesStarted == started + 1; }));
    // The thread has begun its frame and waits for the lock this thread holds.
    EXPECT_EQ(screen.drawThreadFramesDrawn, drawn);
    EXPECT_EQ(GraphicsManager::Instance().presentCount, presents);
    EXPECT_TRUE(Render2d::Instance().TakeQuads().empty());
    // Must come before the next wait, which would otherwise run to its limit.
    GlobalSyncPoint::ReleaseRenderLock();

    ASSERT_TRUE(WaitUntil([&] { return screen.drawThreadFramesDrawn == drawn + 1; }));
    EXPECT_EQ(GraphicsManager::Instance().presentCount, presents + 1);
    // The drawn count alone does not show that the thread is back at rest, so the test waits for
    // that as well before it ends.
    ASSERT_TRUE(WaitUntil([] { return LoadingScreen::IsDrawThreadSuspended(); }));
}

TEST_F(LoadingScreenTest, TheKeptGameFrameFadesToBlackAndThePictureComesOutOfBlackUntilTwoSeconds)
{
    screen.SetScreenshotTarget(&screenshotTarget);
    const int copies = GraphicsManager::Instance().copyToRenderTargetCount;
    screen.MakeScreenshot(false, false);
    EXPECT_EQ(GraphicsManager::Instance().copyToRenderTargetCount, copies + 1);
    EXPECT_FALSE(screen.allowVideos);

    screen.BeginLoading(0.0f, "Level 3");
    // A kept game frame is what makes loading begin with a fade-out.
    ASSERT_TRUE(screen.isFadingOut);
    // The expected times assume a draw period of 0.05 seconds, so 43 frames reach 2.15 seconds,
    // just past the end of the fade.
    for (int k = 1; k <= 43; ++k)
    {
        const float f = 0.05f * static_cast<float>(k);
        const std::vector<Render2d::Quad> quads = NextThreadFrame();
        const std::optional<float> alpha = OverlayAlpha(quads);
        // Frame 41, at 2.05 seconds, is the first past the end and still draws its overlay, at
        // alpha 0. From frame 42 on there is none.
        if (k <= 41)
        {
            ASSERT_TRUE(alpha.has_value()) << k;
            // The overlay rises to black in 1.2 seconds and clears in 0.8. Frame 12 is at 0.6
            // seconds and expects 0.5; frame 32 is at 1.6 seconds and expects 1 - 0.4 / 0.8 = 0.5.
            // The max holds frame 41 at 0 where the formula would go negative.
            const float expected = f < 1.2f ? f / 1.2f : std::max(0.0f, 1.0f - (f - 1.2f) / 0.8f);
            EXPECT_NEAR(*alpha, expected, 1e-4f) << k;
        }
        else
        {
            EXPECT_FALSE(alpha.has_value()) << k; // the fade-out is over after 2 s
        }
        // The pictures change behind full black at 1.2 seconds, which is frame 24. Frames 23 to 25
        // are not tied to either picture, so a frame's difference at the change is allowed.
        if (k < 23)
        {
            EXPECT_TRUE(Draws(quads, &screenshotTexture)) << k;
            EXPECT_FALSE(screen.allowVideos) << k;
        }
        if (k > 25)
        {
            EXPECT_FALSE(Draws(quads, &screenshotTexture)) << k;
            EXPECT_TRUE(screen.allowVideos) << k;
        }
    }
    EXPECT_FALSE(screen.isFadingOut);
}

TEST_F(LoadingScreenTest, AfterLoadingTheFramesFadeThroughBlackIntoTheGame)
{
    screen.SetScreenshotTarget(&screenshotTarget);
    screen.BeginLoading(0.0f, "Level 4");
    NextThreadFrame();
    const int copies = GraphicsManager::Instance().copyToRenderTargetCount;
    screen.EndLoading();
    // The final loading picture is drawn and kept.
    EXPECT_EQ(GraphicsManager::Instance().copyToRenderTargetCount, copies + 1);
    EXPECT_EQ(screen.screenshot.load(), &screenshotTarget);
    // Drops the quads of the final loading picture, so that the first pass of the loop sees only
    // what RenderFading draws.
    Render2d::Instance().TakeQuads();

    for (int k = 1; k <= 21; ++k)
    {
        OSAdvanceVirtualClock(OSSecondsToTicks(0.05));
        screen.RenderFading();
        const float f = 0.05f * static_cast<float>(k);
        const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
        // No black background has to come first here, so even a single quad can be the overlay.
        const std::optional<float> alpha = OverlayAlpha(quads, 0);
        if (k <= 20)
        {
            ASSERT_TRUE(alpha.has_value()) << k;
            // Black is reached after 0.3 seconds and clears in 0.7. Frame 3 is at 0.15 seconds and
            // expects 0.5; frame 13 is at 0.65 seconds and expects 1 - 0.35 / 0.7 = 0.5.
            const float expected = f < 0.3f ? f / 0.3f : std::max(0.0f, 1.0f - (f - 0.3f) / 0.7f);
            EXPECT_NEAR(*alpha, expected, 1e-4f) << k;
        }
        // The kept picture gives way to the game at full black. Frame 6 falls right on that
        // moment, 0.3 seconds, and is left unchecked; after it the screen is no longer active
        // although the fade goes on.
        if (k < 6)
        {
            EXPECT_TRUE(screen.IsActive()) << k;
            EXPECT_TRUE(Draws(quads, &screenshotTexture)) << k;
        }
        if (k > 6)
        {
            EXPECT_FALSE(screen.IsActive()) << k;
        }
        if (k == 21)
        {
            EXPECT_TRUE(quads.empty());
        }
    }
    // Idle one second after loading ended.
    EXPECT_FALSE(screen.isFadingIn);
    EXPECT_FALSE(screen.IsActive());
    EXPECT_TRUE(screen.allowVideos);
    EXPECT_EQ(screen.screenshot.load(), nullptr);
}

TEST_F(LoadingScreenTest, MakeScreenshotWithTheSkipFlagCopiesNothing)
{
    screen.SetScreenshotTarget(&screenshotTarget);
    const int copies = GraphicsManager::Instance().copyToRenderTargetCount;
    screen.MakeScreenshot(true, true);
    EXPECT_EQ(GraphicsManager::Instance().copyToRenderTargetCount, copies);
    // Videos are held back even when no picture is copied.
    EXPECT_FALSE(screen.allowVideos);
    EXPECT_TRUE(Render2d::Instance().TakeQuads().empty());
}

TEST_F(LoadingScreenTest, TheSimpleFrameDrawsOnlyWhileIdle)
{
    screen.SetScreenshotTarget(&screenshotTarget);
    // Gives the simple frame a kept picture to draw, which Reset had cleared.
    screen.MakeScreenshot(false, false);
    screen.RenderSimple(true);
    std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
    // The black frame-buffer region, then the screenshot (no wheel picture loaded).
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].texture, nullptr);
    EXPECT_FLOAT_EQ(quads[0].color.red, 0.0f);
    EXPECT_EQ(quads[1].texture, &screenshotTexture);
    // At half alpha the picture lets the black region below it show through, so the order of the
    // two quads matters.
    EXPECT_FLOAT_EQ(quads[1].color.alpha, 0.5f);

    screen.isActive = true;
    screen.RenderSimple(true);
    EXPECT_TRUE(Render2d::Instance().TakeQuads().empty());
}

TEST_F(LoadingScreenTest, TheWheelTurnsAboutItsOwnCentre)
{
    // Other suites leave another screen size and window behind; these are
    // set here (no ratio correction) and given back.
    struct ScreenBack
    {
        GraphicsManager& graphics = GraphicsManager::Instance();
        Vector2 size = Align2d::currentSize;
        int windowWidth = graphics.GetWindowWidth();
        int windowHeight = graphics.GetWindowHeight();
        // Runs on every way out of the test, also when a failed ASSERT returns early.
        ~ScreenBack()
        {
            Align2d::SetCurrentSize(size.x, size.y);
            graphics.SetWindowSize(windowWidth, windowHeight);
        }
    } screenBack;
    const RenderTarget* framebuffer = screenBack.graphics.GetFramebufferRenderTarget();
    screenBack.graphics.SetWindowSize(framebuffer->GetWidth(), framebuffer->GetHeight());
    Align2d::SetCurrentSize(640.0f, 480.0f);
    // The fixture does not load the wheel. Exit at the end releases it again, because the simple
    // frame test counts on a frame without one.
    screen.Init();
    ASSERT_NE(screen.wheel, nullptr);
    const auto wheelQuad = [&]
    {
        screen.RenderSimple(false);
        const std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
        for (const Render2d::Quad& q : quads)
            if (q.texture == screen.wheel)
                return std::optional<Render2d::Quad>(q);
        // Spelled out as a full optional, since both returns of the lambda must have the same
        // type.
        return std::optional<Render2d::Quad>();
    };
    const std::optional<Render2d::Quad> first = wheelQuad();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->freeQuad);
    EXPECT_EQ(first->color, Color::WHITE);
    const Vector2 size = Align2d::currentSize;
    // The rectangle of a turned quad holds its bounds, and the centre of a square's bounds is the
    // square's own centre at any angle.
    const float cx = first->rect.x + first->rect.width * 0.5f;
    const float cy = first->rect.y + first->rect.height * 0.5f;
    // Centred across; its square (64 layout units, half that on this screen)
    // keeps its bottom 720 - 432 layout units above the screen's bottom edge.
    ASSERT_EQ(size, Vector2(640.0f, 480.0f));
    EXPECT_NEAR(cx, size.x * 0.5f, 0.01f);
    // Gives 480 - 288 - 16 = 176, where 16 is half the side of the 32-pixel square.
    EXPECT_NEAR(cy, size.y - 288.0f - 16.0f, 0.01f);

    // A third of a second on: turned (its bounds change) about the same centre.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.33));
    const std::optional<Render2d::Quad> later = wheelQuad();
    ASSERT_TRUE(later.has_value());
    EXPECT_NEAR(later->rect.x + later->rect.width * 0.5f, cx, 0.01f);
    EXPECT_NEAR(later->rect.y + later->rect.height * 0.5f, cy, 0.01f);
    // The bounds of a 32-pixel square are 32 wide when it is upright and up to about 45 when
    // turned, so a different width shows that the angle has changed.
    EXPECT_GT(std::abs(later->rect.width - first->rect.width), 0.5f);
    screen.Exit();
    EXPECT_EQ(screen.wheel, nullptr);
}

TEST_F(LoadingScreenTest, LetterBoxBarsNarrowTheScreenToTheAspect)
{
    const Vector2 saved = Align2d::currentSize;
    Align2d::SetCurrentSize(640.0f, 480.0f);
    // Draws the bars although the fixture has switched the letterBox setting off, so checking that
    // setting is left to the caller.
    screen.RenderLetterBox();
    std::vector<Render2d::Quad> quads = Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 2u);
    // A width of 640 at 16:9 needs a height of 360. The remaining 120 make two bars of 60, the
    // lower one starting at 480 - 60 = 420.
    EXPECT_FLOAT_EQ(quads[0].rect.height, 60.0f);
    EXPECT_FLOAT_EQ(quads[1].rect.y, 420.0f);

    Align2d::SetCurrentSize(1000.0f, 500.0f); // wider than 16:9: bars left and right
    screen.RenderLetterBox();
    quads = Render2d::Instance().TakeQuads();
    ASSERT_EQ(quads.size(), 2u);
    // A height of 500 at 16:9 needs a width of about 888.9, which leaves about 55.6 for each side
    // bar.
    EXPECT_NEAR(quads[0].rect.width, 0.5f * (1000.0f - 500.0f * 16.0f / 9.0f), 1e-3f);
    Align2d::SetCurrentSize(saved.x, saved.y);
}

} // namespace
