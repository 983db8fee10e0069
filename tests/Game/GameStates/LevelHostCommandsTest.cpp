// The input script's `camera` and `listener` commands wait for the level:
// nothing runs before the start loading has finished or while a sector load
// is pending; then they run in order.

#include "Game/GameStates/LevelHostCommands.h"
#include "Game/Sound/SoundListenerController.h"
#include "Game/World/Level.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

namespace
{

class LevelHostCommandsTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
        flight.SetName("Flythrough");
        flight.cameraMode = CameraElement::CAMMODE_SPLINE;
        flight.importance = 5;
        flight.Update(0.0f); // creates and registers its camera
        SoundListenerController::Instance().SetListener(SoundListenerController::LISTENER_PLAYER, nullptr);
    }
    void TearDown() override
    {
        commands.Clear();
        flight.Destroy();
        CameraManager::Instance().Reset();
        SoundListenerController::Instance().Exit();
        LevelFixture::TearDown();
    }
    void SetReady(bool startFinished, unsigned pending)
    {
        level->startSectorLoadingFinished = startFinished;
        level->sectorLoadsPending = pending;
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
        bool runs;
    };
    for (const Step& step : {Step{false, 0, false}, Step{true, 1, false}, Step{true, 0, true}})
    {
        SCOPED_TRACE(testing::Message() << "finished " << step.startFinished << ", pending " << step.pending);
        SetReady(step.startFinished, step.pending);
        commands.Update(level);
        EXPECT_EQ(commands.PendingCount(), step.runs ? 0u : 2u);
        EXPECT_EQ(cameras.GetActiveCamera(false) == flight.GetCamera(), step.runs);
    }
    EXPECT_TRUE(flight.active) << "the element's motion is started";
    EXPECT_EQ(cameras.GetActiveCameraImportance(), 5) << "pushed at the element's importance";
    EXPECT_EQ(SoundListenerController::Instance().type, SoundListenerController::LISTENER_ACTIVE_CAMERA);
}

TEST_F(LevelHostCommandsTest, WithoutALevelTheyWaitAndLeavingTheLevelDropsThem)
{
    commands.QueueCamera("Flythrough");
    commands.Update(nullptr);
    EXPECT_EQ(commands.PendingCount(), 1u);
    commands.Clear();
    SetReady(true, 0);
    commands.Update(level);
    EXPECT_EQ(CameraManager::Instance().GetActiveCamera(false), nullptr);
}

TEST_F(LevelHostCommandsTest, AnUnknownCameraIsReportedAndTheNextCommandStillRuns)
{
    ScopedReportCapture reports;
    commands.QueueCamera("Nowhere");
    commands.QueueListener(0);
    SetReady(true, 0);
    commands.Update(level);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "the level has no camera element 'Nowhere'"));
    EXPECT_EQ(CameraManager::Instance().GetActiveCamera(false), nullptr);
    EXPECT_EQ(SoundListenerController::Instance().type, SoundListenerController::LISTENER_ACTIVE_CAMERA);
}

} // namespace
