/*
 * Checks the summit boss's wind attack and smash on a boss driven one frame at a time. A test
 * places the player and the boss and enters a state through the fixture. It then either runs whole
 * frames or writes the state's sub-state and times itself, so that one chosen moment can be
 * judged. Results are read from the state's fields, the events counted on the boss, the hit
 * pending for the player and the shared WindSystem instance. Placing comes before entering,
 * because entry already draws times and starts the attack.
 */
#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"

#include "Game/Gameplay/WindSystem.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyStates/SummitStateFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using SummitAttackTest = SummitStateTest;

namespace
{
// Unsigned angle in degrees between the boss's facing and the flat way to the target. Height is
// dropped first, so a target above or below counts like one level with the boss, and fabs makes
// left and right alike.
float OffFacing(const Enemy* enemy, const Vector3& target)
{
    Vector3 to = target - enemy->GetPosition();
    to.y = 0.0f;
    return std::fabs(Math::GetAngleDifference(enemy->GetOrientationAngleY(), Math::GetAngleY(to))) * Math::RAD_TO_DEG;
}
} // namespace

// The player stands at -z while the boss faces +z, so the turn starts 180 degrees off. Until it
// ends neither the barrier nor the start event may appear; both must come with the change to
// SUBSTATE_PREPARE.
TEST_F(SummitAttackTest, APlayerBehindKeepsTheWindAttackTurningUntilTheBossFacesHimWithinFiveDegrees)
{
    PlacePlayer(Vector3(0.0f, 0.0f, -10.0f));
    Face(0.0f);
    auto& wind = Enter<EnemyWindblowState>(M::STATE_WINDBLOW);
    const WindSystem& system = WindSystem::Instance();
    int frames = 0;
    float offBefore = 180.0f;
    // The sub-state is tested before frames++, so on a normal exit frames equals the frames run.
    // The limit of 600 is 20 seconds at 30 frames a second; a turn without end then fails the
    // check below instead of hanging.
    while (wind.subState == EnemyWindblowState::SUBSTATE_TURNING && frames++ < 600)
    {
        ASSERT_FALSE(system.windBarrierActive) << "frame " << frames;
        ASSERT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_WINDATTACK_START), 0) << "frame " << frames;
        // Measured before the frame, so after the loop offBefore holds the angle at which the last
        // turning frame began.
        offBefore = OffFacing(boss, player->GetPosition());
        Frame(boss);
    }
    ASSERT_EQ(wind.subState, EnemyWindblowState::SUBSTATE_PREPARE);
    EXPECT_GT(static_cast<float>(frames) * DT, 2.0f) << "a long turn";
    EXPECT_LT(offBefore, EnemyWindblowState::FACING_TOLERANCE) << "it blew once it faced him";
    EXPECT_TRUE(system.windBarrierActive);
    EXPECT_TRUE(system.windBarrierDamages);
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_WINDATTACK_START), 1);
    // The start event carries the drawn length of the attack as its value.
    EXPECT_FLOAT_EQ(boss->LastValue(GameEvent::TYPE_SUMMITBOSS_WINDATTACK_START), wind.attackTime);
}

// Turning to the player before the blow goes at a quarter of the class's
// turn speed.
TEST_F(SummitAttackTest, TheWindAttackTurnsToThePlayerAtAQuarterOfTheTurnSpeed)
{
    const float rate = Tuning(PARAM_TURN_ANGLE_PER_SECOND) * Math::PI / 180.0f;
    // At 170 degrees, unlike 180, the shorter way round is plainly the positive one, so the
    // difference measured below has a known sign.
    const float wanted = Math::ToRadians(170.0f);
    ASSERT_GT(rate, 0.0f);
    // Thirty frames are one second, in which the boss covers a quarter of rate. That must stay
    // short of the target, or the turn would end early and the measured angle come out too small.
    ASSERT_LT(0.25f * rate, wanted);
    Face(0.0f);
    // Angles run from +z towards +x, hence the sine for x and the cosine for z.
    PlacePlayer(Vector3(10.0f * std::sin(wanted), 0.0f, 10.0f * std::cos(wanted)));
    auto& wind = Enter<EnemyWindblowState>(M::STATE_WINDBLOW);
    const float start = boss->GetOrientationAngleY();
    Frames(boss, 30);
    ASSERT_EQ(wind.subState, EnemyWindblowState::SUBSTATE_TURNING);
    EXPECT_NEAR(Math::ShiftAngle(boss->GetOrientationAngleY() - start), 30.0f * DT * 0.25f * rate, 1e-3f);
}

