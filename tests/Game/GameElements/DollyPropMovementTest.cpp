// How a dolly moves: passes of its path ending exactly at the end or
// wrapping, the braking zone of a spline's end, the easing of its speed, the
// root turn folded into a signed yaw, the spline's node events, the modes
// that face the player, the head turned toward its target by at most 60
// degrees, the ground snap's reach, the path model of the animation modes
// and the sector looked up again.
#include "Game/GameElements/Marker.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/GameElements/DollyFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

// Keeps the numbers of the node events in the order they arrive, so a test can check both which
// nodes were reported and when a wrap came between them.
class NodeRecordingDolly : public DollyProp
{
public:
    void OnEvent(const GameEvent& event) override
    {
        // The parameter is read as a node number only for this event type; another type's
        // parameter is not looked at here.
        if (event.type == GameEvent::TYPE_PATH_NODE_REACHED)
            nodes.push_back(event.parameter.GetInt());
        // Node events go on to the base class as well, so recording changes nothing in how the
        // dolly reacts to them.
        DollyProp::OnEvent(event);
    }
    std::vector<int> nodes;
};

// The yaw is taken as the signed difference from 0, so a quarter turn toward -x reads as about
// -1.57 and not as 4.71. At half a turn either sign may come out, which is why the tests facing -z
// compare the absolute value.
float YawOf(const Quaternion& rotation)
{
    return Math::GetAngleDifference(0.0f, Math::GetAngleY(rotation));
}

// Adds two builders to the fixture. The dollies they return belong to the fixture's list, so the
// tests hold plain pointers that stay good until the fixture is torn down.
class DollyMovementTest : public DollyTest
{
protected:
    // A dolly of the prop pair moving by the mode at the speed (no easing),
    // on a straight spline or toward the target.
    template <class Dolly = DollyProp>
    Dolly* Walker(int mode, float speed, int loops, const std::vector<Vector3>& path)
    {
        // What the callback sets on d reaches the returned dolly only through the level text.
        // Fields that a test sets on the returned dolly come after its loading, so those that
        // matter at the start of a movement need another InitializeMovement.
        Dolly* dolly = Read<Dolly>(
            [&](DollyProp& d)
            {
                d.modelName = "<CP>/Props/prop_model.gr2";
                d.meshName = "<CP>/Props/prop_mesh.gr2";
                d.movementMode = mode;
                d.moveLoopCount = loops;
                d.parameters.SetValue(DollyProp::PARAM_MOVING_SPEED, speed);
                SetAnimation(d, 0, DollyModels::Anim(DollyModels::PROP_MODEL, "idle").c_str(), 0);
                // This mode uses only the first and the last point of the path. With a single
                // point the target lies on the start, which gives a path of length 0.
                if (mode == DollyProp::MOVEMENT_FOLLOW_POSITION)
                {
                    d.SetPosition(path.front());
                    d.targetPosition = path.back();
                }
                else
                {
                    // The remaining modes get the spline too, even those that do not walk it,
                    // because laying it also puts the dolly at the first point. The path must not
                    // be empty, or the dolly would keep its default place.
                    LaySpline(d, path);
                }
            });
        // An EXPECT and not an ASSERT, since a fatal assertion returns without a value and cannot
        // stand in a function that returns a pointer. A missing model is reported, but the test
        // goes on.
        EXPECT_NE(dolly->GetModel(), nullptr);
        return dolly;
    }
    // A farmer whose head looks at the element named "LookHere" from the start.
    DollyProp* Looker()
    {
        // The target is given by name only. Both tests name their marker before they call this, so
        // it exists by the time the dolly is read.
        DollyProp* dolly = Read(
            [](DollyProp& d)
            {
                d.characterType = CHARACTER_ENEMY_FARMER1;
                SetAnimation(d, 0, DollyModels::Anim(DollyModels::FARMER_MODEL, "idle").c_str(), 0);
                d.startLookAtObject = String("LookHere");
                d.startUseLookAtObject = true;
            });
        EXPECT_NE(dolly->GetModel(), nullptr);
        return dolly;
    }
};

