#pragma once
// The base of every hostile ghost: an animated character placed in a level
// that is also a ghost entity. It owns its state machine, animation and sound
// controllers, parameter table with presets and scripts, registers with the
// enemy manager and runs once a frame a fixed order of bookkeeping,
// perception, state-machine update and ghost update.

#include "Game/Character/Character.h"
#include "Game/Enemy/EnemyAnimationController.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyStateMachine.h"
#include "Game/Gameplay/Counter.h"
#include "Game/Gameplay/GhostEntity.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Graphics/3d/RepositionableObject.h"
#include "Library/Util/Color.h"
#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"
#include "Library/Util/String.h"

#include <span>

class CharacterSoundController;
class EnemyParameters;
class EnemyParametersPresets;
class EnemyParticleEffect;
class EnemyPath;
class EnemyRangedWeapon;
class EnemyWalkAreas;
class PropAttributes;
class Scripts;
template <class P, class S> class ParametersWithPresets;

class Enemy : public Character, public RepositionableObject, public GhostEntity, public AnimationSyncListener
{
public:
    using State = EnemyStateMachine::State;
    using AnimationId = EnemyAnimationController::AnimationId;

    // Status bit of enemies drawn in the enemy pass of the sensing view: a bit
    // of its own, since the shadow pass sets STATUS_RENDERING_SHADOW on every
    // caster it draws, and an enemy drawn into its shadow must draw.
    static constexpr unsigned STATUS_ENEMY_PASS = 0x100000;
    static_assert((STATUS_ENEMY_PASS & (STATUS_RENDERING_SHADOW | DEFAULT_STATUS)) == 0);
    // Character types that have a model.
    static constexpr int MAX_CHARACTER_TYPE = 30;
    // Seconds over which the ambience and music redemption volumes return after a death.
    static constexpr float REDEMPTION_VOLUME_RETURN_TIME = 1.0f;
    // Sound preset of an enemy whose own preset is unknown.
    static constexpr const char* FALLBACK_SOUND_PRESET = "Farmer1";
    static constexpr const char* GHOST_TECHNIQUE = "GhostShader";
    // Values of playerPositionRelative.
    static constexpr int PLAYER_POSITION_IN_FRONT = 0;
    static constexpr int PLAYER_POSITION_BEHIND = 1;

    explicit Enemy(EnemySettings::EnemyType type = EnemySettings::ENEMY_UNKNOWN, const char* animLibraryName = "",
                   const char* soundPresetName = FALLBACK_SOUND_PRESET);
    ~Enemy() override;

    const char* GetClassName() const override { return "Enemy"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void SetActive(bool on) override;
    void SetEnabled(bool on) override;
    // Hands the event to the scripts.
    void OnEvent(const GameEvent& event) override;
    Fader* GetFader() override { return &fader; }
    Parameters* GetParameters() override;
    Counter* GetCounter() override { return &counter; }
    Scripts* GetScripts() override { return script; }
    GrannyModel* GetModel() override { return model; }
    GrannyModel* GetModel() const { return model; }
    void OverrideShadowColor(Color& color) const override;
    float GetOrientationAngleY() const override;
    // Tells the animation and sound controllers.
    void OnParametersChanged() override;

    virtual EnemySettings::EnemyType GetType() const { return type; }
    // A boss's own stage of its fight, by name, for the run account; none for the others.
    virtual const char* GetBehaviourName() const { return nullptr; }
    virtual void Render2d();
    bool CanBeHit() const override;
    bool CanBeSensed(const Ray& ray) const override;
    void Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType hitType,
             float strength, bool deathFlag) override;
    // False: the enemy classes map the identifiers to their animation controller.
    virtual bool RequestAnimation(AnimationId, bool) { return false; }
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override {}
    virtual void StunEnemy(float seconds, bool playStunned);
    virtual void OnTeleportFinish() {}
    virtual void FinishingMoveStarted();
    // True when the request was recorded.
    virtual bool SetState(State state, EnemyStateSwitchInfo* info);
    virtual bool RequestTurn(float dt, const Vector3& target);
    virtual void HasBeenHitByRangedProjectile() {}
    Vector3 GetEntityPosition() const override;
    Quaternion GetEntityRotation() const override { return GetRotation(); }
    Vector3 GetEntityBasePosition() const override { return GetPosition(); }
    void SetEntityBasePosition(const Vector3& position) override { SetPosition(position); }
    bool SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const override;
    bool SphereIntersectsEntity(const Sphere& sphere) const override;
    // True when the enemy class handled the state's frame itself.
    virtual bool OnStateUpdate(State) { return false; }
    virtual void ComputeShaderValues(float& brightness, float& opacityFactor, float& third);
    virtual void Create();
    virtual void Destroy();
    virtual bool ShouldTaunt(float) { return false; }
    virtual EnemyRangedWeapon* GetRangedWeapon() { return nullptr; }
    virtual void DoPreRender() {}
    virtual void DoRender();
    virtual void DoPostRender() { GhostEntity::Render(); }
    virtual void RenderSilhouette();
    void OnRippable() override;
    void OnDeath(bool deathFlag) override;
    void OnGrabbed() override;
    void OnReleased() override;
    void OnSymbolsRipped() override;
    void OnHit(GhostEntityHitType hitType, float damage, float strength, const Vector3& position) override;
    void OnGetPhysical() override;
    void OnGetSpiritual() override;
    virtual bool CheckStartAttack();
    virtual bool CheckStartMove();
    virtual bool CheckAfterHitAction() { return false; }
    virtual bool CheckAfterAttackAction(State, bool) { return CheckStartMove(); }
    virtual bool CheckAdvanceToAttackZone() { return CheckStartMove(); }
    virtual bool CheckAdvanceToHitZone() { return true; }
    virtual bool CheckFadeOut();
    virtual void OnAttackAction(State) {}

