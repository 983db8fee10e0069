// The whole boot on an empty data root: the platform start-up and the main
// program's Init, in order, up to the title screen; and the game executable
// run end to end with an input script.
#include "Game/GameElements/MagicalBarrier.h"
#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/Bink/BinkPlayer.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/Physics/Physics.h"
#include "Console/DVD/DVD.h"
#include "Console/HBM/HBM.h"
#include "Console/NAND/NAND.h"
#include "Console/OS/OS.h"
#include "Console/SC/SC.h"
#include "Console/WPAD/WPADHost.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/Shield.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/ParticleFxPresets.h"
#include "Game/VisualFx/VisualFxSpells.h"
#include "Game/GameElements/Triggers/ClimbTrigger.h"
#include "Game/ZavMain.h"
#include "Library/CommonSettings.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/3d/Render3d.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/TextureManager.h"
#include "Game/GameElements/Triggers/BalanceFrontTrigger.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/LogoScreen.h"
#include "Library/Main/MainProgram.h"
#include "Library/Main/wii/FrameLoop.h"
#include "Library/Main/wii/HBMIcon.h"
#include "Library/Main/wii/HomeButton.h"
#include "Library/Platform/HostFrame.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Text/TextDisplay.h"
#include "Library/Util/String.h"
#include "tests/Support/ReportCapture.h"
#include "tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

// One frame of virtual time, a thirtieth of a second. It serves as the host's frame hook during
// the boot and is called by hand before each frame a test runs.
void AdvanceOneFrame()
{
    OSAdvanceVirtualClock(OSSecondsToTicks(1.0 / 30.0));
}

// Boots once for the whole suite, because the start-up is long and works on singletons. The tests
// then look at the state it left; they must not change anything that another one checks.
class BootTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        disc = new TempFolder();
        flash = new TempFolder();
        // The data roots and the console's settings and controllers are put in a known state
        // before the loop starts, since the boot reads them.
        DVDSetRoot(disc->String().c_str());
        NANDSetRoot(flash->String().c_str());
        SCHostReset();
        WPADHostReset();
        // Virtual time stands still unless it is advanced, which makes the boot independent of the
        // machine's speed.
        OSSetVirtualClock(true);
        // The strap reminder runs its own frames: the clock moves a frame each.
        SetHostFrameHook(AdvanceOneFrame);
        // Cleared before the boot, so that the values the tests find later were set by this boot
        // and not by an earlier one in the same process.
        LogoScreen::exitCalled = false;
        HBMIcon::Instance().area = FRect();
        {
            ScopedReportCapture quiet; // the empty data root lacks every file
            // Start runs the main program's whole Init, up to the start state; there is no
            // separate call for it.
            loop = new FrameLoop();
            loop->Start(0, nullptr);
        }
    }
    static void TearDownTestSuite()
    {
        CommonSettings& settings = CommonSettings::Instance();
        // A freshly built settings object carries the default values and is the source for the
        // strings put back below.
        const CommonSettings defaults;
        {
            ScopedReportCapture quiet;
            // The main program goes down before the resource manager; the reports of both are kept
            // out of the test's output.
            MainProgram::Instance().Exit();
            ResourceManager::Instance().Exit();
        }
        // The teardown released the engine settings' strings.
        settings.startState = defaults.startState;
        settings.startStateParams = defaults.startStateParams;
        settings.projectPath = defaults.projectPath;
        settings.commonPath = defaults.commonPath;
        settings.fontTexturePath = defaults.fontTexturePath;
        // Clears the main program's own record of the boot, so that a later suite does not meet a
        // program that counts as started.
        MainProgram::Instance().ResetForTests();
        // The hook and the virtual clock belong to the whole process; left on, they would change
        // how time passes in the suites that follow.
        SetHostFrameHook(nullptr);
        OSSetVirtualClock(false);
        String::isInOTI = true;
        WPADHostReset();
        // The loop goes first and the two folders after it, as the disc and flash roots point into
        // them.
        delete loop;
        delete flash;
        delete disc;
    }
    static TempFolder* disc;
    static TempFolder* flash;
    static FrameLoop* loop;
};

TempFolder* BootTest::disc = nullptr;
TempFolder* BootTest::flash = nullptr;
FrameLoop* BootTest::loop = nullptr;

