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
    AnimationTracker* walk = nullptr;
};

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
    model->Update(1.0f);
    walk->StartForward();
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 0.0f);
    model->Update(0.5f);
    EXPECT_FLOAT_EQ(walk->GetLocalClock(), 0.5f);
    EXPECT_FLOAT_EQ(walk->GetLocalDurationLeft(), 1.5f);
    walk->Stop();
    EXPECT_FALSE(walk->IsActive());
    EXPECT_TRUE(walk->HasControl());
    // Ease-out: from 1 now to 0 in a second reads 0.5 halfway.
    walk->StartForward();
    walk->EaseOut(0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    model->Update(0.5f);
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(walk->GetGrannyControl()), 0.5f);
    walk->ClearEaseOut();
    EXPECT_FLOAT_EQ(GrannyGetControlEffectiveWeight(walk->GetGrannyControl()), 1.0f);
}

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
    layered.SetLayer(2);
    EXPECT_FALSE(layered.CreateGrannyControl());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "on layer 2, which the model does not have"));
}

TEST_F(AnimationTrackerTest, ASimpleControlAppliesItsSpeedAtTheStart)
{
    SimpleAnimationControl control(walk);
    control.SetSpeed(2.0f);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 1.0f); // not playing yet
    control.SetLoopCount(1);
    control.Start(0.0f);
    EXPECT_TRUE(control.IsPlaying());
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 2.0f);
    model->Update(0.5f);
    EXPECT_FLOAT_EQ(control.GetLocalTime(), 1.0f);
    control.SetSpeed(4.0f);
    EXPECT_FLOAT_EQ(walk->GetSpeed(), 4.0f);
    model->Update(0.25f);
    EXPECT_TRUE(control.IsFinished());
    control.Stop();
    EXPECT_FALSE(control.IsPlaying());
    EXPECT_FALSE(walk->IsActive());
}

} // namespace
