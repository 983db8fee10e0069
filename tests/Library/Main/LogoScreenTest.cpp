#include "Library/Main/LogoScreen.h"

#include "Console/DVD/DVD.h"
#include "Console/OS/OS.h"
#include "Console/WPAD/WPAD.h"
#include "Console/WPAD/WPADHost.h"
#include "Library/File/FileSystem.h"
#include "Library/Graphics/2d/Align2d.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Texture.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Platform/HostFrame.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr float kStep = 0.05f;

struct Transition
{
    float time;
    LogoScreen::State state;
    unsigned logo;
};

class LogoScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WPADHostReset();
        WiiInput::Instance().Exit();
        WiiInput::Instance().Init();
        WPADHostConnect(0);
        LogoScreen::logos.clear();
        LogoScreen::cancelPossible = false;
        LogoScreen::finished = false;
        Render2d::Instance().TakeQuads();
    }
    void TearDown() override
    {
        screen.OnExit();
        LogoScreen::cancelPossible = false;
        WiiInput::Instance().Exit();
        WPADHostReset();
    }
    void AddLogos(int count)
    {
        for (int i = 0; i < count; ++i)
            LogoScreen::logos.push_back(new Texture(("logo" + std::to_string(i)).c_str(), 256, 256));
    }
    // Runs the sequence as the draw thread would, one step per frame; the
    // initialisation ends (End is called) at `initSeconds`. Returns the time
    // at which Update returned false, or nothing within `limit` seconds.
    std::optional<float> Run(float initSeconds, float limit, float from = 0.0f)
    {
        for (float t = from + kStep; t < limit; t += kStep)
        {
            if (t >= initSeconds)
                LogoScreen::cancelPossible = true;
            const LogoScreen::State before = screen.state;
            const unsigned logo = screen.currentLogo;
            if (!screen.Update(kStep))
                return t;
            if (screen.state != before || screen.currentLogo != logo)
                transitions.push_back({t, screen.state, screen.currentLogo});
            screen.Render();
            lastQuads = Render2d::Instance().TakeQuads();
            now = t;
        }
        return std::nullopt;
    }
    const Transition* Find(LogoScreen::State state, unsigned logo) const
    {
        for (const Transition& t : transitions)
            if (t.state == state && t.logo == logo)
                return &t;
        return nullptr;
    }

    LogoScreen screen;
    std::vector<Transition> transitions;
    std::vector<Render2d::Quad> lastQuads;
    float now = 0.0f;
};

TEST_F(LogoScreenTest, TwoLogosFadeInShowFadeOutAndPauseOnBlack)
{
    AddLogos(2);
    const std::optional<float> end = Run(1.0f, 20.0f);
    ASSERT_TRUE(end.has_value());
    const struct
    {
        LogoScreen::State state;
        unsigned logo;
        float time;
    } expected[] = {
        {LogoScreen::STATE_DISPLAY, 0, 0.4f},    {LogoScreen::STATE_FADEOUT, 0, 2.1f},
        {LogoScreen::STATE_STAY_BLACK, 1, 2.5f}, {LogoScreen::STATE_FADEIN, 1, 2.8f},
        {LogoScreen::STATE_DISPLAY, 1, 3.2f},    {LogoScreen::STATE_FADEOUT, 1, 4.9f},
    };
    // Each phase ends on the first frame at or past its time; frames that end a
    // phase late push the later ones back by as much (at most a frame each).
    for (const auto& e : expected)
    {
        const Transition* t = Find(e.state, e.logo);
        ASSERT_NE(t, nullptr) << e.state << " " << e.logo;
        EXPECT_GE(t->time, e.time - 1e-3f) << e.state << " " << e.logo;
        EXPECT_LE(t->time, e.time + 2 * kStep + 1e-3f) << e.state << " " << e.logo;
    }
    // Logo 1 has faded out at 5.3 s; one black frame follows, then the end.
    const Transition* last = Find(LogoScreen::STATE_FADEOUT, 2);
    ASSERT_NE(last, nullptr);
    EXPECT_GE(last->time, 5.3f - 1e-3f);
    EXPECT_LE(last->time, 5.3f + 2 * kStep + 1e-3f);
    EXPECT_NEAR(*end, last->time + kStep, 1e-3f);
    EXPECT_EQ(screen.waitForFinalBlack, 2u);
}

