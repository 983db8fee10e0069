/*
 * Checks the summit boss's strafe, an arc flown round a centre, and its swoop at a target. Each
 * flight is asked for with a record passed along with the state switch; the helpers below build
 * these. Places on the arc are kept as angle, radius and height, with the angle measured from +z
 * towards +x. The boss here has no figure to carry it along, so tests set its position themselves
 * and watch what the state adds, or write the state's fields and call a single calculation. The
 * boss must stand in its starting place before the state is entered, as the start values are taken
 * from there.
 */
#include "Game/Enemy/EnemyStates/EnemySummitFlightStates.h"

#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/Enemy/EnemyStates/SummitStateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Makes the record for a strafe round center. With throughPoints false the two points go unused
// and the arc is drawn at random. The record is made with new and handed over with the switch; the
// tests keep no pointer to it.
EnemyStrafeSwitchInfo* StrafeRecord(const Vector3& center, bool throughPoints = false,
                                    const Vector3& point0 = Vector3::ZERO, const Vector3& point1 = Vector3::ZERO)
{
    auto* info = new EnemyStrafeSwitchInfo;
    info->center = center;
    info->strafeThroughPoints = throughPoints;
    info->point0 = point0;
    info->point1 = point1;
    return info;
}

// Makes the record for a swoop. The skeleton is the claw that can hit the player and is merely
// pointed to, so a test that passes a local one must keep it alive while the swoop runs.
EnemySwoopSwitchInfo* SwoopRecord(const Vector3& target, HelperSkeleton* skeleton = nullptr)
{
    auto* info = new EnemySwoopSwitchInfo;
    info->target = target;
    info->skeleton = skeleton;
    return info;
}

