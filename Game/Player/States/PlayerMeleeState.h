#pragma once
// A combo of up to three ice-pick strikes (first, left slash, right slash).
// Each strike runs through preparation, action and after-phase timed from its
// own length; during the action a horizontal line toward the pick's tip hits
// enemies and smashable props, and a pick that meets a wall in front recoils.
// A hit on an enemy stops the figure for a moment (the hit-stop).

#include "Game/Gameplay/GhostEntity.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/States/PlayerBaseState.h"

class Enemy;

class PlayerMeleeState : public PlayerBaseState
{
public:
    enum SubState
    {
        SUBSTATE_INIT_ACTION = 0,
        SUBSTATE_PREACTION = 1,
        SUBSTATE_ACTION = 2,
        SUBSTATE_POSTACTION = 3,
        SUBSTATE_RECOILED = 4,
    };

    // The timing of one strike kind.
    struct Strike
    {
        PlayerAnimationController::AnimationId animation;
        float length;
        float preparation;
        float action;
    };

    static constexpr int MAX_STRIKES = 3;
    static constexpr int MAX_HIT_ENEMIES = 3;
    static constexpr float HIT_STOP_TIME = 0.2f;
    // The after-phase ends this much before the strike's length.
    static constexpr float POSTACTION_SHORTENING = 0.5f;
    static constexpr float STICK_AT_REST = 0.3f;
    static constexpr float SNAP_RANGE = 1.5f;
    static constexpr float HIT_HEIGHT = 1.0f;
    static constexpr float HURTING_OBJECT_DAMAGE = 0.05f;
    static constexpr int ACTION_RUN_PRESSED = 85;

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters parameters) override;
    void Update(float dt) override;

    // The strike that would start now.
    Strike CurrentStrike() const;
    bool IsEnemyAlreadyHit(Enemy* enemy) const;
    void MarkEnemyAlreadyHit(Enemy* enemy);

    float timer = 0.0f;
    bool leftSlash = false;
    SubState subState = SUBSTATE_INIT_ACTION;
    int rHandBoneIndex = -1;
    int headBoneIndex = -1;
    bool shouldHitAgain = false;
    bool inHitFrenzy = false;
    GhostEntityReference hitEnemies[MAX_HIT_ENEMIES];
    bool hitEnemy = false;
    bool hitSmashable = false;
    unsigned hitCounter = 0;
    float hitHoldTimer = 0.0f;
    float backupAnimSpeed = 0.0f;
    float minimumMeleeStateTimer = 0.3f;
    bool pressedRun = false;

private:
    void StartStrike();
    void BeginNextStrike();
    void TurnPlayerOnStartHit(float dt);
    void TurnPlayerToDirection(float dt, const Vector3& stick);
    void TestForHit();
    bool TestForEnemyHit(bool& enemyWasHit, Vector3& point);
    void StartRecoil();
    void ClearHitEnemies();
    // The speed that stretches a clip of that length over the time; 1 when either is not above 0.
    static float SpeedToSpan(float clipLength, float time);
};
