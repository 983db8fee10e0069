#pragma once
// The climbing mini-game: a volume at the foot (or the top) of an ice wall or
// a ladder. Standing in it and facing the wall, the player starts a climb with
// A (or on entering); from then on he is moved over the level's collision
// mesh by the climbing clips' root motion, placed against the wall by a ray
// and turned by the wall's smoothed normal, until he reaches the end of the
// wall, climbs back to where he began, or falls. Thin-ice, wind, back and
// finish zones tell the climb where the player is; strokes of both hands in
// rhythm make him climb fast, and a pick stroke can stop a fall.

#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Math/Matrix3.h"
#include "Library/Sound/SoundPreloadModule.h"
#include "Library/Util/StateMachine.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <map>
#include <vector>

class ClimbCameraController;
class GeParticleSystem;
class GrannyModel;
class PropAttributes;
class SoundEvent;
class StaticTriangleMesh;

class ClimbTrigger : public TriggerElement, public AnimationSyncListener, public StateMachine, public btTriangleCallback
{
public:
    enum QuickActionState
    {
        STATE_IDLE = 1,
        STATE_SWITCHTOCONTEXT = 2,
        STATE_PREPARE = 3,
        STATE_CLIMB_CORE = 4,
        STATE_CLIMB_CLIFFHANGER = 5,
        STATE_CLIMB_FALLING = 6,
        STATE_FINISH = 7,
        STATE_SWITCHFROMCONTEXT = 8,
        STATE_LIMBO = 9,
    };

    enum ClimbInput
    {
        CLIMB_IDLE = 0,
        CLIMB_UP = 1,
        CLIMB_DOWN = 2,
        CLIMB_LEFT = 3,
        CLIMB_RIGHT = 4,
        CLIMB_PICK = 5,
    };

    enum AnimationSide
    {
        RIGHT = 0,
        LEFT = 1,
    };

    enum LimboUse
    {
        LIMBO_SWITCH_FADE = 0,
        LIMBO_BEFORE_FALL = 1,
        LIMBO_TUTORIAL_FADE = 2,
    };

    // The integers of TYPE_MINIGAME_EVENT and TYPE_MINIGAME_SUBACTION_EVENT.
    enum MinigameEvent
    {
        MINIGAME_STARTED = 0,
        MINIGAME_ENDED = 1,
        MINIGAME_FAILED = 2,
        MINIGAME_SUCCEEDED = 3,
        SUBACTION_FIRST_FAST_STROKE = 0x8001,
        SUBACTION_BACK_ON_WALL = 0x4005,
        SUBACTION_FIRST_CLIFFHANGER = 0x4006,
    };

    struct ClimbConditionData
    {
        bool affectedByWind = false;
        bool dangerousTerrain = false;
        bool inputFastClimbing = false;
        bool isFalling = false;
        bool isWaitingForPickGesture = false;
        bool stateChanged = false;
        ClimbInput input = CLIMB_IDLE;
        float setSpeedFactor = 1.0f;
    };

    struct ClimbPositionData
    {
        Vector3 position = Vector3::ZERO;
        Quaternion rotation = Quaternion::IDENTITY;
    };

    static constexpr int PRIORITY = 10;
    static constexpr int PROMPT_TEXT_ID = 1140;
    // Logical inputs of controller 0.
    static constexpr int INPUT_STICK_X = 82;
    static constexpr int INPUT_STICK_Y = 83;
    static constexpr int INPUT_A_PRESSED = 139;
    static constexpr int INPUT_REMOTE_ACCEL_X = 140;
    static constexpr int INPUT_REMOTE_ACCEL_Y = 141;
    static constexpr int INPUT_NUNCHUK_ACCEL_X = 143;
    static constexpr int INPUT_NUNCHUK_ACCEL_Y = 144;
    // Debug switches: abandon a running climb; ignore the direction tests.
    static constexpr int CHEAT_RESET_CLIMB = 138;
    static constexpr int CHEAT_IGNORE_CLIMB_COLLISION = 157;
    // A fade is over when the fader is within this of its end.
    static constexpr float FADER_EPSILON = 1.1920929e-07f;
    // Camera switches of the climb: cuts, any angle.
    static constexpr float CAMERA_MAX_ANGLE = 360.0f;
    static constexpr const char* ICE_PICK_MODEL_NAME = "<cp>/Props/Meshes/PRP_Iceaxe02.gr2";
    static constexpr const char* PRELOAD_GROUP = "ZAV_01/lvl_ice/mg_climb";
    static constexpr const char* RUMBLE_SOUND = "ZAV_01/lvl_summit/global/Ice_Crack_Start_01";
    static constexpr const char* DEATH_SOUND = "ZAV_01/Sfx/player_foley/Dravin_Death_02";
    static constexpr const char* CAMERA_NAMES[3] = {"ClimbingCameras|Fast Climbing Cam Up",
                                                    "ClimbingCameras|Fast Climbing Cam Down",
                                                    "ClimbingCameras|Cliffhanger Cam"};
    static constexpr const char* BONE_NAMES[4] = {"jLeftFoot", "jRightFoot", "jLeftHand", "jRightHand"};

