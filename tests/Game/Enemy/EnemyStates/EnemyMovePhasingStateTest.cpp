// The zig-zag of walks and dashes, on an enemy that installs the state (no
// enemy class does).
#include "Game/Enemy/EnemyStates/EnemyMovePhasingState.h"

#include "Game/Enemy/EnemyManager.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"

#include <gtest/gtest.h>

namespace MovePhasingTests
{
using M = EnemyStateMachine;
using S = EnemyMovePhasingState;

class PhasingEnemy : public DecidingEnemy
{
public:
    PhasingEnemy() { stateMachine->CreateState(M::STATE_MOVE_PHASING, this); }
};

class MovePhasingTest : public EnemyArena
{
protected:
    PhasingEnemy* EnemyAt(float distance)
    {
        PhasingEnemy* enemy = Spawn<PhasingEnemy>(Vector3(0.0f, 0.0f, -distance));
        enemy->parameters->SetValue(ENEMY_PARAM_ENABLE_MOVEMENT, true);
        EnemyManager::Instance().activeEnemies = {enemy};
        return enemy;
    }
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
    while (phasing.moveState == S::STATE_MOVING && walked < 2.0f)
    {
        Frame(enemy);
        walked += DT;
    }
    EXPECT_NEAR(walked, 0.6f, 1.5f * DT);
    const Vector3 dashFrom = enemy->GetPosition();
    for (int frame = 0; frame < 60; ++frame)
    {
        Frame(enemy);
        ASSERT_EQ(phasing.moveState, S::STATE_PHASING) << frame;
    }
    EXPECT_GT((enemy->GetPosition() - dashFrom).Length(), 1.0f);

    const float firstDuration = phasing.startZagDuration;
    const float speed = phasing.zagSpeed;
    enemy->stateMachine->SetState(M::STATE_IDLE, nullptr);
    Frame(enemy, 0.0f);
    Enter(enemy, S::MOVE_TO_PLAYER, 2.5f);
    EXPECT_EQ(phasing.moveState, S::STATE_PHASING);
    EXPECT_NE(phasing.startZagDuration, firstDuration);
    EXPECT_NE(phasing.zagSpeed, speed);
}

TEST_F(MovePhasingTest, ARunThroughThePlayerEndsAfterFiveSecondsAtTheLatest)
{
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

TEST_F(MovePhasingTest, TheTargetIsFixedAtEntryButTheEndTestUsesWhereThePlayerIsNow)
{
    PhasingEnemy* enemy = EnemyAt(12.0f);
    S& phasing = Enter(enemy, S::MOVE_TO_PLAYER, 2.5f);
    EXPECT_TRUE(phasing.targetPosition.Equals(Vector3::ZERO, 1e-6f));
    PlacePlayer(enemy->GetPosition() + Vector3(2.0f, 0.0f, 0.0f));
    Frame(enemy);
    EXPECT_TRUE(phasing.targetPosition.Equals(Vector3::ZERO, 1e-6f));
    EXPECT_EQ(enemy->startAttacks, 1);
}

TEST_F(MovePhasingTest, TheEnemysParameterCanForbidTheState)
{
    PhasingEnemy* enemy = EnemyAt(8.0f);
    EXPECT_TRUE(enemy->stateMachine->CheckCanStart(M::STATE_MOVE_PHASING));
    enemy->parameters->SetValue(ENEMY_PARAM_DISABLE_PHASE_STATE, true);
    EXPECT_FALSE(enemy->stateMachine->CheckCanStart(M::STATE_MOVE_PHASING));
}
} // namespace MovePhasingTests
