// The in-game state on a small level of three sectors in a row along x (A at
// 0, B at 30, C at 60; A sees B through the door, B keeps C loaded), with the
// level's collision mesh made of floors under each sector.

#include "Game/GameStates/GameZavState.h"
#include "Game/Cutscene/CutscenePlayer.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/GameSettings.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/VisualFx/ScriptableScreenFader.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/File/DataFileSystem.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Input/InputController.h"
#include "Library/Input/InputMapper.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Main/MainProgram.h"
#include "Library/Menu/MenuManager.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ArchiveBuilder.h"
#include "tools/Builders/LevelSettingsWriter.h"
#include "tools/Builders/SaveFileWriter.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using WorldTest::TestCollision;

constexpr float FRAME = 1.0f / 30.0f;

struct SectorPlace
{
    const char* name;
    float x;
};
// With floors reaching 10 to either side, A covers x -10 to 10, B 20 to 40 and C 50 to 70. The
// gaps between them belong to no floor, so test positions such as 31, 59 or 61 pick one sector
// without doubt.
const SectorPlace kSectors[] = {{"A", 0.0f}, {"B", 30.0f}, {"C", 60.0f}};

// The slab is 1 thick with its top at y 0: FloorOf(30) spans x 20 to 40, y -1 to 0 and z -10 to
// 10.
AABB FloorOf(float x)
{
    return AABB(Vector3(x - 10, -1, -10), Vector3(x + 10, 0, 10));
}

// Answers the actions a test sets.
class ActionMapper : public InputMapper
{
public:
    bool StartInput(const char*) override { return true; }
    bool StopInput(const char*) override { return true; }
    // One action at a time reads as fully pressed; the others report NOT_FOUND rather than 0.
    float ReadInput(int action, int) override { return action == pressed ? 1.0f : NOT_FOUND; }
    void Update(float) override {}
    int pressed = -1;
};

