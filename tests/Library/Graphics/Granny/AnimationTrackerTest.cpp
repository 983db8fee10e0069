/*
 * Drives animation trackers on a small rig and checks their clocks, loops, weights and control
 * lifetimes. A tracker plays one animation on a model through a kit control, and the control
 * follows the model's clock, so the tests start a tracker, advance the model with Update and read
 * the tracker or the kit. Animations with resident data keep their control when stopped, while
 * packed ones gain and lose it with each play. Failures are observed through captured reports and
 * through trackers that stay idle.
 */
#include "Console/Kits/Animation/AnimationKit.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyAnimation.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyModelTemplate.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/AnimationFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The rig with its 2-second walk, loaded into the level scene.
class AnimationTrackerTest : public ::testing::Test
{
protected:
    // The files must be on the disc before the scene loads them. A failed ASSERT here makes gtest
    // skip the test body, so the tests can use walk without checking it.
    void SetUp() override
    {
        disc.Put("Data/Common/hero.gr2", AnimationFixtures::RigModel());
        disc.Put("Data/Common/walk.gr2", AnimationFixtures::RigWalk());
        Granny& level = Granny::Instance();
        ASSERT_NE(level.Load("<CP>/hero.gr2", nullptr, GrannyScene::LOADFLAG_DEFAULT), nullptr);
        ASSERT_NE(level.LoadAnimation("<CP>/walk.gr2", GrannyScene::LOADFLAG_DEFAULT), nullptr);
        model.reset(level.GetModelTemplate("Hero")->InstantiateModel());
        walk = model->GetAnimationTracker("walk", false);
        ASSERT_NE(walk, nullptr);
    }

    AnimationDisc disc;
    std::unique_ptr<GrannyModel> model;
    // Borrowed from the model and not deleted by the tests; it must not be used once the model is
    // gone.
    AnimationTracker* walk = nullptr;
};

// Out-of-range clocks are clamped, not refused: 2.5 becomes 2.0 and the tracker still becomes
// active, while -1 becomes 0. Each clamp adds one warning, so the count ends at 2.
TEST_F(AnimationTrackerTest, AStartOutsideTheAnimationWarnsOnceAndStartsAtItsEnd)
{
    ScopedReportCapture reports;
    walk->Start(2.5f);
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 1);
    EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "Local clock out of range! (2.500000 / 2.000000)\n"));
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 2.0f);
    EXPECT_TRUE(walk->IsActive());
    walk->SetLocalClock(-1.0f);
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 0.0f);
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 2);
}

// The clock runs across all loops: 3 loops of 2 s put the start at 6.0, in loop index 2 counted
// from zero. At speed -1, 6 s of model time bring it to 0, which counts as finished.
TEST_F(AnimationTrackerTest, StartReverseBeginsAtTheEndOfTheLastLoop)
{
    walk->SetLoopCount(3);
    walk->StartReverse();
    EXPECT_EQ(GrannyGetControlLoopIndex(walk->GetGrannyControl()), 2);
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 6.0f);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), -1.0f);
    EXPECT_TRUE(walk->IsActive());
    EXPECT_FLOAT_EQ(walk->GetDurationLeft(), 6.0f);
    model->Update(6.0f);
    EXPECT_TRUE(walk->IsFinished());
}

TEST_F(AnimationTrackerTest, ControlsFollowTheModelClockAndStopDeactivates)
{
    EXPECT_TRUE(walk->HasControl()); // resident data: made with the tracker, inactive
    EXPECT_FALSE(walk->IsActive());
    // Moves the model's clock off zero first, so that the 0 read after the start shows the tracker
    // counts from its own start and not from the model's.
    model->Update(1.0f);
    walk->StartForward();
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 0.0f);
    model->Update(0.5f);
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 0.5f);
    EXPECT_FLOAT_EQ(walk->GetLocalDurationLeft(), 1.5f);
    // Stopping a resident animation only deactivates the control; a packed one would lose it.
    walk->Stop();
    EXPECT_FALSE(walk->IsActive());
    EXPECT_TRUE(walk->HasControl());
    // Ease-out: from 1 now to 0 in a second reads 0.5 halfway.
    walk->StartForward();
    walk->EaseOut(0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    model->Update(0.5f);
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(walk->GetGrannyControl()), 0.5f);
    // Clearing drops the curve at once: the weight jumps from 0.5 back to 1 rather than finishing
    // the ease.
    walk->ClearEaseOut();
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(walk->GetGrannyControl()), 1.0f);
}