// The step of 0.25 s at 1 m/s adds 0.25 m, which a float holds exactly, so 40 steps sum to exactly
// 10 and the distance can be compared without a tolerance.
TEST_F(DollyMovementTest, OnePassEndsExactlyAtTheEndAndEndlessPassesWrapAndGoOn)
{
    const Vector3 end(10.0f, 0.0f, 0.0f);
    for (int mode : {DollyProp::MOVEMENT_FOLLOW_POSITION, DollyProp::MOVEMENT_SPLINE})
        for (int loops : {1, 2, 0})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " loops " << loops);
            DollyProp* dolly = Walker(mode, 1.0f, loops, {Vector3::ZERO, end});
            Run(*dolly, 0.25f, 40); // 10 s at 1 m/s
            // All three loop counts stand at the end in this frame: reaching the length does not
            // wrap yet, the wrap comes with the next step.
            EXPECT_EQ(dolly->coveredDistance, 10.0f);
            EXPECT_LT((dolly->GetPosition() - end).Length(), 1e-4f);
            Run(*dolly, 0.25f, 4);
            if (loops == 1)
            {
                EXPECT_EQ(dolly->coveredDistance, 10.0f) << "it stays at the end";
                EXPECT_LT((dolly->GetPosition() - end).Length(), 1e-4f);
                continue;
            }
            EXPECT_NEAR(dolly->coveredDistance, 1.0f, 1e-5f) << "wrapped to the start and on";
            EXPECT_LT((dolly->GetPosition() - Vector3(1.0f, 0.0f, 0.0f)).Length(), 1e-4f);
            // The second pass: two passes end there, endless ones wrap again.
            Run(*dolly, 0.25f, 40);
            // The dolly was 1 m into its second pass, so 10 m more make 11. With two loops it is
            // held at 10, and without a limit it wraps once more to 1.
            EXPECT_NEAR(dolly->coveredDistance, loops == 2 ? 10.0f : 1.0f, 1e-4f);
        }
}

// A stop from 4 m/s over 2 s covers 4 * 2 / 2 = 4 m, so on this 20 m spline the braking zone
// starts at 16 m. The first dolly has no ease-in, the second has one, and the last two have no
// ease-out.
TEST_F(DollyMovementTest, ASplinesEaseOutBrakesFromTheStoppingDistanceAndNeverBelowATenth)
{
    DollyProp* dolly =
        Walker(DollyProp::MOVEMENT_SPLINE, 4.0f, 1, {Vector3::ZERO, Vector3(20.0f, 0.0f, 0.0f)});
    dolly->easeOutTime = 2.0f;
    const float length = dolly->spline.GetTotalArcLength();
    ASSERT_NEAR(length, 20.0f, 1e-4f);
    float brakingFrom = -1.0f;
    // The limit of 600 frames, 20 s, ends the loop if the dolly never arrives; the check after the
    // loop then fails instead of the test hanging.
    for (int frame = 0; frame < 30 * 20 && dolly->coveredDistance < length; ++frame)
    {
        // Taken before the update, because the speed of a frame depends on the distance left when
        // the frame begins.
        const float remaining = length - dolly->coveredDistance;
        dolly->Update(1.0f / 30.0f);
        const float speed = dolly->GetCurrentMovingSpeed();
        if (remaining > 4.0f)
        {
            ASSERT_EQ(speed, 4.0f) << "full speed " << remaining << " m before the end";
            continue;
        }
        // Remembers the distance left in the first braking frame only.
        if (brakingFrom < 0.0f)
            brakingFrom = remaining;
        ASSERT_GE(speed, 0.1f);
        // Without an ease-in each frame starts again from the full speed
        // and brakes one step of a stop over 2 s.
        ASSERT_NEAR(speed, 4.0f - 4.0f / 30.0f / 2.0f, 1e-5f) << remaining;
    }
    // Equal without a tolerance: the last step is cut to the spline's length and does not run past
    // it.
    EXPECT_EQ(dolly->coveredDistance, length) << "it reaches the end";
    // One frame at full speed covers 4 / 30 = 0.133 m, so the first frame inside the zone must
    // begin with more than 3.867 m left. A smaller value would mean that the braking started late.
    EXPECT_GT(brakingFrom, 4.0f - 4.0f / 30.0f);

    // With an ease-in the braking goes on from the speed reached: a linear
    // stop from 4 over 2 s, 4 / 30 / 2 less each frame, never below 0.1.
    DollyProp* eased =
        Walker(DollyProp::MOVEMENT_SPLINE, 4.0f, 1, {Vector3::ZERO, Vector3(20.0f, 0.0f, 0.0f)});
    eased->easeInTime = 1.0f;
    eased->easeOutTime = 2.0f;
    // The ease times were set after loading, so the movement is started again; the speed then
    // climbs from 0. The climb takes 1 s and about 2 m, far less than the 16 m before the zone.
    eased->InitializeMovement();
    float previous = -1.0f;
    int brakingFrames = 0;
    for (int frame = 0; frame < 30 * 20 && eased->coveredDistance < length; ++frame)
    {
        const float remaining = length - eased->coveredDistance;
        eased->Update(1.0f / 30.0f);
        const float speed = eased->GetCurrentMovingSpeed();
        if (remaining > 4.0f)
        {
            previous = speed;
            continue;
        }
        ASSERT_TRUE(brakingFrames > 0 || previous == 4.0f) << "full speed when the braking starts";
        // Each frame takes 0.0667 off the speed of the frame before, so 4 falls to the floor of
        // 0.1 in the 59th frame (3.9 / 0.0667 = 58.5). Without the floor the dolly could come to
        // rest just short of the end.
        ASSERT_NEAR(speed, std::max(previous - 4.0f / 30.0f / 2.0f, 0.1f), 1e-5f) << remaining;
        previous = speed;
        ++brakingFrames;
    }
    EXPECT_EQ(eased->coveredDistance, length);
    EXPECT_EQ(previous, 0.1f) << "it creeps to the end";
    EXPECT_GT(brakingFrames, 58) << "the stop took its 2 s";

    // No ease-out: no braking zone, and a speed of 0 stays 0 (no division by zero).
    for (float speed : {4.0f, 0.0f})
    {
        // At 4 m/s the 2 m are covered in 15 of the 30 frames, so the second half of the run
        // checks that the reported speed stays the same at the end of the path.
        SCOPED_TRACE(speed);
        DollyProp* plain =
            Walker(DollyProp::MOVEMENT_SPLINE, speed, 1, {Vector3::ZERO, Vector3(2.0f, 0.0f, 0.0f)});
        for (int frame = 0; frame < 30; ++frame)
        {
            plain->Update(1.0f / 30.0f);
            ASSERT_EQ(plain->GetCurrentMovingSpeed(), speed);
            ASSERT_TRUE(std::isfinite(plain->GetPosition().x));
        }
    }
}