TEST(GameZavStateArchives, TheLevelNumberHasAtLeastTwoDigits)
{
    // Short numbers are padded with zeros to two digits and longer ones kept whole: 5 gives L05, 0
    // gives L00 and 123 gives S123. The names use a backslash, though the tests put the same files
    // on the disc with a forward slash.
    const struct
    {
        const char* prefix;
        unsigned level;
        const char* name;
    } cases[] = {{"L", 5, "data\\L05.dat"},  {"S", 5, "data\\S05.dat"}, {"L", 12, "data\\L12.dat"},
                 {"S", 12, "data\\S12.dat"}, {"L", 0, "data\\L00.dat"}, {"S", 123, "data\\S123.dat"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GameZavState::GetDataFileName(c.prefix, c.level).c_str(), c.name) << c.prefix << c.level;
}

// Puts a small level on the test disc, enters it with a real GameZavState and leaves it again. The
// usual order in a test is PutLevel, Enter, then GiveFloors; a level that must find its floors
// during Init needs PutLevel with floors set and PutFloors before Enter instead. The singletons
// involved are shared by the whole process, so TearDown has to undo the changes that would reach
// the next test.
class InGameTest : public FileLayerTest
{
public:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        FileSystem& fs = FileSystem::Instance();
        fs.Init();
        // Settings live under common and the platform's own data under wii; PutLevel and PutFloors
        // write to the folders these two shortcuts name.
        fs.SetShortcut("<CP>", "common");
        fs.SetShortcut("<PP>", "wii");
        std::vector<ResourceManager::ResourceHeap> heaps(1);
        heaps[0].size = 64 * 1024;
        ResourceManager::Instance().Init(heaps, 0.001f);
        GlobalSyncPoint::OnExit();
        GlobalSyncPoint::OnInit();

        player = Player::CreatePlayer();
        // The cameras are members of the fixture, and both the player and the camera manager get
        // their addresses. TearDown therefore resets the manager and deletes the player while the
        // cameras still exist.
        player->SetCameraForMode(&playerCamera, Player::CAMERA_DEFAULT);
        player->SetCameraForMode(&sensingCamera, Player::CAMERA_SENSING);
        CameraManager::Instance().AddCamera(&playerCamera, String("PlayerCamera"));
        CameraManager::Instance().AddCamera(&sensingCamera, String("SensingCamera"));
        InputController& input = InputController::Instance();
        // Placed at the front, the test's mapper comes before the mappers already in the list. Its
        // address is stored, so TearDown must take it out before the fixture goes.
        input.inputMapper.insert(input.inputMapper.begin(), &mapper);
        input.enabled = true;
        GameSettings::Instance().doControllerCheck = false; // no controller here
    }

    void TearDown() override
    {
        // As a switch does, the loading screen's draw thread is idle before
        // the level goes: it draws the texts the level exit resets.
        LoadingScreen& loading = LoadingScreen::Instance();
        // The observer's user pointer may lead to a local of the test that has just ended, so the
        // observer is removed before EndLoading has a chance to report progress.
        loading.progressObserver = nullptr;
        if (loading.IsActive())
            loading.EndLoading();
        // The flag is true after a successful Init and until a test leaves the state itself, which
        // keeps Exit from running twice.
        if (entered)
            state.Exit();
        InputController::Instance().UnregisterInputMapper(&mapper);
        GameSettings& settings = GameSettings::Instance();
        settings.doControllerCheck = true;
        settings.SetGamePaused(false, false);
        SaveGameManager& saves = SaveGameManager::Instance();
        saves.isLoadingFromSaveData = false;
        saves.profileToUse = -1;
        MenuManager::Instance().CloseAllMenus(5);
        CameraManager::Instance().Reset();
        delete player;
        ResourceManager::Instance().Exit();
        GlobalSyncPoint::OnInit();
        FileLayerTest::TearDown();
    }

    // Level 1 on the disc: its settings, start position and visibility file.
    // With `floors`, the settings name the collision file of PutFloors.
    void PutLevel(const char* startSector = "A", bool floors = false)
    {
        LevelSettingsWriter level;
        LevelSettingsWriter::LevelValues values;
        // Without floors the collision file is left at the writer's default, and a test can load
        // the mesh later with GiveFloors.
        if (floors)
            values.collisionFile = "<CP>/Level001/level.col";
        level.Level(values);
        for (const SectorPlace& s : kSectors)
            level.Sector(s.name, {s.name});
        level.Portal("Door", Vector3(15, 0, 0), Quaternion::IDENTITY, Vector3(4, 3, 1));
        PutOnDisc("common/Level001/Settings/level.txt", level.Text());
        LevelSettingsWriter settings;
        settings.StartPosition(Vector3(0, 0, 0), 0.0f, startSector);
        PutOnDisc("common/Level001/Settings/levelSettings.txt", settings.Text());
        PvsWriter pvs;
        pvs.Name("A", 1).Name("B", 2).Name("C", 3).Name("Door", 4);
        // The numbers refer to the names given above, 4 being the door. From A nothing asks for C,
        // while from B it is preloaded though not visible; the streaming test relies on that
        // difference.
        pvs.Set(1).Visible(2, 4);
        pvs.Set(2).Visible(1, 4).Preload(3);
        pvs.Set(3).Visible(2);
        PutOnDisc("wii/Level001/Settings/level.pvs", pvs.Build());
    }

    // Floors under the sectors, as the level's collision mesh on the disc.
    void PutFloors()
    {
        for (const SectorPlace& s : kSectors)
            collision.AddFloor(s.name, FloorOf(s.x));
        PutOnDisc("wii/Level001/level.colbin", collision.File());
    }
    // The same for a level already in.
    void GiveFloors()
    {
        Level* level = World::Instance().activeLevel;
        // A failed ASSERT leaves just this helper, not the test that called it, so callers must
        // have entered a level first.
        ASSERT_NE(level, nullptr);
        PutFloors();
        WorldTest::LoadCollisionMesh(level, "wii/Level001/level.colbin");
    }
    // A loaded save of level 1 whose level record puts the sector indicator
    // at `at`, waiting for the level's initialisation.
    void PendingSave(const Vector3& at)
    {
        SaveFileWriter writer;
        writer.Profile(SaveFileWriter::ProfileText(true, 1, 1, 0, 0, 0, 0));
        char indicator[96];
        // For the position 31, 0, 2 the record reads "SectorIndicator" 31.000000 0.000000
        // 2.000000, far below the 96 characters; snprintf would cut a longer one short.
        std::snprintf(indicator, sizeof(indicator), "\"SectorIndicator\" %f %f %f", static_cast<double>(at.x),
                      static_cast<double>(at.y), static_cast<double>(at.z));
        writer.Object(SaveFileWriter::ObjectText("Level", "Level", "Level", "Level Settings", {indicator}));
        const std::vector<unsigned char> file = writer.Build();
        SaveGameManager& saves = SaveGameManager::Instance();
        saves.SetFileImage(file.data(), static_cast<unsigned>(file.size()));
        // Choosing a profile and raising isLoadingFromSaveData makes the save pending. Init or
        // SameLevelInit applies it and clears the flag, which is how the tests recognise that it
        // was used.
        saves.profileToUse = 0;
        saves.isLoadingFromSaveData = true;
    }

    void Enter(unsigned levelNumber)
    {
        state.SetInitParameters(GameState::ParamEntry::CreateLevelStart(levelNumber));
        ScopedReportCapture quiet; // the level's optional files are missing
        entered = state.Init();
    }

    Level* ActiveLevel() const { return World::Instance().activeLevel; }
    Sector* SectorNamed(const char* name) const { return ActiveLevel()->GetSector(name); }

    // As frames do, lets the loader have the global lock meanwhile.
    bool WaitForHandOver(const char* name)
    {
        // The active sector changes at once but the visible list follows later, so this polls
        // until the first visible sector is the named one. An empty list counts as not there yet.
        return WorldTest::WaitFor(
            [&]
            {
                GlobalSyncPoint::SetSafeState(0.001f);
                const std::vector<Sector*> visible = ActiveLevel()->GetVisibleSectors();
                return !visible.empty() && visible[0]->HasName(name);
            });
    }

    GameZavState state;
    bool entered = false;
    Player* player = nullptr;
    Camera playerCamera;
    Camera sensingCamera;
    ActionMapper mapper;
    TestCollision collision;
};