TEST_F(LogoScreenTest, TheFadeOverlayFollowsThePhase)
{
    AddLogos(2);
    Run(1.0f, 0.21f); // halfway through the fade-in
    ASSERT_GE(lastQuads.size(), 3u);
    EXPECT_EQ(lastQuads[1].texture, LogoScreen::logos[0]);
    EXPECT_NEAR(lastQuads.back().color.alpha, 0.5f, 0.01f);
    Run(1.0f, 1.01f, now); // shown: no overlay
    EXPECT_EQ(lastQuads.size(), 2u);
    Run(1.0f, 2.61f, now); // the black pause: the next logo under a full overlay
    ASSERT_EQ(lastQuads.size(), 3u);
    EXPECT_EQ(lastQuads[1].texture, LogoScreen::logos[1]);
    EXPECT_EQ(lastQuads[2].color.alpha, 1.0f);
}

TEST_F(LogoScreenTest, WithALongInitialisationTheScreenStaysBlackUntilEnd)
{
    AddLogos(2);
    EXPECT_FALSE(Run(100.0f, 10.0f).has_value());
    EXPECT_EQ(screen.waitForFinalBlack, 2u);
    EXPECT_EQ(screen.currentLogo, 2u);
    LogoScreen::cancelPossible = true;
    EXPECT_FALSE(screen.Update(kStep));
}

TEST_F(LogoScreenTest, TheSkipButtonsAreIgnoredDuringTheMandatoryLogo)
{
    AddLogos(3);
    LogoScreen::cancelPossible = true;
    Run(0.0f, 1.0f);
    ASSERT_EQ(screen.state, LogoScreen::STATE_DISPLAY);
    WPADHostTap(0, WPAD_BUTTON_A);
    ASSERT_TRUE(screen.Update(kStep));
    EXPECT_EQ(screen.state, LogoScreen::STATE_DISPLAY);
    EXPECT_FALSE(screen.cancel);
}

TEST_F(LogoScreenTest, ASkipDuringTheSecondLogoFadesItOutAndEndsTheSequence)
{
    AddLogos(3);
    LogoScreen::cancelPossible = true;
    Run(0.0f, 3.6f); // logo 1 is showing
    ASSERT_EQ(screen.currentLogo, 1u);
    ASSERT_EQ(screen.state, LogoScreen::STATE_DISPLAY);
    WPADHostTap(0, WPAD_BUTTON_B);
    ASSERT_TRUE(screen.Update(kStep));
    EXPECT_EQ(screen.state, LogoScreen::STATE_FADEOUT);
    EXPECT_FLOAT_EQ(screen.logoTime, 2.1f);
    EXPECT_TRUE(screen.cancel);
    const std::optional<float> end = Run(0.0f, 10.0f, 3.65f);
    ASSERT_TRUE(end.has_value());
    EXPECT_NEAR(*end, 3.65f + 0.4f, kStep + 1e-3f);
    EXPECT_EQ(Find(LogoScreen::STATE_FADEIN, 2), nullptr); // logo 2 never shows
}

TEST_F(LogoScreenTest, ASkipDuringTheFadeInStartsTheFadeOutFromTheBrightnessReached)
{
    AddLogos(3);
    LogoScreen::cancelPossible = true;
    Run(0.0f, 2.9f); // logo 1 fading in for 0.1 s
    ASSERT_EQ(screen.state, LogoScreen::STATE_FADEIN);
    const float before = screen.logoTime;
    WPADHostTap(0, WPAD_BUTTON_MINUS);
    ASSERT_TRUE(screen.Update(kStep));
    EXPECT_EQ(screen.state, LogoScreen::STATE_FADEOUT);
    EXPECT_NEAR(screen.logoTime, 2.5f - (before + kStep), 1e-4f);
}

TEST_F(LogoScreenTest, ASkipOnBlackBetweenLogosEndsAtOnce)
{
    AddLogos(3);
    LogoScreen::cancelPossible = true;
    Run(0.0f, 2.6f);
    ASSERT_EQ(screen.state, LogoScreen::STATE_STAY_BLACK);
    WPADHostTap(0, WPAD_BUTTON_A);
    EXPECT_FALSE(screen.Update(kStep));
}

TEST_F(LogoScreenTest, OtherButtonsDoNotSkip)
{
    AddLogos(3);
    LogoScreen::cancelPossible = true;
    Run(0.0f, 2.6f);
    WPADHostTap(0, WPAD_BUTTON_1 | WPAD_BUTTON_PLUS | WPAD_BUTTON_HOME);
    EXPECT_TRUE(screen.Update(kStep));
    EXPECT_FALSE(screen.cancel);
}

