#include "Library/Main/wii/FrameLoop.h"

#include "Console/HBM/HBMHost.h"
#include "Console/OS/OS.h"
#include "Console/VI/VI.h"
#include "Console/WPAD/WPAD.h"
#include "Game/Input/ForceFeedback.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Platform/HostFrame.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Library/Main/GameFrameFixture.h"
#include "tests/Support/wii/ExitCapture.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Globals, because FakeDiscCheck receives nothing that could lead it to the fixture. They outlive
// each test, so SetUp resets both.
bool g_discOk = true;
int g_discChecks = 0;

bool FakeDiscCheck(const char*, bool, bool)
{
    ++g_discChecks;
    g_stateLog.Mark("disc");
    return g_discOk;
}

// The frame's time is measured first thing: that is when the host frame hook runs.
void MarkMeasure()
{
    g_stateLog.Mark("measure");
}

// Adds the loop, the virtual clock and the fake disc check to the general game fixture, whose
// SetUp must run first and whose TearDown must run last.
class FrameLoopTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        // From here on time moves only when a test advances it or the code under test sleeps,
        // which makes frame times exact.
        OSSetVirtualClock(true);
        g_discOk = true;
        g_discChecks = 0;
        loop.StartPlatform();
        loop.discCheck = FakeDiscCheck;
        Enter("TestState");
        ConnectController(true);
        loop.StartClock();
        SetHostFrameHook(MarkMeasure);
    }
    void TearDown() override
    {
        // The hook and the virtual clock are global, so both are undone here or they would affect
        // tests outside this fixture.
        SetHostFrameHook(nullptr);
        OSSetVirtualClock(false);
        GameFrameTest::TearDown();
    }
    // One frame after the clock moved by dt.
    bool Run(float dt = FRAME)
    {
        // The clock moves before the frame, so that this frame, and not the next one, measures dt.
        OSAdvanceVirtualClock(OSSecondsToTicks(dt));
        return loop.RunFrame();
    }
    // What the last frames did, in order.
    static std::vector<std::string> Marks()
    {
        std::vector<std::string> names;
        for (const FrameMark& mark : g_stateLog.marks)
            names.push_back(mark.what);
        return names;
    }
    // Finds the first mark of that name, so a test must clear the log before the frame it wants to
    // look at. If there is none, the failure is recorded and a dummy with counts of -1 is
    // returned, letting the caller continue.
    static const FrameMark& MarkOf(const char* what)
    {
        for (const FrameMark& mark : g_stateLog.marks)
            if (mark.what == what)
                return mark;
        static const FrameMark none{"none", -1, -1};
        ADD_FAILURE() << what << " did not happen";
        return none;
    }

    FrameLoop loop;
};

TEST_F(FrameLoopTest, AFrameRendersThenReadsInputThenUpdatesThenPresentsThenChecksTheDisc)
{
    const std::span<const FrameLoop::FrameStep> steps = FrameLoop::GetFrameSteps();
    std::vector<std::string> names;
    for (const FrameLoop::FrameStep& step : steps)
        names.push_back(step.name);
    // The order the loop walks.
    const std::vector<std::string> order = {"FrameLoop::MeasureTime", "FrameLoop::Render", "FrameLoop::ReadInput",
                                            "FrameLoop::Update",      "FrameLoop::Present", "FrameLoop::CheckDisc"};
    EXPECT_EQ(names, order);
    g_stateLog.marks.clear();
    const int presents = GraphicsManager::Instance().presentCount;
    ASSERT_TRUE(Run());
    // The clock is read, the state drawn as the last update left it, then
    // updated; the picture is presented before the disc is checked.
    EXPECT_EQ(Marks(), (std::vector<std::string>{"measure", "render", "update", "disc"}));
    // No present has happened by the time of the update and exactly one by the time of the disc
    // check, which places the present between the two.
    EXPECT_EQ(MarkOf("update").presents, presents);
    EXPECT_EQ(MarkOf("disc").presents, presents + 1);
    EXPECT_EQ(MarkOf("disc").begins, MarkOf("update").begins) << "no black frame";
    EXPECT_EQ(g_discChecks, 1);
    // The render shows the state as the previous update left it.
    EXPECT_EQ(g_stateLog.renders, 1);

    // A button pressed between frames is read after the render and before
    // the update.
    WPADHostPress(0, WPAD_BUTTON_A);
    g_stateLog.marks.clear();
    ASSERT_TRUE(Run());
    // The render still sees the old buttons and the update of the same frame sees the new ones, so
    // a press takes effect without waiting for another frame.
    EXPECT_EQ(MarkOf("render").buttons & WPAD_BUTTON_A, 0u);
    EXPECT_EQ(MarkOf("update").buttons & WPAD_BUTTON_A, WPAD_BUTTON_A);
    WPADHostRelease(0, WPAD_BUTTON_A);
}

