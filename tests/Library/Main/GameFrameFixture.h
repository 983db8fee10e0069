#pragma once
// A clean main program, game and controller set-up for tests that run the
// per-frame operations one frame at a time, with game states of their own
// (registered by the test files) that count what is done to them.

#include "Console/HBM/HBMHost.h"
#include "Console/WPAD/WPADHost.h"
#include "Game/Bink/BinkPlayer.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/GameSettings.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/CommonSettings.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Input/InputController.h"
#include "Library/Input/InputMapper.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/GenericFactory.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/wii/FatalErrorScreen.h"
#include "Library/Main/wii/HomeButton.h"
#include "Library/Main/wii/MainWii.h"
#include "Library/Menu/MenuManager.h"
#include "Library/PopupMessage/SystemPopupMessage.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Util/TimeInfo.h"
#include "Console/DVD/DVD.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/SoundTestSupport.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Answers the actions a test sets; every other action is unknown.
class ScriptedMapper : public InputMapper
{
public:
    std::map<int, float> actions;

    bool StartInput(const char*) override { return true; }
    bool StopInput(const char*) override { return true; }
    float ReadInput(int action, int) override
    {
        const auto it = actions.find(action);
        return it == actions.end() ? NOT_FOUND : it->second;
    }
    void Update(float) override {}
};

// Something a frame did, with the graphics manager's counts at that moment:
// frames begun and pictures presented so far, and the first controller's
// buttons as last read.
struct FrameMark
{
    std::string what;
    int begins = 0;
    int presents = 0;
    uint32_t buttons = 0;
};

// What a test state saw; shared by every object of the test state classes.
struct StateLog
{
    // The state's updates and renders, and what tests add, in order.
    std::vector<FrameMark> marks;
    void Mark(const char* what)
    {
        const GraphicsManager& graphics = GraphicsManager::Instance();
        marks.push_back(
            FrameMark{what, graphics.beginRenderCount, graphics.presentCount, WiiInput::Instance().GetButtons(0)});
    }

    int created = 0;
    int inits = 0;
    int exits = 0;
    int sameLevelInits = 0;
    int updates = 0;
    int renders = 0;
    int renders2d = 0;
    std::vector<float> steps;
    GameState::ParamList params;
    // Updates seen before the first render after the last Init.
    int updatesBeforeFirstRender = -1;
    bool checksControllers = false;

    void Clear() { *this = StateLog(); }
};
inline StateLog g_stateLog;

class LoggingState : public GameState
{
public:
    LoggingState() { ++g_stateLog.created; }
    void SetInitParameters(const ParamList& params) override { g_stateLog.params = params; }
    bool Init() override
    {
        ++g_stateLog.inits;
        g_stateLog.updatesBeforeFirstRender = -1;
        updatesSinceInit = 0;
        isInitialized = true;
        return true;
    }
    bool Exit() override
    {
        ++g_stateLog.exits;
        return true;
    }
    void SameLevelInit() override { ++g_stateLog.sameLevelInits; }
    bool Update(float dt) override
    {
        ++g_stateLog.updates;
        g_stateLog.Mark("update");
        ++updatesSinceInit;
        g_stateLog.steps.push_back(dt);
        if (g_stateLog.checksControllers)
            MainProgram::Instance().CheckMainFlags(dt);
        return true;
    }
    bool Render() override
    {
        if (g_stateLog.updatesBeforeFirstRender < 0)
            g_stateLog.updatesBeforeFirstRender = updatesSinceInit;
        ++g_stateLog.renders;
        g_stateLog.Mark("render");
        return true;
    }
    bool Render2d() override
    {
        ++g_stateLog.renders2d;
        return true;
    }
    bool SystemMessage(const char*, void*, void*) override { return false; }
    int OnMessage(int, void*) override { return 0; }

private:
    int updatesSinceInit = 0;
};

// Registered as "TestState"; the fixture puts TestInGameState behind
// "GameZavState" while a test runs, so that switches into the game need no
// level.
class TestState : public LoggingState
{
public:
    const char* GetStateName() const override { return "TestState"; }
};
class TestInGameState : public LoggingState
{
public:
    const char* GetStateName() const override { return "GameZavState"; }
};

class GameFrameTest : public ::testing::Test
{
protected:
    static constexpr float FRAME = 1.0f / 30.0f;