// Three rules in turn: a start without ease-in, a lowered speed that eases down, and a raised one
// that does not. The spline is 100 m long so that its end plays no part.
TEST_F(DollyMovementTest, NoEaseInJumpsToTheSpeedAndEasingLowersItBySpeedPerSecondToTheNewOne)
{
    DollyProp* dolly =
        Walker(DollyProp::MOVEMENT_SPLINE, 4.0f, 1, {Vector3::ZERO, Vector3(100.0f, 0.0f, 0.0f)});
    dolly->Update(0.25f);
    EXPECT_EQ(dolly->GetCurrentMovingSpeed(), 4.0f);

    dolly->easeWhenSettingMovingSpeed = true;
    // The easing rate is in speed per second: 2 * 0.25 s takes 0.5 off in each update.
    dolly->easeSpeed = 2.0f;
    dolly->parameters.SetValue(DollyProp::PARAM_MOVING_SPEED, 1.0f);
    // From 4 down to 1 takes six updates. The two extra values show that the speed stops at the
    // new setting and does not go below it.
    const float expected[] = {3.5f, 3.0f, 2.5f, 2.0f, 1.5f, 1.0f, 1.0f, 1.0f};
    for (float speed : expected)
    {
        dolly->Update(0.25f);
        EXPECT_EQ(dolly->GetCurrentMovingSpeed(), speed);
    }
    dolly->parameters.SetValue(DollyProp::PARAM_MOVING_SPEED, 3.0f);
    dolly->Update(0.25f);
    EXPECT_EQ(dolly->GetCurrentMovingSpeed(), 3.0f) << "without an ease-in a raise is at once";

    // With an ease-in of 2 s the speed rises by a quarter of it each half second.
    DollyProp* eased =
        Walker(DollyProp::MOVEMENT_SPLINE, 4.0f, 1, {Vector3::ZERO, Vector3(100.0f, 0.0f, 0.0f)});
    eased->easeInTime = 2.0f;
    eased->InitializeMovement();
    // The rate is 4 / 2 s = 2 per second, so half a second adds 1. The second 4 shows that the
    // rise ends at the set speed.
    for (float speed : {1.0f, 2.0f, 3.0f, 4.0f, 4.0f})
    {
        eased->Update(0.5f);
        EXPECT_EQ(eased->GetCurrentMovingSpeed(), speed);
    }
}

TEST_F(DollyMovementTest, ARootTurnThereAndBackLeavesTheOffsetRotationAsItWas)
{
    DollyProp* dolly = Read(
        [](DollyProp& d)
        {
            d.modelName = "<CP>/Props/prop_model.gr2";
            d.meshName = "<CP>/Props/prop_mesh.gr2";
            SetAnimation(d, 0, DollyModels::Anim(DollyModels::PROP_MODEL, "turn").c_str(), 1);
        });
    ASSERT_NE(dolly->GetModel(), nullptr);
    // 30 frames are 1 s, the moment when the clip's turn is greatest; the next 30 bring it back.
    Run(*dolly, 1.0f / 30.0f, 30);
    // The absolute value is compared, so this line checks the size of the turn and leaves its sign
    // open.
    EXPECT_NEAR(std::fabs(dolly->offsetRotation), Math::ToRadians(DollyModels::TURN_DEGREES), 1e-3f);
    Run(*dolly, 1.0f / 30.0f, 30);
    EXPECT_NEAR(dolly->offsetRotation, 0.0f, 1e-3f)
        << "a turn back counts negative, not as almost a full turn";
}