TEST_F(BootTest, MainProgramInitRunsItsStepsInOrder)
{
    // The table that Init walks. Comparing names only proves the table's order, so the checks
    // after it look at what the steps left behind.
    const std::span<const MainProgram::BootStep> steps = MainProgram::GetBootSteps();
    std::vector<std::string> names;
    for (const MainProgram::BootStep& step : steps)
        names.push_back(step.name);
    // The order is compared exactly, so a step added, moved or dropped has to be changed here too.
    // Some steps form pairs: the one-time archive stays open from its opening step through
    // OneTimeInit and InitHomeButton, and the logos begin before the sound, text and one-time
    // steps and end after them.
    const std::vector<std::string> expected = {
        "MainProgram::InitKernel",       "MainProgram::InitCore",           "MainProgram::InitGraphics",
        "MainProgram::OpenMainArchive",  "MainProgram::StrapReminder",      "MainProgram::OpenOneTimeArchive",
        "MainProgram::InitHomeButtonIcon", "MainProgram::BeginLogos",       "MainProgram::InitSound",
        "MainProgram::InitText",         "MainProgram::InitMisc",           "MainProgram::OneTimeInit",
        "MainProgram::InitHomeButton",   "MainProgram::CloseOneTimeArchive", "MainProgram::EndLogos",
        "MainProgram::ReleaseTempHeap",  "MainProgram::PackHeaps",          "MainProgram::EnterStartState"};
    EXPECT_EQ(names, expected);
    // Init walked the table: what the steps set up is up.
    EXPECT_TRUE(GraphicsManager::Instance().isInitialized);
    EXPECT_TRUE(Granny::Instance().IsInitialized());
    EXPECT_NE(Render3d::Instance().GetSphereMesh(), nullptr);
    // The graphics step presents twice and the strap reminder shows frames of its own.
    EXPECT_GT(GraphicsManager::Instance().presentCount, 2);
    EXPECT_NE(SoundEngine::Instance().memoryBlock, nullptr) << "the sound step gave the kit its memory";
    // The text step added the fonts and reset the display after them.
    TextDisplay& text = TextDisplay::Instance();
    // Asserted before the comparisons: were "normal" null, a null "default" would equal it and
    // pass.
    ASSERT_NE(text.GetFont("normal"), nullptr);
    // "default" and "vizirid" are further names for the same font object, while "debug" and
    // "symbols" only have to exist.
    EXPECT_EQ(text.GetFont("default"), text.GetFont("normal"));
    EXPECT_EQ(text.GetFont("vizirid"), text.GetFont("normal"));
    EXPECT_NE(text.GetFont("debug"), nullptr);
    EXPECT_NE(text.GetFont("symbols"), nullptr);
    EXPECT_EQ(text.fontStyle.font, text.GetFont("default")) << "reset after the fonts came";
    // SetUpTestSuite emptied this rectangle, so the 20 by 20 position comes from the boot's icon
    // step.
    EXPECT_EQ(HBMIcon::Instance().area.x, 20.0f);
    EXPECT_EQ(HBMIcon::Instance().area.y, 20.0f);
    // The logo screen was left and is no longer active, so it does not go on drawing over the
    // title screen.
    EXPECT_TRUE(LogoScreen::exitCalled);
    EXPECT_FALSE(LogoScreen::isActive);
    EXPECT_NE(HomeButton::Instance().GetDataInfo().mem, nullptr);
    EXPECT_TRUE(BinkPlayer::Instance().isInitialised);
    EXPECT_NE(CutscenePlayer::Instance().subtitlePlayer, nullptr);
    EXPECT_NE(ClimbTrigger::cliffhangerCam, nullptr) << "the climbing cameras joined the global cast";
    // The data root is empty, so no image can arrive. The list of load requests is searched
    // instead, which shows that the cursor asked for its file.
    const auto& loads = TextureManager::Instance().requests;
    EXPECT_TRUE(std::any_of(loads.begin(), loads.end(),
                            [](const TextureManager::LoadRequest& load)
                            { return load.fileName == "<CP>\\Hud\\Textures\\Mouse_cursor.tga"; }))
        << "the cursor took its image";
    EXPECT_TRUE(SaveGameManager::Instance().isInitialized);
}