TEST_F(SummitAttackTest, TheWindFirstFlowsToTheBossThenBlowsAtThePlayerFromTheWindsOwnStrength)
{
    WindSystem& system = WindSystem::Instance();
    // The attack must blend with the wind it finds, here 0.3 along +x. It is set before entering,
    // as entry stores the strength in originalWindStrength.
    system.currentWindStrength = 0.3f;
    system.direction = Vector2(1.0f, 0.0f);
    PlacePlayer(Vector3(0.0f, 0.0f, 10.0f)); // ahead: the blow goes along +z
    auto& wind = Enter<EnemyWindblowState>(M::STATE_WINDBLOW);
    ASSERT_FLOAT_EQ(wind.originalWindStrength, 0.3f);
    // Entry drew a random length; forcing 5 fixes the finishing rows. At prepare + 5.25, a quarter
    // of a second after the attack, half the blow is left, and at prepare + 6 none.
    wind.attackTime = 5.0f;
    const float prepare = wind.prepareTime;
    struct Case
    {
        EnemyWindblowState::SubState subState;
        float t;
        float suck;
        float blow;
    };
    // The rows go through the suck, a silence at 1.8, the rising blow, full strength and the fade.
    // No row has suck and blow both above zero, so their sum v is whichever one acts.
    for (const Case& c : {Case{EnemyWindblowState::SUBSTATE_PREPARE, 0.0f, 0.0f, 0.0f},
                          Case{EnemyWindblowState::SUBSTATE_PREPARE, 0.8f, 0.5f, 0.0f},
                          Case{EnemyWindblowState::SUBSTATE_PREPARE, 1.7f, 0.5f, 0.0f},
                          Case{EnemyWindblowState::SUBSTATE_PREPARE, 1.8f, 0.0f, 0.0f},
                          Case{EnemyWindblowState::SUBSTATE_PREPARE, 2.5f, 0.0f, 0.497041f},
                          Case{EnemyWindblowState::SUBSTATE_ATTACK, prepare + 2.0f, 0.0f, 1.0f},
                          Case{EnemyWindblowState::SUBSTATE_FINISHING, prepare + 5.25f, 0.0f, 0.5f},
                          Case{EnemyWindblowState::SUBSTATE_FINISHING, prepare + 6.0f, 0.0f, 0.0f}})
    {
        wind.subState = c.subState;
        wind.totalTime = c.t;
        wind.UpdateWindVars();
        EXPECT_NEAR(wind.currentSuckStrength, c.suck, 1e-4f) << c.t;
        EXPECT_NEAR(wind.currentBlowStrength, c.blow, 1e-4f) << c.t;
        const float v = c.suck + c.blow;
        // With v = 0.5 the strength is 0.3 x 0.5 + 0.5 = 0.65; at v = 0 it stays the wind's own
        // 0.3, and at v = 1 it is 1.
        EXPECT_NEAR(system.windBarrierStrength, 0.3f * (1.0f - v) + v, 1e-4f) << c.t;
        // The mix of the wind's own way (+x) and the way to the player (+z),
        // reversed while the boss sucks.
        Vector2 mixed = Vector2(1.0f - v, v);
        // Mixing two directions at right angles gives a vector shorter than 1, for example 0.707
        // for (0.5, 0.5), so it is scaled back to unit length. The length can't be zero, since v
        // and 1 - v are not zero together.
        const float length = std::sqrt(mixed.x * mixed.x + mixed.y * mixed.y);
        mixed = mixed / length;
        if (c.t < wind.silenceStopTime)
            mixed = -mixed;
        EXPECT_NEAR(system.windBarrierDirection.x, mixed.x, 1e-4f) << c.t;
        // The y of this flat direction is the world's z.
        EXPECT_NEAR(system.windBarrierDirection.y, mixed.y, 1e-4f) << c.t;
    }
}