// Only 0.05 and 0.03 are stored, giving (0.05 + 0.03) / 2 = 0.04. Had the 0.4 second hitch been
// stored, the second step would have jumped to 0.225.
TEST_F(FrameLoopTest, TheStepIsTheMeanOfTheStoredFrameTimes)
{
    Run(0.05f);
    EXPECT_FLOAT_EQ(loop.GetLastStep(), 0.05f);
    Run(0.4f); // a hitch is not stored
    EXPECT_FLOAT_EQ(loop.GetLastStep(), 0.05f);
    Run(0.03f);
    EXPECT_FLOAT_EQ(loop.GetLastStep(), 0.04f);
}

TEST_F(FrameLoopTest, AfterAFatalErrorScreenOneBlackFrameIsDrawnAndTheFlagCleared)
{
    // Set by hand, in the way FatalErrorScreen::Render leaves it after an error.
    FatalErrorScreen::Instance().wasError = true;
    g_stateLog.marks.clear();
    Run();
    // One frame more is begun after the update and before the present.
    EXPECT_EQ(MarkOf("disc").begins, MarkOf("update").begins + 1);
    EXPECT_EQ(MarkOf("disc").presents, MarkOf("update").presents + 1);
    EXPECT_FALSE(FatalErrorScreen::Instance().wasError);
    g_stateLog.marks.clear();
    // A second frame shows that the black one is drawn once and not repeated.
    Run();
    EXPECT_EQ(MarkOf("disc").begins, MarkOf("update").begins);
}

// While a save is running, a requested reset must not cut it off: frames go on with updates,
// because the save needs them to end. The first frame after the save ends stops the loop.
TEST_F(FrameLoopTest, AResetWhileSavingKeepsTheGameRunningUntilTheSaveEnds)
{
    ScopedExitCapture exits;
    SaveGameManager::Instance().status = SaveGameManager::STATUS_SAVING;
    ResetCallback();
    const int updates = g_stateLog.updates;
    EXPECT_TRUE(Run());
    EXPECT_TRUE(Run());
    EXPECT_EQ(g_stateLog.updates, updates + 2);
    SaveGameManager::Instance().status = SaveGameManager::STATUS_OK;
    EXPECT_FALSE(Run());
    EXPECT_EQ(g_stateLog.updates, updates + 2); // the last pass does not update
    EXPECT_EQ(loop.Finish(), 2);
    ASSERT_EQ(exits.Count(), 1);
    EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::Restart);
}

TEST_F(FrameLoopTest, ASaveThatNeverEndsDoesNotHoldAResetForEver)
{
    ScopedExitCapture exits;
    ScopedReportCapture reports;
    SaveGameManager::Instance().status = SaveGameManager::STATUS_SAVING;
    ResetCallback();
    int frames = 0;
    // The frame limit only keeps a loop that never stops from hanging the test. The pass that
    // returns false is not counted, and the tolerance below covers that and the rounding to frames
    // of 0.1 seconds.
    while (Run(0.1f) && frames < 1000)
        ++frames;
    EXPECT_NEAR(frames * 0.1f, FrameLoop::MAX_SAVE_WAIT, 0.25f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "save did not end"));
    // Called while the capture is still alive, so that the resulting exit is recorded and not
    // carried out.
    loop.Finish();
}

// Power wins over reset when both are pending, whatever the order of the calls: here reset came
// first, yet the code is 3.
TEST_F(FrameLoopTest, ResetAndPowerTogetherPowerOff)
{
    ScopedExitCapture exits;
    ResetCallback();
    PowerCallback();
    EXPECT_FALSE(Run());
    EXPECT_EQ(loop.Finish(), 3);
    ASSERT_EQ(exits.Count(), 1);
    EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::Shutdown);
}

TEST_F(FrameLoopTest, TheEndOfTheProgramRunsTheShutdownSequence)
{
    ScopedExitCapture exits;
    ScopedSoundEngine sound;
    // Rumble, locked cache and picture are all put into the opposite of their final state, so the
    // checks below prove that Finish changed them.
    ForceFeedback::Instance().Enable(true);
    LCEnable();
    VISetBlack(false);
    const uint32_t flushes = VIGetFlushCount();
    const uint32_t retraces = VIGetRetraceCount();
    EXPECT_EQ(loop.Finish(), 0);
    EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetValue(), 0.0f);
    EXPECT_TRUE(VIIsBlack());
    EXPECT_EQ(VIGetGamma(), 10);
    // Setting the picture black takes effect only after a flush and the next retrace, so exactly
    // one of each must happen before the exit.
    EXPECT_EQ(VIGetFlushCount(), flushes + 1);
    EXPECT_EQ(VIGetRetraceCount(), retraces + 1);
    EXPECT_FALSE(ForceFeedback::Instance().IsEnabled());
    EXPECT_FALSE(LCIsEnabled());
    ASSERT_EQ(exits.Count(), 1);
    EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::ReturnToMenu);
    ForceFeedback::Instance().Enable(true);
}

