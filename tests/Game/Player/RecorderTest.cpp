// The recorder driven as its script drives it, with the sync points of the
// start and end animations given by hand.
#include "Game/HUD/Hud.h"
#include "Game/Player/Recorder.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Game/Player/PlayerAnimationController.h"
#include "tests/Game/Player/PlayerFigureFixture.h"

#include <algorithm>

namespace
{

// Drives the recorder in the order its script uses: Recording asks for one frame of recording,
// Update then acts on it, and Sync stands in for the animations' sync points. The recorder is a
// singleton, so the destructor ends what a test left running and puts the times back for the next
// one.
class RecorderTest : public PlayerTest
{
protected:
    RecorderTest() { recorder.Init(); }
    ~RecorderTest() override
    {
        recorder.OnLevelExit();
        recorder.Exit();
        // OnLevelExit and Exit come first, so that the times are reset on a recorder that has
        // already stopped.
        recorder.SetRecordingTime(3.0f);
        recorder.currentRecordingTime = 0.0f;
    }
    RecorderTest(const RecorderTest&) = delete;
    RecorderTest& operator=(const RecorderTest&) = delete;

    void Sync(const char* parameter)
    {
        AnimationSyncPoint point(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.0f, parameter);
        AnimationSystem::Instance().NotifySyncListeners(&point, nullptr);
    }
    // A sync point reaches the recorder only while it listens.
    bool Listening()
    {
        // Sends a real sync point, sees whether the flag follows, and puts the flag back so that a
        // probe can't end the stop stage early. The flag must be false beforehand, because one
        // already set reads as heard.
        const bool before = recorder.endEndAnim;
        Sync("endEndAnim");
        const bool heard = recorder.endEndAnim;
        recorder.endEndAnim = before;
        return heard;
    }
    bool HudShown() const { return Hud::Instance().GetItem("recorder")->IsShown(); }

    Recorder& recorder = Recorder::Instance();
};

TEST_F(RecorderTest, RecordingEveryFrameFillsUpThreeSecondsAfterTheLoopStarts)
{
    // The first request alone, before any Update, asks for the context action state and starts the
    // listening.
    recorder.Recording();
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_CONTEXTACTION);
    EXPECT_TRUE(Listening());
    // Half a second of requests without the sync point: the stage stays at the start and nothing
    // counts as recorded.
    for (int i = 0; i < 5; ++i)
    {
        recorder.Recording();
        recorder.Update(0.1f);
    }
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_START);
    EXPECT_FLOAT_EQ(recorder.GetPercentageRecorded(), 0.0f);
    Sync("endStartAnim");
    recorder.Recording();
    recorder.Update(0.1f); // the loop starts, and counts from this frame
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_LOOP);
    // The frame that started the loop has already counted 0.1 s. With these 28 it makes 29 of the
    // 30 frames that three seconds need.
    for (int i = 0; i < 28; ++i)
    {
        recorder.Recording();
        recorder.Update(0.1f);
    }
    EXPECT_NEAR(recorder.GetPercentageRecorded(), 29.0f / 30.0f, 1e-4f);
    EXPECT_TRUE(HudShown());
    recorder.Recording();
    recorder.Update(0.1f);
    EXPECT_FLOAT_EQ(recorder.GetPercentageRecorded(), 1.0f);
    // One request more than needed: the time stays at 3 s and doesn't grow to 3.1.
    recorder.Recording();
    recorder.Update(0.1f);
    EXPECT_FLOAT_EQ(recorder.currentRecordingTime, 3.0f);
    // A shorter time set by the script meanwhile reads as done, not beyond.
    recorder.SetRecordingTime(2.0f);
    // 3 s recorded of 2 s needed would be 1.5, and the share is capped at 1.
    EXPECT_FLOAT_EQ(recorder.GetPercentageRecorded(), 1.0f);
    recorder.SetRecordingTime(3.0f);

    // One frame without a request drops what was recorded, ends the loop and hides the HUD.
    recorder.Update(0.1f);
    EXPECT_FLOAT_EQ(recorder.currentRecordingTime, 0.0f);
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_STOP);
    EXPECT_FALSE(HudShown());
}

TEST_F(RecorderTest, OneRequestRunsTheStagesThroughAndBackToIdle)
{
    // The only request of this test. The later stages follow from Update and the sync points
    // alone.
    recorder.Recording();
    recorder.Update(0.1f);
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_START); // the start runs into the loop
    EXPECT_EQ(recorder.requestedStage, Recorder::STAGE_LOOP);
    Sync("endStartAnim");
    // The sync point only sets a flag. The stage changes with the Update that follows.
    recorder.Update(0.1f);
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_LOOP);
    // Without a fresh request the loop lasts a single frame and moves on to the stop stage.
    recorder.Update(0.1f);
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_STOP);
    recorder.Update(0.1f);
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_STOP); // waits for the end animation
    Sync("endEndAnim");
    recorder.Update(0.1f);
    EXPECT_EQ(recorder.currentStage, Recorder::STAGE_IDLE);
    EXPECT_FLOAT_EQ(recorder.currentRecordingTime, 0.0f);
    // Back in idle the recorder has stopped listening, removed its context action and asked for
    // movement. A leftover of any of these would tie up the player after the recording.
    EXPECT_FALSE(Listening());
    EXPECT_TRUE(player->contextActions.empty());
    EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT);
    EXPECT_FALSE(HudShown());
}

