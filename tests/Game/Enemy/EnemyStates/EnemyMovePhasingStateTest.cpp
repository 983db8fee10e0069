// The zig-zag of walks and dashes, on an enemy that installs the state (no
// enemy class does).
#include "Game/Enemy/EnemyStates/EnemyMovePhasingState.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/Monk.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace MovePhasingTests
{
using M = EnemyStateMachine;
using S = EnemyMovePhasingState;

// Creates the phasing state in its own constructor, so the state machine has it before a test
// switches to it or fetches it with GetStateImplementation. The tests read startAttacks and
// startMoves on this enemy to learn when the state has finished and asked for the next step.
class PhasingEnemy : public DecidingEnemy
{
public:
    PhasingEnemy() { stateMachine->CreateState(M::STATE_MOVE_PHASING, this); }
};

class MovePhasingTest : public EnemyArena
{
protected:
    // The enemy stands on the -z axis, so with the player at the origin the distance between them
    // is simply the argument, and an unturned enemy (facing +z) looks at him. The list of active
    // enemies is replaced, not extended, so enemies from earlier rounds of a loop drop out of it.
    PhasingEnemy* EnemyAt(float distance)
    {
        PhasingEnemy* enemy = Spawn<PhasingEnemy>(Vector3(0.0f, 0.0f, -distance));
        enemy->parameters->SetValue(ENEMY_PARAM_ENABLE_MOVEMENT, true);
        EnemyManager::Instance().activeEnemies = {enemy};
        return enemy;
    }
    // The switch only becomes effective in a frame, so one of zero seconds is run: the state is
    // entered, but no time passes and nobody moves. The end test already runs in that frame, so
    // startAttacks can be 1 when this returns. The reference is to the state machine's own object,
    // which outlives leaving the state.
    S& Enter(PhasingEnemy* enemy, int type, float distance)
    {
        auto* info = new EnemyPhasingSwitchInfo;
        info->type = type;
        info->targetDistance = distance;
        enemy->stateMachine->SetStateAndRestartIfCurrentState(M::STATE_MOVE_PHASING, info);
        Frame(enemy, 0.0f);
        return *static_cast<S*>(enemy->stateMachine->GetStateImplementation(M::STATE_MOVE_PHASING));
    }
};

TEST_F(MovePhasingTest, WithoutWalksBetweenDashesOnlyTheFirstEntryWalksThenASecondDashesAtOnceWithNewDraws)
{
    PhasingEnemy* enemy = EnemyAt(15.0f);
    S& phasing = Enter(enemy, S::MOVE_TO_PLAYER, 2.5f);
    float walked = 0.0f;
    // The limit of two seconds keeps a state that never starts to dash from hanging the test; the
    // check below then fails with the time reached.
    while (phasing.moveState == S::STATE_MOVING && walked < 2.0f)
    {
        Frame(enemy);
        walked += DT;
    }
    // Time is counted in whole frames, so the tolerance of one and a half frames allows the change
    // to be seen a frame late.
    EXPECT_NEAR(walked, 0.6f, 1.5f * DT);
    const Vector3 dashFrom = enemy->GetPosition();
    // For these 60 frames a dash that runs out must be followed by another dash. A single walk in
    // between would stop the test at the frame it began.
    for (int frame = 0; frame < 60; ++frame)
    {
        Frame(enemy);
        ASSERT_EQ(phasing.moveState, S::STATE_PHASING) << frame;
    }
    EXPECT_GT((enemy->GetPosition() - dashFrom).Length(), 1.0f);

    // The values are copied because the second entry below draws new ones into the same state
    // object, which the reference still points to.
    const float firstDuration = phasing.startZagDuration;
    const float speed = phasing.zagSpeed;
    // Going through idle, with a frame to carry it out, makes the state exit for real, so what
    // follows is a second entry and not a restart of the running state.
    enemy->stateMachine->SetState(M::STATE_IDLE, nullptr);
    Frame(enemy, 0.0f);
    Enter(enemy, S::MOVE_TO_PLAYER, 2.5f);
    EXPECT_EQ(phasing.moveState, S::STATE_PHASING);
    EXPECT_NE(phasing.startZagDuration, firstDuration);
    EXPECT_NE(phasing.zagSpeed, speed);
}

TEST_F(MovePhasingTest, ARunThroughThePlayerEndsAfterFiveSecondsAtTheLatest)
{
    // From 18 m the point to reach lies 18 m behind the player, 36 m away, too far to be reached
    // in five seconds. Only the time limit can therefore end this run. The loop's own limit of six
    // seconds lies above it, so a run that goes on too long fails instead of hanging.
    PhasingEnemy* enemy = EnemyAt(18.0f);
    Enter(enemy, S::MOVE_THROUGH_PLAYER, 2.5f);
    float seconds = 0.0f;
    while (enemy->startAttacks == 0 && seconds < 6.0f)
    {
        Frame(enemy);
        seconds += DT;
    }
    EXPECT_NEAR(seconds, 5.0f, 1.5f * DT);
    EXPECT_EQ(enemy->startMoves, 1) << "no attack started, so a move was asked for";
}

// Through the player the run also ends once the enemy is within 2 of the
// point behind him (twice its distance in front of him away at entry).
TEST_F(MovePhasingTest, ARunThroughThePlayerEndsWithinTwoOfItsTarget)
{
    struct Case
    {
        float distance; // in front of the player
        bool ends;      // on the first frame
    };
    // The target is as far behind the player as the enemy is in front of him. From 0.98 it is 1.96
    // away, under 2, so the run ends at once; from 1.02 it is 2.04 away and the run goes on. The
    // target distance of 0.5 passed below has no say in this: 0.98 is still outside it.
    for (const Case c : {Case{0.98f, true}, Case{1.02f, false}, Case{3.0f, false}})
    {
        PhasingEnemy* enemy = EnemyAt(c.distance);
        Enter(enemy, S::MOVE_THROUGH_PLAYER, 0.5f);
        EXPECT_EQ(enemy->startAttacks, c.ends ? 1 : 0) << c.distance;
        EXPECT_EQ(enemy->startMoves, c.ends ? 1 : 0) << c.distance;
    }
}

// A dash to the right goes right of the enemy's facing, or of the line from
// the player when moving away, with the forward part of equal weight.
TEST_F(MovePhasingTest, ADashToTheRightOrLeftIsHalfForwardHalfToThatSide)
{
    struct Case
    {
        int type;
        float yaw; // the enemy's facing: 0 along +z, a quarter turn along +x
        bool right;
        Vector3 direction; // unit; the enemy 6 in front of the player along -z
    };
    // About 0.707, the size of each part when a unit vector is split equally between two axes at
    // right angles.
    const float h = std::sqrt(0.5f);
    // Traced for the first rows: facing +z, right is +x, which gives (h, 0, h); after a quarter
    // turn forward is +x and right is -z, which gives (h, 0, -h). Moving away, the line from the
    // player to the enemy is -z and its right is -x, giving (-h, 0, -h). The last row has the
    // enemy turned and still goes by that line.
    const Case cases[] = {
        {S::MOVE_TO_PLAYER, 0.0f, true, {h, 0.0f, h}},
        {S::MOVE_TO_PLAYER, 0.0f, false, {-h, 0.0f, h}},
        {S::MOVE_TO_PLAYER, Math::HALF_PI, true, {h, 0.0f, -h}},
        {S::MOVE_THROUGH_PLAYER, Math::HALF_PI, false, {h, 0.0f, h}},
        {S::MOVE_AWAY_FROM_PLAYER, 0.0f, true, {-h, 0.0f, -h}},
        {S::MOVE_AWAY_FROM_PLAYER, Math::HALF_PI, false, {h, 0.0f, -h}},
    };
    for (const Case& c : cases)
    {
        PhasingEnemy* enemy = EnemyAt(6.0f);
        S& phasing = Enter(enemy, c.type, 2.5f);
        enemy->SetRotation(Quaternion(Vector3::Y_AXIS, c.yaw));
        // A known speed makes the expected result exact: the direction comes back as a velocity,
        // the unit vector times zagSpeed, and not as a unit vector.
        phasing.zagSpeed = 3.5f;
        const Vector3 dash = phasing.CalculateZagDirection(c.right);
        EXPECT_TRUE(dash.Equals(c.direction * 3.5f, 1e-4f))
            << c.type << (c.right ? " right " : " left ") << c.yaw << ": " << dash.x << ", " << dash.y << ", " << dash.z;
    }
}

TEST_F(MovePhasingTest, TheTargetIsFixedAtEntryButTheEndTestUsesWhereThePlayerIsNow)
{
    PhasingEnemy* enemy = EnemyAt(12.0f);
    S& phasing = Enter(enemy, S::MOVE_TO_PLAYER, 2.5f);
    EXPECT_TRUE(phasing.targetPosition.Equals(Vector3::ZERO, 1e-6f));
    // The player now stands 2 m beside the enemy, inside the 2.5 m, while the enemy is still
    // almost 12 m from the target fixed at entry. An end test that measured to the target would
    // let the run go on.
    PlacePlayer(enemy->GetPosition() + Vector3(2.0f, 0.0f, 0.0f));
    Frame(enemy);
    EXPECT_TRUE(phasing.targetPosition.Equals(Vector3::ZERO, 1e-6f));
    EXPECT_EQ(enemy->startAttacks, 1);
}

TEST_F(MovePhasingTest, EachMovementTypeFixesItsOwnTarget)
{
    struct Case
    {
        int type;
        Vector3 target; // enemy 6 in front of the player, facing him; target distance 3
    };
    // To the player the target is his own position. Through him it is the enemy's 6 m again on the
    // far side. Away from him it is the enemy's 6 m plus the target distance of 3, so 9 m out on
    // the enemy's side.
    const Case cases[] = {{S::MOVE_TO_PLAYER, Vector3(0, 0, 0)},
                          {S::MOVE_THROUGH_PLAYER, Vector3(0, 0, 6)},
                          {S::MOVE_AWAY_FROM_PLAYER, Vector3(0, 0, -9)}};
    for (const Case& c : cases)
    {
        PhasingEnemy* enemy = EnemyAt(6.0f);
        const S& phasing = Enter(enemy, c.type, 3.0f);
        EXPECT_EQ(phasing.movementType, c.type);
        EXPECT_FLOAT_EQ(phasing.targetDistance, 3.0f);
        EXPECT_TRUE(phasing.targetPosition.Equals(c.target, 1e-4f)) << c.type;
    }
    PhasingEnemy* enemy = EnemyAt(6.0f);
    const S& around = Enter(enemy, S::MOVE_AROUND_PLAYER, 3.0f);
    // Around the player the exact point is left open; only its 5 m from him and its height are
    // checked. The 5 is neither the target distance of 3 nor the enemy's 6 m.
    EXPECT_NEAR(around.targetPosition.Length(), 5.0f, 1e-4f);
    EXPECT_NEAR(around.targetPosition.y, 0.0f, 1e-5f);
}

TEST_F(MovePhasingTest, ADashSpeedsUpShortensByTheBaseSpeedAndEasesInOverItsFirstThirdOfASecond)
{
    struct Case
    {
        int type;
        float low, high; // range of the dash's base duration
        bool jumps;
    };
    const Case cases[] = {{S::MOVE_TO_PLAYER, 0.5f, 0.8f, false},
                          {S::MOVE_AROUND_PLAYER, 0.8f, 1.2f, false},
                          {S::MOVE_THROUGH_PLAYER, 0.5f, 0.8f, true}};
    for (const Case& c : cases)
    {
        PhasingEnemy* enemy = EnemyAt(18.0f);
        S& phasing = Enter(enemy, c.type, 2.5f);
        // The first entry starts with a walk, so the SetSubState call below is what starts the
        // dash, and the values read before it belong to the time before the dash.
        ASSERT_EQ(phasing.moveState, S::STATE_MOVING);
        const float speedBefore = phasing.zagSpeed;
        const bool sideBefore = phasing.zagToRight;
        const Vector3 before = enemy->GetPosition();
        // The generator is seeded twice with the same number: first to read the next two draws,
        // then so that the dash gets the same two. This depends on the dash drawing its speed
        // first and its duration second; an extra draw or a change of order breaks the expected
        // values.
        Random::Seed(11);
        const float u1 = Random::Unit();
        const float u2 = Random::Unit();
        Random::Seed(11);
        phasing.SetSubState(S::STATE_PHASING);
        ASSERT_EQ(phasing.moveState, S::STATE_PHASING);
        // With a draw between 0 and 1 the change in speed lies between -0.2 and +1.3, so one dash
        // can be slightly slower than the one before.
        EXPECT_NEAR(phasing.zagSpeed, speedBefore + 1.5f * u1 - 0.2f, 1e-5f) << c.type;
        // Dividing by the speed keeps the length of a dash about the same at any speed. A draw of
        // 0.5 in the range 0.5 to 0.8 gives 0.65, times 3 is 1.95; at 3.9 m/s that lasts 0.5 s.
        EXPECT_NEAR(phasing.zagDuration, 3.0f * (c.low + (c.high - c.low) * u2) / phasing.zagSpeed, 1e-5f)
            << c.type;
        EXPECT_FLOAT_EQ(phasing.zagTimer, phasing.zagDuration);
        if (c.type != S::MOVE_AROUND_PLAYER)
        {
            EXPECT_NE(phasing.zagToRight, sideBefore);
        }
        EXPECT_NEAR(phasing.zagDirection.Length(), phasing.zagSpeed, 1e-4f);
        // Through the player: a jump of 0.4 towards the target behind him.
        EXPECT_NEAR(enemy->GetPosition().z - before.z, c.jumps ? 0.4f : 0.0f, 1e-5f) << c.type;

        // Twelve frames of 1/30 s are 0.4 s, enough to see the whole ease-in of 0.3 s and a few
        // frames at full speed after it.
        for (int frame = 1; frame <= 12; ++frame)
        {
            const Vector3 from = enemy->GetPosition();
            Frame(enemy);
            ASSERT_EQ(phasing.moveState, S::STATE_PHASING) << c.type << " " << frame;
            Vector3 step = enemy->GetPosition() - from;
            step.y = 0.0f;
            // The timer counts down and is read after the frame, so the time of this frame is
            // already included. In the first frame k is (1/30) / 0.3, about 0.11, and not zero.
            const float elapsed = phasing.zagDuration - phasing.zagTimer;
            const float k = std::min(elapsed / 0.3f, 1.0f);
            EXPECT_NEAR(elapsed, frame * DT, 1e-4f);
            EXPECT_NEAR(step.Length(), phasing.zagSpeed * DT * k, 1e-4f) << c.type << " " << frame;
            Vector3 along = phasing.zagDirection * (DT * k);
            along.y = 0.0f;
            EXPECT_TRUE(step.Equals(along, 1e-4f)) << c.type << " " << frame;
        }
    }
}

TEST_F(MovePhasingTest, MovingAwayEndsBeyondTheTargetDistance)
{
    PhasingEnemy* enemy = EnemyAt(8.0f);
    Enter(enemy, S::MOVE_AWAY_FROM_PLAYER, 10.0f);
    Frame(enemy);
    EXPECT_EQ(enemy->startAttacks, 0);
    // Moving away ends above the distance where the other types end below one. Placing the player
    // 10.5 m off gets past the 10 m at once, without waiting for the enemy to cover the way.
    PlacePlayer(enemy->GetPosition() + Vector3(0.0f, 0.0f, 10.5f));
    Frame(enemy);
    EXPECT_EQ(enemy->startAttacks, 1);
    EXPECT_EQ(enemy->startMoves, 1);
}

TEST_F(MovePhasingTest, WithoutARecordItMovesToThePlayerUntilTwoAndAHalfMetres)
{
    PhasingEnemy* enemy = EnemyAt(8.0f);
    // Enter can't be used here because it passes a record each time. With a null one the state has
    // to fall back on its own type and distance.
    enemy->stateMachine->SetStateAndRestartIfCurrentState(M::STATE_MOVE_PHASING, nullptr);
    Frame(enemy, 0.0f);
    const auto& phasing = *static_cast<S*>(enemy->stateMachine->GetStateImplementation(M::STATE_MOVE_PHASING));
    EXPECT_EQ(phasing.movementType, S::MOVE_TO_PLAYER);
    EXPECT_FLOAT_EQ(phasing.targetDistance, 2.5f);
}

TEST_F(MovePhasingTest, EachEndTestIsStrictAtItsOwnDistance)
{
    // Frames without time: nobody moves, only the end test runs.
    {
        PhasingEnemy* enemy = EnemyAt(2.5f);
        Enter(enemy, S::MOVE_TO_PLAYER, 2.5f);
        Frame(enemy, 0.0f);
        EXPECT_EQ(enemy->startAttacks, 0) << "exactly at the distance";
        // Brings the player to 2.25 m from the enemy, which has not moved because no time has
        // passed.
        PlacePlayer(Vector3(0.0f, 0.0f, -0.25f));
        Frame(enemy, 0.0f);
        EXPECT_EQ(enemy->startAttacks, 1);
    }
    {
        PhasingEnemy* enemy = EnemyAt(3.0f);
        Enter(enemy, S::MOVE_AWAY_FROM_PLAYER, 3.0f);
        Frame(enemy, 0.0f);
        EXPECT_EQ(enemy->startAttacks, 0) << "exactly at the distance";
        // Now 3.25 m apart, beyond the 3 m at which moving away ends.
        PlacePlayer(Vector3(0.0f, 0.0f, 0.25f));
        Frame(enemy, 0.0f);
        EXPECT_EQ(enemy->startAttacks, 1);
    }
    {
        PhasingEnemy* enemy = EnemyAt(6.0f);
        S& phasing = Enter(enemy, S::MOVE_THROUGH_PLAYER, 2.5f);
        ASSERT_GT(phasing.targetPosition.z, 5.0f);
        // The enemy is placed relative to the target read from the state, so the check doesn't
        // depend on where the player stood at entry.
        enemy->SetPosition(phasing.targetPosition - Vector3(0.0f, 0.0f, 2.0f));
        Frame(enemy, 0.0f);
        EXPECT_EQ(enemy->startAttacks, 0) << "exactly two from the target";
        // Three metres is outside the range of the target, which leaves the timer as the only
        // thing that can end the run. At exactly zero it goes on; only below zero does it end.
        enemy->SetPosition(phasing.targetPosition - Vector3(0.0f, 0.0f, 3.0f));
        phasing.totalPhaseTimer = 0.0f;
        Frame(enemy, 0.0f);
        EXPECT_EQ(enemy->startAttacks, 0) << "the run's time exactly used up";
        phasing.totalPhaseTimer = -0.001f;
        Frame(enemy, 0.0f);
        EXPECT_EQ(enemy->startAttacks, 1);
    }
}

TEST_F(MovePhasingTest, DashesBlurTheViewWalksBetweenThemClearItAndSoDoesLeaving)
{
    VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
    // The image space is shared by the whole program. It is set up here only if nobody has done
    // so, and taken down at the end only in that case.
    const bool created = imageSpace.GetParameters() == nullptr;
    if (created)
        imageSpace.Init();
    Fader& blur = imageSpace.GetParameters()->local->motionBlurIntensity;
    for (const int type : {S::MOVE_TO_PLAYER, S::MOVE_THROUGH_PLAYER})
    {
        blur.SetFade(0.0f);
        PhasingEnemy* enemy = EnemyAt(18.0f);
        S& phasing = Enter(enemy, type, 2.5f);
        // A chance of one takes the luck out of it, so the request for a walk below is sure to be
        // granted where the type allows walks.
        phasing.chanceForMoveBetweenPhasing = 1.0f; // a walk after every dash
        phasing.SetSubState(S::STATE_PHASING);
        // The fader is stepped by hand, as the enemy's frames don't advance it. It rises evenly to
        // 0.8 in 0.2 s, so half the time gives 0.4.
        blur.Update(0.1f);
        EXPECT_NEAR(blur.GetValue(), 0.4f, 1e-4f);
        blur.Update(0.1f);
        EXPECT_NEAR(blur.GetValue(), 0.8f, 1e-4f);
        phasing.SetSubState(S::STATE_MOVING);
        if (type == S::MOVE_THROUGH_PLAYER)
        {
            EXPECT_EQ(phasing.moveState, S::STATE_PHASING) << "through the player it never walks";
            enemy->stateMachine->SetState(M::STATE_IDLE, nullptr);
            Frame(enemy, 0.0f);
            // Half of a one-second fade from 0.8 leaves 0.4. The walk in the other branch reaches
            // the same value in 0.25 s, which tells the two fade times apart.
            blur.Update(0.5f);
            EXPECT_NEAR(blur.GetValue(), 0.4f, 1e-4f) << "leaving clears it over a second";
        }
        else
        {
            EXPECT_EQ(phasing.moveState, S::STATE_MOVING);
            EXPECT_FLOAT_EQ(phasing.moveTimer, 0.6f);
            blur.Update(0.25f);
            EXPECT_NEAR(blur.GetValue(), 0.4f, 1e-4f) << "a walk clears it over half a second";
            enemy->stateMachine->SetState(M::STATE_IDLE, nullptr);
            Frame(enemy, 0.0f);
        }
    }
    if (created)
        imageSpace.Exit();
}

// The whoosh starts with the state at full volume and, when the state is
// left, fades out over half a second (well before its own end, at 1 s).
TEST_F(MovePhasingTest, TheWhooshStartsWithTheStateAndFadesOutOverHalfASecondWhenLeft)
{
    StartSounds();
    // A real Monk is used because the whoosh is looked up among the sounds of "Monk1" below. The
    // state is added to it from outside.
    Monk* monk = Spawn<Monk>(Vector3(0.0f, 0.0f, -12.0f));
    monk->soundController->Activate();
    monk->stateMachine->CreateState(M::STATE_MOVE_PHASING, monk);
    EnemyManager::Instance().activeEnemies = {monk};
    auto* info = new EnemyPhasingSwitchInfo;
    info->type = S::MOVE_TO_PLAYER;
    info->targetDistance = 2.5f;
    monk->stateMachine->SetStateAndRestartIfCurrentState(M::STATE_MOVE_PHASING, info);
    const auto run = [this, monk](float seconds) {
        // The bound is lowered by half a frame so that rounding in the sum of t can't add a frame:
        // 0.2 s gives six frames of 1/30 s. In each frame the enemy goes first, then its sound
        // controller, then the sound system, so a change made by the state is heard in the same
        // frame.
        for (float t = 0.0f; t < seconds - 0.5f * DT; t += DT)
        {
            Frame(monk);
            monk->soundController->Update(DT);
            SoundTest::SoundFrame(DT);
        }
    };
    run(0.2f);
    std::vector<SoundKitInstance> whoosh = Arena::Sounds::Playing("Monk1", S::SOUND_PHASE);
    ASSERT_EQ(whoosh.size(), 1u);
    EXPECT_TRUE(whoosh[0].state & FMOD_EVENT_STATE_PLAYING);
    EXPECT_FLOAT_EQ(whoosh[0].volume, 1.0f);
    monk->stateMachine->SetState(M::STATE_IDLE, nullptr);
    run(0.25f);
    whoosh = Arena::Sounds::Playing("Monk1", S::SOUND_PHASE);
    ASSERT_EQ(whoosh.size(), 1u);
    EXPECT_TRUE(whoosh[0].state & FMOD_EVENT_STATE_PLAYING) << "fading";
    EXPECT_GT(whoosh[0].volume, 0.0f);
    EXPECT_LT(whoosh[0].volume, 1.0f);
    // This makes about 0.6 s since the state was left, past the fade of 0.5 s, but only about 0.8
    // s since the whoosh began. Its own end at 1 s is not reached, so only the fade can have
    // stopped it.
    run(0.35f);
    whoosh = Arena::Sounds::Playing("Monk1", S::SOUND_PHASE);
    ASSERT_EQ(whoosh.size(), 1u);
    EXPECT_FALSE(whoosh[0].state & FMOD_EVENT_STATE_PLAYING) << "stopped by the fade, before its end";
}

TEST_F(MovePhasingTest, TheEnemysParameterCanForbidTheState)
{
    PhasingEnemy* enemy = EnemyAt(8.0f);
    // Shows first that nothing else forbids the state at this distance, so that the refusal below
    // can only come from the parameter.
    EXPECT_TRUE(enemy->stateMachine->CheckCanStart(M::STATE_MOVE_PHASING));
    enemy->parameters->SetValue(ENEMY_PARAM_DISABLE_PHASE_STATE, true);
    EXPECT_FALSE(enemy->stateMachine->CheckCanStart(M::STATE_MOVE_PHASING));
}
} // namespace MovePhasingTests