TEST_F(FrameLoopTest, WhileTheMenuIsShownItIsUpdatedInsteadOfTheGameAndNoDiscCheckIsMade)
{
    mapper.actions[MainProgram::ACTION_HOME] = 1.0f;
    Run();
    // The button counts as pressed for one frame only; left in place, it would act on the menu
    // again in the frames that follow.
    mapper.actions.clear();
    ASSERT_TRUE(HomeButton::Instance().IsShown());
    const int updates = g_stateLog.updates;
    const int checks = g_discChecks;
    const uint32_t calcs = HBMHostGetCalcCount();
    Run();
    Run();
    EXPECT_EQ(g_stateLog.updates, updates);
    EXPECT_EQ(HBMHostGetCalcCount(), calcs + 2);
    EXPECT_EQ(g_discChecks, checks);
    EXPECT_TRUE(loop.WasMenuShown());

    // Closed: the next frame skips the game's update, then it runs again.
    HBMHostSetChoice(0);
    Run();
    EXPECT_FALSE(HomeButton::Instance().IsShown());
    // Over the closing frame and this one there is no update but one disc check, so disc checks
    // resume a frame before the game does.
    Run();
    EXPECT_EQ(g_stateLog.updates, updates);
    EXPECT_EQ(g_discChecks, checks + 1);
    Run();
    EXPECT_EQ(g_stateLog.updates, updates + 1);
}

// An open menu delays the reset: RunFrame keeps returning true while the menu fades to black, and
// only the first frame without it ends the loop, with code 2.
TEST_F(FrameLoopTest, AResetWhileTheMenuIsOpenFadesItOutAndTheNextFrameWithoutItEndsTheLoop)
{
    ScopedExitCapture exits;
    mapper.actions[MainProgram::ACTION_HOME] = 1.0f;
    Run();
    mapper.actions.clear();
    ResetCallback();
    EXPECT_TRUE(Run());
    EXPECT_TRUE(HBMHostIsBlackingOut());
    int frames = 0;
    // The limit of 100 frames turns a fade that never ends into a failed check instead of a hang.
    while (HomeButton::Instance().IsShown() && frames < 100)
    {
        EXPECT_TRUE(Run());
        ++frames;
    }
    EXPECT_FALSE(HomeButton::Instance().IsShown());
    EXPECT_FALSE(Run());
    EXPECT_EQ(loop.Finish(), 2);
    ASSERT_EQ(exits.Count(), 1);
    EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::Restart);
}

TEST_F(FrameLoopTest, TheMenusChoiceOfTheSystemMenuEndsTheLoopWithItsCode)
{
    ScopedExitCapture exits;
    mapper.actions[MainProgram::ACTION_HOME] = 1.0f;
    Run();
    mapper.actions.clear();
    HBMHostSetChoice(1);
    // Unlike a reset, the menu's own choice ends the loop in the very frame that reads it, and the
    // code is available before Finish is called.
    EXPECT_FALSE(Run());
    EXPECT_EQ(loop.GetExitCode(), 1);
    EXPECT_EQ(loop.Finish(), 1);
    ASSERT_EQ(exits.Count(), 1);
    EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::ReturnToMenu);
}

// The request is acted on after the update, so the last frame still advances the game once. A
// pending reset differs: its last pass has no update.
TEST_F(FrameLoopTest, TheGamesRequestForTheSystemMenuEndsTheLoopAfterItsUpdate)
{
    ScopedExitCapture exits;
    EXPECT_TRUE(Run());
    const int updates = g_stateLog.updates;
    MainProgram::Instance().RequestReturnToMenu();
    EXPECT_FALSE(Run());
    EXPECT_EQ(g_stateLog.updates, updates + 1) << "the frame's update ran";
    EXPECT_EQ(loop.GetExitCode(), 1);
    EXPECT_EQ(loop.Finish(), 1);
    ASSERT_EQ(exits.Count(), 1);
    EXPECT_EQ(exits.Exits()[0].kind, OSExitKind::ReturnToMenu);
}

TEST_F(FrameLoopTest, NoDiscCheckWhileAVideoPlays)
{
    // Set directly, without a real video; the disc check resumes in the first frame after the flag
    // is cleared.
    BinkPlayer::Instance().isPlaying = true;
    const int checks = g_discChecks;
    Run();
    EXPECT_EQ(g_discChecks, checks);
    BinkPlayer::Instance().isPlaying = false;
    Run();
    EXPECT_EQ(g_discChecks, checks + 1);
}

TEST_F(FrameLoopTest, AFailedDiscCheckSkipsTheNextRenderAndSleepsFiftyMilliseconds)
{
    g_discOk = false;
    const OSTime before = OSGetTime();
    // With no time added by Run, the whole difference on the virtual clock comes from the loop's
    // own sleep and can be compared exactly.
    Run(0.0f);
    EXPECT_EQ(OSGetTime() - before, OSMillisecondsToTicks(50));
    EXPECT_TRUE(loop.IsRenderSkipped());
    g_discOk = true;
    const int renders = g_stateLog.renders;
    const int presents = GraphicsManager::Instance().presentCount;
    // The skip lasts for one frame: this one neither renders nor presents, though the disc is fine
    // again, and the next one renders.
    Run();
    EXPECT_EQ(g_stateLog.renders, renders);
    EXPECT_EQ(GraphicsManager::Instance().presentCount, presents); // nothing rendered, nothing presented
    Run();
    EXPECT_EQ(g_stateLog.renders, renders + 1);
}

} // namespace
