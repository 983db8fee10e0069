// The player's head on its figure: it turns towards a point it is told to
// look at, no further than 30 degrees in yaw and pitch, blending in over
// 0.2 s and out over 0.4 s; the sensing view cuts the look at once; a
// sideways lean bends the neck by a third and the head by two thirds; a
// level start plays the idle.
#include "Game/Player/PlayerAnimationController.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/Player/PlayerFigureFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float FRAME = 0.05f;

class PlayerHeadTest : public PlayerFigureTest
{
protected:
    PlayerHeadTest()
    {
        // The facing is shared by all players; the body faces along z.
        player->ForceAngleY(0.0f);
        player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, true);
    }
    ~PlayerHeadTest() override { TimeInfo::Instance().Reset(); }

    Matrix4 Pose(const char* bone) const
    {
        GrannyModel* model = player->GetModel();
        Matrix4 posed;
        model->GetPosedBoneMatrix(model->GetSkeleton()->FindBone(bone), posed);
        return posed;
    }
    // Degrees the head looks to the side (towards +x) and up.
    float HeadYaw() const
    {
        const Vector3 dir = Pose("jHead").GetDir();
        return std::atan2(dir.x, dir.z) * Math::RAD_TO_DEG;
    }
    float HeadPitch() const
    {
        Vector3 dir = Pose("jHead").GetDir();
        dir.Normalize();
        return std::asin(dir.y) * Math::RAD_TO_DEG;
    }
    // Degrees the bone rolls about its view axis.
    float Roll(const char* bone) const
    {
        const Vector3 right = Pose(bone).GetRight();
        return std::atan2(right.y, right.x) * Math::RAD_TO_DEG;
    }
    void LookingFrame(const Vector3& point)
    {
        player->Lookat(point);
        Frame(FRAME);
    }
};

TEST_F(PlayerHeadTest, TheHeadBlendsTowardsThePointUpToThirtyDegreesAndBack)
{
    ASSERT_NE(player->GetModel(), nullptr);
    const Vector3 right(10.0f, 1.6f, 0.0f);
    Frame(FRAME);
    EXPECT_NEAR(HeadYaw(), 0.0f, 1e-3f) << "no look-at: the pose as the idle has it";

    // The request of a frame is taken in the next: the weight rises by a quarter a frame.
    LookingFrame(right);
    EXPECT_FLOAT_EQ(player->lookatInterpolation.GetValue(), 0.0f);
    const struct
    {
        float weight;
        float yaw;
    } blendIn[] = {{0.25f, std::atan2(0.25f, 0.75f) * Math::RAD_TO_DEG}, {0.5f, 30.0f}, {0.75f, 30.0f}, {1.0f, 30.0f}};
    for (const auto& step : blendIn)
    {
        LookingFrame(right);
        EXPECT_NEAR(player->lookatInterpolation.GetValue(), step.weight, 1e-5f);
        EXPECT_NEAR(HeadYaw(), step.yaw, 0.05f) << step.weight;
        EXPECT_NEAR(HeadPitch(), 0.0f, 0.05f);
    }

    // Without requests it fades out over 0.4 s, from the next frame on.
    Frame(FRAME);
    EXPECT_FLOAT_EQ(player->lookatInterpolation.GetValue(), 1.0f);
    Frame(FRAME);
    EXPECT_NEAR(player->lookatInterpolation.GetValue(), 0.875f, 1e-5f);
    EXPECT_NEAR(HeadYaw(), 30.0f, 0.05f) << "still past the limit";
    Frame(FRAME, 6);
    EXPECT_NEAR(player->lookatInterpolation.GetValue(), 0.125f, 1e-4f);
    EXPECT_NEAR(HeadYaw(), std::atan2(0.125f, 0.875f) * Math::RAD_TO_DEG, 0.05f);
    Frame(FRAME);
    EXPECT_FLOAT_EQ(player->lookatInterpolation.GetValue(), 0.0f);
    EXPECT_NEAR(HeadYaw(), 0.0f, 1e-3f);
}

TEST_F(PlayerHeadTest, ThePitchIsLimitedToThirtyDegreesBothWays)
{
    const struct
    {
        Vector3 point;
        float pitch;
    } rows[] = {{{0.0f, 50.0f, 1.0f}, 30.0f}, {{0.0f, -50.0f, 1.0f}, -30.0f}, {{0.0f, 2.6f, 10.0f}, 5.71f}};
    for (const auto& row : rows)
    {
        Frame(FRAME, 10);
        for (int frame = 0; frame < 6; ++frame)
            LookingFrame(row.point);
        ASSERT_FLOAT_EQ(player->lookatInterpolation.GetValue(), 1.0f);
        EXPECT_NEAR(HeadPitch(), row.pitch, 0.05f) << row.point.y;
        EXPECT_NEAR(HeadYaw(), 0.0f, 0.05f);
    }
}

TEST_F(PlayerHeadTest, TheSensingViewCutsTheLookAtOnce)
{
    const Vector3 left(-10.0f, 1.6f, 1.0f);
    for (int frame = 0; frame < 6; ++frame)
        LookingFrame(left);
    ASSERT_NEAR(HeadYaw(), -30.0f, 0.05f);
    player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, true);
    LookingFrame(left);
    EXPECT_FLOAT_EQ(player->lookatInterpolation.GetValue(), 0.0f);
    EXPECT_FALSE(player->playerLookatSetThisFrame) << "the request is dropped";
    EXPECT_NEAR(HeadYaw(), 0.0f, 1e-3f);
}

TEST_F(PlayerHeadTest, ALeanBendsTheNeckByAThirdAndTheHeadByTwoThirdsAndAResetStraightensIt)
{
    const struct
    {
        float asked;
        float lean;
    } rows[] = {{20.0f, 20.0f}, {-45.0f, -30.0f}};
    for (const auto& row : rows)
    {
        player->LeanHeadSideways(row.asked);
        Frame(0.1f, 3);
        EXPECT_NEAR(player->headLeanInterpolation.GetValue(), row.lean, 1e-3f);
        EXPECT_NEAR(std::fabs(Roll("jNeck")), std::fabs(row.lean) / 3.0f, 0.05f) << row.asked;
        EXPECT_NEAR(std::fabs(Roll("jHead")), std::fabs(row.lean), 0.05f) << row.asked;
        EXPECT_EQ(Roll("jHead") > 0.0f, row.lean > 0.0f) << "the sign follows the lean";
        EXPECT_NEAR(HeadYaw(), 0.0f, 0.05f);
    }

    player->Reset();
    EXPECT_FLOAT_EQ(player->headLeanInterpolation.GetValue(), 0.0f) << "at once";
    player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, true);
    Frame(FRAME);
    EXPECT_NEAR(Roll("jHead"), 0.0f, 1e-3f);
}

TEST_F(PlayerHeadTest, ALevelStartPlaysTheIdle)
{
    player->animationController->PlayAnimation(PlayerAnimationController::ANIM_DEATH, true);
    ASSERT_FALSE(player->animationController->IsAnimationPlaying(PlayerAnimationController::ANIM_IDLE));
    player->OnLevelInit(3);
    EXPECT_TRUE(player->animationController->IsAnimationPlaying(PlayerAnimationController::ANIM_IDLE));
}

} // namespace
