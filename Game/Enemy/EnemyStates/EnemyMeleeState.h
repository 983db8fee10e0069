#pragma once
// The two close attacks every enemy owns: a timed heavy swing that hits a
// player still in reach when it lands, and the grab that seizes the player,
// who then fights it off while the enemy waits.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

class EnemyMeleeState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_HIT = 1,
        SUBSTATE_POST = 2,
        SUBSTATE_MISSED = 3,
    };
    static constexpr float ATTACK_PHYSICAL_TIME = 0.5f;
    // A player this near and beside the enemy is hit even out of the swing's front.
    static constexpr float BESIDE_RANGE = 0.5f;
    static constexpr float TWO_ACTIVE_DAMAGE_FACTOR = 0.55f;
    static constexpr float MORE_ACTIVE_DAMAGE_FACTOR = 0.4f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyMeleeState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    // Whether the swing landing now reaches the player.
    bool PlayerInReach() const;

    SubState subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
    bool hitFromBack = false;
};

class EnemyHoldState : public EnemyBaseState
{
public:
    static constexpr float HOLD_PHYSICAL_TIME = 0.2f;
    static constexpr float SOUND_FADE_TIME = 0.5f;

    using EnemyBaseState::EnemyBaseState;
    ~EnemyHoldState() override;
    const char* GetStateName() const override { return "EnemyHoldState"; }
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;
    void OnEvent(const EnemyStateEvent& event) override;

    float timer = 0.0f;
    bool hasStartedHoldState = false;
    float playerStartHealth = 1.0f;
    bool tutorialMode = false;

private:
    void FaceAndKeepDistance(float dt);
};