TEST_F(InGameTest, InitLoadsTheLevelAndItsStartSectorAndExitLeavesIt)
{
    PutLevel();
    ArchiveBuilder levelData;
    // The archives hold just a readme, since what matters here is when they are open; the level
    // itself is read from the loose files of PutLevel.
    levelData.AddText("readme.txt", "level data");
    PutOnDisc("data/L01.dat", levelData.Build());
    PutOnDisc("data/S01.dat", levelData.Build());
    Enter(1);

    DataFileSystem& archives = DataFileSystem::Instance();
    EXPECT_FALSE(archives.IsOpen("data\\L01.dat")) << "the level data is closed once the level is in";
    EXPECT_TRUE(archives.IsOpen("data\\S01.dat"));
    EXPECT_STREQ(state.GetStreamingDataFile().c_str(), "data\\S01.dat");
    ASSERT_NE(ActiveLevel(), nullptr);
    EXPECT_TRUE(ActiveLevel()->IsStartSectorLoadingFinished());
    EXPECT_EQ(ActiveLevel()->activeSector, SectorNamed("A"));
    EXPECT_EQ(CameraManager::Instance().GetActiveCamera(false), &playerCamera);

    EXPECT_EQ(SaveGameManager::Instance().profileToUse, -1) << "a new game applies no save data";

    // Cleared before the explicit Exit, or TearDown would leave the state a second time.
    entered = false;
    state.Exit();
    EXPECT_FALSE(archives.IsOpen("data\\S01.dat"));
    EXPECT_TRUE(state.GetStreamingDataFile().IsEmpty());
    EXPECT_EQ(ActiveLevel(), nullptr);
}

TEST_F(InGameTest, ALevelWithoutASectorIsRefusedWithItsReasonAndTheMenusComeBack)
{
    // Both cases lack a sector; the archive decides which reason is given. A missing archive alone
    // is no reason to refuse, as the tests that call PutLevel without one still enter their level.
    const struct
    {
        bool archive;
        const char* reason;
    } cases[] = {{false, "GameZavState: level 1 cannot be built: its archive 'data\\L01.dat' is missing"},
                 {true, "GameZavState: level 1 cannot be built: its settings give it no sector"}};
    for (const auto& c : cases)
    {
        LevelSettingsWriter level;
        level.Level(LevelSettingsWriter::LevelValues());
        PutOnDisc("common/Level001/Settings/level.txt", level.Text()); // no sector at all
        LevelSettingsWriter settings;
        settings.StartPosition(Vector3(0, 0, 0), 0.0f, "A");
        PutOnDisc("common/Level001/Settings/levelSettings.txt", settings.Text());
        if (c.archive)
        {
            ArchiveBuilder levelData;
            levelData.AddText("readme.txt", "level data");
            PutOnDisc("data/L01.dat", levelData.Build());
        }
        MainProgram& program = MainProgram::Instance();
        // Emptied first, so that the MENU_STATE found below was set by this Init.
        program.nextGame = "";
        state.SetInitParameters(GameState::ParamEntry::CreateLevelStart(1));
        ScopedReportCapture reports;
        EXPECT_FALSE(state.Init()) << c.reason;
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, c.reason)) << c.reason;
        EXPECT_EQ(program.nextGame, GameZavState::MENU_STATE) << c.reason;
        EXPECT_FALSE(DataFileSystem::Instance().IsOpen("data\\L01.dat")) << c.reason;
        // Enter was not used, so entered stays false and the refused state is left by hand. Exit
        // has to cope with a state whose Init failed.
        state.Exit();
        program.nextGame = "";
        InputController::Instance().enabled = true;
    }
}

