/*
 * Drives the main program one frame at a time through a shared fixture and checks what each part
 * of a frame does: the update with its speed and pause rules, the HOME menu, rendering, state
 * switches and the controller check. A test enters a state, feeds input through the fixture's
 * action mapper or the host's controllers, and calls Update, Render, Present or Frame. It then
 * reads back the global state log, the program's own fields and the counters of the host kits.
 * Much of what is touched lives in singletons that outlive a test, so several tests put pause
 * flags, the loading screen or the cutscene back by hand.
 */
#include "Library/Main/MainProgram.h"

#include "Console/HBM/HBMHost.h"
#include "Console/Kits/Sound/SoundKitHost.h"
#include "Console/Kits/Video/VideoKitHost.h"
#include "Console/OS/OS.h"
#include "Game/Bink/BinkPlayer.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/GameStates/SystemMessageState.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Math/Random.h"
#include "Library/Text/TextManager.h"
#include "tests/Library/Main/GameFrameFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/VideoFileWriter.h"

#include <gtest/gtest.h>

namespace
{

// A short video playing through the video player (its frames have no
// image-space target here), released with the player's state afterwards.
class ScopedClip
{
public:
    // Writes a video of 30 frames into the test's disc folder and opens it from there. The DVD
    // root has to point at that folder, and the player has to be initialised, before the file is
    // opened by its bare name.
    explicit ScopedClip(const TempFolder& disc)
    {
        VideoDesc clip;
        clip.width = 16;
        clip.height = 16;
        clip.frames.resize(30);
        const std::vector<uint8_t> bytes = WriteVideoFile(clip);
        // The string is built from the byte range, so zero bytes inside the video do not cut it
        // short.
        disc.Write("clip.bik", std::string(bytes.begin(), bytes.end()));
        DVDSetRoot(disc.String().c_str());
        BinkPlayer& video = BinkPlayer::Instance();
        video.Init();
        handle = video.OpenBinkFile("clip.bik");
    }
    ~ScopedClip()
    {
        // The handle is released while the player is still up, and Exit comes last. Opening the
        // HOME menu mutes the player, and a test may end with the menu open, so the flag is
        // cleared here for whoever uses the singleton next.
        BinkPlayer& video = BinkPlayer::Instance();
        video.ReleaseBinkFile(handle);
        video.isMuted = false;
        video.Exit();
    }
    // A copy would hold the same handle and release it a second time.
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

    // Asks the video kit's host side instead of the player, so it shows that a pause really
    // reached the kit. A clip that did not open reads as not paused.
    bool IsPaused() const { return handle && VideoKitHost::IsPaused(handle->binkHandle); }

