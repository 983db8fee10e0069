// The input script's `camera`, `listener` and `shot` commands wait for the
// level: nothing runs before the start loading has finished, while the
// loading screen shows or while a sector load is pending; then they run in
// order.

#include "Game/GameStates/LevelHostCommands.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/World/Level.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/LoadingScreen.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

namespace
{

// Fixture over a test level with one spline camera element, "Flythrough". The command queue,
// camera manager, sound listener, loading screen and run account are singletons that outlive a
// test, so whatever a test changes in them has to be put back in TearDown or it leaks into the
// next one.
class LevelHostCommandsTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
        flight.SetName("Flythrough");
        flight.cameraMode = CameraElement::CAMMODE_SPLINE;
        // The ordering test reads this value back as the active camera's importance, which shows
        // that the push took it from the element.
        flight.importance = 5;
        flight.Update(0.0f); // creates and registers its camera
        // Starting from the player lets a later LISTENER_ACTIVE_CAMERA prove that the queued
        // listener command really ran.
        SoundListenerController::Instance().SetListener(SoundListenerController::LISTENER_PLAYER, nullptr);
    }
    void TearDown() override
    {
        LoadingScreen::Instance().isActive = false;
        // The callback and the queue live in the singleton, so both are emptied by hand. The
        // camera element goes before the camera manager is reset, and the level fixture goes last.
        commands.SetShotRequest(nullptr);
        RunAccount::Instance().Enable(false);
        RunAccount::Instance().Reset();
        commands.Clear();
        flight.Destroy();
        CameraManager::Instance().Reset();
        SoundListenerController::Instance().Exit();
        LevelFixture::TearDown();
    }
    // Writes the three conditions straight into the level and the loading screen, so no real
    // loading is needed. Commands run only with startFinished true, pending 0 and loadingScreen
    // false.
    void SetReady(bool startFinished, unsigned pending, bool loadingScreen = false)
    {
        level->startSectorLoadingFinished = startFinished;
        level->sectorLoadsPending = pending;
        LoadingScreen::Instance().isActive = loadingScreen;
    }

    LevelHostCommands& commands = LevelHostCommands::Instance();
    CameraElement flight;
};

TEST_F(LevelHostCommandsTest, WaitForTheStartLoadingAndPendingSectorLoadsThenRunInOrder)
{
    commands.QueueCamera("Flythrough");
    commands.QueueListener(0);
    CameraManager& cameras = CameraManager::Instance();

    struct Step
    {
        bool startFinished;
        unsigned pending;
        bool loadingScreen;
        bool runs;
    };
    // The first three rows each have a single condition blocking, and the last has none. The queue
    // is not refilled between rows, so the running row must stay last: the waiting rows have to
    // leave both commands queued, and the last takes the count from 2 to 0 in one update.
    for (const Step& step : {Step{false, 0, false, false}, Step{true, 1, false, false}, Step{true, 0, true, false},
                             Step{true, 0, false, true}})
    {
        SCOPED_TRACE(testing::Message() << "finished " << step.startFinished << ", pending " << step.pending
                                        << ", loading screen " << step.loadingScreen);
        SetReady(step.startFinished, step.pending, step.loadingScreen);
        commands.Update(level);
        EXPECT_EQ(commands.PendingCount(), step.runs ? 0u : 2u);
        // Comparing with step.runs checks both directions: the element's camera must not be active
        // while waiting, and must be once the commands have run.
        EXPECT_EQ(cameras.GetActiveCamera(false) == flight.GetCamera(), step.runs);
    }
    EXPECT_TRUE(flight.active) << "the element's motion is started";
    EXPECT_EQ(cameras.GetActiveCameraImportance(), 5) << "pushed at the element's importance";
    EXPECT_EQ(SoundListenerController::Instance().type, SoundListenerController::LISTENER_ACTIVE_CAMERA);
}

// Names passed to the shot callback, in call order. At file scope the lambda needs no capture, but
// the contents survive a test, so they are cleared before use.
std::vector<std::string> g_shots;