TEST_F(InGameTest, InitReportsProgressInItsSections)
{
    PutLevel();
    std::vector<float> progress;
    LoadingScreen& loading = LoadingScreen::Instance();
    loading.BeginLoading(1.0f, "Level 1");
    loading.progressObserver = [](float p, void* user)
    { static_cast<std::vector<float>*>(user)->push_back(p); };
    loading.progressObserverUser = &progress;
    Enter(1);
    loading.progressObserver = nullptr;

    // 0.3 of the bar: 0, 0.1 and, around the systems' start in a 0.8 part of
    // it, 0.9, 0.95 and 1; then the start sectors fill the other 0.7.
    const float expected[] = {0.0f, 0.03f, 0.27f, 0.285f, 0.3f};
    // Walks through the expected values in order and lets other values lie between them. For
    // example 0.27, which is 0.3 * 0.9, counts only after 0 and 0.03 have been met, so the index
    // reaches 5 just when the whole sequence occurred in order.
    size_t at = 0;
    for (float value : progress)
        if (at < std::size(expected) && std::abs(value - expected[at]) < 1e-4f)
            ++at;
    EXPECT_EQ(at, std::size(expected)) << "progress seen: " << ::testing::PrintToString(progress);
    ASSERT_FALSE(loading.activeSections.empty());
    EXPECT_NEAR(loading.CalcProgress(), 1.0f, 1e-4f) << "the start sectors count fully once loaded";
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i] + 1e-6f, progress[i - 1]) << "the bar never goes back";
}

TEST_F(InGameTest, ContinuingFromASaveStartsInTheSectorOfTheSavedPosition)
{
    // The floors must be in the level's own settings here: the saved position is turned into a
    // sector during Init, before GiveFloors could add them.
    PutLevel("A", true);
    PutFloors();
    // x 31 lies on B's floor, 20 to 40, while the level start names A, so the two sources give
    // different sectors.
    PendingSave(Vector3(31, 0, 2));
    Enter(1);

    SaveGameManager& saves = SaveGameManager::Instance();
    EXPECT_FALSE(saves.isLoadingFromSaveData) << "applied";
    EXPECT_EQ(saves.profiles[0].status, ProfileInfo::PROFILE_OK);
    Level* level = ActiveLevel();
    EXPECT_EQ(level->sectorIndicator, Vector3(31, 0, 2));
    EXPECT_EQ(level->activeSector, SectorNamed("B")) << "the saved position wins over the level start";
    EXPECT_TRUE(level->IsStartSectorLoadingFinished());
}

TEST_F(InGameTest, SameLevelInitRestartsInPlaceFromTheSave)
{
    PutLevel();
    ArchiveBuilder sectorData;
    sectorData.AddText("readme.txt", "sector data");
    PutOnDisc("data/S01.dat", sectorData.Build());
    Enter(1);
    // SameLevelInit works on the level that is already in, so the mesh can be loaded after Enter;
    // it is needed to find the sector below the saved position.
    GiveFloors();
    const unsigned archivesOpen = DataFileSystem::Instance().GetOpenCount();
    Level* level = ActiveLevel();

    PendingSave(Vector3(59, 0, 0));
    // The fader and the speed factor are set to values the restart must change, and the saved x 59
    // lies on C's floor while A is active, so the checks below show work done by SameLevelInit.
    ScreenFader::Instance().SetAlpha(0.0f);
    player->speedFactor = 0.25f;
    state.SameLevelInit();

    EXPECT_EQ(player->speedFactor, 1.0f) << "the player is reset";
    EXPECT_FALSE(SaveGameManager::Instance().isLoadingFromSaveData) << "applied";
    EXPECT_FLOAT_EQ(ScreenFader::Instance().GetAlpha(), 1.0f);
    EXPECT_EQ(ActiveLevel(), level) << "the level stays loaded";
    EXPECT_EQ(level->sectorIndicator, Vector3(59, 0, 0));
    EXPECT_EQ(level->activeSector, SectorNamed("C")) << "the visibility sets were reloaded around the save";
    EXPECT_EQ(DataFileSystem::Instance().GetOpenCount(), archivesOpen);
    EXPECT_TRUE(DataFileSystem::Instance().IsOpen("data\\S01.dat"));
}