    // As a member this is constructed before the constructor's body and destroyed after the
    // destructor's body, so it covers both the opening and the release of the clip.
    ScopedReportCapture quiet;
    BinkHandle* handle = nullptr;
};

using MainProgramFrameTest = GameFrameTest;

// ---- Update ------------------------------------------------------------------------------

TEST_F(MainProgramFrameTest, UpdateRunsTheStateWithTheGameSpeedScaledStep)
{
    Enter("TestState");
    // Drops any steps logged while the state was entered, so that the size check below counts the
    // single Update of this test.
    g_stateLog.steps.clear();
    // A fade of zero length puts the factor in force at once: the state gets 0.1 s * 0.5 = 0.05 s.
    GameSpeedFactor::Instance().FadeTo(0.5f, 0.0f);
    program.Update(0.1f);
    ASSERT_EQ(g_stateLog.steps.size(), 1u);
    EXPECT_FLOAT_EQ(g_stateLog.steps[0], 0.05f);
    EXPECT_FLOAT_EQ(TimeInfo::Instance().systemDeltaTime, 0.1f); // the clock takes the raw step
}

TEST_F(MainProgramFrameTest, APausedFrameRepeatsTheRandomSequenceOfTheFrameBefore)
{
    Enter("TestState");
    program.Update(FRAME);
    GameSettings::Instance().SetGamePaused(true, false);
    program.Update(FRAME);
    // Taken after the first paused frame; the second one must keep it. Drawing a number after each
    // of the two updates also shows that the generator itself is set back, since the first draw
    // would otherwise have moved the sequence on by one.
    const int seed = program.frameRandomSeed;
    const int pausedA = Random::Int();
    program.Update(FRAME);
    EXPECT_EQ(program.frameRandomSeed, seed);
    EXPECT_EQ(Random::Int(), pausedA);
    GameSettings::Instance().SetGamePaused(false, false);
    program.Update(FRAME);
    // Running again, the frame must take a new seed; a seed that never changed would pass the
    // checks above as well.
    EXPECT_NE(program.frameRandomSeed, seed);
}

TEST_F(MainProgramFrameTest, SystemMessagePauseStopsSoundVideoAndFaderUpdates)
{
    Enter("TestState");
    // A video plays and a cutscene fades out.
    ScopedClip clip(disc);
    ASSERT_NE(clip.handle, nullptr);
    CutscenePlayer& cutscene = CutscenePlayer::Instance();
    // The cutscene's fields are set directly instead of playing one from its start. With a
    // fade-out of 100 s a single frame moves the fader only a little, so the fade cannot finish
    // while the test compares moving with standing still.
    cutscene.state = CutscenePlayer::STATE_FADE_OUT;
    cutscene.videoName = "clip";
    cutscene.fadeOutTime = 100.0f;
    cutscene.fader = 0.0f;
    // The sound engine's update is the kit's.
    int kitUpdates = SoundKitHost::CallCount(SOUNDKIT_CALL_UPDATE);
    program.Update(FRAME);
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_UPDATE), kitUpdates + 1);
    EXPECT_EQ(VideoKitHost::DecodedFrames().size(), 1u);
    EXPECT_GT(cutscene.fader, 0.0f);
    GameSettings::Instance().SetGamePausedBecauseOfSystemMessage(true);
    // The kit's call counter keeps running, so it is read again as the base for the paused frame.
    kitUpdates = SoundKitHost::CallCount(SOUNDKIT_CALL_UPDATE);
    const float fader = cutscene.fader;
    ScreenFader& screenFader = ScreenFader::Instance();
    screenFader.SetAlpha(1.0f);
    screenFader.Fade(0.0f, 1.0f);
    // Half of the one-second fade passes on the clock before the update. An alpha still at 1
    // therefore means that the fader was held, not that no time went by.
    OSAdvanceVirtualClock(OSSecondsToTicks(0.5));
    program.Update(FRAME);
    EXPECT_EQ(SoundKitHost::CallCount(SOUNDKIT_CALL_UPDATE), kitUpdates);
    EXPECT_EQ(VideoKitHost::DecodedFrames().size(), 1u) << "the video stood still";
    EXPECT_EQ(cutscene.fader, fader) << "the cutscene stood still";
    EXPECT_FLOAT_EQ(screenFader.GetAlpha(), 1.0f) << "the fader stood still";
    // The fader, the pause and the cutscene belong to singletons, so they are put back before the
    // test ends.
    screenFader.SetAlpha(1.0f);
    GameSettings::Instance().SetGamePausedBecauseOfSystemMessage(false);
    cutscene.Reset();
}

// ---- HOME ----------------------------------------------------------------------------------

TEST_F(MainProgramFrameTest, HomeOpensTheMenuPausesSoundAndVideoAndEndsTheUpdate)
{
    Enter("TestState");
    ScopedClip clip(disc);
    const int updates = g_stateLog.updates;
    // The fixture's mapper reports this value for the action, which stands for a press; it stays
    // set until the entry is removed.
    mapper.actions[MainProgram::ACTION_HOME] = 1.0f;
    program.Update(FRAME);
    EXPECT_TRUE(HomeButton::Instance().IsShown());
    EXPECT_TRUE(SoundEngine::Instance().allPaused);
    EXPECT_TRUE(clip.IsPaused());
    EXPECT_TRUE(BinkPlayer::Instance().isMuted);
    // The field holds the full volume while the menu is open and drops below zero once sound has
    // resumed, as the next test checks.
    EXPECT_FLOAT_EQ(program.backupMasterVolume, 1.0f);
    // An unchanged count shows that Update returned before it reached the state.
    EXPECT_EQ(g_stateLog.updates, updates);
}

