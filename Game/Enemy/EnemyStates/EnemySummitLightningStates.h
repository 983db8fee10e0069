#pragma once
// The summit boss's lightning (claws raised, two seconds of aim at the
// player, then a strike at the aimed point) and its death: the recovery loop
// that tells the level script the boss is dead and, after the final-kill
// timeout, hands back to the boss, which recovers.

#include "Game/Enemy/EnemyStates/EnemyBaseState.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Color.h"

class EnemyLightningSummitState : public EnemyBaseState
{
public:
    enum SubState
    {
        SUBSTATE_PREPARE = 0,
        SUBSTATE_HOLD = 1,
        SUBSTATE_ATTACK = 2,
    };
    // The aim follows the player for this long, over prepare and hold together.
    static constexpr float AIM_TIME = 2.0f;
    // Seconds into the attack animation at which the bolt strikes.
    static constexpr float STRIKE_TIME = 0.5f;
    static constexpr float PREPARE_SHAKE = 3.0f;
    static constexpr float STRIKE_SHAKE = 10.0f;
    static constexpr float EXIT_SHAKE_FADE = 0.5f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "EnemyLightningSummitState"; }
    // Only with the player within the class's push range.
    bool CheckCanStart() override;
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters parameters) override;

    int subState = SUBSTATE_PREPARE;
    float timer = 0.0f;
    float strikeTime = 0.0f;
    bool strikeDone = false;
    float prepareTime = 0.0f;
    float holdScaleFactor = 1.5f;
    Vector3 aimPosition = Vector3::ZERO;
    float hitRadius = 3.0f;
    Color flashColor{1.0f, 1.0f, 1.0f, 0.8f};

private:
    void NextPhase();
    void Strike();
};

class SummitBossDeathState : public EnemyBaseState
{
public:
    // Seconds in the recovery loop before the script hears of the death.
    static constexpr float DEAD_EVENT_TIME = 5.0f;

    using EnemyBaseState::EnemyBaseState;
    const char* GetStateName() const override { return "SummitBossDeathState"; }
    void Init(StateSwitchParameters parameters) override;
    bool Update(float dt) override;
    void Exit(StateSwitchParameters) override {}

    bool deathStateEventSent = false;
    float deathTime = 0.0f;
};
