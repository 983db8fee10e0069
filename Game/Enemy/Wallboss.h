#pragma once
// The boss of the wall: it hovers, fights in melee, sweeps through the air
// when the player keeps his distance, and draws its strength from up to
// three statues in the level. Each statue's death stuns it, ripping a living
// statue's symbols makes it reel, and while a statue lives it heals at its
// recharge point and cannot be ripped. Particles rise from the ground under
// its tail.

#include "Game/Enemy/FlyingBoss.h"

class Wallboss : public FlyingBoss
{
public:
    enum WallbossState
    {
        STATE_IDLE = 0,
        STATE_WAIT = 1,
        STATE_FLY_TO_PLAYER = 2,
        STATE_MELEE = 3,
        STATE_DRIVEBY = 4,
        STATE_INTERCEPT = 5,
        STATE_TELEPORT_TO_RECHARGE = 6,
        STATE_RECHARGE = 7,
    };
    static constexpr const char* ANIMATION_LIBRARY = "Wallboss";
    static constexpr int STATUE_COUNT = 3;
    // A statue's death stuns for this long.
    static constexpr float STATUE_STUN_TIME = 2.0f;
    // After a drive-by the boss fades away unless ground lies at least this far below.
    static constexpr float MIN_HEIGHT_AFTER_DRIVEBY = 0.8f;
    static constexpr float DRIVEBY_GROUND_SEARCH_UP = 3.0f;
    // A recharge gives this part of the maximum life.
    static constexpr float RECHARGED_LIFE = 0.8f;

    static std::span<const AnimationName> AnimationNames();

    Wallboss();

    const char* GetClassName() const override { return "Wallboss"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Update(float dt) override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;
    void Create() override;
    const char* GetBehaviourName() const override;
    bool CheckStartAttack() override { return AdvanceWallbossState(); }
    bool CheckStartMove() override { return AdvanceWallbossState(); }
    bool CheckAfterHitAction() override;
    bool CheckAfterAttackAction(State ended, bool succeeded) override;
    bool CheckAdvanceToHitZone() override { return AdvanceWallbossState(); }

    // One step of the boss's decisions; true when it requested a state.
    bool AdvanceWallbossState();

    bool statueRipped = false;

protected:
    float RechargedLife() const override { return RECHARGED_LIFE * maxLife; }
    // While a statue lives the boss cannot be ripped.
    bool ProtectsRippableState() const override { return canHeal; }

private:
    // The statues' news: a death stuns, a ripping makes the boss reel.
    void ReactToStatues(const StatueCount& statues);
    bool MayReactToStatue() const;
    void Reel(EnemyHitType hitType);
};
