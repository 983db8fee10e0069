// The shadow boss's leaps: the corners and their facings, the entry at the
// nearest corner, four leaps that come round again, the pull onto the
// corner while landing, the player knocked aside, what follows a leap and
// the roar after a hit in mid-air, and a whole leap carried by the figure.
#include "Game/Enemy/EnemyStates/EnemyJumpState.h"

#include "Game/Enemy/EnemyParameters.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/ShadowBossFixture.h"

#include "Library/Math/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace EnemyJumpStateTests
{
using J = EnemyJumpState;
using A = EnemyAnimationController;

// Adds the floor geometry the leap checks share to ShadowArena. Directions lie on the floor with y
// at 0 and angles are in degrees about the vertical, so a rotation read through Facing can be
// compared with an angle put through FacingAt.
class EnemyJumpStateTest : public ShadowArena
{
protected:
    // The index goes straight into CORNERS with no range check, so i has to stay within 0 to 3.
    static Vector3 Corner(int i) { return EnemyJumpState::CORNERS[i]; }
    // The facing of a rotation as a direction on the floor.
    static Vector3 Facing(const Quaternion& rotation) { return rotation.Rotate(Vector3(0.0f, 0.0f, 1.0f)); }
    // Sine goes to x and cosine to z, so 0 degrees looks along +Z and 90 along +X, the same zero
    // direction that Facing turns. Two angles a full turn apart give the same vector, which lets
    // angles that were never wrapped be compared.
    static Vector3 FacingAt(float degrees)
    {
        const float a = Math::ToRadians(degrees);
        return Vector3(std::sin(a), 0.0f, std::cos(a));
    }
    // The player well away from the boss, so that nothing but the test's draws decides.
    void PlayerAway() { PlacePlayer(OnFloor(66.0f, 16.0f)); }
};

// The boss enters half a metre off a corner, not on it, so the index can only come from comparing
// distances. The expected angle drops by 90 degrees a corner and is not wrapped: corner 3 gives
// -19.64 - 270 = -289.64.
TEST_F(EnemyJumpStateTest, EachEntryStartsAtTheNearestCornerWithItsFacingAndAHalfSecondLook)
{
    struct Case
    {
        const char* name;
        Vector3 at;
        int corner;
    };
    const Vector3 off(0.4f, 0.0f, -0.3f);
    // The average of the four corners. The last case moves a twentieth of the way from here to
    // corner 0, which has to be enough to choose that corner.
    const Vector3 middle = (Corner(0) + Corner(1) + Corner(2) + Corner(3)) * 0.25f;
    const Case cases[] = {
        {"by corner 0", Corner(0) + off, 0},
        {"by corner 1", Corner(1) + off, 1},
        {"by corner 2", Corner(2) + off, 2},
        {"by corner 3", Corner(3) + off, 3},
        {"in the middle, a little towards 0", middle + (Corner(0) - middle) * 0.05f, 0},
    };
    for (const Case& c : cases)
    {
        PlayerAway();
        ObservedShadowBoss* boss = LeapingBoss(c.at);
        const J& jump = JumpOf(boss);
        EXPECT_EQ(jump.currentPositionIndex, c.corner) << c.name;
        EXPECT_FLOAT_EQ(jump.supposedAngle, -19.6396999f - 90.0f * static_cast<float>(c.corner)) << c.name;
        EXPECT_EQ(jump.subState, J::SUBSTATE_LOOKAT_PLAYER) << c.name;
        EXPECT_FLOAT_EQ(jump.subStateTimer, 0.5f) << c.name;
        EXPECT_FALSE(jump.jumpedOnce) << c.name;
        EXPECT_FALSE(jump.hitPlayerInJump) << c.name;
    }
}

// Starts at corner 1 and leaps four times the same way by direct calls, with no frame in between,
// so what is checked changes when a leap starts and not when it lands.
TEST_F(EnemyJumpStateTest, FourLeapsOneWayComeBackToTheFirstCornerAndFacingEachFromItsCornersFacing)
{
    struct Leap
    {
        bool right;
        int from;
        A::AnimationId animation;
    };
    // Leaps from the odd corners use the inner animation and those from the even corners the outer
    // one, whichever way they go. The animation therefore depends on the corner that is left as
    // well as on the direction.
    const Leap rightLeaps[] = {{true, 1, A::ANIM_CROUCH_JUMP_INNER_RIGHT},
                               {true, 2, A::ANIM_CROUCH_JUMP_OUTER_RIGHT},
                               {true, 3, A::ANIM_CROUCH_JUMP_INNER_RIGHT},
                               {true, 0, A::ANIM_CROUCH_JUMP_OUTER_RIGHT}};
    const Leap leftLeaps[] = {{false, 1, A::ANIM_CROUCH_JUMP_INNER_LEFT},
                              {false, 0, A::ANIM_CROUCH_JUMP_OUTER_LEFT},
                              {false, 3, A::ANIM_CROUCH_JUMP_INNER_LEFT},
                              {false, 2, A::ANIM_CROUCH_JUMP_OUTER_LEFT}};
    // The arrays decay to pointers here and lose their length, so the inner loop's count of 4 must
    // match both tables.
    for (const auto* leaps : {rightLeaps, leftLeaps})
    {
        PlayerAway();
        ObservedShadowBoss* boss = LeapingBoss(Corner(1), true);
        J& jump = JumpOf(boss);
        const float startAngle = jump.supposedAngle;
        for (int k = 0; k < 4; ++k)
        {
            const Leap& leap = leaps[k];
            // Stops the test on a wrong corner, because every later row of the table builds on
            // this one.
            ASSERT_EQ(jump.currentPositionIndex, leap.from) << k;
            // A boss turned elsewhere leaves from its corner's facing.
            boss->SetRotation(Quaternion(Vector3(0.0f, 1.0f, 0.0f), 1.0f));
            jump.StartJumpAnimation(J::LEAP_TIME, leap.right);
            EXPECT_TRUE(Facing(boss->GetRotation()).Equals(FacingAt(J::CornerAngle(leap.from)), 1e-4f)) << k;
            EXPECT_EQ(boss->currentAnim, leap.animation) << k;
            // Adding 3 and taking the remainder by 4 is one step back without a negative number: a
            // left leap from corner 0 gives 3.
            EXPECT_EQ(jump.currentPositionIndex, (leap.from + (leap.right ? 1 : 3)) % 4) << k;
            EXPECT_TRUE(jump.jumpedOnce);
        }
        EXPECT_EQ(jump.currentPositionIndex, 1);
        // The angle keeps adding up instead of wrapping. From corner 1 it starts at -109.64 and
        // ends four right leaps later at -469.64, the same facing, which the next check confirms
        // as a direction.
        EXPECT_FLOAT_EQ(jump.supposedAngle, startAngle + (leaps[0].right ? -360.0f : 360.0f));
        EXPECT_TRUE(FacingAt(jump.supposedAngle).Equals(FacingAt(startAngle), 1e-4f));
    }
}

// Plays a leap to the right from corner 2 whose landing spot is wrong on purpose, and follows the
// correction frame by frame: none before the last LANDING_TIME seconds, then at most 4 m/s on each
// axis, stopping at the corner.
TEST_F(EnemyJumpStateTest, InALeapsLastPartTheBossIsPulledOntoItsCornerAtFourPerAxisNeverPast)
{
    // The landing's shake goes into the image space parameters, so these must exist before the
    // leap runs. The matching Exit stands at the end of the test.
    VisualFxImageSpace::Instance().Init();
    ImageSpaceParameters& imageSpace = *VisualFxImageSpace::Instance().GetParameters();
    imageSpace.global->maxShakeStrength = 1.0f;
    PlayerAway();
    ObservedShadowBoss* boss = LeapingBoss(Corner(2));
    J& jump = JumpOf(boss);
    // Starting the leap already moves the index from 2 to 3, so corner 3 is what the pull aims at.
    // The substate and the timer are then set by hand to stand at the leap's beginning.
    jump.StartJumpAnimation(J::LEAP_TIME, true);
    jump.subState = J::SUBSTATE_JUMP_RIGHT;
    jump.subStateTimer = J::LEAP_TIME;
    // It comes down 3 m short in x and a little past in z.
    const Vector3 target = Corner(3);
    // At 4 m/s the 3 m in x take 0.75 s and the 0.1 m in z only 0.025 s. Z must therefore come to
    // rest on the corner while x is still moving.
    const Vector3 landedAt = target + Vector3(-3.0f, 0.0f, 0.1f);
    boss->SetPosition(landedAt);
    float elapsed = 0.0f;
    bool shook = false;
    // Stops with a frame or less to go, so that the draw at the leap's end cannot start something
    // new and move the boss.
    while (jump.subStateTimer > DT)
    {
        const Vector3 before = boss->GetPosition();
        Frame(boss);
        elapsed += DT;
        const Vector3 step = boss->GetPosition() - before;
        // The small margin makes up for rounding in the summed time, so the frame on the boundary
        // is not taken for one before the landing.
        if (elapsed < J::LEAP_TIME - J::LANDING_TIME - 1e-4f)
        {
            EXPECT_TRUE(step.Equals(Vector3::ZERO, 1e-6f)) << elapsed << ": no pull before the landing";
            continue;
        }
        // The strength is read only on the first landing frame. After the loop, shook also proves
        // that the landing part was reached at all.
        if (!shook)
        {
            EXPECT_NEAR(imageSpace.local->shakeAdditionalStrength.GetValue(), 3.0f, 1e-4f)
                << "the landing shakes";
            shook = true;
        }
        EXPECT_LE(std::fabs(step.x), 4.0f * DT + 1e-5f) << elapsed;
        EXPECT_LE(std::fabs(step.z), 4.0f * DT + 1e-5f) << elapsed;
        // The boss comes from below in x and from above in z, so the two limits point opposite
        // ways.
        EXPECT_LE(boss->GetPosition().x, target.x + 1e-5f) << elapsed << ": never past";
        EXPECT_GE(boss->GetPosition().z, target.z - 1e-5f) << elapsed << ": never past";
    }
    EXPECT_TRUE(shook);
    EXPECT_TRUE(boss->GetPosition().Equals(target, 1e-5f)) << "on the corner before the leap ends";
    // Exactly on the corner there is no way to go, and no step.
    jump.InterpolateToCorrectPosition(DT);
    // A tolerance of 0 lets even a step of rounding size show.
    EXPECT_TRUE(boss->GetPosition().Equals(target, 0.0f));
    VisualFxImageSpace::Instance().Exit();
}

// Covers the reach of the knock, its direction and its limit of one per leap. The reach is
// measured flat and in height separately: a player 0.3 aside and 1.9 up is 1.92 away and still
// hit, though 1.5 on the floor is already too far. Both limits are exclusive, as exactly 1.5 and
// exactly 2 miss.
TEST_F(EnemyJumpStateTest, APlayerUnderOrAgainstTheBossIsKnockedAsideToHisSideOnceUntilTheNextLeap)
{
    struct Case
    {
        const char* name;
        Vector3 offset;
        bool knocked;
    };
    const Case cases[] = {
        {"beside, towards the middle", Vector3(1.4f, 0.0f, -0.2f), true},
        {"beside, away from the middle", Vector3(-1.4f, 0.0f, 0.2f), true},
        {"above, within 2", Vector3(0.3f, 1.9f, 0.0f), true},
        {"1.5 away", Vector3(1.5f, 0.0f, 0.0f), false},
        {"2 above", Vector3(0.0f, 2.0f, 0.0f), false},
    };
    const Vector3 middle = (Corner(0) + Corner(1) + Corner(2) + Corner(3)) * 0.25f;
    for (const Case& c : cases)
    {
        PlayerAway();
        ObservedShadowBoss* boss = LeapingBoss(Corner(2));
        // The knock's side is judged from the boss's origin, so it is put at the middle of the
        // corners to give the expected direction a known reference.
        boss->origin = middle;
        J& jump = JumpOf(boss);
        // Under way to the right, far from the landing.
        jump.subState = J::SUBSTATE_JUMP_RIGHT;
        jump.subStateTimer = J::LEAP_TIME;
        PlacePlayer(Corner(2) + c.offset);
        Frame(boss);
        const PlayerHitSwitchInfo* hit = PendingHit();
        EXPECT_EQ(hit != nullptr, c.knocked) << c.name;
        EXPECT_EQ(jump.hitPlayerInJump, c.knocked) << c.name;
        if (hit != nullptr)
        {
            EXPECT_EQ(hit->hitType, Player::HITTYPE_PLAYER_HIT_JUMPED_THROUGH) << c.name;
            EXPECT_FLOAT_EQ(hit->damage, 0.2f) << c.name;
            Vector3 toMiddle = middle - Corner(2);
            toMiddle.y = 0.0f;
            toMiddle.Normalize();
            // A player farther from the middle than the boss is thrown outwards and one nearer is
            // thrown inwards, so nobody is pushed through the boss.
            const bool farther = (player->GetPosition() - middle).SquaredLength() >
                                 (boss->GetPosition() - middle).SquaredLength();
            EXPECT_TRUE(hit->hitDirection.Equals(farther ? toMiddle * -1.0f : toMiddle, 1e-4f)) << c.name;
        }
        // Drops the pending hit, so that one found after the next frame must be new. The player is
        // still in reach in the knocked cases, and only hitPlayerInJump holds the second hit back.
        ForgetPlayerHit();
        Frame(boss);
        EXPECT_EQ(PendingHit(), nullptr) << c.name << ": once in a leap";
        if (c.knocked)
        {
            // The next leap starts afresh.
            jump.subStateTimer = 0.01f;
            // With 0.01 s left the leap ends in this frame, and a draw under 0.25 starts another
            // to the right. The hit appears in that same frame, so the flag has to be cleared
            // before the player is looked for.
            SeedForDraw(0.0f, 0.25f);
            Frame(boss);
            ASSERT_EQ(jump.subState, J::SUBSTATE_JUMP_RIGHT) << c.name;
            EXPECT_NE(PendingHit(), nullptr) << c.name << ": again in the next leap";
        }
        ForgetPlayerHit();
    }
    // Standing against the waiting boss knocks him aside too.
    PlayerAway();
    ObservedShadowBoss* boss = LeapingBoss(Corner(2));
    PlacePlayer(Corner(2) + Vector3(1.0f, 0.0f, 0.0f));
    Frame(boss);
    EXPECT_NE(PendingHit(), nullptr);
    // The flag is set during a look too, so it is not limited to knocks made in the air.
    EXPECT_TRUE(JumpOf(boss).hitPlayerInJump);
    ForgetPlayerHit();
}

// Ends a leap with a chosen draw and checks which of the four continuations comes. The leap is set
// up by hand with 0.01 s left, so a single frame decides.
TEST_F(EnemyJumpStateTest, WhatFollowsALeapDependsOnItsWayTheDrawAndAKnockedPlayer)
{
    enum Next
    {
        LEAP_RIGHT,
        LEAP_LEFT,
        HAND_OVER,
        LOOK,
    };
    struct Case
    {
        const char* name;
        J::SubState leap;
        float low, high;
        bool knocked;
        Next next;
    };
    // After a right leap a draw below 0.25 repeats it, below 0.9 hands over and the rest looks;
    // after a left leap the first limit is 0.3. A knocked player removes the look: the right side
    // then hands over, while the left side leaps on for the middle draws as well.
    const Case cases[] = {
        {"right, low draw", J::SUBSTATE_JUMP_RIGHT, 0.0f, 0.25f, false, LEAP_RIGHT},
        {"right, middle draw", J::SUBSTATE_JUMP_RIGHT, 0.25f, 0.9f, false, HAND_OVER},
        {"right, high draw", J::SUBSTATE_JUMP_RIGHT, 0.9f, 1.0f, false, LOOK},
        {"right, high draw, knocked", J::SUBSTATE_JUMP_RIGHT, 0.9f, 1.0f, true, HAND_OVER},
        {"left, low draw", J::SUBSTATE_JUMP_LEFT, 0.0f, 0.3f, false, LEAP_LEFT},
        {"left, middle draw", J::SUBSTATE_JUMP_LEFT, 0.3f, 0.9f, false, HAND_OVER},
        {"left, high draw", J::SUBSTATE_JUMP_LEFT, 0.9f, 1.0f, false, LOOK},
        {"left, high draw, knocked", J::SUBSTATE_JUMP_LEFT, 0.9f, 1.0f, true, LEAP_LEFT},
        {"left, middle draw, knocked", J::SUBSTATE_JUMP_LEFT, 0.3f, 0.9f, true, LEAP_LEFT},
    };
    for (const Case& c : cases)
    {
        PlayerAway();
        ObservedShadowBoss* boss = LeapingBoss(Corner(0));
        J& jump = JumpOf(boss);
        jump.jumpedOnce = true;
        jump.subState = c.leap;
        jump.subStateTimer = 0.01f;
        jump.hitPlayerInJump = c.knocked;
        boss->currentState = ShadowBoss::STATE_IDLE;
        SeedForDraw(c.low, c.high);
        Frame(boss);
        EXPECT_EQ(boss->handOvers, c.next == HAND_OVER ? 1 : 0) << c.name;
        switch (c.next)
        {
        case LEAP_RIGHT:
        case LEAP_LEFT:
            EXPECT_EQ(jump.subState, c.next == LEAP_RIGHT ? J::SUBSTATE_JUMP_RIGHT : J::SUBSTATE_JUMP_LEFT)
                << c.name;
            EXPECT_FLOAT_EQ(jump.subStateTimer, J::LEAP_TIME) << c.name;
            EXPECT_FALSE(jump.hitPlayerInJump) << c.name << ": cleared by the new leap";
            break;
        case HAND_OVER:
            // Handing over does not pick a leap by itself. It lets the boss decide, here from the
            // idle state set above, and that decision must ask for the jump state again.
            EXPECT_TRUE(Requested(boss, EnemyStateMachine::STATE_JUMP)) << c.name << ": the boss decided";
            break;
        case LOOK:
            EXPECT_EQ(jump.subState, J::SUBSTATE_LOOKAT_PLAYER) << c.name;
            // A look lasts 0.7 to 1.3 times the look time, which is 1 s here. The lower bound
            // allows for one frame already counted off.
            EXPECT_GE(jump.subStateTimer, 0.7f - DT) << c.name;
            EXPECT_LE(jump.subStateTimer, 1.3f) << c.name;
            break;
        }
        ForgetRequest(boss);
    }
}

// The length is the look time times 0.7 plus 0.6 of the draw: with 2 s, a draw of 0 gives 1.4 s
// and a draw near 1 gives 2.6 s.
TEST_F(EnemyJumpStateTest, ALookLastsFromSevenToThirteenTenthsOfTheLookTimeByTheSecondDraw)
{
    struct Case
    {
        float low, high; // of the second draw, the first choosing a look after a right leap
        float look;      // of a look time of 2 s
    };
    for (const Case c : {Case{0.0f, 0.02f, 1.4f}, Case{0.98f, 1.0f, 2.6f}})
    {
        PlayerAway();
        ObservedShadowBoss* boss = LeapingBoss(Corner(0));
        J& jump = JumpOf(boss);
        jump.lookAtPlayerTime = 2.0f;
        jump.jumpedOnce = true;
        jump.subState = J::SUBSTATE_JUMP_RIGHT;
        jump.subStateTimer = 0.01f;
        int seed = 1;
        // Two draws in a row have to fit, so seeds are tried until the first is at least 0.9 and
        // the second lies in the case's window. About one seed in 500 does.
        for (;; ++seed)
        {
            Random::Seed(seed);
            const float first = Random::Unit();
            const float second = Random::Unit();
            if (first >= 0.9f && second >= c.low && second < c.high)
                break;
        }
        // The search used up both draws, so the same seed is set again and the frame gets exactly
        // these two.
        Random::Seed(seed);
        Frame(boss);
        ASSERT_EQ(jump.subState, J::SUBSTATE_LOOKAT_PLAYER);
        // The window is 0.02 wide, which over a span of 0.6 and a look time of 2 s moves the
        // result by up to 0.024 s.
        EXPECT_NEAR(jump.subStateTimer, c.look, 0.02f * 0.6f * 2.0f + 1e-4f) << c.low;
        made.clear();
    }
}

// Covers the decision at the end of a look. A draw that would hand over after a leap becomes a
// leap to the right while jumpedOnce is false, so the jump state is not left without a leap.
TEST_F(EnemyJumpStateTest, BeforeItsFirstLeapItNeverHandsOverAndANearPlayerMakesItDecideAtOnce)
{
    struct Case
    {
        const char* name;
        bool jumpedOnce;
        float low, high;
        bool handsOver;
        J::SubState next;
    };
    const Case cases[] = {
        {"first look, middle draw", false, 0.1f, 0.5f, false, J::SUBSTATE_JUMP_RIGHT},
        {"later look, middle draw", true, 0.1f, 0.5f, true, J::SUBSTATE_LOOKAT_PLAYER},
        {"low draw looks on", true, 0.0f, 0.1f, false, J::SUBSTATE_LOOKAT_PLAYER},
        {"high draw leaps left", false, 0.75f, 1.0f, false, J::SUBSTATE_JUMP_LEFT},
    };
    for (const Case& c : cases)
    {
        PlayerAway();
        ObservedShadowBoss* boss = LeapingBoss(Corner(0));
        J& jump = JumpOf(boss);
        jump.jumpedOnce = c.jumpedOnce;
        boss->currentState = ShadowBoss::STATE_IDLE;
        Frames(boss, 14);
        EXPECT_EQ(jump.subState, J::SUBSTATE_LOOKAT_PLAYER) << c.name << ": the first look lasts 0.5 s";
        jump.subStateTimer = 0.01f;
        SeedForDraw(c.low, c.high);
        Frame(boss);
        EXPECT_EQ(boss->handOvers > 0, c.handsOver) << c.name;
        // After a hand-over the substate is not compared, so the last column of the second row has
        // no effect.
        if (!c.handsOver)
        {
            EXPECT_EQ(jump.subState, c.next) << c.name;
        }
        ForgetRequest(boss);
    }
    PlayerAway();
    ObservedShadowBoss* boss = LeapingBoss(Corner(0));
    // 2.4 m is inside the 2.5 m that cut the look short but outside the 1.5 m of the knock, so
    // only the timer reacts.
    PlacePlayer(Corner(0) + Vector3(2.4f, 0.0f, 0.0f));
    Frame(boss);
    EXPECT_FLOAT_EQ(JumpOf(boss).subStateTimer, 0.0f) << "within 2.5 m it decides in the next frame";
    ForgetPlayerHit();
}

// A hit counts only while the boss is leaping: the same call during a look leaves no mark. In the
// air the hit state is refused, and the roar after landing takes its place.
TEST_F(EnemyJumpStateTest, AHitInMidAirIsAnsweredWithARoarOfThreeAndAHalfSecondsAfterLanding)
{
    PlayerAway();
    ObservedShadowBoss* boss = LeapingBoss(Corner(0));
    J& jump = JumpOf(boss);
    EXPECT_TRUE(jump.CanDoHitState()) << "looking";
    jump.OnHit();
    EXPECT_FALSE(jump.hitInMidAir) << "not in the air";
    jump.subState = J::SUBSTATE_JUMP_RIGHT;
    jump.subStateTimer = 0.01f;
    EXPECT_FALSE(jump.CanDoHitState());
    jump.OnHit();
    EXPECT_TRUE(jump.hitInMidAir);
    // Keeps the draw out of the low quarter that would start another right leap. Without the hit
    // this range would hand over or look.
    SeedForDraw(0.25f, 1.0f);
    Frame(boss);
    EXPECT_EQ(jump.subState, J::SUBSTATE_ROAR);
    EXPECT_FLOAT_EQ(jump.subStateTimer, J::ROAR_TIME);
    // Cleared as the roar begins, so one hit is answered once.
    EXPECT_FALSE(jump.hitInMidAir);
    EXPECT_EQ(boss->handOvers, 0) << "it roars instead of deciding";
    EXPECT_TRUE(jump.CanDoHitState());
}

// Here the boss is moved by the animation of its model, not placed by hand, and the landing pull
// only has to close what is left.
TEST_F(EnemyJumpStateTest, TheFiguresLeapCarriesTheBossFromCornerToCorner)
{
    PlayerAway();
    ObservedShadowBoss* boss = LeapingBoss(Corner(2), true);
    // The travel comes from the model's animation, so without a model the distances below would
    // mean nothing.
    ASSERT_NE(boss->GetModel(), nullptr);
    boss->SetStage(3);
    boss->currentState = ShadowBoss::STATE3_JUMP_FRENZY;
    // Leaves no request pending that could take the boss out of the jump state before the leap.
    ForgetRequest(boss);
    J& jump = JumpOf(boss);
    jump.jumpedOnce = true;
    jump.subStateTimer = 0.01f;
    // A leap to the right: from corner 2 to corner 3.
    SeedForDraw(0.5f, 0.75f);
    BossFrame(boss);
    ASSERT_EQ(jump.subState, J::SUBSTATE_JUMP_RIGHT);
    const Vector3 from = Corner(2);
    const Vector3 to = Corner(3);
    // Stops before the landing part, so the distance measured next owes nothing to the pull.
    while (jump.subStateTimer > J::LANDING_TIME + DT)
        BossFrame(boss);
    const float travelled = (boss->GetPosition() - from).Length();
    EXPECT_GT(travelled, 0.6f * (to - from).Length()) << "carried by the figure before the landing";
    // The distance covered alone would also pass for a leap in a wrong direction. Being within 0.4
    // of the way to corner 3 rules that out.
    EXPECT_LT((boss->GetPosition() - to).Length(), 0.4f * (to - from).Length());
    while (jump.subStateTimer > DT)
        BossFrame(boss);
    EXPECT_TRUE(boss->GetPosition().Equals(to, 1e-3f))
        << boss->GetPosition().x << " " << boss->GetPosition().y << " " << boss->GetPosition().z;
}

} // namespace EnemyJumpStateTests