    bool IsAlive() const;
    Vector3 GetHeadPosition() const;
    AnimationId GetCurrentAnimId() const;
    EnemyWalkAreas* GetEnemyWalkAreas() const;
    void SetCenterPosition(const Vector3& center) { centerOfRadii = center; }
    void SetRadii(float maxMove, float awareness);
    void SendEventToCurrentState(const EnemyStateEvent& event);
    bool RequestMove(float dt, const Vector3& target);
    bool RequestMoveBackwards(float dt, const Vector3& target);
    // Back at the origin, full life, spiritual; only for an enabled enemy.
    void Respawn(bool activate);
    // The running state.
    State GetCurrentState() const { return stateMachine->currentState; }

    EnemySettings::EnemyType type;
    Fader fader{0.0f};
    Counter counter;
    Fader speedMultiplier{1.0f};
    int characterType = -1;
    int currentAnim = 0;
    bool debugWalk = false;
    int senseBoneIndex = -1;
    int senseCylinderBoneIdx = -1;
    bool useNormalParticleEffect = true;
    // Characters offered in the editor, ended by a negative value; none by default.
    const int* allowedCharacters = nullptr;
    bool tutorialMode = false;
    float solidness = 0.0f;
    Color lightOverrideColor = Color::WHITE;
    float lightOverrideFactor = 0.0f;
    EnemyStateMachine* stateMachine = nullptr;
    EnemyAnimationController* animationController = nullptr;
    CharacterSoundController* soundController = nullptr;
    ParametersWithPresets<EnemyParameters, EnemyParametersPresets>* parameterPresets = nullptr;
    EnemyParameters* parameters = nullptr;
    String animLibraryName;
    Scripts* script = nullptr;
    bool canBeSensed = true;
    float cannotBeSensedTimer = 0.0f;
    bool couldBeSensedLastFrame = false;
    bool sensedAtEnemy = false;
    bool addedAsActiveEnemy = false;
    bool isInGroup = false;
    Vector3 centerOfRadii = Vector3::ZERO;
    bool slowMovement = false;
    float currentSlowdownSpeed = 0.8f;
    float movementFactor = 1.0f;
    Fader animationSpeedFader{0.8f};
    float yOffset = 0.0f;
    Vector3 direction{0.0f, 0.0f, 1.0f};
    Vector3 origin = Vector3::ZERO;
    bool forcedActiveEnemy = true;
    Vector3 moveOffset = Vector3::ZERO;
    Vector3 movementOffset = Vector3::ZERO;
    bool moveOffsetCalculationDone = false;
    bool shouldTeleportInstantly = false;
    float moveInAirTimer = 0.0f;
    GameElementPointer enemyWalkGroup;
    Vector3 lastLegalPosition = Vector3::ZERO;
    unsigned enemyAddedToSensingFX = 0;
    EnemyParticleEffect* sensingParticles = nullptr;
    EnemyParticleEffect* normalParticles = nullptr;
    float randomAppearTime = 0.0f;
    float randomAppearTimer = 0.0f;
    bool faderLocked = false;
    bool isFading = false;
    bool fadedIn = false;
    GameElementPointer enemyPathPointer;
    EnemyPath* enemyPath = nullptr;
    int activeWayPoint = -1;
    bool enemyPathWalkForward = true;
    Vector2 enemy2dPosition{0.0f, 0.0f};
    PropAttributes* propAttributes = nullptr;
    float hitFlash = 0.0f;
    bool dropIncenseStick = true;
    float yOffsetTime = 0.0f;
    int playerMoveState = 0;
    int playerPositionRelative = 0;
    float lastVisibleTime = 99.0f;
    bool playerInsideTestDistance = false;
    bool playerVisible = false;
    bool debugSetAlwaysVisible = false;
    bool debugTurnOffWalking = false;
    bool debugTurnOffAttack = false;
    int debugStateParticles = -1;
    // Life and physical-time bars over every drawn enemy; off in play.
    static inline bool debugRender2d = false;
    Vector3 lastEnemyPosition = Vector3::ZERO;
    Vector3 lastEnemyDirection = Vector3::ZERO;
    Vector3 movementPerSecond = Vector3::ZERO;
    float groundSearchUpDistance = -1.0f;
    Fader turnAmountFader{0.0f};
    bool turnSetLastFrame = false;
    float makeAmbienceSoundTimer = 2.0f;
    float makeAmbienceSoundTime = 0.0f;

