// The quick swipe: who walks straight at the enemy from the front and comes
// within reach starts it; once begun it lands after its pre-hit time
// wherever the player has gone.
#include "Game/Enemy/EnemyStates/EnemyQuickMeleeState.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/Monk.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyArena.h"

#include <gtest/gtest.h>

namespace QuickMeleeStateTests
{
using M = EnemyStateMachine;

// Notes the state named in each after-attack decision and then lets Monk decide as usual, so a
// test can see when the swipe asked without changing what follows from it.
class SwipingMonk : public Monk
{
public:
    SwipingMonk() = default;
    bool CheckAfterAttackAction(State state, bool success) override
    {
        afterAttack.push_back(state);
        return Monk::CheckAfterAttackAction(state, success);
    }
    std::vector<State> afterAttack;
};

class QuickMeleeTest : public EnemyArena
{
protected:
    void SetUp() override
    {
        // Faces +z from the origin.
        monk = Spawn<SwipingMonk>(Vector3::ZERO);
        monk->stateMachine->CreateState(M::STATE_QUICK_MELEE, monk);
        player->stateMachine->currentState = PlayerStateMachine::STATE_MOVEMENT;
    }
    // The cast is unchecked: it holds because SetUp creates this state under the same key before
    // any test body runs.
    EnemyQuickMeleeState& Swipe() const
    {
        return *static_cast<EnemyQuickMeleeState*>(
            monk->stateMachine->GetStateImplementation(M::STATE_QUICK_MELEE));
    }
    // The player at the place, having come there by the step this frame, as the monk perceives it.
    void Walk(const Vector3& at, const Vector3& step)
    {
        // The step exists only as the difference between two positions: at z 0.9 with a step of
        // -0.1, last frame's z becomes 1.0. It is written after PlacePlayer so that placing the
        // player cannot overwrite it, and the distances are measured before the movement is
        // analysed.
        PlacePlayer(at);
        player->positionLastFrame = at - step;
        MeasureDistances(monk);
        monk->AnalyzePlayerMovement(DT);
        monk->AnalyzePlayerMovement(DT);
    }

    SwipingMonk* monk = nullptr;
};

TEST_F(QuickMeleeTest, OnlyAPlayerWalkingAtTheEnemyFromTheFrontWithinAMetreStartsIt)
{
    constexpr float STEP = 0.1f;
    struct Case
    {
        const char* what;
        Vector3 at;
        Vector3 step;
        bool starts;
    };
    // Each refused row departs from the first in one respect: distance, direction of the step,
    // side of the enemy, or no step at all. The slanting row stands about 0.78 m off, and its step
    // is a tenth of the way straight back to the enemy.
    const Case cases[] = {
        {"at it, front, 0.9 m", Vector3(0.0f, 0.0f, 0.9f), Vector3(0.0f, 0.0f, -STEP), true},
        {"at it, front aslant", Vector3(0.5f, 0.0f, 0.6f), Vector3(-0.5f, 0.0f, -0.6f) * STEP, true},
        {"at it, front, 1.1 m", Vector3(0.0f, 0.0f, 1.1f), Vector3(0.0f, 0.0f, -STEP), false},
        {"sideways, front", Vector3(0.0f, 0.0f, 0.9f), Vector3(STEP, 0.0f, 0.0f), false},
        {"away, front", Vector3(0.0f, 0.0f, 0.9f), Vector3(0.0f, 0.0f, STEP), false},
        {"at it, behind", Vector3(0.0f, 0.0f, -0.9f), Vector3(0.0f, 0.0f, STEP), false},
        {"standing, front", Vector3(0.0f, 0.0f, 0.9f), Vector3::ZERO, false},
    };
    for (const Case& c : cases)
    {
        Walk(c.at, c.step);
        EXPECT_EQ(Swipe().CheckCanStart(), c.starts) << c.what;
    }
    // The loop ended on the standing player, who is refused anyway. Going back to the first row,
    // which starts the swipe, leaves the debug switch as the only cause of a refusal.
    Walk(cases[0].at, cases[0].step);
    monk->debugTurnOffAttack = true;
    EXPECT_FALSE(Swipe().CheckCanStart()) << "debug no attack";
    // Cleared again so that the last check fails through SetEnabled alone.
    monk->debugTurnOffAttack = false;
    Swipe().SetEnabled(false);
    EXPECT_FALSE(Swipe().CheckCanStart()) << "disabled";
}

TEST_F(QuickMeleeTest, APlayerWhoStepsOutOfReachIsStillHitAtTwoTenthsOfASecond)
{
    Walk(Vector3(0.0f, 0.0f, 0.95f), Vector3(0.0f, 0.0f, -0.1f));
    ASSERT_TRUE(Swipe().CheckCanStart());
    const float physical = monk->physicalTime;
    monk->stateMachine->SetState(M::STATE_QUICK_MELEE, nullptr);
    // A frame of no length makes the machine take up the requested state while no time passes, so
    // the 0.5 s found on physicalTime below comes from entering the state and not from elapsed
    // frames.
    Frame(monk, 0.0f);
    ASSERT_EQ(monk->stateMachine->currentState, M::STATE_QUICK_MELEE);
    EXPECT_EQ(Swipe().subState, EnemyQuickMeleeState::SUBSTATE_PREPARE);
    EXPECT_NEAR(monk->physicalTime - physical, 0.5f, 1e-5f);

    PlacePlayer(Vector3(3.0f, 0.0f, 4.0f)); // 5 m off, far out of reach
    Frames(monk, 5);
    EXPECT_EQ(PendingHit(), nullptr) << "not before 0.2 s";
    EXPECT_NEAR(monk->physicalTime - physical, 0.5f + 5.0f * DT, 1e-4f) << "and every frame's time on top";
    // Five frames stayed short of 0.2 s and seven have passed it, so the blow must fall in the
    // sixth or seventh.
    Frames(monk, 2);
    const PlayerHitSwitchInfo* hit = PendingHit();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hitType, Player::HITTYPE_MELEE_LIGHT);
    EXPECT_FLOAT_EQ(hit->damage, 0.1f);
    // The player stands at (3, 0, 4), 5 m from the enemy at the origin, which gives 3/5 and 4/5. A
    // direction fixed when the swipe began would still be (0, 0, 1).
    EXPECT_TRUE(hit->hitDirection.Equals(Vector3(0.6f, 0.0f, 0.8f), 1e-4f))
        << "towards where the player went";
    EXPECT_EQ(Swipe().subState, EnemyQuickMeleeState::SUBSTATE_HIT);