// A tracker is returned even when its animation has no track group for the model, so callers must
// expect one without a control. Its setters then have no effect and its getters give 0 or false
// instead of failing.
TEST_F(AnimationTrackerTest, AMisfitOrAMissingLayerLeavesTheTrackerIdle)
{
    disc.Put("Data/Common/other.gr2", AnimationFixtures::CameraPath());
    Granny& level = Granny::Instance();
    GrannyFile* file = level.LoadAnimation("<CP>/other.gr2", GrannyScene::LOADFLAG_DEFAULT);
    ASSERT_NE(file, nullptr);
    std::vector<GrannyAnimation*> animations;
    level.GetAnimations(file, animations);
    ScopedReportCapture reports;
    AnimationTracker* other = model->AddAnimationTracker(animations.at(0));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error,
                                 "GrannyFindTrackGroupForModel failed. Perhaps animation 'other' doesn't fit model?\n"));
    EXPECT_FALSE(other->HasControl());
    other->Start(1.0f);
    EXPECT_FALSE(other->IsActive());
    EXPECT_FALSE(other->IsFinished());
    EXPECT_EQ(other->GetWeight(), 0.0f);
    EXPECT_EQ(other->GetLocalDuration(), 0.0f);
    other->SetSpeed(2.0f);
    EXPECT_EQ(other->GetSpeed(), 0.0f);

    // A layer the model lacks.
    AnimationTracker layered(model.get(), level.GetModelTemplate("Hero")->GetAnimations().at(0), true);
    // No layer has been added to this model, so making the control fails with a report and a false
    // result.
    layered.SetLayer(2);
    EXPECT_FALSE(layered.CreateGrannyControl());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "on layer 2, which the model does not have"));
}

// The control keeps a speed set before the start and hands it to the tracker when started; while
// playing, a new speed goes through at once.
TEST_F(AnimationTrackerTest, ASimpleControlAppliesItsSpeedAtTheStart)
{
    SimpleAnimationControl control(walk);
    control.SetSpeed(2.0f);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 1.0f); // not playing yet
    control.SetLoopCount(1);
    control.Start(0.0f);
    EXPECT_TRUE(control.IsPlaying());
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 2.0f);
    // 0.5 s at speed 2 gives local time 1.0. The later 0.25 s at speed 4 adds another 1.0 and
    // reaches the 2 s end, which finishes the single loop.
    model->Update(0.5f);
    EXPECT_FLOAT_EQ(control.GetLocalTime(), 1.0f);
    EXPECT_FALSE(control.IsFinished());
    control.SetSpeed(4.0f);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 4.0f);
    model->Update(0.25f);
    EXPECT_TRUE(control.IsFinished());
    control.Stop();
    EXPECT_FALSE(control.IsPlaying());
    EXPECT_FALSE(walk->IsActive());
    // Weight and clock go straight to the tracker.
    control.SetWeight(0.5f);
    EXPECT_FLOAT_EQ(walk->GetWeight(), 0.5f);
    control.SetLocalClock(1.5f);
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 1.5f);
}

TEST_F(AnimationTrackerTest, TheControlsSettersReachTheKitAndStartsResetLoopAndSpeed)
{
    EXPECT_FALSE(walk->IsDeltaAnimation());
    ASSERT_TRUE(walk->HasControl());
    granny_control* control = walk->GetGrannyControl();
    // Both calls report success and keep the same control, so a pointer taken earlier stays good
    // and its settings are not reset.
    EXPECT_TRUE(walk->CreateGrannyControl()); // already there: kept
    EXPECT_TRUE(walk->EnsureGrannyControl());
    EXPECT_EQ(walk->GetGrannyControl(), control);
    walk->SetWeight(0.25f);
    EXPECT_FLOAT_EQ(walk->GetWeight(), 0.25f);
    EXPECT_FLOAT_EQ(GrannyGetControlWeight(walk->GetGrannyControl()), 0.25f);
    walk->SetLoopCount(4);
    EXPECT_EQ(walk->GetLoopCount(), 4);
    // The local duration is that of one loop and ignores the loop count, whereas the clock runs to
    // 4 * 2 = 8 in the reverse start below.
    EXPECT_FLOAT_EQ(walk->GetLocalDuration(), 2.0f);
    walk->SetActive(true);
    EXPECT_TRUE(walk->IsActive());
    walk->SetActive(false);
    EXPECT_FALSE(walk->IsActive());
    // A reverse start leaves the last loop and speed -1 behind; a forward start clears both.
    walk->StartReverse();
    EXPECT_EQ(GrannyGetControlLoopIndex(walk->GetGrannyControl()), 3);
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 8.0f);
    walk->StartForward();
    EXPECT_EQ(GrannyGetControlLoopIndex(walk->GetGrannyControl()), 0);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 0.0f);
    // A start at a clock inside the animation warns of nothing.
    ScopedReportCapture reports;
    walk->Start(1.25f);
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 1.25f);
    // 2.0 - 1.25 = 0.75: the local time left covers the current loop only, although the loop count
    // is still 4.
    EXPECT_FLOAT_EQ(walk->GetLocalDurationLeft(), 0.75f);
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 0);
}

