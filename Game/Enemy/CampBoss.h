#pragma once
// The boss of the camp: fought in three stages chosen by its remaining life.
// In the first it walks or teleports up to the player for a blow and fades
// away; in the second it keeps its distance, phases closer and brings its
// two minions back once after they have been dead a while; in the third it
// brings them back once more and calls lightning down where the player
// stood. A box round it keeps it out of the player, and while it strikes
// the screen darkens and its light follows the bolts.

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/VisualFx/LightningAttackFx.h"
#include "Game/Enemy/WeakSpot.h"
#include "Library/GameElements/GameElementPointer.h"

class CollisionObject;
class CollisionShape;
class EnemyRespawnMinionsState;
class Shockwave;

class CampBoss : public Enemy, public WeakSpotListener
{
public:
    // The player-facing stage is the number after STATE.
    enum BossState
    {
        STATE_IDLE = 0,
        STATE1_WAIT = 1,
        STATE1_MOVE_CLOSER = 2,
        STATE1_MELEE = 3,
        STATE1_TELEPORT_TO_PLAYER = 4,
        STATE1_TELEPORT_AWAY_FROM_PLAYER = 5,
        STATE2_HOLD_DISTANCE = 6,
        STATE2_PHAZE_CLOSER = 7,
        STATE2_WALK_CLOSER = 8,
        STATE2_MELEE = 9,
        STATE2_RESPAWN_MINIONS = 10,
        STATE2_TELEPORT_AWAY_FROM_PLAYER = 11,
        STATE3_HOLD_DISTANCE = 12,
        STATE3_MOVE_CLOSER = 13,
        STATE3_MELEE = 14,
        STATE3_TELEPORT_AWAY_FROM_PLAYER = 15,
        STATE3_RESPAWN_MINIONS = 16,
        STATE3_LIGHTNING = 17,
        BOSS_STATE_COUNT = 18,
    };
    static constexpr const char* ANIMATION_LIBRARY = "Campboss";
    static constexpr const char* SOUND_PRESET = "CampBoss";
    static constexpr const char* SENSE_BONE = "bjSpine5";
    static constexpr const char* RIGHT_HAND_BONE = "bjRightHand";
    static constexpr const char* LEFT_HAND_BONE = "bjLeftHand";
    static constexpr float MODEL_SCALE = 1.15f;
    static constexpr float BOUNDING_RADIUS = 10.0f;
    static constexpr float COLLISION_MARGIN = 0.1f;
    // Life ratios below which the second and the third stage begin.
    static constexpr float SECOND_STAGE_LIFE = 0.8f;
    static constexpr float THIRD_STAGE_LIFE = 0.5f;
    // Squared distances: walk up in the first stage, walk up instead of striking
    // in the third, strike after a hit only from farther.
    static constexpr float WALK_UP_RANGE_SQR = 9.0f;
    static constexpr float STRIKE_MIN_RANGE_SQR = 6.25f;
    static constexpr float STRIKE_AFTER_HIT_RANGE_SQR = 12.25f;
    static constexpr float PHASE_TARGET_DISTANCE = 1.5f;
    // The lightning effect lets the bolts come down this long into the attack.
    static constexpr float EFFECT_STRIKE_TIME = 0.4f;
    // A walk's sync points hand over to a taunt this often (the enemy base never taunts).
    static constexpr float TAUNT_CHANCE = 0.25f;
    static constexpr float LAND_RING_LIFT = 0.3f;

    static std::span<const AnimationName> AnimationNames();

    CampBoss();
    ~CampBoss() override;

    const char* GetClassName() const override { return "CampBoss"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Update(float dt) override;
    void Reset() override;
    void Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
             float strength, bool deathFlag) override;
    bool RequestAnimation(AnimationId id, bool force) override { return PlayAsCurrentAnimation(id, force); }
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;
    void Create() override;
    void Destroy() override;
    // Drawn at once (outside the enemy pass), the boss draws its bolts and
    // rings after its figure as the enemy pass would.
    void Render() override;
    void DoRender() override;
    void OnDeath(bool deathFlag) override;
    // While it summons or strikes a hit only shows particles.
    void OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position) override;
    bool CheckStartAttack() override;
    bool CheckStartMove() override;
    bool CheckAfterHitAction() override;
    bool CheckAfterAttackAction(State ended, bool succeeded) override;
    bool CheckAdvanceToAttackZone() override { return CheckStartMove(); }
    bool CheckAdvanceToHitZone() override;
    virtual void DoRenderModel();

    // True when a named minion exists and lives.
    bool IsMinionAlive() const;
    void SetStage(int stage);
    void CheckForNextStage();
    // One step of the boss's decisions; true when it requested a state.
    bool AdvanceCampBossState();
    bool AdvanceStage0();
    bool AdvanceStage1();
    bool AdvanceStage2();
    EnemyRespawnMinionsState* GetRespawnState() const;

    int currentStage = 0;
    BossState currentState = STATE_IDLE;
    CollisionObject* collisionObject = nullptr;
    CollisionShape* collisionShape = nullptr;
    float collisionRadius = 0.5f;
    float collisionHeight = 3.0f;
    bool firstTimeUpdate = false;
    GameElementPointer firstMinion;
    GameElementPointer secondMinion;
    bool climbersSpawnedInStage2 = false;
    bool climbersSpawnedInStage3 = false;
    float respawnTimer = 0.0f;
    float respawnTime = 15.0f;
    bool canRespawnEnemies = false;
    LightningAttackFx lightningFx;
    Shockwave* lightningWave = nullptr;
    Shockwave* landWave = nullptr;

private:
    static Enemy* Resolve(const GameElementPointer& pointer);
    void CollectMinions();
    void CountDownToRespawn(float dt);
    // Turns the box to the player and follows the boss with it, unless that
    // puts it into the player: then the boss goes back where the box was.
    void KeepOutOfPlayer();
    void UpdateLightningFx(float dt);
    // True when Render draws the figure itself rather than queueing it for the enemy pass.
    bool DrawsItselfNow() const;
    void RenderEffects();
    void RemoveCollisionFromWorld();
    // The requests the decision tables share.
    void RestartIdle(float seconds);
    void HoldDistance();
    void PhaseCloser();
    void FadeAway();
    void StrikeLightning(Shockwave* impactRing);
    bool MayStartMelee() const;
    float PlayerDistanceSqr() const;

    bool collisionInWorld = false;
};