TEST_F(InGameTest, TheControllerCheckWaitsTenUpdates)
{
    PutLevel();
    Enter(1);
    // A controller missing while its message shows: a check only starts the
    // message's hold time again, which is what the test sees.
    MainProgram& program = MainProgram::Instance();
    program.mainFlags[MainProgram::MAIN_FLAG_NO_CONTROLLERS] = true;
    program.controllerErrorFlag = MainProgram::MAIN_FLAG_NO_CONTROLLERS;
    program.controllerErrorTimer = 0.0f;
    GameSettings::Instance().doControllerCheck = true;
    // Stops one update short of the limit; the timer still being 0 shows that no check has run
    // yet.
    for (int i = 0; i < GameZavState::NO_CONTROLLER_CHECK_FRAMES - 1; ++i)
        state.Update(FRAME);
    EXPECT_EQ(program.controllerErrorTimer, 0.0f) << "checked too early";
    state.Update(FRAME);
    EXPECT_EQ(program.controllerErrorTimer, MainProgram::CONTROLLER_MESSAGE_HOLD);

    // Nor while a cutscene is asked for or a save is being written.
    program.controllerErrorTimer = 0.0f;
    CutscenePlayer::Instance().parametersChanged = true;
    state.Update(FRAME);
    CutscenePlayer::Instance().parametersChanged = false;
    SaveGameManager::Instance().status = SaveGameManager::STATUS_SAVING;
    state.Update(FRAME);
    SaveGameManager::Instance().status = SaveGameManager::STATUS_OK;
    EXPECT_EQ(program.controllerErrorTimer, 0.0f);
    program.mainFlags[MainProgram::MAIN_FLAG_NO_CONTROLLERS] = false;
    program.controllerErrorFlag = MainProgram::MAIN_FLAG_NOTHING;
}

TEST_F(InGameTest, WhilePausedOnlyTheWorldRuns)
{
    PutLevel();
    Enter(1);
    // A camera that a frame would move the level's frustum and position to.
    playerCamera.position = Vector3(7.0f, 1.0f, 3.0f);
    playerCamera.projectionMatrix = Matrix4::IDENTITY;
    // Half the identity's x scale changes the frustum, and the check below makes sure of it: with
    // equal frustums the test could not tell a copied one from an untouched one.
    playerCamera.projectionMatrix.entry[0] = 0.5f;
    const float frustumBefore = ActiveLevel()->currentCameraFrustum.matrix.entry[0];
    ASSERT_NE(playerCamera.CalcFrustum().matrix.entry[0], frustumBefore);
    // An attacker whose movement offset only a running frame clears.
    Enemy attacker;
    attacker.movementOffset = Vector3(1.0f, 0.0f, 0.0f);
    // The manager now points to a local of this test, so the list and the active enemy are cleared
    // before it ends.
    EnemyManager::Instance().activeEnemies = {&attacker};
    EnemyManager::Instance().activeEnemy = &attacker;
    // Written to the field rather than through SetGamePaused, which would also switch rumble off.
    GameSettings::Instance().gamePaused = true;
    Hud::Instance().dirty = true;
    EXPECT_FALSE(state.Update(FRAME));
    EXPECT_FALSE(Hud::Instance().dirty) << "the HUD ran (it sorted its items)";
    // The world ran (the level follows the camera); the cameras and what
    // comes after them did not.
    EXPECT_EQ(ActiveLevel()->currentCameraPosition, playerCamera.position);
    EXPECT_EQ(ActiveLevel()->currentCameraFrustum.matrix.entry[0], frustumBefore);
    EXPECT_EQ(attacker.movementOffset, Vector3(1.0f, 0.0f, 0.0f));
    EnemyManager::Instance().activeEnemies.clear();
    EnemyManager::Instance().activeEnemy = nullptr;
}