    void SetUp() override
    {
        realInGameState = GenericFactory<GameState>::Instance()->Replace(
            "GameZavState",
            GenericFactory<GameState>::Entry(&FactoryRegister<GameState, TestInGameState>::CreateInstance,
                                             &FactoryRegister<GameState, TestInGameState>::TypeEquals));
        g_stateLog.Clear();
        ClearResetAndPowerRequests();
        WPADHostReset();
        HBMHostReset();
        WiiInput& input = WiiInput::Instance();
        input.Exit();
        input.Init();
        input.SetMaxActiveControllers(1);
        InputController& controller = InputController::Instance();
        // Asked first, before any mapper another test left registered.
        controller.inputMapper.insert(controller.inputMapper.begin(), &mapper);
        controller.enabled = true;
        program.ResetForTests();
        ZavMain::Instance().ExitGameState();
        World::Instance().currentLevelId = World::emptyLevelId;
        ResetSettings();
        SaveGameManager::Instance().status = SaveGameManager::STATUS_OK;
        FatalErrorScreen::Instance().wasError = false;
        SystemPopupMessage::HideSystemMessage();
        MenuManager::Instance().CloseAllMenus(5);
        MenuManager::Instance().isInputEnabled = true;
        // The sound engine runs, and switches find the event project on the disc.
        WriteTestSoundProject(disc);
        DVDSetRoot(disc.String().c_str());
        BinkPlayer::Instance().isMuted = false;
        BinkPlayer::Instance().isPlaying = false;
        CutscenePlayer::Instance().state = CutscenePlayer::STATE_IDLE;
        CutscenePlayer::Instance().parametersChanged = false;
        TimeInfo::Instance().Reset();
        ScopedReportCapture quiet; // the menu's files are not on the disc
        HomeButton::Instance().Init();
    }
    void TearDown() override
    {
        program.ResetForTests();
        ZavMain::Instance().ExitGameState();
        World::Instance().currentLevelId = World::emptyLevelId;
        InputController::Instance().UnregisterInputMapper(&mapper);
        InputController::Instance().enabled = true;
        HomeButton::Instance().Exit();
        ResetSettings();
        ClearResetAndPowerRequests();
        WiiInput::Instance().Exit();
        WPADHostReset();
        HBMHostReset();
        GenericFactory<GameState>::Instance()->Replace("GameZavState", realInGameState);
    }
    static void ResetSettings()
    {
        GameSettings& settings = GameSettings::Instance();
        settings.SetGamePaused(false, false);
        settings.SetGamePausedBecauseofCutscene(false, false);
        settings.SetGamePausedBecauseOfSystemMessage(false);
        settings.doControllerCheck = true;
        settings.doNunchuckCheck = true;
        CommonSettings::Instance().autoWalk = false;
        GameSpeedFactor::Instance().FadeTo(1.0f, 0.0f);
        GameSpeedFactor::Instance().Update(0.0f);
    }

    // Enters a state at once, as a switch does, and lets the loading screen's
    // fade end.
    void Enter(const char* name, const GameState::ParamList& params = GameState::ParamList())
    {
        program.SwitchImmediately(name, params);
        EndLoadingFade();
    }
    // The loading screen stays active while the game fades in from it.
    static void EndLoadingFade()
    {
        LoadingScreen& loading = LoadingScreen::Instance();
        loading.isFadingIn = false;
        loading.isActive = false;
    }
    // A connected Wii Remote whose connection is done, with or without Nunchuk.
    void ConnectController(bool nunchuk)
    {
        WPADHostConnect(0);
        WPADHostAttachNunchuk(0, nunchuk);
        for (int i = 0; i < WiiInput::CONNECTION_FRAMES + 1; ++i)
            WiiInput::Instance().Update(FRAME);
    }
    // One frame of the game as the frame loop runs it (input, then update).
    void Frame(float dt = FRAME)
    {
        WiiInput::Instance().Update(dt);
        InputController::Instance().Update(dt);
        program.Update(dt);
    }

    TempFolder disc;
    ScopedSoundEngine sound;
    MainProgram& program = MainProgram::Instance();
    ScriptedMapper mapper;
    GenericFactory<GameState>::Entry realInGameState{nullptr, nullptr};
};