TEST_F(MainProgramFrameTest, AfterTheMenuClosedSoundAndVideoResume)
{
    Enter("TestState");
    ScopedClip clip(disc);
    mapper.actions[MainProgram::ACTION_HOME] = 1.0f;
    program.Update(FRAME);
    // The action is released before the menu closes; left set, it would ask for the menu again in
    // the Update that is meant to resume the game.
    mapper.actions.clear();
    HBMHostSetChoice(0);
    HomeButton::Instance().Update(FRAME);
    ASSERT_FALSE(HomeButton::Instance().IsShown());
    // Closing the menu is done by the HomeButton's own update above; sound and video are checked
    // only after the program has had a frame to notice it.
    program.Update(FRAME);
    EXPECT_FALSE(SoundEngine::Instance().allPaused);
    EXPECT_FALSE(clip.IsPaused());
    EXPECT_FALSE(BinkPlayer::Instance().isMuted);
    EXPECT_LT(program.backupMasterVolume, 0.0f);
}

// One condition that keeps the menu shut, with a name for the failure message. A plain function
// pointer takes only lambdas without captures, so each entry works on singletons.
struct HomeBlocker
{
    const char* what;
    void (*apply)(bool on);
};

TEST_F(MainProgramFrameTest, HomeDoesNothingWithoutAStateDuringLoadingSavingOrAfterAFatalScreen)
{
    const HomeBlocker blockers[] = {
        {"loading screen", [](bool on) { LoadingScreen::Instance().isActive = on; }},
        {"saving",
         [](bool on) {
             SaveGameManager::Instance().status =
                 on ? SaveGameManager::STATUS_SAVING : SaveGameManager::STATUS_OK;
         }},
        {"fatal screen", [](bool on) { FatalErrorScreen::Instance().wasError = on; }},
    };
    // Set once and held for the whole test, so each Update below is a fresh attempt to open the
    // menu.
    mapper.actions[MainProgram::ACTION_HOME] = 1.0f;
    program.Update(FRAME); // no state
    EXPECT_FALSE(HomeButton::Instance().IsShown());

    Enter("TestState");
    for (const HomeBlocker& blocker : blockers)
    {
        // Each condition is switched on alone and off again before the next, so a failure points
        // at one blocker. The state's count must rise by one: a refused HOME press does not end
        // the update the way an opened menu does.
        blocker.apply(true);
        const int updates = g_stateLog.updates;
        program.Update(FRAME);
        EXPECT_FALSE(HomeButton::Instance().IsShown()) << blocker.what;
        EXPECT_EQ(g_stateLog.updates, updates + 1) << blocker.what; // the game goes on
        blocker.apply(false);
    }
}

TEST_F(MainProgramFrameTest, ControllerSamplingIsSkippedInAFrameWhereHomeWasRead)
{
    Enter("TestState");
    Frame(); // no controller
    ASSERT_TRUE(program.GetMainFlag(MainProgram::MAIN_FLAG_NO_CONTROLLERS));
    ConnectController(true);
    LoadingScreen::Instance().isActive = true; // HOME read but the menu cannot open
    mapper.actions[MainProgram::ACTION_HOME] = 1.0f;
    Frame();
    LoadingScreen::Instance().isActive = false;
    // The controller is connected by now, so a flag that is still set means this frame took no new
    // sample and kept the earlier result.
    EXPECT_TRUE(program.GetMainFlag(MainProgram::MAIN_FLAG_NO_CONTROLLERS));
    mapper.actions.clear();
    Frame();
    EXPECT_FALSE(program.GetMainFlag(MainProgram::MAIN_FLAG_NO_CONTROLLERS));
}

// ---- Render and present --------------------------------------------------------------------

TEST_F(MainProgramFrameTest, RenderDrawsTheGameAndTheErrorStateOnTop)
{
    Enter("TestState");
    EXPECT_TRUE(program.Render());
    EXPECT_EQ(g_stateLog.renders, 1);
    EXPECT_EQ(g_stateLog.renders2d, 1);

    // A failed start of rendering and an active loading screen each make Render return false. The
    // render count is checked once at the end: still 1 means that neither call reached the state.
    GraphicsManager::Instance().failBeginRender = true;
    EXPECT_FALSE(program.Render());
    GraphicsManager::Instance().failBeginRender = false;

    LoadingScreen::Instance().isActive = true;
    EXPECT_FALSE(program.Render());
    LoadingScreen::Instance().isActive = false;
    EXPECT_EQ(g_stateLog.renders, 1);
}