TEST_F(AnimationTrackerTest, EaseCurvesRunFromTheModelClockPlusTheirOffsets)
{
    // With the model at 3.0 the ease runs from 3.5 to 4.5. The updates below read it at 3.25,
    // before it begins, and at 4.0, its midpoint.
    model->Update(3.0f);
    walk->StartForward();
    // From 1 at now + 0.5 to 0 at now + 1.5: still 1 before it, 0.5 halfway.
    walk->EaseOut(0.5f, 1.5f, 1.0f, 1.0f, 0.0f, 0.0f);
    model->Update(0.25f);
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(walk->GetGrannyControl()), 1.0f);
    model->Update(0.75f);
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(walk->GetGrannyControl()), 0.5f);
    // An ease-in the kit was given is switched off again.
    GrannySetControlEaseInCurve(walk->GetGrannyControl(), 0.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    GrannySetControlEaseIn(walk->GetGrannyControl(), true);
    // The ease-in curve is zero throughout, so the weight reads 0 once the ease-out is gone:
    // clearing one ease leaves the other in force.
    walk->ClearEaseOut();
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(walk->GetGrannyControl()), 0.0f);
    walk->ClearEaseIn();
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(walk->GetGrannyControl()), 1.0f);
}

// Kept packed, the walk gets its control and kit data only while it plays.
TEST_F(AnimationTrackerTest, AnOnDemandAnimationHoldsItsControlOnlyWhilePlaying)
{
    disc.Put("Data/Wii/jog.grz", AnimationFixtures::RigWalk());
    Granny& level = Granny::Instance();
    // The flag keeps the data packed, so the kit's animation does not exist until a tracker needs
    // it. The path names .gr2 although the disc holds the .grz.
    GrannyFile* file = level.LoadAnimation("<CP>/jog.gr2", GrannyScene::LOADFLAG_LEAVE_COMPRESSED);
    ASSERT_NE(file, nullptr);
    std::vector<GrannyAnimation*> animations;
    level.GetAnimations(file, animations);
    ASSERT_EQ(animations.size(), 1u);
    GrannyAnimation* jog = animations[0];
    ASSERT_TRUE(jog->IsCreatedAtRuntime());
    jog->SetDelta(true);
    AnimationTracker tracker(model.get(), jog, false);
    EXPECT_TRUE(tracker.IsDeltaAnimation());
    jog->SetDelta(false);
    // Before the first start there is no control, and the state queries must answer false without
    // one.
    EXPECT_FALSE(tracker.HasControl());
    EXPECT_FALSE(tracker.IsActive());
    EXPECT_FALSE(tracker.IsFinished());

    // Made at the model's clock: half a second later the clock reads half a second.
    model->Update(3.0f);
    tracker.Start(0.0f);
    EXPECT_TRUE(tracker.HasControl());
    EXPECT_NE(jog->GetGrannyAnimation(), nullptr);
    EXPECT_TRUE(tracker.IsActive());
    model->Update(0.5f);
    EXPECT_FLOAT_EQ(tracker.GetLocalClock(), 0.5f);
    // Stopping frees both the control and the unpacked data, so pointers to either must not be
    // kept across a stop. The next start unpacks again and makes a new control.
    tracker.Stop();
    EXPECT_FALSE(tracker.HasControl());
    EXPECT_EQ(jog->GetGrannyAnimation(), nullptr);
    EXPECT_FALSE(tracker.IsActive());
    tracker.StartForward();
    EXPECT_TRUE(tracker.HasControl());
    EXPECT_NE(jog->GetGrannyAnimation(), nullptr);
    // Freeing the control directly, without a stop, must release the data too.
    tracker.FreeGrannyControl();
    EXPECT_EQ(jog->GetGrannyAnimation(), nullptr);

    // Failing to make a control gives the unpacked data back: on a layer the model lacks...
    ScopedReportCapture reports;
    // The data is unpacked before the control can be made, so a failed start has to undo that step
    // or the data would stay in memory with no tracker playing it.
    tracker.SetLayer(2);
    tracker.Start(0.0f);
    EXPECT_FALSE(tracker.HasControl());
    EXPECT_EQ(jog->GetGrannyAnimation(), nullptr);
    EXPECT_EQ(reports.Count(ReportLevel::Error), 1);
    // ...and for a model the animation does not fit.
    disc.Put("Data/Wii/other.grz", AnimationFixtures::CameraPath());
    GrannyFile* otherFile = level.LoadAnimation("<CP>/other.gr2", GrannyScene::LOADFLAG_LEAVE_COMPRESSED);
    ASSERT_NE(otherFile, nullptr);
    // Emptied so that the size check and index 0 refer to the second file's animation.
    animations.clear();
    level.GetAnimations(otherFile, animations);
    ASSERT_EQ(animations.size(), 1u);
    AnimationTracker misfit(model.get(), animations[0], false);
    misfit.StartForward();
    EXPECT_FALSE(misfit.HasControl());
    EXPECT_EQ(animations[0]->GetGrannyAnimation(), nullptr);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Perhaps animation 'other' doesn't fit model?"));
}

