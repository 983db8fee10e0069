#pragma once
// The last boss, fought in the summit level. It does not pick its moves by
// the enemies' attack zones: every hook the enemy base calls when a state has
// run its course goes to one decision that looks at the fight's stage (1
// hovering and invulnerable, 2 strafing and the wind attack, 3 smash and
// lightning behind three weak spots, 4 collapsed) and at the boss's own
// sub-state. Its body is a ring of ten spinning blades round a ghost with two
// claws: capsule skeletons for the swoop and for shots and touches, blades
// driven by a bone animator that reach for a near player and cut him, a snow
// vortex under them, wind and smash particles. The effect objects all summit
// bosses share live in the level's "Particles" cast while the summit level runs.

#include "Game/Enemy/VisualFx/LightningAttackFx.h"
#include "Game/Enemy/WeakSpot.h"
#include "Game/Player/Player.h"
#include "Library/Base/Object.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Sphere.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"

class BoneAnimator;
class FastParticleSystem;
class HelperSkeleton;
class Shockwave;

class SummitBoss : public WeakSpotEnemy
{
public:
    enum BossState
    {
        STATE_IDLE = 0,
        STATE1_SCREAM = 1,
        STATE2_RANDOM_STRAFE = 2,
        STATE2_STRAFE_TO_SWEEP_START = 3,
        STATE2_WINDBLOW_ATTACK = 4,
        STATE2_STRAFE_THROUGH_FREE_SPOTS = 5,
        STATE2_SWEEP_ATTACK = 6,
        STATE3_WAIT = 7,
        STATE3_SMASH_MELEE = 8,
        STATE3_LIGHTNING = 9,
        STATE4_DEAD = 10,
        STATE4_RECOVER = 11,
    };

    // Groups of the hit skeleton's collision objects.
    enum CollisionGroup : unsigned
    {
        COLLISION_NONE = 0,
        COLLISION_RIGHT_ARM = 1,
        COLLISION_LEFT_ARM = 2,
        COLLISION_BODY = 4,
        COLLISION_ALL = 7,
    };

    struct Blade
    {
        Matrix4 oldBladePositions = Matrix4::IDENTITY;
        Matrix4 currentBladePositions = Matrix4::IDENTITY;
        unsigned animIdSpeed = 0;
        unsigned animIdRadius = 0;
        unsigned animIdSelfRotate = 0;
        float originalBladeRadius = 0.0f;
    };

    // Tuning of the boss's particles, one object for every summit boss.
    class ParticleSettings : public Object
    {
    public:
        const char* GetClassName() const override { return "SummitBoss::ParticleSettings"; }
        void Serialize(Serializer* serializer, const char* name) override;

        int maxNumBladeParticles = 200;
        float maxGroundDistance = 50.0f;
        float rotSpeedFactor = 10.0f;
        float centrifugalForce = 0.35f;
        float rotMaxYDist = 5.0f;
        float suckUpFactor = 3.0f;
        float suckUpMaxDistXZ = 1.0f;
        float suckUpMinDistY = -0.5f;
        float suckUpMaxDistY = 1.5f;
        int windSuckParticlesEmitNumber = 100;
        int windBlowParticlesEmitNumber = 100;
        float smashMaxEmitTime = 5.0f;
        float smashEmitRate = 5.0f;
        float smashWaveYOffset = 0.1f;
    };

    static constexpr const char* CLASS_NAME = "SummitBoss";
    static constexpr const char* ANIMATION_LIBRARY = "SummitBoss";
    static constexpr unsigned LEVEL_ID = 12;
    static constexpr int NUM_BLADES = 10;
    static constexpr int NUM_SAFE_SPOTS = 3;
    static constexpr int NUM_HIT_ANIMS = 2;
    static constexpr float BOUNDING_RADIUS = 10.0f;
    static constexpr const char* SENSE_BONE = "bjSpine5";
    static constexpr const char* MOUTH_BONE = "bjJaw";
    static constexpr const char* RIGHT_CLAW_BONE = "bjRightClaw";
    static constexpr const char* LEFT_CLAW_BONE = "bjLeftClaw";
    static constexpr const char* BLADE_INFO_BONE = "bjSliceControl";
    // The last joint of each arm in the hit skeleton (right 0-3, left 4-7).
    static constexpr unsigned LAST_RIGHT_ARM_JOINT = 3;
    static constexpr unsigned LAST_LEFT_ARM_JOINT = 7;
    // Damage of any hit type the boss does not deal.
    static constexpr float UNSUPPORTED_HIT_DAMAGE = 0.2f;
    // The blades cut the player at most this often.
    static constexpr float TOUCH_TIMEOUT = 1.5f;
    // The "en_strafe" loop is heard this far, started this far.
    static constexpr float STRAFE_SOUND_MAX_DISTANCE = 100.0f;
    static constexpr float STRAFE_SOUND_ACTIVATION_DISTANCE = 130.0f;
    // Sounds fired here are not placed: they play at no distance.
    static inline const Vector3 FAR_POSITION{100000.0f, 100000.0f, 100000.0f};

