#pragma once
// The one player character: a game element that lives across levels. It
// keeps the life model (a maximum that grows with the notes collected),
// takes damage and hits, asks its state machine for states, registers a
// camera per camera mode and pushes those onto the camera stack, and runs
// the controlled context actions (picking up, opening doors) that turn it to
// a target and call the item back.

#include "Game/Character/Character.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/HitEffect.h"
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"
#include "Library/Graphics/3d/RepositionableObject.h"
#include "Library/Util/Color.h"
#include "Library/Util/Fader.h"
#include "Library/Util/String.h"

#include <vector>

class Camera;
class BoneEffects;
class Enemy;
class IcePick;
class QuadDamageEffect;
class RangedWeapon;
class Technique;
class PlayerAnimationController;
class PlayerContextItem;
class CameraRunEffect;
class PlayerConditionFeedback;
class PlayerFootstep;
class PlayerSoundController;
class PlayerStateDestroySwitchInfo;

class Player : public Character, public RepositionableObject
{
public:
    enum HitType
    {
        HITTYPE_DAMAGE_ONLY = 0,
        HITTYPE_MELEE_LIGHT = 1,
        HITTYPE_MELEE_HEAVY = 2,
        HITTYPE_MONK_RANGED = 3,
        HITTYPE_MONK_DRIVEBY = 4,
        HITTYPE_GRABBER_PULLED = 5,
        HITTYPE_PLAYER_HIT_HURTING_OBJECT = 6,
        HITTYPE_PLAYER_HIT_JUMPED_THROUGH = 7,
        HITTYPE_PUSHED = 8,
        HITTYPE_LIGHTNING = 9,
        HITTYPE_SMASH_ATTACK = 10,
        HITTYPE_SUMMITBOSS_BLADES = 11,
        HITTYPE_SUMMITBOSS_SWOOP = 12,
        HITTYPE_SUCKED = 13,
        HITTYPE_COUNT = 14,
    };

    enum CameraMode
    {
        CAMERA_DEFAULT = 0,
        CAMERA_COMBAT = 1,
        CAMERA_SENSING = 2,
        CAMERA_FREE = 3,
        CAMERA_CLIMB_UP = 4,
        CAMERA_CLIMB_DOWN = 5,
        CAMERA_SYMBOLS_RIPPED = 6,
        CAMERA_POINT_OF_INTEREST = 7,
        CAMERA_ENEMY_GRABBED = 8,
        CAMERA_COUNT = 9,
    };

    enum ContextControlledAction
    {
        CONTROLLED_NOT_ACTIVE = 0,
        CONTROLLED_PICKUP_ITEM = 1,
        CONTROLLED_OPEN_DOOR = 2,
        CONTROLLED_RATTLE_DOOR = 3,
        CONTROLLED_UNLOCK_DOOR = 4,
    };

    enum WeaponType
    {
        WEAPON_PICK_AXE = 0,
        WEAPON_ROCKET_LAUNCHER = 1,
        WEAPON_SHOTGUN = 2,
        WEAPON_GUN = 3,
        WEAPON_GRABBER = 4,
        WEAPON_COUNT = 5,
    };

    // Places on the model things are held at or hit.
    enum Attachment
    {
        ATTACHMENT_RIGHT_HAND = 0,
        ATTACHMENT_WEAPON_BONE = 1,
        ATTACHMENT_HIT_CHEST = 2,
        ATTACHMENT_HIT_HEAD = 3,
        ATTACHMENT_COUNT = 4,
    };
    static constexpr const char* ATTACHMENT_BONE_NAMES[ATTACHMENT_COUNT] = {"jRightHand", "jRightWeaponBone",
                                                                            "jSpine4", "jHead"};

    struct ContextActionInfo
    {
        bool enableUpdate = false;
    };

    static constexpr float START_LIFE = 0.5f;
    // Seconds over which a grown maximum life is reached.
    static constexpr float MAX_LIFE_FADE_TIME = 2.9f;
    // Steps of 0.1 s the start search takes before it gives up.
    static constexpr int MAX_GROUND_STEPS = 1000;
    // Inventory items of the weapons, by slot, and those that empower them.
    static constexpr int WEAPON_ITEMS[WEAPON_COUNT] = {111070, 111850, 1440, 1400, 1420};
    static constexpr int EMPOWERING_ITEMS[WEAPON_COUNT] = {0, 1460, 1540, 1500, 0};

