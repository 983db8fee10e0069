#pragma once
// The boss of the pass: it hovers, fights in melee or shoves the player
// away, sweeps through the air when the player keeps his distance, and
// draws its healing from up to five statues in the level; fewer living
// statues, less healing.

#include "Game/Enemy/FlyingBoss.h"

class PassBoss : public FlyingBoss
{
public:
    enum PassBossState
    {
        STATE_IDLE = 0,
        STATE_WAIT = 1,
        STATE_FLY_TO_PLAYER = 2,
        STATE_MELEE = 3,
        STATE_PUSH = 4,
        STATE_DRIVEBY = 5,
        STATE_INTERCEPT = 6,
        STATE_TELEPORT_TO_RECHARGE = 7,
        STATE_RECHARGE = 8,
    };
    static constexpr const char* ANIMATION_LIBRARY = "PassBoss";
    static constexpr int STATUE_COUNT = 5;
    // Odds the next close attack is a blow rather than a shove.
    static constexpr float MELEE_CHANCE = 0.5f;

    static std::span<const AnimationName> AnimationNames();

    PassBoss();

    const char* GetClassName() const override { return "PassBoss"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Update(float dt) override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;
    void Create() override;
    const char* GetBehaviourName() const override;
    bool CheckStartAttack() override { return AdvancePassBossState(); }
    bool CheckStartMove() override { return AdvancePassBossState(); }
    bool CheckAfterHitAction() override;
    bool CheckAfterAttackAction(State, bool) override { return AdvancePassBossState(); }
    bool CheckAdvanceToHitZone() override { return AdvancePassBossState(); }

    // One step of the boss's decisions; true when it requested a state.
    bool AdvancePassBossState();

    PassBossState nextNearAttack = STATE_PUSH;

protected:
    // Half the life always, the other half shared by the living statues.
    float RechargedLife() const override;
    // The boss may not be ripped while it may recharge.
    bool ProtectsRippableState() const override;
};