    // Eleven more frames must leave the record empty and two more must fill it, which brackets the
    // 0.4 s without depending on the exact frame of the blow.
    Frames(monk, 11);
    EXPECT_TRUE(monk->afterAttack.empty());
    Frames(monk, 2);
    ASSERT_FALSE(monk->afterAttack.empty()) << "0.4 s after the blow";
    EXPECT_EQ(monk->afterAttack[0], M::STATE_QUICK_MELEE);
}

TEST_F(QuickMeleeTest, TheEnemyTurnsHalfASecondsWorthAtOnceThenByEachFrameInBothSteps)
{
    // The player stands square to the enemy's side: a quarter turn away, more than it can turn here.
    PlacePlayer(Vector3(2.0f, 0.0f, 0.0f));
    monk->SetRotation(Quaternion::IDENTITY);
    // The parameter is in degrees per second, while the orientation angle is compared in radians.
    const float rate = EnemySettings::Instance().GetClassParameters(monk)->GetFloat(PARAM_TURN_ANGLE_PER_SECOND) *
                       Math::PI / 180.0f;
    // The whole test covers less than one second's worth of turning. As long as that stays under a
    // quarter turn the enemy never comes to face the player, so the angle keeps growing in
    // proportion to time and the sums below hold.
    ASSERT_LT(1.0f * rate, Math::HALF_PI);
    monk->stateMachine->SetState(M::STATE_QUICK_MELEE, nullptr);
    Frame(monk, 0.0f);
    EXPECT_NEAR(monk->GetOrientationAngleY(), 0.5f * rate, 1e-4f) << "half a second's turn as it begins";
    Frames(monk, 3);
    EXPECT_NEAR(monk->GetOrientationAngleY(), (0.5f + 3.0f * DT) * rate, 1e-4f) << "while it winds up";
    // With the three frames before, this makes twelve since the state began. The expected angle is
    // counted from the start, and the sub-state check proves that the span reaches past the blow.
    Frames(monk, 9);
    ASSERT_EQ(Swipe().subState, EnemyQuickMeleeState::SUBSTATE_HIT);
    EXPECT_NEAR(monk->GetOrientationAngleY(), (0.5f + 12.0f * DT) * rate, 1e-4f) << "and after the blow";
}

TEST_F(QuickMeleeTest, TheReachIsTheTunedRangeSquared)
{
    EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(EnemySettings::ENEMY_MONK1);
    const float before = tuning->GetFloat(PARAM_QUICKMELEE_RANGE);
    struct Case
    {
        float range;
        float distance;
        bool starts;
    };
    // These distances tell a squared range from a plain one. At range 2, 1.9 m gives 3.61, below 4
    // but above 2; at range 0.5, 0.55 m gives 0.3025, above 0.25 but below 0.5. Standing at
    // exactly 2 m does not start the swipe, so the comparison is strict.
    for (const Case c : {Case{2.0f, 1.9f, true}, Case{2.0f, 2.0f, false}, Case{2.0f, 2.1f, false},
                         Case{0.5f, 0.45f, true}, Case{0.5f, 0.55f, false}})
    {
        tuning->SetValue(PARAM_QUICKMELEE_RANGE, c.range);
        Walk(Vector3(0.0f, 0.0f, c.distance), Vector3(0.0f, 0.0f, -0.1f));
        EXPECT_EQ(Swipe().CheckCanStart(), c.starts) << c.range << " " << c.distance;
    }
    // The parameters belong to the shared settings object, so the old value has to go back. The
    // loop uses EXPECT, which does not return on failure, so this line is still reached after a
    // failed case.
    tuning->SetValue(PARAM_QUICKMELEE_RANGE, before);
}

class QuickMeleeSoundTest : public QuickMeleeTest
{
protected:
    void SetUp() override
    {
        // Sound is started before the base SetUp spawns the monk, and the monk's sound controller
        // can be activated only after that, once the monk exists.
        StartSounds();
        QuickMeleeTest::SetUp();
        monk->soundController->Activate();
    }
};

TEST_F(QuickMeleeSoundTest, TheSwipeSoundsAsItBegins)
{
    // Away from the origin, so that a sound left at a default position of zero would not pass for
    // one played at the enemy.
    monk->SetPosition(Vector3(1.0f, 0.0f, 2.0f));
    monk->stateMachine->SetState(M::STATE_QUICK_MELEE, nullptr);
    Frame(monk, 0.0f);
    SoundTest::SoundFrame(DT);
    const std::vector<SoundKitInstance> swipe =
        Arena::Sounds::Playing("Monk1", EnemyQuickMeleeState::SOUND_QUICKMELEE);
    ASSERT_EQ(swipe.size(), 1u);
    EXPECT_NEAR(swipe[0].position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(swipe[0].position.z, 2.0f, 1e-4f);
}

} // namespace QuickMeleeStateTests