    // Creates the player once on the model "<CP>/Characters/PC/Meshes/dravin_model.gr2"
    // (none when it cannot be loaded); ZavMain deletes it at the end of the run.
    static Player* CreatePlayer();
    explicit Player(GrannyModel* playerModel = nullptr);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() override;

    const char* GetClassName() const override { return "Player"; }
    // Section "Player": the parameter table and what the player owns.
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override;
    // The model where it currently stands, then the weapon; nothing at alpha 0.
    void RenderPlayer(float alpha);
    void Update(float dt) override;
    // Replaces the model (nothing for the same one) with its root motion on.
    void SetModel(GrannyModel* newModel, bool deleteOld) override;
    // The angle of the rotation's axis-angle form.
    float GetOrientationAngleY() const override;
    void Reset() override;
    void OnLevelInit(unsigned level);
    void OnLevelExit();
    // Onto the level's start, then stepped down until the capsule stands on ground.
    void SetToLevelStart();
    // For the run account: "at (x, y, z), state S, sequences A B".
    String Describe() const;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    Vector3 GetPosition() const override { return position; }
    void SetPosition(const Vector3& newPosition) override;
    Quaternion GetRotation() const override { return rotation; }
    void SetRotation(const Quaternion& newRotation) override;
    Vector3 GetDirection() const { return direction; }
    // Teleports the capsule, and with it the element.
    void ForcePosition(const Vector3& at);
    // The facing angle about the vertical axis, kept by the states.
    void ForceAngleY(float angle);
    void SetTargetAngleY(float angle);
    float GetTargetAngleY() const;
    float GetCurrentAngleY() const;
    // Switches to the weapon when its item is held (the pick axe always).
    void SetCurrentWeaponType(WeaponType type);
    // The power-up's time, paused until it is activated.
    void AddDamagePowerUp()
    {
        damagePowerUpTime = parameters.GetFloat(PlayerParameters::PARAM_DAMAGE_POWERUP_TIME);
        isDamagePowerUpActive = false;
    }
    void ActiveDamagePowerUp() { isDamagePowerUpActive = true; }
    // The weapon object of the current slot (null before the weapons exist).
    RangedWeapon* GetCurrentRangedWeapon() const { return rangedWeapons[activeWeaponIndex]; }
    RangedWeapon* GetRangedWeapon(WeaponType type) const
    {
        return type >= 0 && type < WEAPON_COUNT ? rangedWeapons[type] : nullptr;
    }
    // The flash light of a shot, toward the direction.
    void ShowMuzzleFlash(const Vector3& flashDirection, const Color& color);
    // Lights the figure in the colour instead of the baked light (a boss's lightning tints him).
    void OverwriteColor(bool on, const Color& color)
    {
        doOverwriteColor = on;
        overwriteColor = color;
    }
    // World pose of an attachment of the model; the element's own without the bone.
    void GetAttachmentData(GrannyModel* fromModel, Attachment attachment, Vector3& at, Quaternion& turn) const;
    // The ice pick on the weapon bone, then the current weapon with its shots,
    // under the power-up layer while its time lasts.
    void RenderWeapon(Technique* technique);
    Parameters* GetParameters() override { return &parameters; }
    // After the table was read: the capsule is rebuilt where the player
    // stands and every state re-reads its values.
    void OnParametersChanged() override;
    // The head turns to the point this frame (not under the sensing or free camera).
    void Lookat(const Vector3& point);
    // Degrees about the view axis, clamped to -30..30, reached over 0.3 s.
    void LeanHeadSideways(float degrees);
    // A boss near makes the figure cautious: the cautious pose blends to half, and back.
    void SetBigBossNear(bool near);
    bool IsBigBossNear() const { return bigBossNear; }
    // The box around the shadow sphere, half a unit further along the light.
    Box CalcShadowBox(const Vector3& lightDir) const override;
    // Keeps the shadow off what lies behind the player as seen from a slanted light.
    bool GetShadowClipPlane(Plane& plane, const Vector3& lightDir) const override;