TEST_F(MainProgramFrameTest, TheMenuOpenedThisFrameKeepsThePictureOrBlackDuringACutscene)
{
    // Created up front because the first Render after the menu opens copies the picture into a
    // render target, which the copy counter below shows.
    VisualFxImageSpace::Instance().CreateRenderTargets();
    Enter("TestState");
    mapper.actions[MainProgram::ACTION_HOME] = 1.0f;
    program.Update(FRAME);
    GraphicsManager& graphics = GraphicsManager::Instance();
    const int copies = graphics.copyToRenderTargetCount;
    EXPECT_TRUE(program.Render());
    EXPECT_EQ(graphics.copyToRenderTargetCount, copies + 1);
    // Here 0 goes with the kept picture; the cutscene case at the end expects 1 for the black
    // background.
    EXPECT_EQ(HomeButton::Instance().backFlag, 0);
    EXPECT_TRUE(program.isHbmActive);

    // While it is open the menu is drawn, not the game.
    const int renders = g_stateLog.renders;
    const uint32_t draws = HBMHostGetDrawCount();
    EXPECT_TRUE(program.Render());
    EXPECT_EQ(g_stateLog.renders, renders);
    EXPECT_EQ(HBMHostGetDrawCount(), draws + 1);

    // Opened during a cutscene: black background.
    HBMHostSetChoice(0);
    HomeButton::Instance().Update(FRAME);
    // One frame is rendered with the menu closed, which leaves isHbmActive false, so the next
    // opening is a new one and the background is chosen again.
    program.Render();
    EXPECT_FALSE(program.isHbmActive);
    CutscenePlayer& cutscene = CutscenePlayer::Instance();
    cutscene.state = CutscenePlayer::STATE_FADE_IN; // a long one
    cutscene.fadeInTime = 100.0f;
    // The HOME action is still set from the start of the test, so the menu opens again within
    // these two updates without a new press.
    program.Update(FRAME);
    program.Update(FRAME);
    ASSERT_TRUE(HomeButton::Instance().IsShown());
    program.Render();
    EXPECT_EQ(HomeButton::Instance().backFlag, 1);
    cutscene.Reset();
}

// ---- Switching -----------------------------------------------------------------------------

TEST_F(MainProgramFrameTest, SwitchToTheTitleScreenHappensAtTheNextUpdate)
{
    Enter("TestState");
    // This only files the request: input is turned off and Render refuses to draw until the next
    // Update carries the switch out.
    program.Switch("MainMenuState", GameState::ParamEntry::CreateLevelStart(0), false);
    EXPECT_TRUE(program.IsSwitchPending());
    EXPECT_FALSE(InputController::Instance().enabled);
    EXPECT_FALSE(program.Render()); // nothing drawn while pending
    // The loading screen's screenshot is taken: videos wait until allowed again.
    LoadingScreen& loading = LoadingScreen::Instance();
    // Both fields get known values first. The flag has to be seen going from true to false in
    // Present, and the level name must survive the switch untouched.
    loading.allowVideos = true;
    loading.levelName = "unchanged";
    program.Present();
    EXPECT_FALSE(loading.allowVideos);
    loading.allowVideos = true;
    program.Update(FRAME);
    ASSERT_NE(ZavMain::Instance().game, nullptr);
    EXPECT_STREQ(ZavMain::Instance().game->GetStateName(), "MainMenuState");
    EXPECT_FALSE(program.IsSwitchPending());
    EXPECT_TRUE(InputController::Instance().enabled);
    EXPECT_EQ(loading.levelName, String("unchanged")); // no loading screen for the title
    ZavMain::Instance().ExitGameState();
}