TEST_F(BootTest, OneTimeInitRunsItsStepsInOrder)
{
    // This is the inner table, walked by the single boot step MainProgram::OneTimeInit.
    std::vector<std::string> names;
    for (const ZavMain::Step& step : ZavMain::GetOneTimeInitSteps())
        names.push_back(step.name);
    // The order carries dependencies. The global casts come first because many later steps add
    // members to them; LoadAllSettings comes late, when the objects holding settings have joined;
    // and MultiParticleSystemEffects::InitAfterLoading has to follow it, as it works on the loaded
    // values.
    const std::vector<std::string> expected = {
        "ZavMain::InitGlobalCasts",
        "AssetManager::Init",
        "AnimationSystem::Init",
        "Physics::Init",
        "World::Init",
        "CameraManager::AddToGlobalCast",
        "ClimbTrigger::AddCamerasToCast",
        "BalanceFrontTrigger::AddCameraToCast",
        "PlayerGrabbedByEnemyState::AddHoldCamerasToCast",
        "VisualFxSpells::Init",
        "VisualFxImageSpace::Init",
        "ImageSpaceParameters::AddToGlobalCast",
        "VisualFxSensing::Init",
        "MultiParticleSystemEffects::Init",
        "VisualFxParameters::Init",
        "VisualFxParameters::AddToGlobalCast",
        "ParticleFxPresets::Init",
        "CutscenePlayer::Reset",
        "EnemyManager::Init",
        "PlayerInventory::Init",
        "InnerMonologue::Init",
        "Oxygen::Init",
        "Recorder::Init",
        "IrradianceVolume::OneTimeInit",
        "GhostEntity::ReserveEntities",
        "WindSystem::Init",
        "NegativePlace::Init",
        "EnemySettings::OneTimeInit",
        "Shield::Init",
        "Hud::Init",
        "LiveMovePro::Init",
        "SoundEngine::Init",
        "SoundEngine::AddSoundProject",
        "FlyManager::Init",
        "SnowManager::Init",
        "GameText::Init",
        "Oxygen::SetName",
        "ZavMain::HookRendering",
        "ResourceManager::SetAllocFailedCallback",
        "ZavMain::InitInput",
        "CharacterManager::Init",
        "ZavMain::CreateAttributeManagers",
        "LevelSoundSettings::Init",
        "ProjectiveShadow::OneTimeInit",
        "ZavMain::HookParticles",
        "Technique::CreateAll",
        "ZavMain::InitCameras",
        "Player::CreatePlayer",
        "ZavMain::InitPlayerCameras",
        "SmashableProp::OneTimeInit",
        "MagicalBarrier::OneTimeInit",
        "HealthShrine::OneTimeInit",
        "GameSpeedFactor::Init",
        "ZavMain::LoadAllSettings",
        "MultiParticleSystemEffects::InitAfterLoading",
        "MenuManager::LoadMenuPermanent",
        // The sound engine is down at the end of it; the start state starts it anew.
        "SoundEngine::Exit",
    };
    EXPECT_EQ(names, expected);
    // What the steps set up is there.
    EXPECT_TRUE(Physics::Instance().IsInitialized());
    // The player object is created during the boot and exists on the title screen already, before
    // any level is played.
    EXPECT_NE(Player::singletonPointer, nullptr);
    EXPECT_NE(ShadowManager::isEnemy, nullptr);
    EXPECT_NE(RenderQueue::configureLight, nullptr);
    // The magical barriers' shared spline effects and their settings are global.
    EXPECT_NE(MagicalBarrier::groundEffect, nullptr);
    EXPECT_NE(MagicalBarrier::hazardEffect, nullptr);
    // A missing cast is recorded as a failure without leaving the test, so the checks on the
    // particle effects still run.
    if (Cast* global = CastManager::Instance().GetCast(String("Global")))
        EXPECT_NE(global->FindMember("MagicalBarrier|Settings", 0), nullptr);
    else
        ADD_FAILURE() << "no cast Global";
    // The shared particle effects are registered in "Effects", made inactive
    // after the settings were read, and the on-demand clones are prepared.
    MultiParticleSystemEffects& effects = MultiParticleSystemEffects::Instance();
    // Fetched by effect and index, then compared by name, which ties the slot in the effects table
    // to the right member of the cast. It is asserted because the next lines use it.
    GeParticleSystem* rippable = effects.GetParticleSystem(MultiParticleSystemEffects::EFFECT_RIPPABLE, 0);
    ASSERT_NE(rippable, nullptr);
    EXPECT_STREQ(rippable->GetName(), "GlobalParticles|Rippable|Rippable");
    // The system waits switched off until something in the game needs it; an active one would emit
    // on the title screen.
    EXPECT_FALSE(rippable->IsActive());
    // This on-demand effect is made of two particle systems, and both have to be prepared during
    // the boot.
    EXPECT_EQ(effects.GetOnDemandEffect(MultiParticleSystemEffects::ON_DEMAND_WINDBLOW_V2).particleSystems.size(), 2u);
    EXPECT_NE(ParticleFxPresets::Instance().GetEffect("PickItem"), nullptr);
    // The shrines' shared tuning and smoke are in "Global".
    Cast* global = CastManager::Instance().GetCast(String("Global"));
    // Asserted because the pointer is used directly below; a missing cast ends the test here.
    ASSERT_NE(global, nullptr);
    EXPECT_NE(global->FindMember("HealthShrine|Settings", 0), nullptr);
    EXPECT_NE(global->FindMember("HealthShrine|Smoke", 0), nullptr);
    EXPECT_NE(VisualFxSpells::Instance().playerEffects.particleSystem, nullptr);
}