    // Snapped (just teleported) up to the next frame: triggers skip crossing tests.
    void SetSnapped();
    bool HasSnapped() const;
    bool IsInRange(GameElement* element, float radius) const;
    void CheckUnlock();
    bool IsAllowedToStartMinigame() const;
    // The footprints, unless the player is hidden.
    void RenderFootsteps();
    // Footprints and footfall sounds, for the mini-games.
    void EnableFootsteps(bool makeFootsteps, bool playSounds);

    // Wind-safe zones nest: protected while at least one is entered.
    void EnterWindProtection() { ++windProtectionCounter; }
    void LeaveWindProtection()
    {
        if (windProtectionCounter > 0)
            --windProtectionCounter;
    }
    bool IsProtectedFromWind() const { return windProtectionCounter > 0; }

    // Life and damage.
    bool ApplyDamage(float damage, bool showEffect, bool canKill);
    bool HitPlayer(HitType type, const Vector3& hitDirection, float damage);
    bool Heal(float amount);
    bool IsWounded() const;
    void KillPlayer(bool playDeathAnimation);
    bool CheckDeath();
    void UpdateMaxHealth();
    bool IsSensing() const;

    // Cameras by mode.
    void SetCameraForMode(Camera* camera, CameraMode mode);
    Camera* GetCameraForMode(CameraMode mode) const;
    bool IsRegisteredCamera(const Camera* camera) const;
    bool IsRegisteredCameraActive() const;
    bool IsCameraActive(CameraMode mode) const;
    void PushCamera(CameraMode mode, bool blend, float time, int importance);
    void PopCamera(CameraMode mode, bool blend, float time);
    void PushCamera(Camera* camera, bool blend, float time, int importance);
    void PopCamera(Camera* camera, bool blend, float time);
    Camera* GetCurrentCamera() const;
    void OnVisualCameraSwitched();
    void ResetSensingFov();
    void PushPointOfInterest(const String&, GameElement*) {}
    void PushPointOfInterest(const String&, const Vector3&) {}
    void PopPointOfInterest(const String&) {}

    // State requests; each is applied at the machine's next switch point.
    void EnterContextActionState(bool enableUpdate);
    void LeaveContextActionState(PlayerStateMachine::State next);
    void EnterRemoteControlState(bool playIdle);
    void LeaveRemoteControlState(PlayerStateMachine::State next);
    void EnterWindAffectionState();
    void LeaveWindAffectionState(PlayerStateMachine::State next);
    void EnterGrabbedByEnemyState(Enemy* enemy, bool tutorialMode);
    void LeaveGrabbedByEnemyState(PlayerStateMachine::State next);
    void EnterDestroySymbolsState(PlayerStateDestroySwitchInfo* info);

    // Controlled context actions of doors and pickups.
    bool DoContextAction(ContextControlledAction action, Vector3 target, PlayerContextItem* item);
    bool IsInControlledAction() const;
    void EnterControlledAction();
    void LeaveControlledAction();

    // Ground the player may stand on: no corner attribute bytes, or none of the three zero.
    static bool IsTriangleWalkable(class StaticTriangleMesh* mesh, unsigned long triangle);
    // A triangle the climbs may not pass: one of its corner attribute bytes is 26.
    static bool IsClimbCollision(class StaticTriangleMesh* mesh, unsigned long triangle);
    // The player, or null before CreatePlayer.
    static inline Player* singletonPointer = nullptr;

