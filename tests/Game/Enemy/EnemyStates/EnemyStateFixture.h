/*
 * Drives one enemy state at a time through the real state machine, without running the enemy's own
 * update. A test places player and enemy, enters a state and steps frames; each frame first
 * rewrites the distance parameters from the positions and then updates the machine, so a state
 * reads values that match the scene. What the state asks of the enemy ends up in counters and
 * lists and gets a fixed answer, which the test inspects afterwards. Settings, enemy manager and
 * player are reached through shared singletons, so the order of set-up and teardown matters.
 */
#pragma once
// An enemy whose decisions are recorded instead of taken, a player the test
// moves, a collision world for walls, and the per-frame distances the enemy
// would write kept in step with the positions.

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/Random.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"

#include <memory>
#include <utility>
#include <vector>

// Requests to move, attack or advance are refused, so they do not lead the enemy into another
// state; the after-attack decision alone answers true, as if it had been dealt with.
class DecidingEnemy : public Enemy
{
public:
    explicit DecidingEnemy(EnemySettings::EnemyType type = EnemySettings::ENEMY_UNKNOWN) : Enemy(type)
    {
        SetStatus(STATUS_ACTIVE, true);
    }
    bool CheckStartMove() override
    {
        ++startMoves;
        return false;
    }
    bool CheckStartAttack() override
    {
        ++startAttacks;
        return false;
    }
    bool CheckAdvanceToAttackZone() override
    {
        // An advance to the attack zone raises both counters, so advances to the hit zone are the
        // difference between them.
        ++advances;
        ++attackZoneAdvances;
        return false;
    }
    bool CheckAdvanceToHitZone() override
    {
        ++advances;
        return false;
    }
    bool CheckAfterAttackAction(State ended, bool succeeded) override
    {
        afterAttacks.emplace_back(ended, succeeded);
        return true;
    }
    bool RequestAnimation(AnimationId id, bool force) override
    {
        // The two lists grow together, so the same index gives an animation and its force flag.
        // Enemy's own handling is not called and the answer is false, so a state under test sees
        // every request turned down.
        animations.push_back(id);
        forced.push_back(force);
        return false;
    }
    void OnEvent(const GameEvent& event) override
    {
        if (event.type == GameEvent::TYPE_PATH_NODE_REACHED)
            pathNodes.push_back(event.parameter.GetInt());
        // Every event goes on to Enemy, including the path node events noted above, so recording
        // takes nothing away from normal handling.
        Enemy::OnEvent(event);
    }
    bool Requested(AnimationId id) const
    {
        for (AnimationId seen : animations)
            if (seen == id)
                return true;
        return false;
    }

    int startMoves = 0;
    int startAttacks = 0;
    int advances = 0;
    int attackZoneAdvances = 0; // of the advances, those to the attack zone
    std::vector<AnimationId> animations;
    std::vector<bool> forced; // beside each request
    std::vector<int> pathNodes;
    std::vector<std::pair<State, bool>> afterAttacks;
};

class EnemyStateFixture : public PhysicsTest::WorldFixture
{
protected:
    using M = EnemyStateMachine;

    void SetUp() override
    {
        WorldFixture::SetUp();
        // The settings, the fixed random seed and the player pointer are all in place before
        // MakeEnemy builds an enemy on top of them.
        EnemySettings::Instance().OneTimeInit();
        Random::Seed(11);
        player = std::make_unique<Player>();
        Player::singletonPointer = player.get();
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
    }
    void TearDown() override
    {
        // The enemy goes first, while the player and the settings still exist. The player pointer
        // is then cleared so that it does not dangle into the next test.
        enemy.reset();
        player.reset();
        Player::singletonPointer = nullptr;
        EnemyManager::Instance().Reset();
        EnemySettings::Instance().OneTimeExit();
        WorldFixture::TearDown();
    }

    void MakeEnemy(EnemySettings::EnemyType type)
    {
        // Destroys the old enemy before the new one is built; assignment alone would have both
        // alive for a moment. References taken from StateOf or Enter earlier are invalid after
        // this.
        enemy.reset();
        enemy = std::make_unique<DecidingEnemy>(type);
        enemy->parameters->SetValue(ENEMY_PARAM_ENABLE_MOVEMENT, true);
        // The player stays within the enemy's area unless a test says otherwise.
        enemy->SetRadii(100.0f, 100.0f);
    }
    EnemyStateMachine& Machine() { return *enemy->stateMachine; }
    // Unchecked cast: S must be the class that the machine holds for this state.
    template <class S> S& StateOf(M::State state) { return *static_cast<S*>(Machine().enemyStates[state]); }
    // Enters the state through the machine and runs its first frame.
    template <class S> S& Enter(M::State state, EnemyStateSwitchInfo* info = nullptr, float dt = 0.0f)
    {
        // Entering the state that is already current restarts it. With the default dt of 0, the
        // first frame runs without any time passing.
        Machine().SetStateAndRestartIfCurrentState(state, info);
        Frame(dt);
        return StateOf<S>(state);
    }
    void Show() { enemy->fader.SetFade(1.0f); }
    // Places both and writes the three distances the enemy keeps each frame.
    void Place(const Vector3& playerAt, const Vector3& enemyAt)
    {
        player->position = playerAt;
        enemy->SetPosition(enemyAt);
        UpdateDistances();
    }
    void UpdateDistances()
    {
        const Vector3 playerAt = player->GetPosition();
        const Vector3 enemyAt = enemy->GetPosition();
        const Vector3 centre = enemy->centerOfRadii;
        // A vector's dot product with itself is its squared length: a player at (3, 0, 4) and an
        // enemy at the origin give 25, not 5.
        enemy->parameters->SetValue(ENEMY_PARAM_PLAYER_DISTANCE_SQR, (playerAt - enemyAt).DotProduct(playerAt - enemyAt));
        enemy->parameters->SetValue(ENEMY_PARAM_CENTER_DISTANCE_SQR, (enemyAt - centre).DotProduct(enemyAt - centre));
        enemy->parameters->SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR,
                                    (playerAt - centre).DotProduct(playerAt - centre));
    }
    void Frame(float dt)
    {
        // Must come before the update. If the state moves the enemy during it, the parameters keep
        // the earlier distances until the next frame or a call to Place.
        UpdateDistances();
        Machine().Update(dt);
    }
    void Frames(float dt, int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    std::unique_ptr<Player> player;
    std::unique_ptr<DecidingEnemy> enemy;
};