TEST_F(MainProgramFrameTest, SwitchIntoTheGameWaitsThreeQuartersOfASecondOfGameTime)
{
    for (float speed : {1.0f, 0.5f})
    {
        Enter("TestState");
        // Set after Enter, because a switch resets the game speed and would undo it.
        GameSpeedFactor::Instance().FadeTo(speed, 0.0f);
        program.Switch("GameZavState", GameState::ParamEntry::CreateLevelStart(2), false);
        EXPECT_FLOAT_EQ(SoundEngine::Instance().loadingScreenFactor.GetRequestedValue(), 0.0f);
        // The sound's fade to 0 takes as long as the wait itself.
        EXPECT_FLOAT_EQ(FadeSeconds(SoundEngine::Instance().loadingScreenFactor), 0.75f);
        int frames = 0;
        // The limit of 200 frames, 10 s of steps, ends the loop if the switch never happens; half
        // speed needs only about 30.
        while (program.IsSwitchPending() && frames < 200)
        {
            program.Update(0.05f);
            ++frames;
        }
        // 0.75 s of game time: 15 frames of 0.05 s at full speed (1.5 s, 30
        // frames, at half speed), give or take the rounding of the last step.
        const float waited = static_cast<float>(frames) * 0.05f;
        // The window leaves room for one extra step: 15 or 16 frames at full speed (0.74 s to 0.81
        // s), 30 or 31 at half speed (1.49 s to 1.56 s).
        EXPECT_GE(waited, 0.75f / speed - 0.01f) << speed;
        EXPECT_LE(waited, 0.75f / speed + 0.06f) << speed;
        ASSERT_NE(ZavMain::Instance().game, nullptr);
        EXPECT_STREQ(ZavMain::Instance().game->GetStateName(), "GameZavState");
        EXPECT_EQ(g_stateLog.params, GameState::ParamEntry::CreateLevelStart(2));
        ResetSettings();
    }
}

TEST_F(MainProgramFrameTest, TheNewStateIsUpdatedTwiceWithAThirtiethBeforeItsFirstRender)
{
    Enter("TestState");
    // Cleared after Enter, so the counts below belong to the switch alone.
    g_stateLog.Clear();
    program.Switch("TestState", GameState::ParamList(), false);
    // One Update is enough here, with no wait as for the game state. Although the name is the
    // same, the old state is exited and a new one initialised. The 0.2 s given here does not reach
    // it: both of its steps are 1/30 s.
    program.Update(0.2f);
    EndLoadingFade();
    EXPECT_EQ(g_stateLog.inits, 1);
    EXPECT_EQ(g_stateLog.exits, 1);
    ASSERT_EQ(g_stateLog.steps.size(), 2u);
    EXPECT_FLOAT_EQ(g_stateLog.steps[0], 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(g_stateLog.steps[1], 1.0f / 30.0f);
    program.Render();
    EXPECT_EQ(g_stateLog.updatesBeforeFirstRender, 2);
}

TEST_F(MainProgramFrameTest, TheSameLevelRestartsOnTheSameStateObject)
{
    Enter("GameZavState", GameState::ParamEntry::CreateLevelStart(3));
    // Set by hand to match the start parameter. Asking for level 3 again then keeps the state
    // object and runs only its same-level init, while asking for level 4 goes through exit, create
    // and init.
    World::Instance().currentLevelId = 3;
    GameState* state = ZavMain::Instance().game;
    g_stateLog.Clear();
    {
        ScopedReportCapture quiet;
        program.SwitchImmediately("GameZavState", GameState::ParamEntry::CreateLevelStart(3));
    }
    EXPECT_EQ(ZavMain::Instance().game, state);
    EXPECT_EQ(g_stateLog.sameLevelInits, 1);
    EXPECT_EQ(g_stateLog.inits, 0);
    EXPECT_EQ(g_stateLog.exits, 0);

    {
        ScopedReportCapture quiet;
        program.SwitchImmediately("GameZavState", GameState::ParamEntry::CreateLevelStart(4));
    }
    // The log is not cleared between the two switches; exits and inits were still 0 after the
    // first, so these ones come from the second.
    EXPECT_EQ(g_stateLog.exits, 1);
    EXPECT_EQ(g_stateLog.created, 1);
    EXPECT_EQ(g_stateLog.inits, 1);
}

TEST_F(MainProgramFrameTest, ASwitchRemovesTheErrorStateAndResetsTheGameSpeed)
{
    Enter("TestState");
    ASSERT_NE(program.SetErrorState("SystemMessageState", GameState::ParamList()), nullptr);
    EXPECT_TRUE(GameSettings::Instance().gamePausedBecauseSystemMessage);
    GameSpeedFactor::Instance().FadeTo(0.25f, 0.0f);
    // Set by hand because the error state above was requested directly and not raised by the
    // controller check.
    program.controllerErrorFlag = MainProgram::MAIN_FLAG_NO_CONTROLLERS;
    Enter("TestState");
    EXPECT_EQ(program.errorState, nullptr);
    EXPECT_FALSE(GameSettings::Instance().gamePausedBecauseSystemMessage);
    EXPECT_EQ(program.controllerErrorFlag, MainProgram::MAIN_FLAG_NOTHING);
    program.Update(0.1f);
    // Only the last step matters, as entering the state may have logged others. With the old
    // factor of 0.25 it would be 0.025 s, so 0.1 s shows the speed is back to 1.
    EXPECT_FLOAT_EQ(g_stateLog.steps.back(), 0.1f);
}

// ---- Controller check ----------------------------------------------------------------------

class ControllerCheckTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        Enter("TestState");
        // Makes the logged state ask for the controller check. No controller is connected at this
        // point, so the first Frame of a test raises the message unless the test connects one or
        // silences the check.
        g_stateLog.checksControllers = true;
    }
    // A controller message is shown by an error state, so the pointer tells whether one is up.
    bool MessageShown() const { return program.errorState != nullptr; }
    std::string MessageText() const { return SystemPopupMessage::popupMessage.c_str(); }
};

