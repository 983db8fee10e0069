#pragma once
// The simplest enemy: a ghost that walks on the ground towards the player
// and alternates melee blows with the hold attack, and that fades out and
// teleports away once it has taken or dealt enough damage.

#include "Game/Enemy/Enemy.h"

#include <span>

class Farmer : public Enemy
{
public:
    static constexpr const char* ANIMATION_LIBRARY = "Farmer";
    static constexpr const char* SOUND_PRESET = "Farmer1";
    static constexpr const char* SENSE_BONE = "bjSpine3";
    static constexpr float MODEL_SCALE = 1.15f;
    // Character sounds of the flight on a hit and of the scream sync point.
    static constexpr int SOUND_FLEE = 64;
    static constexpr int SOUND_SCREAM = 82;
    // The event a failed tutorial hold sends the farmer's scripts.
    static constexpr int TUTORIAL_HOLD_FAILED = 0x8000;

    // The names of the farmer's library by animation id; the walk has two.
    static std::span<const AnimationName> AnimationNames();

    Farmer();

    const char* GetClassName() const override { return "Farmer"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float dt) override;
    bool RequestAnimation(AnimationId id, bool force) override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;
    void Create() override;
    void Destroy() override;
    void OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position) override;
    bool CheckStartAttack() override;
    bool CheckStartMove() override;
    bool CheckAfterHitAction() override;
    bool CheckAfterAttackAction(State ended, bool succeeded) override;
    bool CheckAdvanceToHitZone() override;

    void SetNextStandardAttack();
    // The animation ids with the names of the farmer's library.
    void MapAnimations();

    float lastVisibleTimeForHoldAttack = 2.0f;
    State nextAttack = EnemyStateMachine::STATE_MELEE;
    int attackCounter = 0;
    bool useHoldAttackOnly = false;

private:
    bool TakenTooMuchDamage() const;
    EnemyHoldStateSwitchInfo* MakeHoldInfo() const;
    void HoldDistance();
};