    Vector3 position = Vector3::ZERO;
    Quaternion rotation = Quaternion::IDENTITY;
    Vector3 direction = Vector3::Z_AXIS;
    int snappingFrameId = -1;
    PlayerParameters parameters;
    CharacterController* characterController = nullptr;
    PlayerAnimationController* animationController = nullptr;
    PlayerSoundController* soundController = nullptr;
    std::vector<ContextActionInfo> contextActions;
    // Owned; created with the player.
    PlayerStateMachine* stateMachine = nullptr;
    HitEffect* hitEffect = nullptr;
    PlayerFootstep* footsteps = nullptr;
    PlayerConditionFeedback* conditionFeedback = nullptr;
    CameraRunEffect* runEffect = nullptr;
    // Owned; the settings' "Wind Effects", applied while the wind is above WIND_EFFECTS_STRENGTH.
    BoneEffects* windEffects = nullptr;
    static constexpr float WIND_EFFECTS_STRENGTH = 0.1f;
    // The player's looped sounds: clothes flapping in the wind, the power-up's hum.
    static constexpr int SOUND_WIND = 58;
    static constexpr int SOUND_DAMAGE_POWER_UP = 102;
    static constexpr float DAMAGE_POWER_UP_VOLUME = 0.2f;
    static constexpr float LOOP_STOP_FADE = 0.5f;
    // Head look-at: the limit of the head's turn and pitch, and the blend in and out.
    static constexpr float MAX_HEAD_TURN_DEGREES = 30.0f;
    static constexpr float LOOKAT_FADE_IN = 0.2f;
    static constexpr float LOOKAT_FADE_OUT = 0.4f;
    float originalSensingFov = 0.0f;
    float speedFactor = 1.0f;
    // The position change of the last update.
    Vector3 movementVectorThisFrame = Vector3::ZERO;
    unsigned windProtectionCounter = 0;
    float controlledActionTimer = -1.0f;
    float controlledActionEndedTime = -1.0f;
    bool controlledActionEndedSent = true;
    Vector3 controlledActionTarget = Vector3::ZERO;
    ContextControlledAction controlledAction = CONTROLLED_NOT_ACTIVE;
    PlayerContextItem* contextControlItem = nullptr;
    int characterType = 25;
    float timeSinceLastDamage = 0.0f;
    bool canMove = true;
    bool bigBossNear = false;
    bool isAllowedToStartMinigame = true;
    Vector3 positionLastFrame = Vector3::ZERO;
    String collectedSymbols;
    WeaponType activeWeaponIndex = WEAPON_PICK_AXE;
    float playerStandingTimer = 0.0f;
    bool lockedByTrigger = false;
    bool shouldUnlock = false;
    bool isDamagePowerUpActive = false;
    float damagePowerUpTime = 0.0f;
    int isInMinigame = 0;
    float muzzleFlash = 0.0f;
    Color muzzleFlashColor;
    Vector3 muzzleFlashDirection = Vector3::Z_AXIS;
    bool doOverwriteColor = false;
    Color overwriteColor = Color::WHITE;
    // Owned; indexed by WeaponType.
    RangedWeapon* rangedWeapons[WEAPON_COUNT] = {};
    IcePick* icePick = nullptr;
    QuadDamageEffect* quadDamageEffect = nullptr;
    // Bone indices of the attachments: -2 not looked up, -1 missing.
    static inline int attachmentBoneIndices[ATTACHMENT_COUNT] = {-2, -2, -2, -2};
    bool playerLookatSetThisFrame = false;
    Vector3 playerLookAt = Vector3::ZERO;
    bool isAlive = true;
    bool weaponEmpowered = false;
    float currentMaximumLife = START_LIFE;
    float currentLife = START_LIFE;
    Fader maxHealthFader{START_LIFE};
    // Weight of the head look-at, 0..1.
    Fader lookatInterpolation{0.0f};
    // Sideways head lean in degrees.
    Fader headLeanInterpolation{0.0f};
    // Bones the look-at and the lean turn: -2 until looked up, -1 missing.
    int headBoneIndex = -2;
    int neckBoneIndex = -2;
    // Player parameters the ghost entities read; kept in the table once it exists.
    bool showRipSymbolsAlways = false;
    float maxRipRange = 20.0f;

private:
    float MaximumLife() const;
    // The maximum life taken over at once.
    void ApplyMaxHealthNow();
    void UpdateControlledAction(float dt);
    void ShowLifeOnHealthBar(bool animate) const;
    void CreateWeapons();
    // The weapons and the ice pick into the run account.
    void NoteWeapons() const;
    void FindAttachmentBones();
    void UpdateShadowSphere();
    void UpdateHeadLookAt(float dt);
    // Turns head and neck towards the point by the look-at weight, then leans them.
    void PoseHeadBoneToLookAt(const Vector3& point);
    // The bone's turn relative to its parent in the model's local pose.
    bool GetLocalBoneTurn(int bone, Quaternion& turn) const;
    void SetLocalBoneTurn(int bone, const Quaternion& turn);
    void UpdateWindLoop(float wind);
    void UpdatePowerUpHum();
    // Clears what scripts left on the mode cameras; the run effect stays where it was.
    void ResetModeCameras();

    Camera* cameras[CAMERA_COUNT] = {};
};