TEST_F(RecorderTest, TheHudShowsForOneFramePerRequest)
{
    recorder.Update(0.1f);
    EXPECT_FALSE(HudShown());
    // The request is used up by the next Update, so whoever wants the display to stay has to ask
    // again in each frame.
    recorder.ShowHud();
    recorder.Update(0.1f);
    EXPECT_TRUE(HudShown());
    recorder.Update(0.1f);
    EXPECT_FALSE(HudShown());
}

TEST_F(RecorderTest, LeavingTheLevelInAnyStageReturnsToIdleAndMovement)
{
    // The number says how far the recorder gets before the exit: 0 is the start, 1 the loop and 2
    // the stop stage. Each round reuses the same recorder, so the loop also shows that it can
    // record again after an exit.
    for (int stages = 0; stages < 3; ++stages)
    {
        recorder.Recording();
        recorder.Update(0.1f);
        if (stages >= 1)
        {
            Sync("endStartAnim");
            recorder.Update(0.1f);
        }
        if (stages >= 2)
            recorder.Update(0.1f);
        // Guards against a round that never left idle, in which the checks below would hold
        // without OnLevelExit doing anything.
        ASSERT_NE(recorder.currentStage, Recorder::STAGE_IDLE) << stages;
        recorder.OnLevelExit();
        EXPECT_EQ(recorder.currentStage, Recorder::STAGE_IDLE) << stages;
        EXPECT_EQ(recorder.requestedStage, Recorder::STAGE_IDLE) << stages;
        EXPECT_FALSE(Listening()) << stages;
        EXPECT_TRUE(player->contextActions.empty()) << stages;
        EXPECT_EQ(player->stateMachine->nextState, PlayerStateMachine::STATE_MOVEMENT) << stages;
    }
}

TEST_F(RecorderTest, NoTimeNeededReadsAsDone)
{
    recorder.SetRecordingTime(0.0f);
    EXPECT_FLOAT_EQ(recorder.GetPercentageRecorded(), 1.0f);
    // Zero and negative times have no sensible share to divide out. Both must give 1, so that a
    // script waiting for the end isn't kept waiting.
    recorder.SetRecordingTime(-2.0f);
    EXPECT_FLOAT_EQ(recorder.GetPercentageRecorded(), 1.0f);
}

// The recorder on a figure whose library holds the three recording clips.
class RecorderFigureTest : public PlayerFigureTest
{
protected:
    // The base fixture is given the clips by name. The stage test can then ask the animation
    // controller what is playing, which the tests above don't do.
    RecorderFigureTest()
        : PlayerFigureTest({{"mini_mantra_start_recording", 1.0f},
                            {"mini_mantra_recording_loop", 1.0f},
                            {"mini_mantra_end_recording_loop", 1.0f}})
    {
        recorder.Init();
    }
    ~RecorderFigureTest() override
    {
        recorder.OnLevelExit();
        recorder.Exit();
        recorder.currentRecordingTime = 0.0f;
    }
    RecorderFigureTest(const RecorderFigureTest&) = delete;
    RecorderFigureTest& operator=(const RecorderFigureTest&) = delete;

    // The clips' ends are signalled by hand here too, so a stage changes exactly when the test
    // says so.
    void Sync(const char* parameter)
    {
        AnimationSyncPoint point(AnimationSyncPoint::ASPT_ANIMATION_SYNC, 0.0f, parameter);
        AnimationSystem::Instance().NotifySyncListeners(&point, nullptr);
    }
    PlayerAnimationController::AnimationId Playing() const
    {
        return player->animationController->GetCurrentStartAnimation();
    }

    Recorder& recorder = Recorder::Instance();
};

TEST_F(RecorderFigureTest, EachStagePlaysItsRecordingClipAndTheEndReturnsToIdle)
{
    using Animation = PlayerAnimationController;
    recorder.Recording();
    recorder.Update(0.1f);
    EXPECT_EQ(Playing(), Animation::ANIM_MANTRA_RECORDING_START);
    Sync("endStartAnim");
    // This request keeps the loop wanted. The next Update comes without one and therefore leads to
    // the end clip.
    recorder.Recording();
    recorder.Update(0.1f);
    EXPECT_EQ(Playing(), Animation::ANIM_MANTRA_RECORDING_LOOP);
    recorder.Update(0.1f);
    EXPECT_EQ(Playing(), Animation::ANIM_MANTRA_RECORDING_END);
    Sync("endEndAnim");
    recorder.Update(0.1f);
    // The controller is back at the idle in the same Update that handles the end's sync point.
    EXPECT_EQ(Playing(), Animation::ANIM_IDLE);
}

} // namespace