TEST_F(SummitAttackTest, TheWindAttackCountsDownItsSeededTimeThenEndsAndItsExitEndsTheBarrier)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 10.0f));
    // Seeds the generator for a draw between 0.75 and 0.76. Stretched to -1 to 1 that is 0.5 to
    // 0.52, so with 5 ± 2 the time is 6 to 6.04 seconds, inside the 0.05 allowed below.
    SeedForDraw(0.75f, 0.76f);
    auto& wind = Enter<EnemyWindblowState>(M::STATE_WINDBLOW);
    const float expected = Tuning(PARAM_WIND_ATTACK_TIME_BASE) + Tuning(PARAM_WIND_ATTACK_TIME_VARIANCE) * 0.5f;
    EXPECT_NEAR(wind.attackTime, expected, 0.05f) << "5 ± 2 on the draw";
    int frames = 0;
    while (wind.subState != EnemyWindblowState::SUBSTATE_FINISHING && frames++ < 600)
        Frame(boss);
    ASSERT_EQ(wind.subState, EnemyWindblowState::SUBSTATE_FINISHING);
    // With one event for each attack frame, their number times DT gives back the drawn time, give
    // or take the frames at either edge.
    const int updates = boss->Count(GameEvent::TYPE_SUMMITBOSS_WINDATTACK_UPDATE);
    EXPECT_NEAR(static_cast<float>(updates) * DT, wind.attackTime, 2.0f * DT) << "one each attack frame";
    EXPECT_LT(boss->LastValue(GameEvent::TYPE_SUMMITBOSS_WINDATTACK_UPDATE), 2.0f * DT) << "the time left";
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_WINDATTACK_END), 1);
    EXPECT_TRUE(WindSystem::Instance().windBarrierActive) << "still blowing out";
    // Leaves in the middle of the blow-out, so it is the state's exit and not the end of the fade
    // that clears the barrier from the shared WindSystem.
    boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
    Frame(boss);
    EXPECT_FALSE(WindSystem::Instance().windBarrierActive);
}

TEST_F(SummitAttackTest, TheSmashStartsOnlyWithThePlayerNear)
{
    // StateOf is enough here, as CheckCanStart is asked before a smash begins. The two distances
    // bracket the limit, which lies between 5.4 and 5.6.
    auto& smash = StateOf<EnemySmashMeleeState>(M::STATE_SMASH_MELEE);
    for (const auto& [distance, starts] : {std::pair{5.4f, true}, std::pair{5.6f, false}})
    {
        PlacePlayer(boss->GetPosition() + Vector3(0.0f, 0.0f, distance));
        // No frame runs in this loop, so the distances are measured again by hand after the player
        // has moved.
        MeasureDistances(boss);
        EXPECT_EQ(smash.CheckCanStart(), starts) << distance;
    }
}

TEST_F(SummitAttackTest, TheStuckLoopSettingCountsTheStuckPlaysAtLeastOne)
{
    for (const auto& [loops, plays] : {std::pair{2, 2}, std::pair{1, 1}, std::pair{0, 1}})
    {
        // Events add up over the boss's life, so the list is emptied for each setting; otherwise
        // the counts of one below would grow with each pass.
        boss->events.clear();
        boss->parameters->SetValue(ENEMY_PARAM_SUMMIT_STUCK_LOOP, loops);
        // Without a figure every clip lasts no time: each frame ends one.
        auto& smash = Enter<EnemySmashMeleeState>(M::STATE_SMASH_MELEE);
        // Sampled once after entry and once after each frame. As each frame ends one clip, the
        // number of stuck samples equals the number of stuck plays.
        int stuck = smash.IsStuck() ? 1 : 0;
        for (int i = 0; i < 5 && smash.subState != EnemySmashMeleeState::SUBSTATE_STUCK_FREE; ++i)
        {
            Frame(boss);
            stuck += smash.IsStuck() ? 1 : 0;
        }
        EXPECT_EQ(stuck, plays) << "stuck loop " << loops;
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_START), 1);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_GOT_STUCK), 1);
        EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_GOT_FREE), 1);
        // Coming free is a clip of no length too, so one more frame ends it and starts the next
        // move.
        const int before = boss->startMoves;
        Frame(boss);
        EXPECT_EQ(boss->startMoves, before + 1) << "free, the boss decides";
    }
}