// True if no coordinate is infinite or not a number, which is what a division by a zero radius
// would leave behind.
bool FiniteFlight(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

using SummitFlightTest = SummitStateTest;

// A record of the wrong type must count like no record at all: both lead to one new decision
// within the frame, with the boss unmoved.
TEST_F(SummitFlightTest, WithoutTheirRecordStrafeAndSwoopHandTheDecisionBackAtOnce)
{
    struct Case
    {
        M::State state;
        EnemyStateSwitchInfo* info;
    };
    for (const Case& c : {Case{M::STATE_STRAFE, nullptr}, Case{M::STATE_SWOOP, nullptr},
                          Case{M::STATE_STRAFE, new EnemyIdleSwitchInfo}, Case{M::STATE_SWOOP, new EnemyIdleSwitchInfo}})
    {
        const int before = boss->startMoves;
        const Vector3 at = boss->GetPosition();
        // The restarting switch makes each row enter its state afresh, even if that state is
        // already the current one.
        boss->stateMachine->SetStateAndRestartIfCurrentState(c.state, c.info);
        Frame(boss, DT);
        EXPECT_EQ(boss->startMoves, before + 1) << boss->stateMachine->GetStateName(c.state);
        EXPECT_FLOAT_EQ((boss->GetPosition() - at).Length(), 0.0f) << "it stays where it was";
    }
}

TEST_F(SummitFlightTest, StrafePointsUnderAUnitApartAreOneTargetElseTheNearerAngleGoesFirst)
{
    boss->SetPosition(Vector3(10.0f, 3.0f, 0.0f)); // at angle a quarter turn round the centre
    const float offset = Tuning(PARAM_STRAFE_THROUGH_POINTS_OFFSET);

    // The points are about 0.71 apart, under the limit of 1, so the first serves as the sole
    // target: angle 0, radius 10 plus the offset. The boss starts at a quarter turn, so its angle
    // falls, which is a strafe to the right.
    auto& one = Enter<EnemyStrafeState>(
        M::STATE_STRAFE, StrafeRecord(Vector3::ZERO, true, Vector3(0.0f, 0.0f, 10.0f), Vector3(0.5f, 0.0f, 10.5f)));
    EXPECT_FALSE(one.isHeadingForFirstPoint);
    EXPECT_NEAR(one.targetVars.angle, 0.0f, 1e-5f);
    EXPECT_NEAR(one.targetVars.radius, 10.0f + offset, 1e-4f);
    // Equal to the target's angle: on the way to a point there is no early stop.
    EXPECT_NEAR(one.targetAngleToStop, 0.0f, 1e-5f);
    EXPECT_EQ(one.state, EnemyStrafeState::STATE_STRAFE_RIGHT) << "the angle falls towards the target";

    boss->SetPosition(Vector3(10.0f, 3.0f, 0.0f));
    // Seen from a quarter turn, the first point at minus a quarter turn is half a turn away and
    // the second at 0 is a quarter, so they swap. isHeadingForFirstPoint means the first leg of
    // the flight, not point0 of the record.
    auto& two = Enter<EnemyStrafeState>(
        M::STATE_STRAFE, StrafeRecord(Vector3::ZERO, true, Vector3(-10.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 10.0f)));
    EXPECT_TRUE(two.isHeadingForFirstPoint);
    EXPECT_NEAR(two.targetVars.angle, 0.0f, 1e-5f) << "the second point lies a quarter turn away, the first half";
    EXPECT_NEAR(two.secondTargetVars.angle, -Math::HALF_PI, 1e-5f);

    // Judged from where the boss is now, not from the last strafe's target (angle 0).
    boss->SetPosition(Vector3(0.0f, 3.0f, -10.0f)); // half a turn round
    // From half a turn the point at (10, 0, 0) is nearer by a quarter turn. Measured from the old
    // target at angle 0 the other point would win, so this catches a start angle left over from
    // the strafe before.
    auto& three = Enter<EnemyStrafeState>(
        M::STATE_STRAFE, StrafeRecord(Vector3::ZERO, true, Vector3(0.0f, 0.0f, 10.0f), Vector3(10.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(three.isHeadingForFirstPoint);
    EXPECT_NEAR(three.targetVars.angle, Math::HALF_PI, 1e-5f) << "the second point lies a quarter turn away";
    EXPECT_NEAR(three.secondTargetVars.angle, 0.0f, 1e-5f);
}

TEST_F(SummitFlightTest, OnTheWayToAPointTheRadiusChangesByTheShareOfTheArcFlown)
{
    boss->SetPosition(Vector3(10.0f, 3.0f, 0.0f));
    const float offset = Tuning(PARAM_STRAFE_THROUGH_POINTS_OFFSET);
    // With an offset near zero the start and target radius would be the same and the radius checks
    // below could not fail.
    ASSERT_GT(std::fabs(offset), 0.1f);
    auto& strafe = Enter<EnemyStrafeState>(
        M::STATE_STRAFE, StrafeRecord(Vector3::ZERO, true, Vector3(0.0f, 0.0f, 10.0f), Vector3(0.5f, 0.0f, 10.5f)));
    // A quarter of the way round to the point (the figure-less boss flies no arc of its own).
    const float quarter = strafe.startVars.angle + 0.25f * (strafe.targetVars.angle - strafe.startVars.angle);
    // The way leads from a quarter turn down to 0, so a quarter of it flown means an angle of 67.5
    // degrees. The boss is put there still at radius 10 and height 3, and the frame must work out
    // the new radius and height from the angle alone.
    boss->SetPosition(Vector3(10.0f * std::sin(quarter), 3.0f, 10.0f * std::cos(quarter)));
    Frame(boss, DT);
    ASSERT_EQ(boss->stateMachine->currentState, M::STATE_STRAFE);
    EXPECT_GT(std::fabs(strafe.currentVars.radius - strafe.targetVars.radius), 0.5f * std::fabs(offset))
        << "the radius has not jumped to the point's";
    // The expected values use the state's own easing curve, fed with the share of the arc flown,
    // 0.25, rather than with time.
    const auto share = [&](float from, float to) { return EnemyStrafeState::SmoothInterpolate(from, to, 0.25f); };
    EXPECT_NEAR(strafe.currentVars.radius, share(strafe.startVars.radius, strafe.targetVars.radius), 1e-4f);
    ASSERT_GT(std::fabs(strafe.startVars.height - strafe.targetVars.height), 1.0f);
    EXPECT_NEAR(strafe.currentVars.height, share(strafe.startVars.height, strafe.targetVars.height), 1e-4f);
    EXPECT_NEAR(boss->GetPosition().y, strafe.currentVars.height, 1e-4f) << "the boss flies at that height";
}

TEST_F(SummitFlightTest, NearerTheCentreThanTheMinimumTheBossDriftsOutwardFacingItBeforeAnyStrafe)
{
    // Raised to 5 so that a start 3 from the centre is too near. The state then stays idle and
    // drifts until the radius has reached the minimum.
    Tune(PARAM_STRAFE_MIN_DIST_CENTER, 5.0f);
    boss->SetPosition(Vector3(3.0f, 3.0f, 0.0f));
    Face(Math::HALF_PI); // looking away from the centre
    auto& strafe = Enter<EnemyStrafeState>(M::STATE_STRAFE, StrafeRecord(Vector3::ZERO));
    // Distance drifted in one frame. The strafe's speed factor scales the drift as well.
    const float step = Tuning(PARAM_STRAFE_SPEED_FACTOR) * DT * Tuning(PARAM_STRAFE_MIN_DIST_CENTER_SPEED);
    const auto offCentre = [&]
    {
        // The boss stands at +x, so the way to the centre is minus a quarter turn. The unsigned
        // difference starts at half a turn, and it doesn't matter which way round the boss goes.
        return std::fabs(Math::GetAngleDifference(boss->GetOrientationAngleY(), -Math::HALF_PI));
    };
    float lastOff = offCentre();
    for (int i = 1; i <= 10; ++i)
    {
        Frame(boss);
        ASSERT_EQ(strafe.state, EnemyStrafeState::STATE_IDLE) << "frame " << i;
        EXPECT_NEAR(boss->GetPosition().x, 3.0f + step * static_cast<float>(i), 1e-4f) << "frame " << i;
        EXPECT_LT(offCentre(), lastOff) << "it turns to the centre, frame " << i;
        lastOff = offCentre();
    }
    int frames = 0;
    // Runs until the drift is over; the limit of 100 frames turns an endless drift into a failed
    // check.
    while (strafe.state == EnemyStrafeState::STATE_IDLE && frames++ < 100)
        Frame(boss);
    EXPECT_NE(strafe.state, EnemyStrafeState::STATE_IDLE);
    EXPECT_GE(strafe.startVars.radius, 5.0f) << "the strafe starts only once far enough out";
}

TEST_F(SummitFlightTest, AStrafeFromExactlyTheCentreFliesNoArcThereAndLeavesIt)
{
    // At radius 0 the angle round the centre has no meaning, and an arc's angle, its length
    // divided by the radius, would not be finite. So the first frame must step outward and the arc
    // may begin with the second.
    boss->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
    auto& strafe = Enter<EnemyStrafeState>(M::STATE_STRAFE, StrafeRecord(Vector3::ZERO));
    Frame(boss);
    EXPECT_TRUE(FiniteFlight(boss->GetPosition()));
    EXPECT_EQ(strafe.state, EnemyStrafeState::STATE_IDLE) << "no arc round the very centre";
    EXPECT_GT(strafe.currentVars.radius, 0.0f) << "it steps out of it";
    Frame(boss);
    EXPECT_NE(strafe.state, EnemyStrafeState::STATE_IDLE);
    EXPECT_TRUE(std::isfinite(strafe.targetVars.angle) && std::isfinite(strafe.targetAngleToStop));
    EXPECT_TRUE(FiniteFlight(boss->GetPosition()));
}

// A draw from 0 to 1 gives both side and length of the arc: above 0.5 the angle grows and the boss
// goes left, otherwise it falls and the boss goes right. Both bounds apply to the length flown,
// not to the angle.
TEST_F(SummitFlightTest, ARandomArcIsNeverShorterThanTheMinimumMovementAndAnEvenDrawGoesRight)
{
    auto& strafe = Enter<EnemyStrafeState>(M::STATE_STRAFE, StrafeRecord(Vector3::ZERO));
    const float shortest = Tuning(PARAM_STRAFE_MIN_MOVEMENT) * Tuning(PARAM_STRAFE_SPEED_FACTOR);
    const float longest = Tuning(PARAM_STRAFE_MAX_MOVEMENT);
    ASSERT_FLOAT_EQ(shortest, 48.0f);
    // The angle is length divided by radius, so multiplying it by the radius again must give the
    // same bounds at the smallest and the largest radius.
    for (float radius : {Tuning(PARAM_STRAFE_MIN_RADIUS), Tuning(PARAM_STRAFE_MAX_RADIUS)})
        for (float draw : {0.0f, 0.25f, 0.4999f, 0.5f, 0.5001f, 0.75f, 1.0f})
        {
            const float delta = strafe.GetDeltaAngleForDraw(radius, draw);
            EXPECT_GE(std::fabs(delta) * radius, shortest - 1e-3f) << "draw " << draw << " radius " << radius;
            EXPECT_LE(std::fabs(delta) * radius, longest + 1e-3f) << "draw " << draw << " radius " << radius;
            EXPECT_EQ(delta > 0.0f, draw > 0.5f) << "left only above an even draw: " << draw;
        }
    // An even draw gives the shortest arc, to the right: 48 / 20 is 2.4 radians, with a minus
    // sign.
    EXPECT_FLOAT_EQ(strafe.GetDeltaAngleForDraw(20.0f, 0.5f), -shortest / 20.0f);

    // The targets drawn from the boss's place keep to the same bounds.
    for (int seed = 1; seed <= 20; ++seed)
    {
        Random::Seed(seed);
        boss->SetPosition(Vector3(22.0f, 3.0f, 0.0f));
        // Entering again reuses the same state object, so strafe shows the targets just drawn.
        Enter<EnemyStrafeState>(M::STATE_STRAFE, StrafeRecord(Vector3::ZERO));
        // The target radius turns the angle back into a length, as it is the one the draw was
        // divided by.
        const float arc = std::fabs(strafe.targetVars.angle - strafe.startVars.angle) * strafe.targetVars.radius;
        EXPECT_GE(arc, shortest - 1e-3f) << "seed " << seed;
        EXPECT_GE(strafe.targetVars.radius, Tuning(PARAM_STRAFE_MIN_RADIUS)) << "seed " << seed;
    }
}

TEST_F(SummitFlightTest, ARandomStrafeStopsEarlyByTheEndingMovementWithinEightyDegreesAndHalfTheArc)
{
    auto& strafe = Enter<EnemyStrafeState>(M::STATE_STRAFE, StrafeRecord(Vector3::ZERO));
    // The early stop belongs to random strafes alone, so the flag is set by hand before the rows
    // are tried.
    strafe.strafeThroughPoints = false;
    Tune(PARAM_STRAFE_ENDING_MOVEMENT, 10.0f);
    Tune(PARAM_STRAFE_SPEED_FACTOR, 2.0f);
    struct Case
    {
        float currentRadius;
        float targetRadius;
        float currentAngle;
        float targetAngle;
        float delta;
        float stop;
    };
    // Early by 10 / mean radius x 0.8 x 2: 0.4 at a mean of 40 (from 30 and 50).
    const float cap = 80.0f * Math::DEG_TO_RAD;
    // At a mean radius of 40 the boss stops 0.4 early: 2.0 becomes 1.6. With an arc of 0.6, half
    // of it, 0.3, is the limit: 1.6 becomes 1.3. At a radius of 4 the sum gives 4 radians, but 80
    // degrees, about 1.4, is less than half of the arc of 3 and caps it. Arcs to the right mirror
    // this.
    for (const Case& c : {Case{30.0f, 50.0f, 0.0f, 2.0f, 2.0f, 1.6f}, Case{30.0f, 50.0f, 0.0f, -2.0f, -2.0f, -1.6f},
                          Case{30.0f, 50.0f, 1.0f, 1.6f, 0.6f, 1.3f}, Case{30.0f, 50.0f, 1.0f, 0.4f, -0.6f, 0.7f},
                          Case{4.0f, 4.0f, 0.0f, 3.0f, 3.0f, 3.0f - cap}, Case{4.0f, 4.0f, 0.0f, -3.0f, -3.0f, cap - 3.0f}})
    {
        strafe.currentVars.radius = c.currentRadius;
        strafe.targetVars.radius = c.targetRadius;
        strafe.currentVars.angle = c.currentAngle;
        strafe.targetVars.angle = c.targetAngle;
        strafe.CalcTargetAngleToStop(c.delta);
        EXPECT_NEAR(strafe.targetAngleToStop, c.stop, 1e-5f) << c.currentAngle << " to " << c.targetAngle;
    }
    // Through points the boss stops right at the point.
    strafe.strafeThroughPoints = true;
    // The target angle is still -3 from the last row; with points set, the stop is that angle
    // itself and the delta passed in has no effect.
    strafe.CalcTargetAngleToStop(2.0f);
    EXPECT_FLOAT_EQ(strafe.targetAngleToStop, -3.0f);
}

TEST_F(SummitFlightTest, TheStrafeIsDoneOnceItsAnglePassesTheStopAngleInItsDirection)
{
    auto& strafe = Enter<EnemyStrafeState>(M::STATE_STRAFE, StrafeRecord(Vector3::ZERO));
    struct Case
    {
        float stop;
        float current;
        bool reached;
    };
    // The sign of the way from start to stop decides which side counts as past. In the last row
    // -3.1 is the same direction as about 3.18 once a full turn is added, so it lies beyond 3.0
    // although the plain number is smaller.
    for (const Case& c : {Case{1.0f, 0.5f, false}, Case{1.0f, 1.1f, true}, Case{-1.0f, -0.5f, false},
                          Case{-1.0f, -1.1f, true}, Case{3.0f, -3.1f, true}})
    {
        strafe.startVars.angle = 0.0f;
        strafe.targetAngleToStop = c.stop;
        strafe.currentVars.angle = c.current;
        EXPECT_EQ(strafe.IsTargetReached(), c.reached) << c.stop << " at " << c.current;
    }
}

TEST_F(SummitFlightTest, CancelHandsBackWhenIdleStopsAStrafeAndLeavesAStopAlone)
{
    // Well away from the centre, so that entering starts the arc at once and there is a strafe to
    // cancel.
    boss->SetPosition(Vector3(22.0f, 3.0f, 0.0f));
    auto& strafe = Enter<EnemyStrafeState>(M::STATE_STRAFE, StrafeRecord(Vector3::ZERO));
    ASSERT_NE(strafe.state, EnemyStrafeState::STATE_IDLE);
    const EnemyStrafeState::State flying = strafe.state;
    strafe.Cancel();
    EXPECT_EQ(strafe.state, flying == EnemyStrafeState::STATE_STRAFE_LEFT
                                ? EnemyStrafeState::STATE_STRAFE_STOPPING_LEFT
                                : EnemyStrafeState::STATE_STRAFE_STOPPING_RIGHT);
    // The boss isn't halted on the spot: the fader is asked for zero and the speed runs down while
    // the state keeps its side.
    EXPECT_FLOAT_EQ(strafe.speedFader.GetRequestedValue(), 0.0f);
    const EnemyStrafeState::State stopping = strafe.state;
    const int before = boss->startMoves;
    // A second cancel during the stop must not restart it or ask for another move.
    strafe.Cancel();
    EXPECT_EQ(strafe.state, stopping);
    EXPECT_EQ(boss->startMoves, before);
    strafe.state = EnemyStrafeState::STATE_IDLE;
    // When idle there is no flight to run down, so the decision goes back within the call itself,
    // without a frame.
    strafe.Cancel();
    EXPECT_EQ(boss->startMoves, before + 1);
}

TEST_F(SummitFlightTest, TheSwoopTargetLiesBesideThePointAskedFor)
{
    boss->SetPosition(Vector3(0.0f, 6.0f, 0.0f));
    Face(0.0f);
    // Flying towards +z, the target moves by 1.2 to -x, from (0, 0, 10) to (-1.2, 0, 10). The turn
    // is aimed at this shifted point, about -0.12 radians, not at the point asked for.
    auto& swoop = Enter<EnemySwoopState>(M::STATE_SWOOP, SwoopRecord(Vector3(0.0f, 0.0f, 10.0f)));
    EXPECT_NEAR(swoop.target.x, -EnemySwoopState::TARGET_SIDE_SHIFT, 1e-4f);
    EXPECT_NEAR(swoop.target.z, 10.0f, 1e-4f);
    EXPECT_TRUE(swoop.rotationAdjuster.isAnimating) << "it starts turning to the shifted target";
    EXPECT_NEAR(swoop.rotationAdjuster.targetValue, std::atan2(-1.2f, 10.0f), 1e-4f);
}

// The swoop is judged at its closest approach, noticed once a distance is larger than the one
// before. Under 2 it counts as reached, from there to 6 as missed, and farther out the growth is
// ignored.
TEST_F(SummitFlightTest, ASwoopIsJudgedWhenTheDistanceGrowsAgainWithinSix)
{
    auto& swoop = Enter<EnemySwoopState>(M::STATE_SWOOP, SwoopRecord(Vector3(0.0f, 0.0f, 30.0f)));
    struct Case
    {
        std::vector<float> distances;
        bool reached;
        bool missed;
    };
    const std::vector<Case> cases = {
        {{10.0f, 5.0f, 1.5f, 1.8f}, true, false},  // grows at 1.8: under 2
        {{10.0f, 5.0f, 3.0f, 3.5f}, false, true},  // grows at 3.5: within 6, not 2
        {{10.0f, 8.0f, 7.0f, 9.0f}, false, false}, // grows, but farther than 6
        {{10.0f, 5.0f, 1.0f, 0.5f}, false, false}, // still closing in
    };
    for (const Case& c : cases)
    {
        swoop.isTargetReached = swoop.isTargetMissed = false;
        // The largest float stands for no distance yet, so the first measurement can't look like a
        // growing one.
        swoop.oldDistanceToTarget = 3.40282347e+38f;
        for (float d : c.distances)
        {
            // The boss is placed relative to the shifted target the state really uses, so the
            // distance measured is d itself.
            boss->SetPosition(swoop.target + Vector3(d, 0.0f, 0.0f));
            swoop.CheckTargetReached();
        }
        EXPECT_EQ(swoop.isTargetReached, c.reached) << c.distances.back();
        EXPECT_EQ(swoop.isTargetMissed, c.missed) << c.distances.back();
    }
}

// The push back grows with the distance up to MOVE_AWAY_RANGE and is gone beyond it. The
// figure-less boss doesn't fly by itself, so whatever it moves in the frame is this push.
TEST_F(SummitFlightTest, EarlyInTheSwoopANearTargetPushesTheBossBack)
{
    for (const float ahead : {6.0f, 13.0f})
    {
        boss->SetPosition(Vector3(0.0f, 6.0f, 0.0f));
        Face(0.0f);
        auto& swoop = Enter<EnemySwoopState>(M::STATE_SWOOP, SwoopRecord(Vector3(0.0f, 0.0f, ahead)));
        const Vector3 before = boss->GetPosition();
        // Taken to the shifted target and without height: for 6 ahead the distance is about 6.12,
        // not 6. The push is measured the same way, so it leaves the boss's height alone.
        const Vector3 toTarget(swoop.target.x - before.x, 0.0f, swoop.target.z - before.z);
        const float distance = toTarget.Length();
        const float pushed = distance < EnemySwoopState::MOVE_AWAY_RANGE
                                 ? EnemySwoopState::MOVE_AWAY_SPEED * distance / EnemySwoopState::MOVE_AWAY_RANGE * DT
                                 : 0.0f;
        Frame(boss);
        const Vector3 moved = boss->GetPosition() - before;
        EXPECT_NEAR(moved.Length(), pushed, 1e-4f) << ahead;
        // Zero is allowed for a target out of range, where the boss stays put.
        EXPECT_LE(moved.DotProduct(toTarget), 0.0f) << "away from the target, " << ahead;
        EXPECT_NEAR(moved.y, 0.0f, 1e-6f) << "on the ground plane";
        EXPECT_FALSE(swoop.isTargetReached || swoop.isTargetMissed);
    }
}

TEST_F(SummitFlightTest, TheSwoopHitsThePlayerOnceWithItsDamageAndEvent)
{
    // A claw hanging three below the boss, carried by the boss's place.
    HelperSkeleton claw(nullptr);
    claw.ConnectJoints(claw.AddJoint("claw", Vector3::ZERO), claw.AddJoint("tip", Vector3(0.0f, -3.0f, 0.0f)), 0.0f,
                       false);
    PlacePlayer(Vector3(0.0f, 0.0f, 8.0f));
    // At height 2.5 over the player's own spot the claw hangs from 2.5 down to -0.5, right through
    // him.
    boss->SetPosition(Vector3(0.0f, 2.5f, 8.0f));
    Face(0.0f);
    claw.Update(Matrix4::CreateTranslation(boss->GetPosition()));
    claw.Update(Matrix4::CreateTranslation(boss->GetPosition()));
    // The claw must already be in place here, because the hit is expected straight after entry,
    // before the test runs a frame of its own. The target lies beyond the player, so the boss
    // faces past him.
    auto& swoop = Enter<EnemySwoopState>(M::STATE_SWOOP, SwoopRecord(Vector3(0.0f, 0.0f, 20.0f), &claw));
    ASSERT_TRUE(swoop.isPlayerHit);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_PLAYER_HIT), 1);
    const PlayerHitSwitchInfo* hit = PendingHit();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hitType, Player::HITTYPE_SUMMITBOSS_SWOOP);
    EXPECT_FLOAT_EQ(hit->damage, Tuning(PARAM_DRIVEBY_DAMAGE));
    EXPECT_NEAR(hit->hitDirection.z, 1.0f, 1e-4f) << "the way the boss faces";
    for (int i = 0; i < 5; ++i)
    {
        // The claw doesn't follow by itself; it is carried to the boss before each frame so that
        // it stays close to the player and could hit again.
        claw.Update(Matrix4::CreateTranslation(boss->GetPosition()));
        Frame(boss);
    }
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_PLAYER_HIT), 1) << "once a swoop";
}