TEST_F(ControllerCheckTest, NoControllerShowsItsMessageAndTheErrorStateReplacesTheGameUpdate)
{
    Frame();
    ASSERT_TRUE(MessageShown());
    EXPECT_NE(dynamic_cast<SystemMessageState*>(program.errorState), nullptr);
    EXPECT_EQ(MessageText(), TextManager::Instance().GetText(MainProgram::TEXT_NO_CONTROLLER, 0));
    EXPECT_FALSE(MenuManager::Instance().isInputEnabled);
    EXPECT_TRUE(GameSettings::Instance().gamePausedBecauseSystemMessage);

    // Counted after the frame that raised the message, so only a frame with the message already up
    // is measured.
    const int updates = g_stateLog.updates;
    const int renders = g_stateLog.renders;
    Frame();
    EXPECT_EQ(g_stateLog.updates, updates); // the game is not updated
    program.Render();
    EXPECT_EQ(g_stateLog.renders, renders + 1); // but still drawn
}

TEST_F(ControllerCheckTest, TheNoControllerMessageStaysTwoSecondsAfterTheControllerIsBack)
{
    Frame();
    ASSERT_TRUE(MessageShown());
    ConnectController(true);
    float elapsed = 0.0f;
    // The 5 s limit ends the loop if the message never goes away. With steps of 0.1 s, the bounds
    // below accept 20 or 21 frames.
    while (MessageShown() && elapsed < 5.0f)
    {
        Frame(0.1f);
        elapsed += 0.1f;
    }
    // The hold ends once the timer goes below 0: 2 s, give or take the last step.
    EXPECT_GE(elapsed, 1.95f);
    EXPECT_LE(elapsed, 2.15f);
    EXPECT_TRUE(MenuManager::Instance().isInputEnabled);
    EXPECT_FALSE(GameSettings::Instance().gamePausedBecauseSystemMessage);
    EXPECT_EQ(program.controllerErrorFlag, MainProgram::MAIN_FLAG_NOTHING);
}

TEST_F(ControllerCheckTest, AMissingNunchukShowsItsMessageUntilTheFrameAfterItIsBack)
{
    // The argument says whether the controller comes with a Nunchuk.
    ConnectController(false);
    Frame();
    ASSERT_TRUE(MessageShown());
    EXPECT_EQ(MessageText(), TextManager::Instance().GetText(MainProgram::TEXT_NUNCHUK_UNPLUGGED, 0));
    Frame();
    EXPECT_TRUE(MessageShown());
    // Unlike the message for a missing controller, this one has no two-second hold: the next frame
    // takes it down.
    WPADHostAttachNunchuk(0, true);
    Frame();
    EXPECT_FALSE(MessageShown());
}

