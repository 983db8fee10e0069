#pragma once
// What the two flying bosses share: the slow drift in the air, the body that
// keeps the player out, the statues that feed the boss (counted dead or
// alive every frame, intercepted at when the player comes near), the
// teleport to the recharge point and the shielded recharge, the count of
// hits that ends in a fade-away or a drive-by, the body particles and the
// ground particles under the tail, and the dust rings of the wing beats.
// The pass boss and the wall boss decide on top of it.

#include "Game/Enemy/Enemy.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/GameElements/GameElementPointer.h"

#include <vector>

class EnemyParticleEffect;
class RippableElement;
class Shockwave;
struct BoneEffectIndexMapping;

class FlyingBoss : public Enemy
{
public:
    static constexpr const char* SENSE_BONE = "bjSpine3";
    static constexpr float BOUNDING_RADIUS = 10.0f;
    // Drift: amplitude and the phase factors of y and z.
    static constexpr float DRIFT_AMPLITUDE = 0.7f;
    // A hit while shielded flashes the shield this long, this large.
    static constexpr float SHIELD_FLASH_TIME = 0.5f;
    // A wing beat raises dust while the ground is less than this below, this far above it.
    static constexpr float WING_DUST_MAX_HEIGHT = 1.0f;
    static constexpr float WING_DUST_LIFT = 0.2f;
    // Behaviour numbers both bosses share; the others each boss gives.
    static constexpr int BEHAVIOUR_IDLE = 0;
    static constexpr int BEHAVIOUR_WAIT = 1;
    static constexpr int BEHAVIOUR_FLY_TO_PLAYER = 2;

    // The behaviour numbers that differ between the bosses.
    struct Behaviours
    {
        int intercept;
        int teleportToRecharge;
        int recharge;
        int driveby;
    };
    // What the statues were found to be this frame.
    struct StatueCount
    {
        int existing = 0;
        int dead = 0;
        bool livingRipped = false;
    };

    ~FlyingBoss() override;

    bool IsUsingSaveData() const override { return true; }
    void Render() override;
    void Reset() override;
    bool RequestAnimation(AnimationId id, bool force) override { return PlayAsCurrentAnimation(id, force); }
    void OnEvent(const GameEvent& event) override;
    bool CheckAdvanceToAttackZone() override { return CheckStartMove(); }
    // Shielded while recharging; while the boss may still heal, never brought to the rippable state.
    void Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
             float strength, bool deathFlag) override;
    void OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position) override;

    // The statue a pointer names, when it is one.
    RippableElement* GetStatue(int index) const;
    StatueCount CountStatues() const;
    // Starts the teleport to the recharge point when healing is allowed and due.
    bool DoRecharge();
    void HandleGroundEffect(float dt);
    // The bone the ground particles rise under, by its name (warned when
    // missing); the name is let go once looked up.
    void FindLowestBone();
    void CreateParticleFx();
    void DestroyParticleFx();
    // The hold-distance request of the decisions; false when that state cannot start.
    bool HoldDistance();
    // A hold-distance request without asking.
    void RequestHoldDistance();
    void FadeAway();

    std::vector<GameElementPointer> statuePointers;
    int numDeadStatues = 0;
    int hitCount = 0;
    Vector3 flyOffset = Vector3::ZERO;
    float flyOffsetTimer = 0.0f;
    EnemyParticleEffect* bodyEffect = nullptr;
    int behaviourState = BEHAVIOUR_IDLE;
    float interceptStatueDistance = 5.0f;
    float drivebyDistance = 10.0f;
    float healthRechargeThresholdInPercent = 0.7f;
    float rechargeTime = 2.0f;
    float rechargeEndTime = 2.0f;
    GameElementPointer rechargePoint;
    bool canHeal = false;
    int lastStatueTeleportedTo = -1;
    float collisionRadius = 1.2f;
    float maxHeightForGroundEffect = 1.5f;
    String lowestBoneName{"bjTail4"};
    int lowestBoneIndex = -1;
    float groundEffectEmitterTime[3] = {0.0f, 0.0f, 0.0f};
    bool currentDustRing1 = false;
    Shockwave* dustRing1 = nullptr;
    Shockwave* dustRing2 = nullptr;

protected:
    FlyingBoss(EnemySettings::EnemyType type, const char* library, int statues, const Behaviours& behaviours,
               MultiParticleSystemEffects::Effects bodyEffectId);

    // The keys both bosses read after their own (and after the enemy's).
    void SerializeBossKeys(Serializer* serializer);
    void SerializeBossSaveData(Serializer* serializer, const char* section, const char* name);
    // The boss's figure from its library: the enemy's creation, the sense
    // bone (warned when missing, also the sense cylinder's) and the names mapped.
    void CreateBossFigure(const char* library, std::span<const AnimationName> names);
    // The decisions both bosses take alike: after an attack hold distance;
    // after an intercept approach; at the recharge point recharge; after it
    // fade away. False for the other behaviours.
    bool AdvanceSharedBehaviour();
    void Drift(float dt);
    // Root motion goes by hand while the boss is aware of the player.
    void RootMotionOff();
    // Moves the boss so that the player stays outside its body, horizontally.
    void KeepPlayerOut();
    void UpdateBodyEffect(float dt, bool emit);
    void UpdateDustRings(float dt);
    // While waiting or approaching, teleports next to the player near a living statue not met last.
    void InterceptAtStatues();
    bool IsShielded() const { return GetCurrentState() == EnemyStateMachine::STATE_RECHARGE; }
    // A shield flash where the hit landed, facing away from the player.
    void AbsorbHit(const Vector3& position);
    // Counts the hit; with the player far and a drive-by possible, starts one. True when it did.
    bool CountHitAndDriveBy(GhostEntityHitType hitType, float damage, const Vector3& position);
    // The third hit fades the boss away; before it, holds distance.
    void FadeAwayAfterThirdHit();
    // Life the recharge gives: the boss's own rule.
    virtual float RechargedLife() const = 0;
    // Whether a hit may not take the life below the symbols' threshold.
    virtual bool ProtectsRippableState() const = 0;
    // A wing beat stamps, and raises a dust ring when the ground is near below.
    void OnWingBeat(bool raiseDust);
    bool IsWingBeat(const AnimationSyncPoint* syncPoint) const;
    bool IsOwnSyncPoint(const AnimationSyncPointInfo* info) const;
    bool IsPaused() const;
    // The world place of the sense-cylinder bone, scaled with the model.
    Vector3 SenseBoneWorldPosition() const;

    Behaviours behaviours;
    MultiParticleSystemEffects::Effects bodyEffectId;
    // The pass boss starts counting anew with a drive-by; the wall boss keeps its count.
    bool clearHitsOnDriveBy = false;
};