// Lets a test steer the claw tip directly. Swing sets aside whatever else in the smash would move
// the boss or end the swing; ClawTo then shifts the whole boss, so the tip's path between two
// frames is the one the test chose. Place the boss before calling Swing, which takes the tip's
// starting place from it.
class SummitSmashTest : public SummitAttackTest
{
protected:
    // The smash in its swing, the aim over, the claw tip where the boss now holds it.
    EnemySmashMeleeState& Swing()
    {
        auto& smash = Enter<EnemySmashMeleeState>(M::STATE_SMASH_MELEE);
        smash.subState = EnemySmashMeleeState::SUBSTATE_ATTACK;
        // Ten seconds outlast the frames a test runs, so the swing can't run out, and the aim time
        // already used up keeps aiming and backing off from disturbing the position.
        smash.timer = 10.0f;
        smash.movingTime = EnemySmashMeleeState::AIM_TIME;
        Face(0.0f);
        smash.CalcClawTip();
        // The first sweep starts and ends at the same point. A tip left over from an earlier smash
        // would turn the first frame into one huge, fast stroke.
        smash.lastClawTip = smash.clawTip;
        return smash;
    }
    // Moves the boss so that its claw tip (ahead of it, facing +z) comes to the place, for one frame.
    void ClawTo(const Vector3& tip)
    {
        Face(0.0f);
        // The tip sits 0.1 to the side and 2.15 ahead, which holds only while the boss faces +z.
        // For a tip at (0.1, 0.5, 0) the boss goes to (0, 0.5, -2.15).
        boss->SetPosition(tip - Vector3(0.1f, 0.0f, 2.15f));
        Frame(boss);
    }
};

// For its first second the smash aims the claw at the player and, with him
// nearer than the claw strikes, backs off by 3 x |sin(time x pi)| a second.
TEST_F(SummitAttackTest, TheSmashAimsForASecondBackingOffFromAPlayerNearerThanTheClawStrikes)
{
    // The strike point lies 1 to the side and 5.16 ahead, about 5.26 away. Two rows below stand
    // 0.05 either side of that distance.
    const float strike = std::sqrt(1.0f + 5.16f * 5.16f);
    struct Case
    {
        float distance;
        float timeBefore;
        float backOff; // a second
        bool aims;
    };
    // Time moves on before the sine is taken: a row starting at 0.5 - DT is judged at 0.5, where
    // the speed is the full 3. One starting at 0.9 is judged at about 0.933, giving roughly 0.62.
    // At 1.0 the aim is already over.
    for (const Case& c : {Case{3.0f, 0.0f, 3.0f * std::sin(DT * Math::PI), true}, Case{3.0f, 0.5f - DT, 3.0f, true},
                          Case{strike - 0.05f, 0.5f - DT, 3.0f, true}, Case{strike + 0.05f, 0.5f - DT, 0.0f, true},
                          Case{3.0f, 0.9f, 3.0f * std::sin((0.9f + DT) * Math::PI), true},
                          Case{3.0f, 1.0f, 0.0f, false}})
    {
        boss->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
        Face(0.0f);
        PlacePlayer(Vector3(0.0f, 3.0f, c.distance));
        auto& smash = Enter<EnemySmashMeleeState>(M::STATE_SMASH_MELEE);
        smash.subState = EnemySmashMeleeState::SUBSTATE_ATTACK;
        smash.timer = 10.0f;
        smash.movingTime = c.timeBefore;
        Frame(boss);
        Vector3 moved = boss->GetPosition() - Vector3(0.0f, 3.0f, 0.0f);
        moved.y = 0.0f;
        const Vector3 facing = Math::GetDirectionFromAngleY(boss->GetOrientationAngleY());
        EXPECT_NEAR(moved.Length(), c.backOff * DT, 1e-5f) << c.distance << " at " << c.timeBefore;
        // Zero is allowed for the rows without a back-off.
        EXPECT_LE(moved.DotProduct(facing), 0.0f) << "backwards, " << c.distance << " at " << c.timeBefore;
        // Aiming turns the face away from the player by the claw's own angle.
        EXPECT_EQ(OffFacing(boss, player->GetPosition()) > 0.01f, c.aims) << c.distance << " at " << c.timeBefore;
        EXPECT_NEAR(smash.movingTime, c.timeBefore + DT, 1e-6f);
    }
}