    ClimbTrigger();
    ~ClimbTrigger() override;
    ClimbTrigger(const ClimbTrigger&) = delete;
    ClimbTrigger& operator=(const ClimbTrigger&) = delete;

    const char* GetClassName() const override { return "ClimbTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override;
    void Update(float dt) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    int GetPriority() const override { return PRIORITY; }
    unsigned GetNumPositionableSubObjects() const override { return 4; }
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;
    Vector3 GetSubScale(unsigned index) const override;
    void SetSubScale(const Vector3& scale, unsigned index) override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;
    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override;

    // The shared cameras of the cast "Global", made once by the game.
    static void AddCamerasToCast();
    static void RemoveCameras();

    unsigned GetState() const { return currentState; }
    bool IsSyncListener() const { return isSyncListener; }

    // ---- Start (ClimbTrigger.cpp) ----
    void UpdateIdle();
    bool PlayerLooksInMinigameDirection() const;
    void PrepareSwitchToContext();
    void SwitchToContext(float dt);
    void PrepareClimb();
    void UpdatePrepare(float dt);
    void UpdateIcePick();

    // ---- The wall (ClimbTriggerSurface.cpp) ----
    void ComputeVertexNormals();
    Vector3 ComputeInterpolatedNormal(int triangle, const Vector3& point, const Vector3& faceNormal,
                                      StaticTriangleMesh* mesh);
    static Matrix3 GetPlaneFromVector(const Vector3& direction);
    bool ComputePlayerPosition(const Vector3& point, ClimbPositionData& data, bool measuredFromFeet);
    bool CanClimbDirection(const Vector3& up, const Vector3& right, const Vector3& look, ClimbInput input);
    static bool CheckIsDirectionClimbable(StaticTriangleMesh* mesh, int triangle);
    bool HasHitGround() const;

    // ---- Input and moves (ClimbTriggerMoves.cpp) ----
    void UpdateInput(float dt);
    void UpdateWiiInput(float dt);
    void StartMovementAnimation(ClimbInput move, bool fast);
    void UpdateClimbConditionParameters(float dt);
    void UpdateClimbCore(float dt);
    void ChangeCamAndSnapPlayer(bool up);
    void HandleParticleEffect();
    Vector3 GetPosedBonePosition(int bone) const;
    void RequestScreenShake(float strength, float fadeTime);
    void SetScreenShake();
    // Root motion (scaled) into climbedDistance and the player placed by it;
    // the frame of the placement is left in `frame` on success.
    bool PlaceByRootMotion(float motionScale, Matrix3* frame);
    // The player placed at the point of the climb frame, measured from the feet.
    bool PlaceAtClimbedDistance(Matrix3* frame);

    // ---- Falls and endings (ClimbTriggerEnding.cpp) ----
    void UpdateLimbo(float dt);
    void PrepareFalling();
    void UpdateFalling(float dt);
    void PrepareCliffhanger();
    void UpdateCliffhanger(float dt);
    void UpdateFinish(float dt);
    void PrepareSwitchFromContext();
    void SwitchFromContext(float dt);
    bool CheckMinigameFinished();

    void SendMinigameEvent(int code);
    void SendSubActionEvent(int code);

    unsigned currentState = STATE_IDLE;
    LimboUse limboUse = LIMBO_SWITCH_FADE;
    Vector3 targetPosition = Vector3::ZERO;
    Quaternion targetRotation = Quaternion::IDENTITY;
    Vector3 startPosition = Vector3::ZERO;
    Quaternion startRotation = Quaternion::IDENTITY;
    Vector3 aabbPosition = Vector3::ZERO;
    Vector3 aabbScale = Vector3(0.5f, 0.5f, 0.5f);
    Vector3 climbCenterPosition = Vector3::ZERO;
    Quaternion climbCenterRotation = Quaternion::IDENTITY;
    std::map<int, Vector3> vertexNormals;
    GeParticleSystem* particleSystemAmbience = nullptr;
    int leftFootIndex = -1;
    int rightFootIndex = -1;
    int leftHandIndex = -1;
    int rightHandIndex = -1;
    bool startMinigame = false;
    bool startedQuickAction = false;
    AnimationSide currentAnimationSide = RIGHT;
    ClimbConditionData conditionData;
    bool succeeded = false;
    bool wentBack = false;
    bool climbedIntoFinishTrigger = false;
    bool climbedIntoBackTrigger = false;
    bool endsAtUpPosition = false;
    bool ignoreCollisionChecks = false;
    bool isIdle = false;
    bool idleEnded = false;
    bool prepareEnded = false;
    bool oneStepEnded = false;
    bool toFallEnded = false;
    bool finishAnimationEnded = false;
    bool toIdleEnded = false;
    bool cliffhangerEnded = false;
    GameElementPointer cameraGameElement;
    GameElementPointer secondaryCameraGameElement;
    GameElementPointer topCamera;
    bool topCameraAnimatedTransition = false;
    float faderTimer = 0.0f;
    ClimbCameraController* climbCameraController = nullptr;
    bool camReady = false;
    float interpolationStartHeight = 0.0f;
    float interpolationEndHeight = 0.0f;
    float targetHeight = 0.0f;
    Vector3 climbedDistance = Vector3::ZERO;
    Vector3 lookVector = Vector3::ZERO;
    bool snapPositionAndChangeCam = false;
    float snapLength = 0.0f;
    float snapStartHeight = 0.0f;
    bool hasSnappedUp = false;
    float saveTimer = 0.0f;
    float fastClimbTimer = 0.0f;
    float limboTimer = 0.0f;
    float timeInLimbo = 0.5f;
    bool screenShakeRequested = false;
    float screenShake = 0.0f;
    float screenShakeFadeTime = 0.0f;
    ClimbInput currentMovementDirection = CLIMB_IDLE;
    bool cameraWasAffectedByWind = false;
    float stayBlackTimer = 0.0f;
    bool allowSidewaysClimbing = true;
    SoundPreloadModule preloadModule;
    float playerHeight = 0.0f;
    float respawnDelay = 1.0f;
    float strongWindSlowdown = 0.7f;
    float harmfulWindDamage = 0.05f;
    float timeToSave = 1.0f;
    float climbCollRayStartOffset = 2.0f;
    float playerWallOffset = 0.65f;
    bool climbDown = false;
    bool ladderClimb = false;
    bool useStandartCamera = false;
    bool justInitCam = false;
    bool triggeredFinish = false;
    bool startOnEnter = false;
    bool invertLeftRightInput = false;
    bool invertUpDownInput = false;
    float climbUpBackEndDistance = 0.2f;
    float climbUpEndDistance = 0.2f;
    float climbDownBackEndDistance = 1.7f;
    float climbDownEndDistance = 0.3f;
    String iceBitsSoundName = "ZAV_01/lvl_ice/mg_climb/SFX_ENVIR_1110";
    String icePickName = "ZAV_01/lvl_ice/mg_climb/SFX_ENVIR_1109";
    String icePickHardName = "ZAV_01/lvl_ice/mg_climb/SFX_IcePick";
    String stepName = "ZAV_01/lvl_ice/mg_climb/SFX_GENER_1102";
    SoundEvent* rumbleSound = nullptr;
    bool tutorialMode = false;
    bool shouldSendTutorialEvent = false;
    bool hasSentTutorialEvent = false;
    bool hasSentFallEvent = false;
    bool hasSentCliffhangerEvent = false;
    bool hasBeenSavedOnce = false;
    bool canSafeHimself = true;
    bool hasSafedHimself = false;
    GrannyModel* icePickModel = nullptr;
    Vector3 icePickOffset = Vector3(-0.1f, -0.03f, -0.12f);
    Quaternion icePickRotation;
    PropAttributes* icePickAttributes = nullptr;
    float gestureTimer = 0.0f;
    bool firstFastInputGivenLeft = false;
    bool firstFastInputGivenRight = false;
    float speedClimbInputFactor = 0.0f;
    float speedClimbBaseSpeed = 0.9f;
    float speedClimbMaxSpeedBonus = 0.3f;

    static inline CameraElement* fastClimbingCamUp = nullptr;
    static inline CameraElement* fastClimbingCamDown = nullptr;
    static inline CameraElement* cliffhangerCam = nullptr;

protected:
    bool States(StateMachineEvent event, unsigned state, float dt) override;
    void DoSetState(unsigned state) override { currentState = state; }
    unsigned DoGetState() const override { return currentState; }
    void Create() {}
    void Destroy() {}

private:
    void RegisterSyncListener();
    void UnregisterSyncListener();
    void FindBones();
    void DeleteIcePick();
    void RemoveParticleClone();
    void SetParticleCloneActive(bool active);
    // The primary camera given back: smoothing off, or popped.
    void ReleasePrimaryCamera();
    void ReleaseSecondaryCamera();
    void PopClimbCamera();
    void PopCliffhangerCamera(bool deactivate);
    void RestoreWindFlag();

    std::vector<GeParticleSystem*> particleClones;
    bool isSyncListener = false;
    // The pushed secondary camera of a snap, still to be given back.
    bool secondaryCameraPushed = false;
    // The camera manager's wind flag is ours to give back.
    bool windFlagTaken = false;
};