TEST_F(InGameTest, EachFrameTheCameraFrustumReachesTheLevelBeforeTheWorldRuns)
{
    PutLevel();
    Enter(1);
    // A camera looking down x with a squeezed projection, so that its
    // frustum differs from the level's default.
    playerCamera.projectionMatrix = Matrix4::IDENTITY;
    playerCamera.projectionMatrix.entry[0] = 0.5f;
    playerCamera.projectionMatrix.entry[14] = -2.0f;
    playerCamera.position = Vector3(5.0f, 1.0f, 2.0f);
    Enemy attacker;
    attacker.movementOffset = Vector3(1.0f, 0.0f, 0.0f);
    EnemyManager::Instance().activeEnemies = {&attacker};
    EnemyManager::Instance().activeEnemy = &attacker;
    EXPECT_TRUE(state.Update(FRAME));
    const Frustum expected = playerCamera.CalcFrustum();
    const Frustum& copied = ActiveLevel()->currentCameraFrustum;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(copied.matrix.entry[i], expected.matrix.entry[i]) << i;
    EXPECT_NE(copied.matrix.entry[0], 1.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copied.planes[i].normal, expected.planes[i].normal) << i;
    // The world ran after the cameras: the level follows the active camera.
    EXPECT_EQ(ActiveLevel()->currentCameraPosition, playerCamera.position);
    // After the world: the attacker's offset was cleared.
    EXPECT_EQ(attacker.movementOffset, Vector3::ZERO);
    EnemyManager::Instance().activeEnemies.clear();
    EnemyManager::Instance().activeEnemy = nullptr;
}

TEST_F(InGameTest, TheSectorIndicatorFollowsTheRulesInOrder)
{
    PutLevel();
    Enter(1);
    GiveFloors();
    Level* level = ActiveLevel();
    // The player stands on C's floor, away from the camera positions below, so the fallback to the
    // player is recognisable.
    player->position = Vector3(60, 0, 0);
    Camera other;
    CameraElement element;
    element.SetName("SectorCamera");
    element.hasSectorIndicator = true;
    element.sectorIndicator = Vector3(30, 0, 5);
    element.Update(0.0f); // creates and registers its camera
    CameraManager& cameras = CameraManager::Instance();
    cameras.AddCamera(&other, String("Other"));

    // The cases build on each other: sensing expects 1, 2, 3 because the first case left it there.
    // The element's camera is over no floor at x 100, yet its own indicator wins. The other camera
    // at x 2 is above A's floor and counts, while at x 500 it is above none and the player's 60,
    // 0, 0 is taken.
    const struct
    {
        const char* rule;
        Camera* camera;
        Vector3 cameraPosition;
        Vector3 expected;
    } cases[] = {
        {"a player camera: its position", &playerCamera, Vector3(1, 2, 3), Vector3(1, 2, 3)},
        {"sensing: unchanged", &sensingCamera, Vector3(30, 0, 0), Vector3(1, 2, 3)},
        {"a camera element's indicator", element.GetCamera(), Vector3(100, 0, 0), Vector3(30, 0, 5)},
        {"another camera over a sector: its position", &other, Vector3(2, 5, 0), Vector3(2, 5, 0)},
        {"another camera over nothing: the player", &other, Vector3(500, 0, 0), Vector3(60, 0, 0)},
    };
    for (const auto& c : cases)
    {
        // Emptying the stack first makes the pushed camera the one that counts, with no earlier
        // case's camera beneath it.
        cameras.ResetStack();
        cameras.PushCameraAndSetActive(c.camera, false, 0.0f, 0, 360.0f);
        c.camera->position = c.cameraPosition;
        state.SetSectorIndicator();
        EXPECT_EQ(level->sectorIndicator, c.expected) << c.rule;
    }
}

TEST_F(InGameTest, StreamingFollowsTheCameraAcrossSectors)
{
    PutLevel();
    Enter(1);
    GiveFloors();
    Level* level = ActiveLevel();
    ASSERT_EQ(level->activeSector, SectorNamed("A"));
    EXPECT_FALSE(SectorNamed("C")->IsRequested()) << "A neither sees nor keeps C";

    // x 28 is inside B's floor, 20 to 40. The active sector changes within this one update, but
    // the sectors are handed over later, hence the wait before C's request is checked.
    playerCamera.position = Vector3(28, 1, 0);
    state.Update(FRAME);
    EXPECT_EQ(level->activeSector, SectorNamed("B"));
    ASSERT_TRUE(WaitForHandOver("B"));
    EXPECT_TRUE(SectorNamed("C")->IsRequested()) << "B keeps C loaded";

    playerCamera.position = Vector3(61, 1, 0);
    state.Update(FRAME);
    EXPECT_EQ(level->activeSector, SectorNamed("C"));
    ASSERT_TRUE(WaitForHandOver("C"));
}