TEST_F(BootTest, TheStartStateIsTheTitleScreenWithLevelZero)
{
    const GameState* state = ZavMain::Instance().game;
    // Asserted first, since the name is read through this pointer.
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->GetStateName(), "MainMenuState");
    const MainProgram& program = MainProgram::Instance();
    // The two flags together say that the one-time phase was entered and has been left again.
    EXPECT_TRUE(program.otiCalled);
    EXPECT_FALSE(program.isInOTI);
    // With no switch waiting, the title screen has really been entered and is not merely
    // requested.
    EXPECT_FALSE(program.IsSwitchPending());
    const CommonSettings& settings = CommonSettings::Instance();
    // The size is asserted before the first entry is read. The single parameter asks for level 0.
    ASSERT_EQ(settings.startStateParams.size(), 1u);
    EXPECT_EQ(settings.startStateParams[0], (GameState::ParamEntry{GameState::PARAM_LEVEL, 0}));
    // The region and language that a boot arrives at with the console's settings reset and nothing
    // on the disc.
    EXPECT_EQ(settings.region, CommonSettings::REGION_UNITED_KINGDOM);
    EXPECT_EQ(settings.language, CommonSettings::LANGUAGE_ENGLISH);
}

TEST_F(BootTest, ThePersistentCastsExist)
{
    CastManager& casts = CastManager::Instance();
    // These casts are there without a level being played. The name is printed with a failure, so
    // one missing cast can be told from the others.
    for (const char* name :
         {"Misc", "Global", "EnemySettings", "Sound", "Effects", "Particle Presets", "Player", "Menu"})
        EXPECT_NE(casts.GetCast(String(name)), nullptr) << name;
    EXPECT_NE(casts.GetCast(String("Global"))->FindMember("Camera Manager", 0), nullptr);
    EXPECT_NE(casts.GetCast(String("Global"))->FindMember("GameSpeedFactor", 0), nullptr);
    ASSERT_NE(BalanceFrontTrigger::balanceFrontCamera, nullptr);
    // Looks the camera up by its name and by its address: both have to lead to the same member, so
    // the camera the trigger uses is the one registered under that name.
    EXPECT_EQ(casts.GetCast(String("Global"))->FindMember("BalanceFrontCamera|BalanceFrontCamera", 0),
              casts.GetCast(String("Global"))->FindMember(BalanceFrontTrigger::balanceFrontCamera));
    // The part before the bar is the group and the part after it the member, so three wind
    // profiles share one group and the wind system has its own.
    for (const char* wind : {"WindProfiles|Wind 1", "WindProfiles|Hazardous Wind", "WindProfiles|After Blow",
                             "WindSystem|WindSystem"})
        EXPECT_NE(casts.GetCast(String("Global"))->FindMember(wind, 0), nullptr) << wind;
}

TEST_F(BootTest, TheFlyManagerIsStartedWithItsDefaults)
{
    const FlyManager& flies = FlyManager::Instance();
    EXPECT_TRUE(flies.IsInit());
    // With no settings on the disc these are the values from the code, so a changed default shows
    // up here.
    EXPECT_FLOAT_EQ(flies.GetProperties().fliesPerCubicMeter, 20.0f);
    EXPECT_EQ(flies.GetProperties().alphaTest, 80);
    // Being started does not create flies: the list is still empty on the title screen.
    EXPECT_TRUE(flies.GetFlies().empty());
}

TEST_F(BootTest, TheEnemySettingsHoldEveryTypeWithoutASettingsFile)
{
    // No settings file on this disc: every type keeps its own values.
    EnemySettings& settings = EnemySettings::Instance();
    ASSERT_NE(settings.GetGlobalParameters(), nullptr);
    // One type is looked at closely in place of them all; its distance of 4.0 can only be the
    // built-in value on a disc without settings.
    const EnemyClassParameters* monk = settings.GetClassParameters(EnemySettings::ENEMY_MONK1);
    ASSERT_NE(monk, nullptr);
    EXPECT_FLOAT_EQ(monk->GetFloat(PARAM_HOLD_START_DISTANCE), 4.0f);
    EXPECT_NE(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER2), nullptr);
    EXPECT_EQ(settings.DescribeChangedValues(), "");
}