    // Sounds of the boss's set it plays itself.
    static constexpr int SOUND_SCREAM = 82;
    static constexpr int SOUND_HURT = 88;
    static constexpr int SOUND_RECOVER_START = 97;
    static constexpr int SOUND_RECOVER_STOP = 98;
    static constexpr int SOUND_STRAFE = 99;

    SummitBoss();
    ~SummitBoss() override;

    const char* GetClassName() const override { return CLASS_NAME; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    bool CanBeHit() const override;
    bool CanBeSensed(const Ray& ray) const override;
    void Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
             float strength, bool deathFlag) override;
    bool RequestAnimation(AnimationId id, bool loop) override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override
    {
        Enemy::Notify(syncPoint, info);
    }
    void FinishingMoveStarted() override {}
    bool SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const override;
    bool OnStateUpdate(State) override { return false; }
    void ComputeShaderValues(float& brightness, float& opacityFactor, float& third) override;
    void Create() override;
    void Destroy() override;
    void DoRender() override;
    void OnDeath(bool deathFlag) override;
    void OnHit(GhostEntityHitType hitType, float damage, float physicalTime, const Vector3& position) override;
    bool CheckStartAttack() override { return AdvanceBossState(); }
    bool CheckStartMove() override { return AdvanceBossState(); }
    bool CheckAfterHitAction() override { return true; }
    bool CheckAfterAttackAction(State, bool) override { return AdvanceBossState(); }
    bool CheckAdvanceToAttackZone() override { return CheckStartMove(); }
    bool CheckAdvanceToHitZone() override { return AdvanceBossState(); }
    void OnWeakSpotDeath(WeakSpot* spot) override;
    void OnAllWeakSpotsDestroyed() override;
    void OnScriptMessage(const String& message) override;
    void RestoreSymbols() override { symbolsRipped = false; }
    // The stage and the boss's own sub-state, e.g. "2 wind blow".
    const char* GetBehaviourName() const override;

    // The shared effects: made when the summit level starts, gone when it ends.
    static void OnLevelInit();
    static void OnLevelExit();
    // The damage of one of the boss's attacks on the player.
    static float GetPlayerDamage(Enemy* enemy, Player::HitType hitType);

    // The fight (stages and decisions).
    void SetStage(unsigned stage);
    bool AdvanceBossState();
    bool AdvanceStage1();
    bool AdvanceStage2();
    bool AdvanceStage3();
    bool AdvanceStage4();
    void StartAttack();
    void StartLightningAttack();
    bool ShouldStartAttack() const;
    // Whether the target lies within 4 of the player.
    bool ShouldSwoop(const Vector3& target) const;
    Vector3 GetSwoopTarget() const;
    float GetIdleTime() const;
    Vector3 CalcSweepStart() const;
    // The spot nearest the player is taken, the others are free, in their
    // order. Spots naming no element are left out: the count of free spots
    // found (a lone free spot is given twice; none leaves the arguments).
    int GetFreeSafeSpots(Vector3& first, Vector3& second, Vector3* occupied) const;
    void SetStage2StartPosition();
    void MoveToOrigin(float dt);
    void CheckStageSwitch();

    // Body, blades and effects.
    void SetCollision(unsigned groups);
    void ChangeMeshVisibility(bool body, bool blades);
    Sphere GetVisualBoundingSphere() const;
    bool SegmentIntersectsBoundingSphere(const Vector3& from, const Vector3& to, Vector3* hit) const;
    void UpdateBlades(float dt);
    void TestCollision(float dt);
    void OnPlayerTouchedBoss();
    static void EmitParticles(FastParticleSystem* system, float amount);
    void UpdateWindParticles(float dt);
    void UpdateSmashParticles(float dt);
    void UpdateSnowVortex(float dt);
    void DoRenderModel();

    // Hits, wounds and safe zones.
    void OnInvulnerableHit(GhostEntityHitType hitType, const Vector3& position);
    void UpdateOverlays(float dt);
    bool AreOverlaysPlaying() const;
    void StopOverlays();
    bool IsStuck() const;
    void AdjustSafeZonePositions();
    void ResetSafeZonePositions();
    void SetSafeZonePos(unsigned index, const Vector3& position);
    // The first element a safe spot names, or null.
    GameElement* GetSafeSpotElement(unsigned index) const;