TEST_F(InGameTest, TheInventoryOpensOnlyInMovementWithAWeaponAndNoCinematicBars)
{
    PutLevel();
    Enter(1);
    mapper.pressed = GameZavState::ACTION_INVENTORY;
    // The first row meets the conditions and the others each break one, so a refusal points to a
    // single rule.
    const struct
    {
        const char* what;
        PlayerStateMachine::State playerState;
        bool cinematicBars;
        bool weapon;
        bool opens;
    } cases[] = {
        {"in movement with a weapon", PlayerStateMachine::STATE_MOVEMENT, false, true, true},
        {"in another state", PlayerStateMachine::STATE_DEATH, false, true, false},
        {"behind cinematic bars", PlayerStateMachine::STATE_MOVEMENT, true, true, false},
        {"without a weapon", PlayerStateMachine::STATE_MOVEMENT, false, false, false},
    };
    GameSettings& settings = GameSettings::Instance();
    for (const auto& c : cases)
    {
        MenuManager::Instance().CloseAllMenus(5);
        settings.SetGamePaused(false, false);
        // Opening the inventory lowers these to 0.7 and 0 and pauses the game, so the first case
        // would spoil the later ones without this reset.
        settings.inventoryVolumeFactor = settings.inventoryVolumeSFXFactor = 1.0f;
        player->stateMachine->Reset();
        // Setting the current and the next state alike leaves no change of state waiting, so the
        // update sees the wanted one.
        player->stateMachine->currentState = c.playerState;
        player->stateMachine->nextState = c.playerState;
        Hud::Instance().FadeCinematicBarsTo(c.cinematicBars ? 1.0f : 0.0f, 0.0f);
        PlayerInventory::Instance().Reset();
        if (c.weapon)
            PlayerInventory::Instance().AddItem(PlayerInventory::ITEM_PICK_AXE, 1, false);
        state.Update(FRAME);
        EXPECT_EQ(MenuManager::Instance().IsMenuVisible(MenuManager::Instance().GetMenu("Inventory")), c.opens) << c.what;
        EXPECT_EQ(settings.gamePaused, c.opens) << c.what;
        EXPECT_EQ(settings.inventoryVolumeFactor, c.opens ? 0.7f : 1.0f) << c.what;
        EXPECT_EQ(settings.inventoryVolumeSFXFactor, c.opens ? 0.0f : 1.0f) << c.what;
    }
    player->stateMachine->Reset();
    Hud::Instance().FadeCinematicBarsTo(0.0f, 0.0f);
    Hud::Instance().areCinematicBarsVisible = false;
    PlayerInventory::Instance().Reset();
}

TEST_F(InGameTest, AVideoCutsceneHidesTheWorldTheEffectsAndTheHud)
{
    PutLevel();
    Enter(1);
    ActiveLevel()->useFog = true;
    const uint32_t fogBefore = RenderStatesCache::Get(RenderStates::FOG);
    // Round 0 renders with the cutscene player idle and round 1 with a video playing. Both start
    // from the same setup, and the first proves that the counts can rise at all.
    for (int video = 0; video < 2; ++video)
    {
        CutscenePlayer::Instance().state = video ? CutscenePlayer::STATE_PLAY_VIDEO : CutscenePlayer::STATE_IDLE;
        Hud::Instance().cinematicBarsFader.SetFade(0.5f);
        ::Render2d::Instance().TakeQuads();
        player->lockedByTrigger = player->shouldUnlock = true;
        const int opaqueFlushes = RenderQueue::Instance().opaqueFlushes;
        state.Render();
        ::Render2d& render2d = ::Render2d::Instance();
        const int nesting = render2d.GetNesting();
        const int imageSpace2d = VisualFxImageSpace::Instance().render2dCount;
        // Render2d draws inside a pass the caller has begun, so the nesting is compared after End
        // to show that it left no Begin open.
        render2d.Begin(true); // the main program's 2D pass
        state.Render2d();
        render2d.End();
        EXPECT_EQ(render2d.GetNesting(), nesting) << "the 2D pass is left as it was found";
        // The world's opaque pass and the elements' after it.
        EXPECT_EQ(RenderQueue::Instance().opaqueFlushes - opaqueFlushes, video ? 0 : 2) << video;
        EXPECT_EQ(VisualFxImageSpace::Instance().render2dCount - imageSpace2d, video ? 0 : 1) << video;
        const std::vector<::Render2d::Quad> quads = render2d.TakeQuads();
        // The bars have no name in the quad list; an untextured quad without red and with the
        // fader's alpha of 0.5 identifies them.
        const bool bars = std::any_of(quads.begin(), quads.end(), [](const ::Render2d::Quad& quad)
                                      { return quad.texture == nullptr && quad.color.alpha == 0.5f &&
                                               quad.color.red == 0.0f; });
        EXPECT_EQ(bars, !video) << "the HUD's cinematic bars, " << video;
        EXPECT_FALSE(player->lockedByTrigger) << "a requested unlock is done each frame, " << video;
        EXPECT_EQ(RenderStatesCache::Get(RenderStates::FOG), fogBefore)
            << "the fog is restored after the frame";
    }
    CutscenePlayer::Instance().state = CutscenePlayer::STATE_IDLE;
    Hud::Instance().cinematicBarsFader.SetFade(0.0f);
}

