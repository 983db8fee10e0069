#pragma once
// The enemy that fights by a fixed pattern: it phases away from the player
// or up to him, waits, then shoots its grabbing beam or walks up for a blow,
// and starts over. A hit reaction restarts the pattern.

#include "Game/Enemy/Enemy.h"

class Climber : public Enemy
{
public:
    enum AttackPatterns
    {
        ATTACK_IDLE = 0,
        ATTACK_GRABBER = 1,
        ATTACK_PHASE_AWAY = 2,
        ATTACK_PHASE_NEAR = 3,
        ATTACK_MELEE = 4,
        ATTACK_WALK_TO_PLAYER = 5,
        ATTACK_WAIT_BEFORE_HIT = 6,
    };
    static constexpr const char* ANIMATION_LIBRARY = "Climber";
    static constexpr const char* SOUND_PRESET = "Climber1";
    static constexpr const char* SENSE_BONE = "bjSpine5";
    static constexpr float MODEL_SCALE = 1.15f;
    static constexpr int SOUND_ESCAPE = 64;
    // Closer than this (squared, 3.5 m) the climber walks up after a phase.
    static constexpr float WALK_UP_RANGE_SQR = 12.25f;
    // The pattern's phase distances.
    static constexpr float FIRST_PHASE_AWAY = 5.0f;
    static constexpr float PHASE_AWAY = 4.5f;
    static constexpr float PHASE_NEAR = 2.5f;

    static std::span<const AnimationName> AnimationNames();

    Climber();

    const char* GetClassName() const override { return "Climber"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float dt) override;
    bool RequestAnimation(AnimationId id, bool force) override { return PlayAsCurrentAnimation(id, force); }
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;
    void Create() override;
    void OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position) override;
    bool CheckStartAttack() override;
    bool CheckStartMove() override;
    bool CheckAfterHitAction() override;
    bool CheckAfterAttackAction(State ended, bool succeeded) override;
    bool CheckAdvanceToHitZone() override { return CheckStartMove(); }

    void AdvancePattern();
    void ChooseNewPattern();
    void InterruptPattern() { ChooseNewPattern(); }

    State nextAttack = EnemyStateMachine::STATE_MELEE;
    int attackCounter = 0;
    int climberType = 0;
    AttackPatterns attackPattern = ATTACK_IDLE;

private:
    void Phase(int type, float distance);
    void AfterPhase();
    void WalkingUp();
    void AfterWaiting();
};