// Tracker layers count from 1 for added layers: layer 1 is GetAnimationLayer(0). A mix-up by one
// would bind the tracker to the wrong model instance.
TEST_F(AnimationTrackerTest, ATrackerOnLayerOneAnimatesTheModelsFirstLayer)
{
    model->AddAnimationLayer(1.0f, 1.0f);
    AnimationTracker layered(model.get(), walk->GetAnimation(), false);
    layered.SetLayer(1);
    EXPECT_EQ(layered.GetLayer(), 1u);
    ScopedReportCapture reports;
    ASSERT_TRUE(layered.EnsureGrannyControl());
    EXPECT_EQ(reports.Count(ReportLevel::Error), 0);
    EXPECT_FALSE(layered.IsActive()); // made inactive
    layered.StartForward();
    EXPECT_TRUE(layered.IsActive());
    // Bound to the layer's instance, not the model's own.
    const float now = model->GetClock();
    // The two instances have separate clocks. Moving the model's own by 1.0 leaves the tracker at
    // 0, and moving the layer's by 0.5 makes it read 0.5.
    GrannySetModelClock(model->GetModelInstance(), now + 1.0f);
    EXPECT_FLOAT_EQ(layered.GetLocalClock(), 0.0f);
    GrannySetModelClock(model->GetAnimationLayer(0)->GetModelInstance(), now + 0.5f);
    EXPECT_FLOAT_EQ(layered.GetLocalClock(), 0.5f);
}

// SetDelta makes the reference pose and frees it again, so the pointer is null on an ordinary
// layer and must not be held across a change of the flag. The local pose is there from the start,
// with one entry for each of the rig's three bones.
TEST_F(AnimationTrackerTest, ADeltaLayersReferencePoseLivesWhileItIsDelta)
{
    AnimationLayer* layer = model->AddAnimationLayer(0.0f, 1.0f);
    EXPECT_FALSE(layer->IsDelta());
    EXPECT_EQ(layer->GetReferencePose(), nullptr);
    EXPECT_EQ(GrannyGetLocalPoseBoneCount(layer->GetLocalPose()), 3);
    layer->SetDelta(true);
    EXPECT_TRUE(layer->IsDelta());
    ASSERT_NE(layer->GetReferencePose(), nullptr);
    EXPECT_EQ(GrannyGetLocalPoseBoneCount(layer->GetReferencePose()), 3);
    layer->SetDelta(false);
    EXPECT_FALSE(layer->IsDelta());
    EXPECT_EQ(layer->GetReferencePose(), nullptr);
}

} // namespace