    unsigned currentStage = 1;
    BossState currentState = STATE_IDLE;
    BoneAnimator* boneAnimator = nullptr;
    unsigned numRandomStrafes = 0;
    bool wasHitWhileStrafe = false;
    bool waitingForStage3 = false;
    GameElementPointer safeSpots[NUM_SAFE_SPOTS];
    Vector3 safeSpotsOriginalPos[NUM_SAFE_SPOTS] = {Vector3::ZERO, Vector3::ZERO, Vector3::ZERO};
    float randomStrafeIdleTimeBase = 1.5f;
    float randomStrafeIdleTimeVariance = 0.7f;
    float afterSweepIdleTime = 3.0f;
    float afterSweepIdleTimeVariance = 1.0f;
    float moveSpeedWait3 = 0.0f;
    float attackProp = 0.8f;
    HelperSkeleton* swoopSkeleton = nullptr;
    HelperSkeleton* hitSkeleton = nullptr;
    Vector3 stage1PositionOffset = Vector3::ZERO;
    Blade blades[NUM_BLADES];
    Fader bladesFader{1.0f};
    unsigned numHits = 0;
    float timeSinceLastHit = 99.0f;
    float ignoreHitsTimer[NUM_HIT_ANIMS] = {-1.0f, -1.0f};
    // Written by the aiming test, a query.
    mutable unsigned hitJointIndex0 = 0;
    mutable unsigned hitJointIndex1 = 0;
    Fader activeFader{1.0f};
    Fader bladeRadiusFader{1.0f};
    float movePlayerAwayTimer = -1.0f;
    float movePlayerAwayDistance = 0.0f;
    float probabilityLightningAfterSmash = 0.5f;
    float touchTimeout = 0.0f;
    LightningAttackFx lightningFx;
    int mouthBoneIndex = -1;
    float smashHitGroundTime = 0.0f;
    bool smashWaveStarted = false;

    static inline ParticleSettings* particleSettings = nullptr;
    static inline FastParticleSystem* bladesParticles = nullptr;
    static inline FastParticleSystem* windSuckParticles = nullptr;
    static inline FastParticleSystem* windBlowParticles = nullptr;
    static inline FastParticleSystem* smashParticles = nullptr;
    static inline Shockwave* smashWave = nullptr;
    static inline Shockwave* lightningWave = nullptr;
    static constexpr const char* hitAnimNames[NUM_HIT_ANIMS] = {"woundedLeft", "woundedRight"};
    static constexpr float bladeRotationSpeeds[NUM_BLADES] = {0.6654f, 0.6654f, 0.8123f, 0.8123f, 0.9238f,
                                                              0.9238f, 0.6343f, 0.6343f, 0.6891f, 0.8993f};
    // The cast members' names, in the order they are made.
    static constexpr const char* PARTICLES_CAST = "Particles";
    static constexpr const char* SETTINGS_MEMBER = "SummitBoss|ParticleSettings";
    static constexpr const char* BLADES_MEMBER = "SummitBoss|BladesSnowParticles";
    static constexpr const char* WIND_SUCK_MEMBER = "SummitBoss|WindSuckParticles";
    static constexpr const char* WIND_BLOW_MEMBER = "SummitBoss|WindBlowParticles";
    static constexpr const char* SMASH_MEMBER = "SummitBoss|SmashParticles";
    static constexpr const char* SMASH_WAVE_MEMBER = "SummitBoss|SmashWave";
    static constexpr const char* LIGHTNING_WAVE_MEMBER = "SummitBoss|LightningWave";

private:
    void BuildBody();
    void DestroyBody();
    void RequestIdle(float seconds, bool facePlayer, bool restart);
    void RequestStrafe(const Vector3& center, bool throughPoints, const Vector3& point0, const Vector3& point1,
                       bool restart);
    void TurnToPlayer(float dt);
    // The end of the strafe through the free spots: the swoop at the player, or a pause.
    void SwoopOrIdle();
    void SendEvent(int type);

    // What the boss reads of, and tells, its running states (no such state
    // running: nothing is told, the queries answer no).
    void CancelRunningStrafe();
    bool IsRunningSmashStuck() const;
    void TellRunningSmashHitWhileStuck();
    bool GetRunningSmashGroundHit(Vector3& position) const;
    void GetRunningWindStrengths(float& suck, float& blow) const;
    // Whether the running lightning strikes now; the aim is left as it is otherwise.
    bool GetRunningLightningStrike(Vector3& aim) const;
};