TEST_F(DollyMovementTest, SplineNodeEventsNumberTheNodesFromOneAndAWrapSendsTheFirst)
{
    auto* dolly =
        Walker<NodeRecordingDolly>(DollyProp::MOVEMENT_SPLINE, 1.0f, 0,
                                   {Vector3::ZERO, Vector3(3.0f, 0.0f, 0.0f), Vector3(6.0f, 0.0f, 0.0f)});
    // The nodes lie at 0, 3 and 6 m. After 12 steps the dolly is at 6 m and has reported node 3;
    // the 13th wraps to 0.5 m and reports node 1 again.
    Run(*dolly, 0.5f, 13); // 6.5 m: one pass and a wrap
    EXPECT_EQ(dolly->nodes, (std::vector<int>{1, 2, 3, 1}));
}

TEST_F(DollyMovementTest, TheLookAtModesFacePlayerAlsoOnASplineOfLengthZero)
{
    player.SetPosition(Vector3(5.0f, 0.0f, 0.0f));
    // One point makes a spline of length 0, so there is no progress to divide by the length and no
    // path direction. The dolly must still turn to the player, who stands toward +x at a yaw of a
    // quarter turn.
    DollyProp* still = Walker(DollyProp::MOVEMENT_SPLINE_LOOKAT, 1.0f, 1, {Vector3::ZERO});
    Run(*still, 0.25f, 4);
    EXPECT_EQ(still->GetPosition(), Vector3::ZERO);
    EXPECT_NEAR(YawOf(still->GetRotation()), Math::HALF_PI, 1e-4f);

    DollyProp* angle = Walker(DollyProp::MOVEMENT_FOLLOW_PLAYER_ANGLE, 1.0f, 1, {Vector3::ZERO});
    player.SetPosition(Vector3(0.0f, 0.0f, -5.0f));
    angle->Update(0.25f);
    EXPECT_NEAR(std::fabs(YawOf(angle->GetRotation())), Math::PI, 1e-4f);

    // Without a direction to the player the facing is kept.
    const Quaternion facing = angle->GetRotation();
    // With the player exactly on the dolly the direction has length 0, and no yaw can be taken
    // from it.
    player.SetPosition(angle->GetPosition());
    angle->Update(0.25f);
    EXPECT_EQ(angle->GetRotation(), facing);
    // Stands for a level without a player. The pointer has to be set back before the follower
    // below, which needs the player for its place and its facing.
    Player::singletonPointer = nullptr;
    angle->Update(0.25f);
    EXPECT_EQ(angle->GetRotation(), facing);
    Player::singletonPointer = &player;

    // Following the player's position with an offset, then facing him.
    DollyProp* follower =
        Walker(DollyProp::MOVEMENT_FOLLOW_PLAYER_POSITION_AND_ANGLE, 1.0f, 1, {Vector3::ZERO});
    follower->targetOffset = Vector3(0.0f, 0.0f, 2.0f);
    player.SetPosition(Vector3(1.0f, 0.0f, 1.0f));
    follower->Update(0.25f);
    // The player's (1, 0, 1) plus the offset (0, 0, 2). From there the player lies toward -z, so
    // the facing is half a turn.
    EXPECT_EQ(follower->GetPosition(), Vector3(1.0f, 0.0f, 3.0f));
    EXPECT_NEAR(std::fabs(YawOf(follower->GetRotation())), Math::PI, 1e-4f);
}

TEST_F(DollyMovementTest, AFollowTargetOnTheStartKeepsTheDollyWhereAndHowItStands)
{
    // A path of one point makes the target equal to the start. Together with endless loops this is
    // a pass of length 0 that is over in each update.
    DollyProp* dolly = Walker(DollyProp::MOVEMENT_FOLLOW_POSITION, 1.0f, 0, {Vector3(2.0f, 0.0f, 2.0f)});
    dolly->SetRotation(Quaternion(Vector3::Y_AXIS, 0.5f));
    // Facing along the path is switched on so that a path without a direction has the chance to
    // overwrite the yaw of 0.5; it must not.
    dolly->orientateWithPath = true;
    Run(*dolly, 0.25f, 8);
    EXPECT_EQ(dolly->GetPosition(), Vector3(2.0f, 0.0f, 2.0f));
    EXPECT_NEAR(YawOf(dolly->GetRotation()), 0.5f, 1e-5f);
}