TEST_F(InGameTest, TheHudIsDrawnAboveTheScriptedFade)
{
    PutLevel();
    Enter(1);
    ScriptableScreenFader& fader = ScriptableScreenFader::Instance();
    const float alphaBefore = fader.GetAlpha();
    // Red 0.25 and blue 0.75 mark the fade's quad among the others in the list.
    fader.SetFadeColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
    fader.SetAlpha(0.4f);
    Hud::Instance().cinematicBarsFader.SetFade(0.5f);
    ::Render2d& render2d = ::Render2d::Instance();
    render2d.TakeQuads();
    render2d.Begin(true);
    state.Render2d();
    render2d.End();
    const std::vector<::Render2d::Quad> quads = render2d.TakeQuads();
    const auto fade = std::find_if(quads.begin(), quads.end(), [](const ::Render2d::Quad& quad)
                                   { return quad.color.red == 0.25f && quad.color.blue == 0.75f; });
    const auto bars = std::find_if(quads.begin(), quads.end(), [](const ::Render2d::Quad& quad)
                                   { return quad.texture == nullptr && quad.color.alpha == 0.5f && quad.color.red == 0.0f; });
    ASSERT_NE(fade, quads.end());
    ASSERT_NE(bars, quads.end());
    // The drawn opacity is one minus the fader's alpha: 0.4 gives 0.6.
    EXPECT_NEAR(fade->color.alpha, 0.6f, 1e-6f);
    // Quads stand in the list in drawing order, so a smaller index lies underneath.
    EXPECT_LT(fade - quads.begin(), bars - quads.begin()) << "the HUD's bars come after the fade";
    fader.SetFadeColor(Color::BLACK);
    fader.SetAlpha(alphaBefore);
    Hud::Instance().cinematicBarsFader.SetFade(0.0f);
}

} // namespace

// Render states: a buffer undoes its changes newest first, also when it set
// one state twice.
TEST(RenderStatesBufferTest, ResetRestoresEveryChangeNewestFirst)
{
    // The last checks count on these defaults: fog 0 and fog start 1.
    RenderStatesCache::InitDefaults();
    RenderStatesBuffer outer;
    outer.Set(RenderStates::FOG, 1);
    outer.Set(RenderStates::FOG_START, 5.0f);
    RenderStatesBuffer inner;
    inner.Set(RenderStates::FOG_START, 7.0f);
    // This second Set has 7 as the value to return to, the first has 5. Undone newest first, the
    // state goes 9, 7, 5; oldest first it would go to 5 and end at 7.
    inner.Set(RenderStates::FOG_START, 9.0f);
    EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(RenderStates::FOG_START), 9.0f);
    inner.Reset();
    EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(RenderStates::FOG_START), 5.0f);
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::FOG), 1u);
    // The outer buffer goes last. Were it reset before the inner one, fog start would return to 1
    // and the inner reset would then bring back 5.
    outer.Reset();
    EXPECT_FLOAT_EQ(RenderStatesCache::GetFloat(RenderStates::FOG_START), 1.0f);
    EXPECT_EQ(RenderStatesCache::Get(RenderStates::FOG), 0u);
    // Alpha is the top byte, then red, green and blue. 0.5 * 255 is 127.5, truncated to 127, or
    // 7F.
    EXPECT_EQ(RenderStates::PackColor(Color(1.0f, 0.5f, 0.0f, 1.0f)), 0xFFFF7F00u);
}
