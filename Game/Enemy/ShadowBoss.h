#pragma once
// The boss of the shadow level, fought in three stages. In the first it
// cannot be hurt: it walks at the player and swings, and a swing that runs
// into one of the arena's barriers breaks it and its two nearest. With every
// barrier hit it vanishes and comes back to look, swing or shoot a fan of
// seven shots; hits heal it, every fifth stuns it and lays its three weak
// spots open. With the third spot gone it crouches at a fixed place a quarter
// larger, leaps from corner to corner and shoots crouched until it dies.

#include "Game/Enemy/WeakSpot.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Math/Vector3.h"

#include <span>

class CollisionObject;
class CollisionShape;
class DestructableBarrier;
class ShadowBossRangedWeapon;
class Shockwave;

// An anchor the melee trail's particles leave from: only its place and turn count.
class EnemyParticleEmitter : public GameElement
{
public:
    const char* GetClassName() const override { return "EnemyParticleEmitter"; }
    void Update(float) override {}
    void Render() override {}
};

class ShadowBoss : public WeakSpotEnemy
{
public:
    // The boss's own sub-state, over the enemy state machine.
    enum State
    {
        STATE_IDLE = 0,
        STATE1_LOOKAT_PLAYER = 1,
        STATE1_WALK_TO_PLAYER = 2,
        STATE1_MELEE_ATTACK_PLAYER = 3,
        STATE1_TELEPORT_TO_ORIGIN = 4,
        STATE2_LOOKAT_PLAYER = 5,
        STATE2_SHOOT_AT_PLAYER = 6,
        STATE2_STUNNED = 7,
        STATE2_MELEE_ATTACK_PLAYER = 8,
        STATE3_JUMP_FRENZY = 9,
        STATE3_SHOOT_AT_PLAYER = 10,
    };

    static constexpr const char* ANIMATION_LIBRARY = "Shadowboss";
    static constexpr const char* SOUND_PRESET = "ShadowBoss";
    static constexpr const char* SENSE_BONE = "bjSpine5";
    static constexpr int NUM_BARRIERS = 8;
    static constexpr int NUM_MELEE_EMITTERS = 3;
    static constexpr float BOUNDING_RADIUS = 10.0f;
    // Half width and depth, half height of the box that keeps the player out.
    static constexpr float COLLISION_RADIUS = 0.5f;
    static constexpr float COLLISION_HEIGHT = 3.0f;
    static constexpr float COLLISION_MARGIN = 0.1f;
    // Life a hit of the first two stages gives back, and the third stage's start gives.
    static constexpr float RESTORED_LIFE = 10.0f;
    static constexpr int HITS_BEFORE_STUNNED = 5;
    // Hits without an attack of its own after which the boss shoots at once.
    static constexpr int HITS_BEFORE_SHOOTING = 2;
    static constexpr float STUN_TIME = 20.0f;
    // The first stun lasts until a weak spot dies.
    static constexpr float ENDLESS_STUN_TIME = 100000000.0f;
    static constexpr float LOOK_TIME = 2.0f;
    static constexpr float LOOK_TIME_AFTER_SHOT = 2.7f;
    // Where the third stage is fought from, how the boss is turned there (degrees) and how large.
    static constexpr Vector3 STAGE3_POSITION{45.7579613f, -23.0425587f, 40.8504906f};
    static constexpr float STAGE3_ANGLE = 160.360306f;
    static constexpr float STAGE3_SCALE = 1.25f;
    // The swing's ray into the barriers: along the facing times this, this long, hits nearer than the reach.
    static constexpr float BARRIER_RAY_AHEAD = 2.5f;
    static constexpr float BARRIER_RAY_LENGTH = 2.0f;
    static constexpr float BARRIER_REACH = 2.0f;
    static constexpr float BARRIER_SHAKE = 1.0f;
    static constexpr float BARRIER_SHAKE_TIME = 3.0f;
    // A stomp shakes the screen fully at the boss, not at all this far away.
    static constexpr float STOMP_RANGE = 10.0f;
    static constexpr float STOMP_SHAKE_TIME = 0.5f;
    // The rings start this far above the ground.
    static constexpr float WAVE_LIFT = 0.3f;
    // A hit in the first stage flashes the shield this long.
    static constexpr float SHIELD_IMPACT_TIME = 0.5f;
    // The melee trail: its anchors start ahead, step forward now and then, for a while.
    static constexpr float MELEE_TRAIL_AHEAD = 1.2f;
    static constexpr float MELEE_TRAIL_TIME = 3.0f;
    static constexpr float MELEE_TRAIL_STEP = 0.5f;
    static constexpr float MELEE_TRAIL_STEP_TIME = 0.15f;
    static constexpr float MELEE_TRAIL_FIRST_STEP = 0.5f;
    // Character sounds.
    static constexpr int SOUND_WEAKSPOT_DESTROYED = 6;
    static constexpr int SOUND_BARRIER_HIT = 15;
    static constexpr int SOUND_STOMP = 16;
    static constexpr int SOUND_STUN_STARTED = 24;
    static constexpr int SOUND_STUN_ENDED = 25;