TEST_F(DollyMovementTest, TheHeadTurnsTowardItsTargetByAtMostSixtyDegrees)
{
    Marker target;
    target.SetName("LookHere");
    DollyProp* dolly = Looker();
    ASSERT_NE(dolly->GetModel(), nullptr);
    ASSERT_GE(dolly->headBoneIndex, 0);
    const auto headYaw = [&]() { return dolly->GetHeadTurn(); };
    Matrix4 head;
    dolly->GetModel()->GetPosedBoneMatrix(dolly->headBoneIndex, head);
    // The targets are placed at the height of the head, so the turn asked for is a pure yaw.
    const float height = head.GetTranslation().y;
    struct Row
    {
        Vector3 at;
        float yaw;
    };
    // The targets at x = 10 and x = -10 stand 90 degrees to the side and are cut to 60 with the
    // matching sign. The third asks for atan(1 / 10), about 5.7 degrees, and is reached in full.
    for (const Row& row : {Row{Vector3(10.0f, height, 0.0f), Math::ToRadians(60.0f)},
                           Row{Vector3(-10.0f, height, 0.0f), -Math::ToRadians(60.0f)},
                           Row{Vector3(1.0f, height, 10.0f), std::atan2(1.0f, 10.0f)}})
    {
        SCOPED_TRACE(row.at.x);
        target.SetPosition(row.at);
        dolly->Update(1.0f / 30.0f);
        EXPECT_NEAR(headYaw(), row.yaw, 1e-3f);
    }
    // The account tells the last turn, in degrees, and its target.
    const std::string told = dolly->Describe().c_str();
    EXPECT_NE(told.find("head turned 5.7 degrees, look-at weight 1.00 toward LookHere"), std::string::npos)
        << told;

    // No weight: the head follows the animation; a target on the head bone turns nothing.
    target.SetPosition(Vector3(10.0f, height, 0.0f));
    // With 0 as the second argument the change is complete by the next update, so a single frame
    // is enough to see the head back in its animation.
    dolly->SetUseLookatObject(false, 0.0f);
    dolly->Update(1.0f / 30.0f);
    EXPECT_NEAR(headYaw(), 0.0f, 1e-5f);
    dolly->SetUseLookatObject(true, 0.0f);
    // The matrix read before the first update still gives the head's place, since the idle clip is
    // still. It can be added to the position unrotated because this dolly has not been turned.
    target.SetPosition(dolly->GetPosition() + head.GetTranslation());
    dolly->Update(1.0f / 30.0f);
    EXPECT_NEAR(headYaw(), 0.0f, 1e-5f);
}

TEST_F(DollyMovementTest, ABoneOffTheAxisLooksFromWhereTheDollysTurnPutsIt)
{
    Marker target;
    target.SetName("LookHere");
    DollyProp* dolly = Looker();
    ASSERT_NE(dolly->GetModel(), nullptr);
    // The left hand stands off the vertical axis; it looks as a head would.
    dolly->headBoneIndex = dolly->GetModel()->GetSkeleton()->FindBone("bjLeftHand");
    // Not found would be negative and 0 would be the root, so this makes sure that a real limb
    // bone was picked.
    ASSERT_GT(dolly->headBoneIndex, 0);
    for (const float turn : {0.0f, Math::PI * 0.5f, Math::PI})
    {
        SCOPED_TRACE(turn);
        dolly->SetRotation(Quaternion(Vector3::Y_AXIS, turn));
        Matrix4 bone;
        dolly->GetModel()->GetPosedBoneMatrix(dolly->headBoneIndex, bone);
        const Quaternion rotation = dolly->GetRotation();
        // The bone's matrix is relative to the model, so its offset must be rotated by the dolly
        // before the position is added. For a bone on the vertical axis the rotation would change
        // nothing, and a missing one would go unnoticed.
        const Vector3 boneAt = rotation * bone.GetTranslation() + dolly->GetPosition();
        // Straight ahead of the turned dolly, 10 m from the bone.
        target.SetPosition(boneAt + rotation * Vector3(0.0f, 0.0f, 10.0f));
        dolly->Update(1.0f / 30.0f);
        // A quaternion and its negative are the same rotation, hence the absolute value of the dot
        // product.
        ASSERT_NEAR(std::fabs(dolly->GetRotation().DotProduct(rotation)), 1.0f, 1e-5f) << "the dolly keeps its turn";
        // Read again because the update has put the look-at turn into the pose.
        dolly->GetModel()->GetPosedBoneMatrix(dolly->headBoneIndex, bone);
        const Vector3 looks = rotation * bone.GetDir();
        const Vector3 toTarget = target.GetPosition() - (rotation * bone.GetTranslation() + dolly->GetPosition());
        // The difference of the angles is compared, not the angles themselves: at half a turn one
        // may be near +pi and the other near -pi although both point the same way.
        EXPECT_NEAR(Math::GetAngleDifference(Math::GetAngleY(looks), Math::GetAngleY(toTarget)), 0.0f, 1e-3f);
    }
}