// The picture is asked for after the camera's push, and the account notes
// what the frame shown next shows.
TEST_F(LevelHostCommandsTest, AShotRunsInOrderAndNotesTheFrameItShows)
{
    RunAccount::Instance().Reset();
    RunAccount::Instance().Enable(true);
    g_shots.clear();
    commands.SetShotRequest([](const char* name) { g_shots.push_back(name); });
    commands.QueueShot("level-a");
    SetReady(true, 1);
    commands.Update(level);
    EXPECT_TRUE(g_shots.empty()) << "a pending sector load holds the picture";
    Sector* a = AddSector("A", AABB());
    Sector* b = AddSector("B", AABB());
    // Filled by hand so that the note has known names to print: A as the active sector, A and B as
    // the drawn ones.
    level->renderSectors = {a, b};
    level->activeSector = a;
    SetReady(true, 0);
    commands.Update(level);
    ASSERT_EQ(g_shots, std::vector<std::string>{"level-a"});
    std::string note;
    // The prefix "picture level-a:" is 16 characters long. If no event matches, note stays empty
    // and the checks below fail.
    for (const RunAccount::Event& event : RunAccount::Instance().GetEvents())
        if (event.what.compare(0, 16, "picture level-a:") == 0)
            note = event.what;
    EXPECT_NE(note.find("active sector A, sectors drawn: A B; primitives queued "), std::string::npos) << note;
    // No camera command was queued in this test, so the note has no camera to name.
    EXPECT_NE(note.find("camera none"), std::string::npos) << note;
    level->renderSectors.clear();
    level->activeSector = nullptr;
}

TEST_F(LevelHostCommandsTest, WithoutALevelTheyWaitAndLeavingTheLevelDropsThem)
{
    commands.QueueCamera("Flythrough");
    // A null level is a reason to wait, not to discard: the command is still counted afterwards.
    commands.Update(nullptr);
    EXPECT_EQ(commands.PendingCount(), 1u);
    commands.Clear();
    SetReady(true, 0);
    // Everything is ready now, so a command left over from before Clear would push the camera
    // here.
    commands.Update(level);
    EXPECT_EQ(CameraManager::Instance().GetActiveCamera(false), nullptr);
}

TEST_F(LevelHostCommandsTest, AnUnknownCameraIsReportedAndTheNextCommandStillRuns)
{
    // Must exist before the update, as it captures the error reported while the commands run.
    ScopedReportCapture reports;
    commands.QueueCamera("Nowhere");
    commands.QueueListener(0);
    SetReady(true, 0);
    commands.Update(level);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "the level has no camera element 'Nowhere'"));
    EXPECT_EQ(CameraManager::Instance().GetActiveCamera(false), nullptr);
    // The listener command was queued behind the failing one, so its effect shows that the unknown
    // name neither blocks the queue nor ends the run.
    EXPECT_EQ(SoundListenerController::Instance().type, SoundListenerController::LISTENER_ACTIVE_CAMERA);
}

// A picture's note tells the wind blowing when it is taken.
TEST_F(LevelHostCommandsTest, APictureNoteTellsTheWind)
{
    WindSystem& wind = WindSystem::Instance();
    WindProfile& stored = *wind.GetProfile(WindSystem::PROFILE_WIND_1);
    // The reference points at the wind system's own profile, so its values are copied first and
    // written back at the end of the test.
    const WindProfile before = stored;
    stored.variables[WindProfile::BASE_STRENGTH] = 0.5f;
    RunAccount::Instance().Reset();
    RunAccount::Instance().Enable(true);
    wind.SetWindDirection(Vector2(0.0f, -2.0f));
    wind.FadeToProfile(WindSystem::PROFILE_WIND_1, 1.0f);
    // Half of the one-second fade has passed, so the base strength of 0.5 counts by half: 0.5 *
    // 0.5 = 0.250 in the note. The direction is printed as it was set, with its length of 2.
    wind.Update(0.5f);
    // No shot callback is set in this test; the note is expected all the same.
    commands.QueueShot("windy");
    SetReady(true, 0);
    commands.Update(level);
    std::string note;
    for (const RunAccount::Event& event : RunAccount::Instance().GetEvents())
        if (event.what.compare(0, 14, "picture windy:") == 0)
            note = event.what;
    EXPECT_NE(note.find("; wind 0.250 toward (0.00, -2.00), profile Wind 1"), std::string::npos) << note;
    wind.OnLevelExit();
    stored.CopyValues(before);
}

} // namespace