TEST_F(ControllerCheckTest, AControllerBackWithoutNunchukTurnsIntoTheNunchukMessageAfterTwoSeconds)
{
    Frame();
    ASSERT_EQ(program.controllerErrorFlag, MainProgram::MAIN_FLAG_NO_CONTROLLERS);
    // Kept to show later that the message changes inside the same error state.
    GameState* errorState = program.errorState;
    ConnectController(false);
    // 15 steps of 0.1 s make 1.5 s, still within the two-second hold, so the old message must stay
    // although a controller is back.
    for (int i = 0; i < 15; ++i)
        Frame(0.1f);
    EXPECT_EQ(program.controllerErrorFlag, MainProgram::MAIN_FLAG_NO_CONTROLLERS);
    // Ten more steps bring the total to 2.5 s, past the hold, and the check now finds the missing
    // Nunchuk.
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_EQ(program.controllerErrorFlag, MainProgram::MAIN_FLAG_NUNCHUK_UNPLUGGED);
    EXPECT_EQ(program.errorState, errorState); // no second error state
}

TEST_F(ControllerCheckTest, WithTheNunchukCheckOffOnlyTheNunchukMessageIsSuppressed)
{
    GameSettings::Instance().doNunchuckCheck = false;
    ConnectController(false);
    Frame();
    EXPECT_FALSE(MessageShown());
    // With the controller gone as well, the other message must still come up, which shows that the
    // setting does not turn off the whole check.
    WPADHostDisconnect(0);
    Frame();
    EXPECT_TRUE(MessageShown());
}

TEST_F(ControllerCheckTest, NoMessageDuringACutscenePauseInAutoWalkOrWhileGoingDown)
{
    struct Silencer
    {
        const char* what;
        void (*apply)(bool on);
    };
    // In each entry, on means silenced, so the one for doControllerCheck writes the inverse.
    const Silencer silencers[] = {
        {"cutscene", [](bool on) { GameSettings::Instance().SetGamePausedBecauseofCutscene(on, false); }},
        {"auto walk", [](bool on) { CommonSettings::Instance().autoWalk = on; }},
        {"controller check off", [](bool on) { GameSettings::Instance().doControllerCheck = !on; }},
        {"reset", [](bool on) { on ? ResetCallback() : ClearResetAndPowerRequests(); }},
    };
    for (const Silencer& silencer : silencers)
    {
        silencer.apply(true);
        Frame();
        EXPECT_FALSE(MessageShown()) << silencer.what;
        // Taken off with no frame before the next entry is applied. No controller is connected, so
        // an unsilenced Frame would raise the message and the next entry would start with it
        // already up.
        silencer.apply(false);
    }
}

TEST_F(ControllerCheckTest, AControllerStillConnectingCountsAsHavingItsNunchuk)
{
    WPADHostConnect(0); // no Nunchuk, connection not done yet
    Frame();
    EXPECT_FALSE(program.GetMainFlag(MainProgram::MAIN_FLAG_NUNCHUK_UNPLUGGED));
    EXPECT_FALSE(MessageShown());
    // Together with the frame above this runs past the connection period, after which the missing
    // Nunchuk is no longer excused.
    for (int i = 0; i < WiiInput::CONNECTION_FRAMES + 1; ++i)
        Frame();
    EXPECT_TRUE(program.GetMainFlag(MainProgram::MAIN_FLAG_NUNCHUK_UNPLUGGED));
    EXPECT_TRUE(MessageShown());
}

TEST_F(ControllerCheckTest, AnUnknownErrorStateNameIsReportedAndShutsTheProgramDown)
{
    CommonSettings& settings = CommonSettings::Instance();
    const CommonSettings saved; // the teardown releases the settings' strings
    ScopedReportCapture reports;
    // Given a value first, so that finding it empty afterwards proves the teardown ran.
    settings.startState = "MainMenuState";
    EXPECT_EQ(program.SetErrorState("NoSuchState", GameState::ParamList()), nullptr);
    EXPECT_TRUE(reports.Contains("MainProgram::SetErrorState Unknown Error GameState <NoSuchState>"));
    // The program went down: its teardown released the engine settings.
    EXPECT_TRUE(settings.startState.IsEmpty());
    // The copy was taken before startState was changed, so this brings back the values from before
    // the test for the code that runs after it.
    settings.startState = saved.startState;
    settings.startStateParams = saved.startStateParams;
    settings.projectPath = saved.projectPath;
    settings.commonPath = saved.commonPath;
    settings.fontTexturePath = saved.fontTexturePath;
}

} // namespace