TEST_F(BootTest, TheShieldJoinsTheGlobalCastWithItsPoolWithoutAMesh)
{
    // This disc has no shield mesh: the shield still takes impacts and draws none.
    Shield& shield = Shield::Instance();
    // The pool has its full fixed size from the start, so its size does not tell how many impacts
    // are in use.
    EXPECT_EQ(shield.GetImpacts().size(), static_cast<size_t>(Shield::MAX_IMPACTS));
    EXPECT_EQ(shield.GetModel(), nullptr);
    // The singleton itself is the cast's member: the search by address finds this very object, and
    // the one by name finds it as "Shield".
    EXPECT_NE(CastManager::Instance().GetCast(String("Global"))->FindMember(&shield), nullptr);
    EXPECT_NE(CastManager::Instance().GetCast(String("Global"))->FindMember("Shield", 0), nullptr);
}

TEST_F(BootTest, TheFrameLoopRunsOnTheTitleScreen)
{
    const int renders = static_cast<int>(ZavMain::Instance().game != nullptr);
    ASSERT_EQ(renders, 1);
    // The clock is moved by hand before each frame, as virtual time would otherwise stand still
    // for the loop. A frame that returns false ends the test at once.
    for (int i = 0; i < 5; ++i)
    {
        AdvanceOneFrame();
        ASSERT_TRUE(loop->RunFrame());
    }
    // Five frames without any input must not leave the title screen.
    EXPECT_STREQ(ZavMain::Instance().game->GetStateName(), "MainMenuState");
}

// ---- End to end ----------------------------------------------------------------------------

struct RunResult
{
    // Stays -1 when the shell could not be started or the command was ended by a signal, so it
    // cannot be mistaken for a clean exit with 0.
    int exitCode = -1;
    std::string output;
};

// Runs the game through the shell and gathers its standard output. The path is relative, so the
// tests have to be started from the folder that holds bin. The arguments are pasted in as they
// are, so a path with a space in it would be split into two words.
RunResult RunGame(const std::string& arguments)
{
    RunResult result;
    const std::string command = "bin/game " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    // A line longer than the buffer comes in several pieces, and appending them puts it together
    // again.
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        result.output += buffer;
    // pclose waits for the command to end, so the status is final. If the shell cannot find the
    // program, it exits with 127 by itself, and that is what arrives here.
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(GameEndToEnd, BootsThroughTheStrapReminderAndTheLogosToTheTitleScreen)
{
    // Skipped and not failed, so that the unit tests can run without the game having been built.
    if (!std::filesystem::exists("bin/game"))
        GTEST_SKIP() << "the game executable is not next to the tests";
    TempFolder run;
    // Each line is a time in seconds and an action. The controller and its Nunchuk are there from
    // the first moment, and A is tapped at 2.0 seconds, about frame 60 of the 300.
    run.Write("input.txt", "0.0 connect 0\n0.0 nunchuk 0 on\n2.0 tap 0 A\n");
    const std::string demo = std::filesystem::exists("demo_disc") ? "demo_disc" : run.String();
    const RunResult result =
        RunGame("--disc " + demo + " --flash " + run.String() +
                "/flash --frames 300 --fixed-dt 0.0333333 --input " + run.String() + "/input.txt");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The game prints each check's text to standard output, and the whole output is shown on
    // failure to tell how far the run got.
    EXPECT_NE(result.output.find("state MainMenuState"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("300 frames"), std::string::npos) << result.output;
    // The controller and its Nunchuk were there before the title screen's check.
    EXPECT_EQ(result.output.find("controller message"), std::string::npos) << result.output;
}

TEST(GameEndToEnd, WithoutAControllerTheTitleScreenShowsTheMessage)
{
    if (!std::filesystem::exists("bin/game"))
        GTEST_SKIP() << "the game executable is not next to the tests";
    TempFolder run;
    // A folder with none of the boot's files is refused (66): the run needs a disc.
    const std::string demo = std::filesystem::exists("demo_disc") ? "demo_disc" : run.String();
    // No input script is given, so no controller ever connects. 60 frames of a thirtieth of a
    // second are about 2 seconds, within which the message has to appear.
    const RunResult result =
        RunGame("--disc " + demo + " --flash " + run.String() + "/flash --frames 60 --fixed-dt 0.0333333");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("controller message shown"), std::string::npos) << result.output;
}

} // namespace