TEST_F(SummitAttackTest, TheSmashTurnsAtItsTurnSpeedUntilTheClawNotTheFacePointsAtThePlayer)
{
    boss->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
    Face(0.0f);
    PlacePlayer(Vector3(0.0f, 3.0f, 8.0f)); // beyond the back-off
    auto& smash = Enter<EnemySmashMeleeState>(M::STATE_SMASH_MELEE);
    smash.subState = EnemySmashMeleeState::SUBSTATE_ATTACK;
    smash.timer = 10.0f;
    smash.movingTime = 0.0f;
    Frame(boss);
    EXPECT_NEAR(OffFacing(boss, player->GetPosition()), Tuning(PARAM_TURN_ANGLE_PER_SECOND) * DT, 1e-3f)
        << "one frame at the turn speed, not at once";
    // With the first frame this makes 26, about 0.87 seconds: time enough to settle while the aim
    // still runs.
    Frames(boss, 25);
    ASSERT_LT(smash.movingTime, EnemySmashMeleeState::AIM_TIME);
    // The claw's strike point, carried by the boss's turn, lies on the way to the player.
    Vector3 claw = boss->GetRotation().Rotate(smash.clawHitOffset);
    claw.y = 0.0f;
    claw.Normalize();
    Vector3 toPlayer = player->GetPosition() - boss->GetPosition();
    toPlayer.y = 0.0f;
    toPlayer.Normalize();
    // Both vectors are flat and of unit length, so this is the cosine of the angle between them;
    // 1e-5 below 1 is about a quarter of a degree.
    EXPECT_NEAR(claw.DotProduct(toPlayer), 1.0f, 1e-5f);
    // With the claw on target the face is off by the claw's own angle, atan(1 / 5.16), about 11
    // degrees.
    EXPECT_NEAR(OffFacing(boss, player->GetPosition()), std::atan2(1.0f, 5.16f) * Math::RAD_TO_DEG, 0.05f);
}

TEST_F(SummitSmashTest, TheClawHitsThePlayerOnceAndOnlyFasterThanTenASecond)
{
    PlacePlayer(Vector3(0.0f, 0.0f, 0.0f));
    // Slowly (6 a second) down through his box: no hit.
    boss->SetPosition(Vector3(0.1f, 2.0f, 0.0f) - Vector3(0.1f, 0.0f, 2.15f));
    auto& slow = Swing();
    // Eight steps from 1.8 down to 0.4, each 0.2 in a thirtieth of a second.
    for (float y = 1.8f; y > 0.3f; y -= 0.2f)
        ClawTo(Vector3(0.1f, y, 0.0f));
    EXPECT_FALSE(slow.hitPlayer);
    EXPECT_EQ(PendingHit(), nullptr);

    boss->SetPosition(Vector3(0.1f, 3.0f, 0.0f) - Vector3(0.1f, 0.0f, 2.15f));
    // Enters the same state object anew, so slow and fast name one smash state. The next step,
    // from 3.0 to 0.5 in one frame, is 75 a second.
    auto& fast = Swing();
    ClawTo(Vector3(0.1f, 0.5f, 0.0f));
    ASSERT_TRUE(fast.hitPlayer);
    const PlayerHitSwitchInfo* hit = PendingHit();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hitType, Player::HITTYPE_SMASH_ATTACK);
    EXPECT_FLOAT_EQ(hit->damage, Tuning(PARAM_MELEE_DAMAGE));
    EXPECT_NEAR(hit->hitDirection.y, 1.0f, 1e-4f) << "against the claw's way down";
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_HIT_PLAYER), 1);
    // Out and in again at the same high speed; the hit already dealt must keep a second event from
    // being sent.
    ClawTo(Vector3(0.1f, 3.0f, 0.0f));
    ClawTo(Vector3(0.1f, 0.5f, 0.0f));
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_HIT_PLAYER), 1) << "once a smash";
}

