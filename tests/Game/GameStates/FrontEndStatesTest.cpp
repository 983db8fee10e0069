/*
 * Runs the front-end states through frames of the main program and checks what they leave in the
 * shared menu, sound, fader, cursor and cutscene singletons. Enter switches to a state by name,
 * Frame advances the program, and the mapper's actions act as button presses. The second half
 * calls the base state's pause handling directly, on a fixture where the conditions for the pause
 * menu are met, and then breaks those conditions one at a time.
 */
#include "Game/GameStates/CreditsState.h"
#include "Game/GameStates/LogoState.h"
#include "Game/GameStates/MainMenuState.h"
#include "Game/GameStates/SystemMessageState.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/World/Level.h"
#include "Console/Kits/Sound/SoundKitHost.h"
#include "Library/Menu/Cursor.h"
#include "Library/Menu/Menu.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Sound/SoundGroup.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Library/Main/GameFrameFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using FrontEndStateTest = GameFrameTest;

// Null while no menu is open, which callers must check before using the name.
const Menu* FrontMenu()
{
    return MenuManager::Instance().GetFrontMenu();
}

TEST_F(FrontEndStateTest, TheTitleScreenFadesInAndChecksTheControllerOnlyAfterHalfASecond)
{
    Enter("MainMenuState", GameState::ParamEntry::CreateLevelStart(0));
    auto* title = dynamic_cast<MainMenuState*>(ZavMain::Instance().game);
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(GameSettings::Instance().gamePaused);
    EXPECT_FLOAT_EQ(SoundEngine::Instance().masterVolume.GetRequestedValue(), 1.0f);
    EXPECT_STREQ(SoundEngine::Instance().currentReverb.c_str(), "big_cave");
    ASSERT_NE(title->musicEvent, nullptr);
    EXPECT_EQ(title->musicEvent->GetSystemID(),
              SoundEngine::Instance().GetEventUniqueIdFromEventName("ZAV_01/music/MUS_FRONTEND01"));
    EXPECT_TRUE(title->musicEvent->IsPlaying());
    EXPECT_TRUE(SoundKitHost::IsGroupLoaded("ZAV_01/Sfx/GUI"));
    EXPECT_TRUE(WiiInput::Instance().IsDPDEnabled(0));

    // No controller: the check may run only once the timer has passed 0.5 s.
    const float start = title->timer; // the two settling updates
    int frames = 0;
    // The cap of 20 frames, 2 s of game time, ends the loop if the controller error never comes.
    while (program.errorState == nullptr && frames < 20)
    {
        Frame(0.1f);
        ++frames;
        if (title->timer < MainMenuState::FADE_IN_TIME)
        {
            EXPECT_NEAR(ScreenFader::Instance().GetAlpha(), title->timer / 0.5f, 1e-5f);
        }
    }
    // One frame crosses 0.5 s and one more raises the error. With a start of 0.06, 0.44 / 0.1
    // truncates to 4, so 6 frames are expected: the timer reads 0.46 after four and 0.56 after
    // five, and the check answers in the sixth.
    EXPECT_EQ(frames, static_cast<int>((0.5f - start) / 0.1f) + 2);
    EXPECT_FLOAT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f);
}

TEST_F(FrontEndStateTest, TheConfirmActionAsksOnceForTheSaveSlotMenu)
{
    ConnectController(true);
    Enter("MainMenuState");
    Frame();
    EXPECT_EQ(FrontMenu(), nullptr);
    // The action stays set for the three frames that follow, so the single visible menu at the end
    // shows that a held button does not open a second one.
    mapper.actions[MainMenuState::ACTION_CONFIRM] = 1.0f;
    Frame();
    ASSERT_NE(FrontMenu(), nullptr);
    EXPECT_STREQ(FrontMenu()->GetName(), "SaveSlotSelectionMenu");
    EXPECT_TRUE(Cursor::Instance().IsVisible());
    Frame(); // the sound engine starts what was asked for in the frame before
    EXPECT_EQ(SoundKitHost::InstanceCount("ZAV_01/Sfx/GUI/SFX_GUI_ACCEPT01"), 1) << "the accept sound plays";
    Frame();
    EXPECT_EQ(MenuManager::Instance().GetVisibleMenus().size(), 1u);
}

TEST_F(FrontEndStateTest, LeavingTheTitleScreenReleasesItsMusicAndMenus)
{
    Enter("MainMenuState");
    MenuManager::Instance().ShowMenu("SaveSlotSelectionMenu");
    SoundGroup* gui = SoundEngine::Instance().GetSoundGroup("ZAV_01/Sfx/GUI");
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->GetLoadedCount(), 1);
    {
        // The menu sounds' data goes before the switch unloads their project.
        ScopedReportCapture reports;
        Enter("TestState");
        EXPECT_FALSE(reports.Contains("destroyed but loaded data existing"));
    }
    EXPECT_TRUE(MenuManager::Instance().GetVisibleMenus().empty());
    // The title screen had chosen 'big_cave'; leaving it must end with no reverb.
    EXPECT_STREQ(SoundEngine::Instance().currentReverb.c_str(), "none");
    EXPECT_FALSE(Cursor::Instance().IsVisible());
}

TEST_F(FrontEndStateTest, TheLogoStateShowsTheLogoMenuOverACoveredScreen)
{
    Enter("LogoState");
    ASSERT_NE(FrontMenu(), nullptr);
    EXPECT_STREQ(FrontMenu()->GetName(), "LogoScreen");
    // Alpha 0 is the covered screen and 1 the clear one, so the logo menu must be drawn over the
    // fader to be seen.
    EXPECT_FLOAT_EQ(ScreenFader::Instance().GetAlpha(), 0.0f);
    EXPECT_FALSE(WiiInput::Instance().IsDPDEnabled(0));
}