    // The boss's names for the animation ids ("wounded" for the hits until the third stage).
    static std::span<const AnimationName> AnimationNames();

    ShadowBoss();
    ~ShadowBoss() override;

    const char* GetClassName() const override { return "ShadowBoss"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    bool CanBeHit() const override;
    bool CanBeSensed(const Ray& ray) const override;
    void Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
             float strength, bool deathFlag) override;
    bool RequestAnimation(AnimationId id, bool force) override { return PlayAsCurrentAnimation(id, force); }
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;
    void StunEnemy(float seconds, bool playStunned) override;
    void OnTeleportFinish() override { currentState = STATE_IDLE; }
    void Create() override;
    void Destroy() override;
    EnemyRangedWeapon* GetRangedWeapon() override;
    void DoRender() override;
    void OnDeath(bool deathFlag) override;
    void OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position) override;
    bool CheckStartAttack() override { return AdvanceState(currentStage); }
    bool CheckStartMove() override { return AdvanceState(currentStage); }
    bool CheckAfterHitAction() override;
    bool CheckAfterAttackAction(EnemyStateMachine::State ended, bool hitPlayer) override;
    bool CheckAdvanceToAttackZone() override { return CheckStartMove(); }
    bool CheckAdvanceToHitZone() override { return AdvanceState(currentStage); }
    void OnAttackAction(EnemyStateMachine::State state) override;
    void OnWeakSpotDeath(WeakSpot* spot) override;
    void OnAllWeakSpotsDestroyed() override { SetStage(3); }
    // The stage and the boss's own sub-state, as "STAGE SUB-STATE".
    const char* GetBehaviourName() const override;

    // One step of the boss's decisions in the stage; true when it requested a state.
    bool AdvanceState(int stage);
    bool AdvanceStage1();
    bool AdvanceStage2();
    bool AdvanceStage3();
    void SetStage(int stage);
    // The swing's test against the barriers; true when one was hit.
    bool CheckRunIntoBarrier();
    // The barrier a slot names, when it is one; null otherwise.
    DestructableBarrier* GetBarrier(int slot) const;
    // Every named barrier has been hit (true without barriers).
    bool AllBarriersHit() const;
    void HandleStomp();
    void InitializeMeleeParticles();
    void AddMeleeParticles();
    void UpdateMeleeParticles(float dt);
    void RemoveMeleeParticles();
    void RenderMeleeParticles();
    // A shield flash where the first stage's hit landed, facing away from the player.
    void OnInvulnerableHit(GhostEntityHitType hitType, const Vector3& position);
    // The running state is the stage-2 hit state.
    bool IsInStage2Hit() const;

    GameElementPointer barrierPointers[NUM_BARRIERS];
    int hitBoneIdx = 0;
    bool wasInHitState = false;
    EnemyParticleEmitter meleeParticleEmitter[NUM_MELEE_EMITTERS];
    float moveForwardTimer = MELEE_TRAIL_FIRST_STEP;
    bool meleeParticlesInitialized = false;
    GameElementPointer meleeParticleSystem1;
    GameElementPointer meleeParticleSystem2;
    float meleeParticleTimer = -1.0f;
    CollisionObject* collisionObject = nullptr;
    CollisionShape* collisionShape = nullptr;
    float collisionRadius = COLLISION_RADIUS;
    float collisionHeight = COLLISION_HEIGHT;
    bool firstTimeBarrierHit = false;
    int currentStage = 1;
    State currentState = STATE_IDLE;
    ShadowBossRangedWeapon* rangedWeapon = nullptr;
    int hitCounterStage2 = 0;
    int hitCounterWithoutDoingAttack = 0;
    int necessaryHitsBeforeStunned = HITS_BEFORE_STUNNED;
    bool isStunned = false;
    Shockwave* smashWave = nullptr;
    Shockwave* landWave = nullptr;
    Shockwave* rangedAttackHitWave = nullptr;

private:
    // The boss's box follows it unless that would push it into the player.
    void KeepOutOfPlayer();
    void DestroyCollision();
    void SetRootMotionExtraction(bool on);
    void SetHitAnimations(const char* name);
    // The idle of the decisions: a look at the player for the time.
    void RequestLook(float seconds, bool restart);
    // The melee when it can start; false otherwise.
    bool MeleeIfPossible();
    void HitBarrier(DestructableBarrier* barrier, bool struck);
    void SetBigBossNear(bool on) const;
};