    // Perception and movement; hits, death and fading; drawing (their own sources).
    bool IsAwareOfPlayer() const;
    bool IsWalkingDisabled() const;
    bool IsDoingSomethingInteresting() const;
    float CalculateEnemyTargetAngleInDegree(const Vector3& target) const;
    void AnalyzePlayerMovement(float dt);
    void AnalyzePlayerVisible();
    void UpdatePlayerCamera(float dt);
    bool UpdatePlayerPenetration(float dt);
    bool UpdateMakeAmbienceNoise(float dt);
    void UpdateSolidness(float dt);
    void SetMovementSpeed();
    void SetSlowMovement(bool slow, float speed);
    void FadeIn();
    void FadeOut(bool teleportOnFadeOut, bool teleportToOrigin, bool useTeleportAnim);
    float GetFadeTime() const;
    bool IsToBeRendered() const;
    void UpdateParticles(float dt);
    // Drawn in the sensing view's enemy pass: marked for it, or while the player senses.
    bool IsInEnemyPass() const;
    bool IsActiveEnemyDoingState(State state) const;
    bool CanMoveInDirection(const Vector3& moveDirection, float distance) const;
    // Moves and turns the enemy by its animation's root motion of this frame.
    void UseTranslationAndRotationFromAnim(bool keepRotation);
    void SpawnHitParticles(GhostEntityHitType hitType, const Vector3& position, float damage);
    void PlayHitEffects(int symbol, char letter);
    void FadeInAttack();
    void FadeOutToAttackDistance(bool teleportInFrontOfPlayer);
    // The resolved path, dropped once its element is gone.
    EnemyPath* GetLivePath();
    // One name of an enemy class's library for an animation id.
    struct AnimationName
    {
        AnimationId id;
        const char* name;
        float likelihood;
    };
    // The figure of an enemy class (EnemyFigure.cpp): Create with the class's
    // library, its sense bone (warned when missing), its scale, its names
    // mapped and the idle forced.
    void CreateFigure(const char* library, const char* senseBone, float scale, std::span<const AnimationName> names);
    // The hand bone of the character type in the skeleton; -1 without one.
    int FindHandBone() const;
    // A bone's posed place turned by the enemy's rotation, from its position; false without the bone.
    bool GetBonePosition(int bone, Vector3& out) const;
    // The bone's place, or where the enemy is sensed when it has no such bone.
    Vector3 GetBonePositionOrCentre(int bone) const;
    // Plays the animation, keeps it as the current one; true.
    bool PlayAsCurrentAnimation(AnimationId id, bool force);
    // A sync point of this enemy's own model that ends a turn animation.
    bool IsTurnEnd(const AnimationSyncPoint* syncPoint, const AnimationSyncPointInfo* info,
                   const char* parameter) const;
    // Life before the hit being applied; negative outside a hit.
    float lifeBeforeHit = -1.0f;

private:
    // One fade request; false when refused (locked, fading, or fading out in death).
    bool RequestFade(FadeOption mode, bool teleportOnFadeOut, bool teleportToOrigin, bool useTeleportAnim,
                     bool teleportInFrontOfPlayer, bool useAttackRange);
    // The part of Update after the time scale and the pause test.
    void UpdateEnemy(float t);
    void BaseUpdate(float t);
    void FadeRedemptionVolumesBack();
    void DeactivateParticles();
    void DeleteParticleEffects();
    void LeaveActiveList();
};