TEST_F(FrontEndStateTest, TheCreditsPlayTheirCutsceneAndAreSkippedWithActionOneNinetyTwo)
{
    CutscenePlayer& cutscene = CutscenePlayer::Instance();
    // Cleared beforehand, so that finding it set after the frame shows the effect of the skip
    // action.
    cutscene.endCutscene = false;
    Enter("CreditsState");
    EXPECT_TRUE(cutscene.parametersChanged);
    EXPECT_STREQ(cutscene.videoName.c_str(), "credits");
    EXPECT_EQ(cutscene.nextLevelId, CreditsState::NEXT_LEVEL_MAIN_MENU);
    auto* credits = dynamic_cast<CreditsState*>(ZavMain::Instance().game);
    ASSERT_NE(credits, nullptr);
    EXPECT_FALSE(credits->IsPauseMenuAllowed());
    cutscene.parametersChanged = false;
    mapper.actions[CreditsState::ACTION_SKIP] = 1.0f;
    Frame();
    EXPECT_TRUE(cutscene.endCutscene);
    cutscene.endCutscene = false;
}

TEST_F(FrontEndStateTest, TheSystemMessageStatePausesTheGameWhileItIsSet)
{
    ASSERT_NE(program.SetErrorState("SystemMessageState", GameState::ParamList()), nullptr);
    EXPECT_TRUE(GameSettings::Instance().gamePausedBecauseSystemMessage);
    EXPECT_FALSE(program.errorState->IsInitialized()); // it does not touch the flag
    // A null name takes the message state away again, and with it the pause flag.
    program.SetErrorState(nullptr, GameState::ParamList());
    EXPECT_FALSE(GameSettings::Instance().gamePausedBecauseSystemMessage);
}

// ---- The base state's pause menu -------------------------------------------------------

class PauseMenuTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        // These three lines meet the conditions of the pause menu that a bare fixture lacks: a
        // level whose start sectors are in, that level being active, and the pause action held.
        level.startSectorLoadingFinished = true;
        World::Instance().activeLevel = &level;
        mapper.actions[BaseState::ACTION_PAUSE] = 1.0f;
        Enter("LogoState"); // a BaseState; its logo menu is closed below
        // Any open menu blocks the pause menu, so the logo menu has to go first.
        MenuManager::Instance().CloseAllMenus(5);
        state = dynamic_cast<BaseState*>(ZavMain::Instance().game);
    }
    void TearDown() override
    {
        // World holds a plain pointer to the fixture's own level; it is cleared before that member
        // is destroyed.
        World::Instance().activeLevel = nullptr;
        GameFrameTest::TearDown();
    }
    bool PauseMenuShown() const
    {
        const Menu* front = FrontMenu();
        return front && front->HasName("PauseMenu");
    }

    Level level;
    BaseState* state = nullptr;
};

TEST_F(PauseMenuTest, ThePauseActionOpensThePauseMenuAndNoElementIsUpdatedInThatFrame)
{
    ASSERT_NE(state, nullptr);
    // The base update (the logo state's own update answers true regardless).
    EXPECT_FALSE(state->BaseState::Update(FRAME));
    EXPECT_TRUE(PauseMenuShown());
    EXPECT_FLOAT_EQ(MenuManager::Instance().inputTimer, 0.0f);
    EXPECT_TRUE(state->BaseState::Update(FRAME)); // a menu is up: no second pause menu
    EXPECT_EQ(MenuManager::Instance().GetVisibleMenus().size(), 1u);
}

TEST_F(PauseMenuTest, ThePauseMenuStaysClosedWhileAnyConditionFails)
{
    // apply(true) breaks one condition and apply(false) mends it. The mending must be complete,
    // because a condition left broken would keep the menu closed in the later cases whatever they
    // test.
    struct Blocker
    {
        const char* what;
        std::function<void(bool)> apply;
    };
    const Blocker blockers[] = {
        {"no pause action", [this](bool on) { mapper.actions[BaseState::ACTION_PAUSE] = on ? 0.0f : 1.0f; }},
        {"cutscene", [](bool on) { CutscenePlayer::Instance().state = on ? CutscenePlayer::STATE_PLAY_VIDEO : CutscenePlayer::STATE_IDLE; }},
        {"cutscene requested", [](bool on) { CutscenePlayer::Instance().parametersChanged = on; }},
        {"saving",
         [](bool on) {
             SaveGameManager::Instance().status =
                 on ? SaveGameManager::STATUS_SAVING : SaveGameManager::STATUS_OK;
         }},
        {"start sectors loading", [this](bool on) { level.startSectorLoadingFinished = !on; }},
        {"no level", [this](bool on) { World::Instance().activeLevel = on ? nullptr : &level; }},
        {"loading screen", [](bool on) { LoadingScreen::Instance().isActive = on; }},
        {"a menu is up",
         [](bool on)
         {
             if (on)
                 MenuManager::Instance().ShowMenu("Inventory");
             else
                 MenuManager::Instance().CloseAllMenus(5);
         }},
    };
    ASSERT_NE(state, nullptr);
    for (const Blocker& blocker : blockers)
    {
        blocker.apply(true);
        EXPECT_FALSE(state->UpdateMenuInput()) << blocker.what;
        EXPECT_FALSE(PauseMenuShown()) << blocker.what;
        blocker.apply(false);
    }
    // With the blockers undone the same call opens the menu, which shows that the refusals above
    // came from the blockers and not from the setup.
    EXPECT_TRUE(state->UpdateMenuInput());
}

} // namespace