TEST_F(SummitSmashTest, TheGroundIsWhatTheClawMeetsBetweenTwoTipsButNeverThePlayersOwnBody)
{
    // Without a collision object on the player the claw would have nothing to ignore, and the
    // first check would prove nothing.
    ASSERT_NE(player->characterController->GetCollisionObject(), nullptr);
    // Through the player's own capsule: no ground.
    PlacePlayer(Vector3(0.0f, 0.0f, 0.0f));
    boss->SetPosition(Vector3(0.1f, 3.0f, 0.0f) - Vector3(0.1f, 0.0f, 2.15f));
    auto& smash = Swing();
    ClawTo(Vector3(0.1f, 0.8f, 0.0f));
    EXPECT_FALSE(smash.hitGround);

    // A block beside him, met only by a whole step of the claw.
    PlacePlayer(Vector3(0.0f, 0.0f, -10.0f));
    // The block reaches from 0 to 1 in height, so the step from 2.0 to 0.5 crosses its top.
    AddBlock(Vector3(5.0f, 0.5f, 0.0f), Vector3(1.0f, 0.5f, 1.0f));
    boss->SetPosition(Vector3(5.1f, 3.0f, 0.0f) - Vector3(0.1f, 0.0f, 2.15f));
    Swing();
    ClawTo(Vector3(5.1f, 2.0f, 0.0f));
    EXPECT_FALSE(smash.hitGround) << "still above it";
    ClawTo(Vector3(5.1f, 0.5f, 0.0f));
    ASSERT_TRUE(smash.hitGround);
    Vector3 where;
    EXPECT_TRUE(smash.HasHitGround(where));
    EXPECT_NEAR(where.y, 1.0f, 0.05f) << "on the block's top";
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_HIT_GROUND), 1);
    EXPECT_FLOAT_EQ(Shake().GetValue(), EnemySmashMeleeState::GROUND_SHAKE);
    EXPECT_TRUE(smash.doShake);
    // 14 frames are 0.47 seconds and 16 are 0.53, so the two checks close in on the half second.
    Frames(boss, 14);
    EXPECT_TRUE(smash.doShake) << "half a second of shaking";
    Frames(boss, 2);
    EXPECT_FALSE(smash.doShake);
    // The fader's goal is checked, not its value, which may still be falling.
    EXPECT_FLOAT_EQ(Shake().GetRequestedValue(), 0.0f) << "then it dies away";
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_HIT_GROUND), 1) << "once";
}

// A level's ground is static geometry, not an object of the world's default
// kind: the claw meets it all the same.
TEST_F(SummitSmashTest, TheClawMeetsTheLevelsOwnGround)
{
    PlacePlayer(Vector3(0.0f, 0.0f, -10.0f));
    // A raised floor, above the arena's own ground at 0.
    AddLevelFloor(Vector3(5.0f, 1.0f, 0.0f));
    boss->SetPosition(Vector3(5.1f, 3.0f, 0.0f) - Vector3(0.1f, 0.0f, 2.15f));
    auto& smash = Swing();
    ClawTo(Vector3(5.1f, 1.8f, 0.0f));
    EXPECT_FALSE(smash.hitGround) << "still above it";
    // The tip ends at 0.5, above the arena's ground at 0, so the hit can only come from the raised
    // floor at 1.
    ClawTo(Vector3(5.1f, 0.5f, 0.0f));
    ASSERT_TRUE(smash.hitGround);
    Vector3 where;
    EXPECT_TRUE(smash.HasHitGround(where));
    EXPECT_NEAR(where.y, 1.0f, 0.05f) << "on the floor";
    EXPECT_EQ(boss->Count(GameEvent::TYPE_SUMMITBOSS_MELEEATTACK_HIT_GROUND), 1);
}

TEST_F(SummitSmashTest, AHitWhileStuckRecoilsAndAnyOtherTimeChangesNothing)
{
    auto& smash = Swing();
    smash.OnHitWhileStuck();
    EXPECT_EQ(smash.subState, EnemySmashMeleeState::SUBSTATE_ATTACK);
    smash.subState = EnemySmashMeleeState::SUBSTATE_STUCK;
    // Five seconds are left on the stuck clip. The hit must put the recoil's own time in their
    // place, which without a figure is none, so a single frame hands over the decision.
    smash.timer = 5.0f;
    smash.OnHitWhileStuck();
    EXPECT_EQ(smash.subState, EnemySmashMeleeState::SUBSTATE_STUCK_ATTACKED);
    EXPECT_FALSE(smash.IsStuck());
    const int before = boss->startMoves;
    Frame(boss);
    EXPECT_EQ(boss->startMoves, before + 1) << "after the recoil the boss decides";
    boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
    Frame(boss);
    EXPECT_FLOAT_EQ(Shake().GetValue(), 0.0f) << "leaving stops the shake";
}