TEST_F(DollyMovementTest, TheGroundSnapLooksFromHalfAMetreAboveToFourBelow)
{
    AddFloor(0.0f);
    DollyProp* dolly = Walker(DollyProp::MOVEMENT_FIX, 1.0f, 1, {Vector3::ZERO});
    // Checked before the parameter is switched on: a height within reach of the floor comes back
    // unchanged.
    EXPECT_EQ(dolly->SnapToGround(Vector3(1.0f, 3.0f, 1.0f)), Vector3(1.0f, 3.0f, 1.0f)) << "off";
    dolly->parameters.SetValue(DollyProp::PARAM_SNAP_TO_GROUND, true);
    struct Row
    {
        float from;
        float to;
    };
    // The floor is at 0. From 3.9 it is within the 4 m below, from 4.2 it is not, so the height
    // stays. From -0.4 the search begins at 0.1, above the floor; from -0.6 it begins at -0.1,
    // already under it, and finds nothing.
    for (const Row& row :
         {Row{3.0f, 0.0f}, Row{3.9f, 0.0f}, Row{4.2f, 4.2f}, Row{-0.4f, 0.0f}, Row{-0.6f, -0.6f}})
    {
        SCOPED_TRACE(row.from);
        EXPECT_NEAR(dolly->SnapToGround(Vector3(1.0f, row.from, 1.0f)).y, row.to, 1e-4f);
    }

    // A spline 2 m up walks on the ground.
    DollyProp* walker =
        Walker(DollyProp::MOVEMENT_SPLINE, 1.0f, 1, {Vector3(0.0f, 2.0f, 0.0f), Vector3(5.0f, 2.0f, 0.0f)});
    walker->parameters.SetValue(DollyProp::PARAM_SNAP_TO_GROUND, true);
    // The spline's points stay 2 m up; the snap changes only the height while x goes on by 4 *
    // 0.25 m.
    Run(*walker, 0.25f, 4);
    EXPECT_NEAR(walker->GetPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(walker->GetPosition().x, 1.0f, 1e-4f);
}

TEST_F(DollyMovementTest, TheAnimationModeFollowsBoneOneOfItsPathModel)
{
    // Without a path animation first: once loaded, the path model's file holds it for every model of it.
    const auto setup = [](bool withAnimation)
    {
        // The flag is captured by value because the inner lambda is used after the outer call has
        // returned; a reference to the parameter would dangle by then.
        return [withAnimation](DollyProp& d)
        {
            d.modelName = "<CP>/Props/prop_model.gr2";
            d.meshName = "<CP>/Props/prop_mesh.gr2";
            d.movementMode =
                withAnimation ? DollyProp::MOVEMENT_ANIMATION : DollyProp::MOVEMENT_ANIMATION_LOOKAT;
            d.pathModelFilename = "<CP>/Props/path.gr2";
            if (withAnimation)
                d.pathAnimationFilename = "<CP>/Props/path_anim.gr2";
            d.SetPosition(Vector3(1.0f, 0.0f, 1.0f));
            SetAnimation(d, 0, DollyModels::Anim(DollyModels::PROP_MODEL, "idle").c_str(), 0);
        };
    };
    {
        // The capture has to be in place before the dolly is read, since the error is reported
        // during loading.
        ScopedReportCapture reports;
        DollyProp* lost = Read(setup(false), {}, "Lost");
        EXPECT_TRUE(
            reports.Contains(ReportLevel::Error,
                             "DollyProp <Lost> uses MOVEMENT_ANIMATION mode, but has no animation set!\n"));
        EXPECT_EQ(lost->pathAnimationTracker, nullptr);
        // Without a tracker the updates must run through and leave the dolly where it was placed.
        Run(*lost, 0.25f, 4);
        EXPECT_EQ(lost->GetPosition(), Vector3(1.0f, 0.0f, 1.0f));
    }

    DollyProp* dolly = Read(setup(true));
    ASSERT_NE(dolly->pathAnimationTracker, nullptr);
    Run(*dolly, 0.25f, 4); // half the path's 2 s at speed 1
    // The bone's travel is added to the dolly's own start: 1 s of the 2 s path gives 2 m, from z =
    // 1 to z = 3.
    EXPECT_LT((dolly->GetPosition() - Vector3(1.0f, 0.0f, 1.0f + 0.5f * DollyModels::PATH_METRES)).Length(),
              1e-3f);
    Run(*dolly, 0.25f, 8);
    EXPECT_LT((dolly->GetPosition() - Vector3(1.0f, 0.0f, 1.0f + DollyModels::PATH_METRES)).Length(), 1e-3f)
        << "one pass of the path, then it stays";

    // Two passes: half-way through the second after one and a half.
    DollyProp* twice = Read(setup(true), {{"Loop Count", "2"}});
    ASSERT_NE(twice->pathAnimationTracker, nullptr);
    // 12 frames are 3 s. The first pass ends at 2 s and the second begins at the start again, so
    // the dolly is back at half the path and not 6 m along.
    Run(*twice, 0.25f, 12);
    EXPECT_LT((twice->GetPosition() - Vector3(1.0f, 0.0f, 1.0f + 0.5f * DollyModels::PATH_METRES)).Length(), 1e-3f);
    Run(*twice, 0.25f, 8);
    EXPECT_LT((twice->GetPosition() - Vector3(1.0f, 0.0f, 1.0f + DollyModels::PATH_METRES)).Length(), 1e-3f)
        << "the second pass ends where the first did";
}

TEST_F(DollyMovementTest, AResetPutsTheDollyBackAtItsStartWithItsFirstAnimationAndStartLookAt)
{
    DollyProp* dolly =
        Walker(DollyProp::MOVEMENT_SPLINE, 2.0f, 1, {Vector3(1.0f, 0.0f, 0.0f), Vector3(9.0f, 0.0f, 0.0f)});
    // Only the start setting is changed here. The running look-at is untouched until the reset
    // takes its weight from this flag.
    dolly->startUseLookAtObject = true;
    // 1.5 s at 2 m/s moves the dolly 3 m; the next two lines then disturb the look-at and the
    // first animation, so that the reset has something to undo in each.
    Run(*dolly, 0.25f, 6);
    dolly->SetUseLookatObject(false, 0.0f);
    dolly->PauseAnimation(0);
    ASSERT_GT(dolly->coveredDistance, 0.0f);
    dolly->Reset();
    EXPECT_EQ(dolly->coveredDistance, 0.0f);
    EXPECT_EQ(dolly->GetCurrentMovingSpeed(), 0.0f);
    EXPECT_EQ(dolly->GetPosition(), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(dolly->lookAtFader.GetValue(), 1.0f);
    EXPECT_FALSE(dolly->useLookAtObject) << "the switch itself is kept";
    EXPECT_EQ(dolly->GetPrimaryTracker(), 0);
    // A speed of 1 shows that the pause was undone along with the rest.
    EXPECT_EQ(dolly->GetTracker(0)->GetSpeed(), 1.0f);
}

TEST_F(DollyMovementTest, TheEditorsHandlesFollowTheModeWithTheReferencePointLast)
{
    DollyProp* toward =
        Walker(DollyProp::MOVEMENT_FOLLOW_POSITION, 1.0f, 1, {Vector3::ZERO, Vector3(4.0f, 0.0f, 0.0f)});
    // Handle 0 is the dolly itself and handle 1 the target. The reference point takes the next
    // free index, here 2, and only counts while it is in use.
    EXPECT_EQ(toward->GetNumPositionableSubObjects(), 2u);
    toward->SetSubPosition(Vector3(0.0f, 0.0f, 5.0f), 1);
    EXPECT_EQ(toward->targetPosition, Vector3(0.0f, 0.0f, 5.0f));
    toward->useReferencePoint = true;
    ASSERT_EQ(toward->GetNumPositionableSubObjects(), 3u);
    toward->SetSubPosition(Vector3(2.0f, 0.0f, 2.0f), 2);
    EXPECT_EQ(toward->referencePoint, Vector3(2.0f, 0.0f, 2.0f));
    EXPECT_EQ(toward->GetSubPosition(2), Vector3(2.0f, 0.0f, 2.0f));

    DollyProp* walker = Walker(DollyProp::MOVEMENT_SPLINE, 1.0f, 1,
                               {Vector3::ZERO, Vector3(3.0f, 0.0f, 0.0f), Vector3(6.0f, 0.0f, 0.0f)});
    ASSERT_EQ(walker->GetNumPositionableSubObjects(), 3u);
    walker->SetSubPosition(Vector3(-1.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(walker->GetPosition(), Vector3(-1.0f, 0.0f, 0.0f)) << "the first point moves the dolly";
    EXPECT_EQ(walker->GetSubPosition(0), Vector3(-1.0f, 0.0f, 0.0f));
    // There is one rotation for all handles of the spline: turning handle 2 turns the dolly, and
    // handle 1 reads the same value back.
    walker->SetSubRotation(Quaternion(Vector3::Y_AXIS, 1.0f), 2);
    EXPECT_EQ(walker->GetSubRotation(1), walker->GetRotation());
    EXPECT_NEAR(YawOf(walker->GetRotation()), 1.0f, 1e-5f);

    DollyProp* still = Walker(DollyProp::MOVEMENT_FIX, 1.0f, 1, {Vector3::ZERO});
    EXPECT_EQ(still->GetNumPositionableSubObjects(), 1u);
}

TEST_F(DollyMovementTest, MovingMoreThanHalfAMetreLooksTheSectorUpAgain)
{
    DollyProp* dolly = Walker(DollyProp::MOVEMENT_FIX, 1.0f, 1, {Vector3::ZERO});
    dolly->Update(0.1f);
    EXPECT_EQ(dolly->sectorIdPosition, Vector3::ZERO);
    dolly->SetPosition(Vector3(0.0f, 0.0f, 0.5f)); // 0.5 m: not more
    dolly->Update(0.1f);
    EXPECT_EQ(dolly->sectorIdPosition, Vector3::ZERO);
    // The last move is only 0.01 m. The distance is measured from the place of the last lookup,
    // not from the previous frame, so slow movement adds up until it passes the half metre.
    dolly->SetPosition(Vector3(0.0f, 0.0f, 0.51f));
    dolly->Update(0.1f);
    EXPECT_EQ(dolly->sectorIdPosition, Vector3(0.0f, 0.0f, 0.51f));
}

// Bound to a reference point, the dolly's path is shifted by the player's
// offset from that point on all three axes: taken at the start, or every
// frame when the offset follows the player.
TEST_F(DollyMovementTest, AReferencePointShiftsThePathByThePlayersOffsetFromIt)
{
    struct Case
    {
        int mode;
        bool permanent;
    };
    const Case cases[] = {{DollyProp::MOVEMENT_FOLLOW_POSITION, false},
                          {DollyProp::MOVEMENT_FOLLOW_POSITION, true},
                          {DollyProp::MOVEMENT_FOLLOW_PLAYER_POSITION, false},
                          {DollyProp::MOVEMENT_FOLLOW_PLAYER_POSITION, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " permanent " << c.permanent);
        // In the modes that follow the player the two points become a spline that merely places
        // the dolly at the first one.
        DollyProp* dolly = Walker(c.mode, 1.0f, 0, {Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 10.0f)});
        dolly->useReferencePoint = true;
        dolly->permanentUpdateOfReferenceOffset = c.permanent;
        dolly->referencePoint = Vector3(1.0f, -0.5f, 1.5f);
        dolly->targetOffset = Vector3(0.5f, 0.25f, -1.0f);
        player.SetPosition(Vector3(3.0f, 0.25f, 2.0f));
        // The start offset is taken here, so the reference point and the player's position must
        // both be set before this call.
        dolly->InitializeMovement();
        // The player's (3, 0.25, 2) minus the reference point (1, -0.5, 1.5).
        const Vector3 startOffset(2.0f, 0.75f, 0.5f);
        EXPECT_LT((dolly->GetPosition() - (dolly->startPosition + startOffset)).Length(), 1e-5f);

        player.SetPosition(Vector3(4.0f, 1.25f, 4.0f));
        dolly->Update(1.0f);
        // With a permanent update the offset is taken again from the player's new place: (4, 1.25,
        // 4) minus the reference point gives (3, 1.75, 2.5).
        const Vector3 offset = c.permanent ? Vector3(3.0f, 1.75f, 2.5f) : startOffset;
        // Toward a position, 1 s at 1 m/s reaches (1, 0, 1) on the path and the target offset
        // plays no part. Following the player uses his present position plus the target offset,
        // even when the reference offset is still the one from the start.
        const Vector3 expected = c.mode == DollyProp::MOVEMENT_FOLLOW_POSITION
                                     ? Vector3(1.0f, 0.0f, 1.0f) + offset
                                     : Vector3(4.0f, 1.25f, 4.0f) + Vector3(0.5f, 0.25f, -1.0f) + offset;
        EXPECT_LT((dolly->GetPosition() - expected).Length(), 1e-4f);
    }
}

// Facing along the path adds the turn gathered from the animation's root to
// the path's heading.
TEST_F(DollyMovementTest, FacingAlongThePathAddsTheGatheredRootTurn)
{
    DollyProp* dolly =
        Walker(DollyProp::MOVEMENT_FOLLOW_POSITION, 1.0f, 0, {Vector3(1.0f, 0.0f, 2.0f), Vector3(4.0f, 0.0f, 6.0f)});
    dolly->orientateWithPath = true;
    // Set by hand in place of a turning clip; the idle clip adds nothing to it during the update.
    dolly->offsetRotation = 0.3f;
    dolly->Update(1.0f);
    // The path runs (3, 0, 4) over a length of 5, so its direction is (0.6, 0, 0.8) and 1 m along
    // it leads from (1, 0, 2) to this point.
    EXPECT_LT((dolly->GetPosition() - Vector3(1.6f, 0.0f, 2.8f)).Length(), 1e-4f);
    const float expected = Math::GetAngleDifference(0.0f, Math::GetAngleY(Vector3(0.6f, 0.0f, 0.8f)) + 0.3f);
    EXPECT_NEAR(YawOf(dolly->GetRotation()), expected, 1e-4f);
}

// On a spline the dolly faces along the path only when told to; otherwise
// it turns only by its animation's root turn (none in the idle).
TEST_F(DollyMovementTest, OnASplineTheDollyFacesThePathOnlyWhenToldElseKeepsItsTurn)
{
    for (const bool alongPath : {false, true})
    {
        DollyProp* dolly = Walker(DollyProp::MOVEMENT_SPLINE, 1.0f, 0, {Vector3::ZERO, Vector3(10.0f, 0.0f, 0.0f)});
        // A yaw that differs from the path's heading, which is a quarter turn toward +x, so the
        // two cases cannot give the same result.
        dolly->SetRotation(Quaternion(Vector3::Y_AXIS, 0.4f));
        dolly->orientateWithPath = alongPath;
        Run(*dolly, 0.25f, 4);
        EXPECT_LT((dolly->GetPosition() - Vector3(1.0f, 0.0f, 0.0f)).Length(), 1e-4f);
        EXPECT_NEAR(YawOf(dolly->GetRotation()), alongPath ? Math::HALF_PI : 0.4f, 1e-4f) << alongPath;
    }
}

} // namespace