TEST(LogoScreenFrameTime, AFrameCountsAtMostOneTwentieth)
{
    float total = 0.0f;
    EXPECT_FLOAT_EQ(LogoScreen::NextFrameTime(1.0f, total), 0.05f);
    EXPECT_FLOAT_EQ(total, 1.0f);
    EXPECT_NEAR(LogoScreen::NextFrameTime(1.02f, total), 0.02f, 1e-6f);
}

// The turns of End's wait that fed the host.
std::atomic<int> g_hostWaits{0};
void CountHostWait() { ++g_hostWaits; }

// The whole screen on its draw thread, on the virtual clock.
class LogoScreenThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_hostWaits = 0;
        SetHostWaitHook(CountHostWait);
        OSSetVirtualClock(true);
        DVDSetRoot(disc.String().c_str());
        DVDInit();
        FileSystem::Instance().SetShortcut("<PP>", "wii");
        WPADHostReset();
        WiiInput::Instance().Exit();
        WiiInput::Instance().Init();
    }
    void TearDown() override
    {
        SetHostWaitHook(nullptr);
        FileSystem::Instance().RemoveShortcut("<PP>");
        WiiInput::Instance().Exit();
        WPADHostReset();
        OSSetVirtualClock(false);
    }

    TempFolder disc;
};

TEST_F(LogoScreenThreadTest, WithoutTheFirstLogoBeginAndEndReturnAtOnce)
{
    disc.Write("wii/Logos/logo1.timg", "not the first");
    LogoScreen screen;
    const int frames = LogoScreen::framesDrawn;
    const OSTime start = OSGetTime();
    EXPECT_TRUE(screen.Begin());
    EXPECT_TRUE(LogoScreen::isActive);
    EXPECT_TRUE(LogoScreen::logos.empty());
    EXPECT_FALSE(screen.isThreadedRendering);
    screen.End();
    EXPECT_FALSE(LogoScreen::isActive);
    EXPECT_TRUE(LogoScreen::exitCalled);
    EXPECT_EQ(OSGetTime(), start);
    EXPECT_EQ(LogoScreen::framesDrawn, frames);
    EXPECT_EQ(g_hostWaits.load(), 0) << "nothing to wait for";
}

TEST_F(LogoScreenThreadTest, TheSequenceRunsOnItsThreadAndEndWaitsForIt)
{
    disc.Write("wii/Logos/logo0.timg", "first");
    disc.Write("wii/Logos/logo1.timg", "second");
    disc.Write("wii/Logos/logo3.timg", "after a gap: not loaded");
    LogoScreen screen;
    const int frames = LogoScreen::framesDrawn;
    const int presents = GraphicsManager::Instance().presentCount;
    const OSTime start = OSGetTime();
    ASSERT_TRUE(screen.Begin());
    ASSERT_EQ(LogoScreen::logos.size(), 2u);
    EXPECT_TRUE(screen.isThreadedRendering);
    EXPECT_FALSE(FatalErrorScreen::Instance().isEnabled);

    // One second of initialisation, then End waits for the sequence. While it
    // waits, a driver moves the clock a draw period at a time, so that the
    // 5.3 s of logos pass in a fraction of that on the host (End's own sleeps
    // move the clock a millisecond at a time).
    for (int i = 0; i < 20; ++i)
        OSAdvanceVirtualClock(OSSecondsToTicks(0.05));
    std::atomic<bool> ended{false};
    std::thread clock([&] {
        while (!ended)
        {
            OSAdvanceVirtualClock(OSSecondsToTicks(LogoScreen::DRAW_PERIOD));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    screen.End();
    ended = true;
    clock.join();
    // Each turn of the wait fed the host: a run's input script reaches the
    // logos' frames.
    EXPECT_GT(g_hostWaits.load(), 1);

    EXPECT_TRUE(LogoScreen::finished);
    EXPECT_FALSE(screen.isThreadedRendering);
    EXPECT_TRUE(FatalErrorScreen::Instance().isEnabled);
    EXPECT_TRUE(LogoScreen::logos.empty());
    EXPECT_GT(LogoScreen::framesDrawn, frames);
    EXPECT_GT(GraphicsManager::Instance().presentCount, presents);
    // Two logos take 5.3 s and a black frame; frames never count more than 0.05 s.
    EXPECT_GE(OSTicksToSeconds(OSGetTime() - start), 5.3);
}

} // namespace
