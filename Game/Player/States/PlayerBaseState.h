#pragma once
// Base of every player state and keeper of what they share: the facing angle
// and direction, the camera-relative controls, input reading, the gesture
// classifiers, the sensing and combat cameras, combat music, health
// regeneration and the crosshair. Update is the common per-frame step each
// state runs first: it moves the capsule by the animation's root motion,
// turns the player towards its target angle and runs the combat logic.

#include "Game/Player/PlayerControls.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Vector3.h"

class Camera;
class GhostEntity;
class HudCrossHair;
class LiveMoveClassifier;
class Player;
struct Stair;

class PlayerBaseState
{
public:
    struct StateSwitchParameters
    {
        PlayerStateMachine::State state = PlayerStateMachine::STATE_UNKNOWN;
        PlayerStateSwitchInfo* info = nullptr;
    };

    enum MovementMode
    {
        MOVEMENT_RUN = 0,
        MOVEMENT_WALK_FAST = 1,
        MOVEMENT_WALK_SLOW = 2,
        MOVEMENT_OTHER = 3,
    };

    enum GestureId
    {
        GESTURE_NONE = 0,
        GESTURE_WIGGLE = 1,
        GESTURE_RIP = 2,
        GESTURE_WR_WIPE = 3,
        GESTURE_WR_PUSH = 4,
        GESTURE_NC_WIPE = 5,
        GESTURE_NC_PUSH = 6,
    };

    // Logical input actions.
    enum InputAction
    {
        ACTION_STICK_X = 82,
        ACTION_STICK_Y = 83,
        ACTION_RUN = 84,
        ACTION_SENSE = 87,
        ACTION_MELEE = 91,
        // B pressed this frame, B held, the sharp pull of the remote.
        ACTION_FIRE = 92,
        ACTION_FIRE_HOLD = 93,
        ACTION_PULL = 94,
        // A pressed this frame.
        ACTION_RIP = 106,
        ACTION_POINTER_X = 121,
        ACTION_POINTER_Y = 122,
        ACTION_FREE_CAMERA = 133,
        ACTION_RIP_ACCELERATION = 168,
    };

    PlayerBaseState() = default;
    PlayerBaseState(const PlayerBaseState&) = delete;
    PlayerBaseState& operator=(const PlayerBaseState&) = delete;
    virtual ~PlayerBaseState() = default;
    virtual void Init(StateSwitchParameters parameters) = 0;
    virtual void Exit(StateSwitchParameters parameters) = 0;
    virtual void Update(float dt);
    virtual void Render() {}
    // Each state re-reads its tuning.
    virtual void OnParametersChanged() {}

    // The shared data: from the state machine's construction to its end.
    static void Create(Player* player, PlayerStateMachine* stateMachine);
    static void Destroy();
    static void Reset();
    // The music player starts afresh with a level, or as a save left it:
    // combat music started before is no longer there to be left.
    static void ForgetCombatMusic();

    static void ForceAngleY(float angle);
    static void SetTargetAngleY(float angle) { targetPlayerAngle = angle; }
    static float GetAngleY();
    static const Vector3& GetPlayerDirection() { return playerDirection; }
    static void AngleToDirection();

    static void SetCamera(Camera* camera, bool blend);
    static Camera* GetCamera();
    static void OnVisualCameraSwitched();

    // Input; stick, melee and sensing read nothing while the player is hidden.
    static float GetInputMovementX();
    static float GetInputMovementY();
    static bool GetInputRunning();
    static bool GetInputMelee();
    static bool GetInputSensing();
    // Present when the logical input reads non-zero.
    static bool GetInput(InputAction action);
    static bool GetInputFreeCam();
    static bool IsSensingPossible();

    // The stick the walking states steer by: under a level camera a stick
    // that passes through its centre keeps its last direction for
    // FIXED_CAMERA_ZERO_TIME (so a camera cut does not stop the player),
    // then each axis inside its dead zone reads 0.
    struct StickFilter
    {
        float zeroSince = 0.0f;
        float lastX = 0.0f;
        float lastY = 0.0f;
        void Reset() { zeroSince = lastX = lastY = 0.0f; }
    };
    static constexpr float FIXED_CAMERA_ZERO_TIME = 0.08f;
    static void FilterStick(float dt, float minX, float minY, StickFilter& filter, float& x, float& y);

    static void EvaluateInputMovement(float x, float y, bool running, bool moving, bool& isTurning,
                                      bool& isWalkingBack, float& deltaAngle, Vector3& direction);
    static bool CanMoveForward(bool& chasm, Stair& stair);
    static bool CanMoveBackward();
    static void StartStairStepping(const Stair& stair);
    static void CheckStairSteppingFinished(float dt);
    static void DoHealthRegeneration(float dt);

    static void EnterSensingCamera();
    static void ExitSensingCamera();
    // The pointer in frame-buffer coordinates.
    static void GetCrosshairPosition(float& x, float& y);
    // The picking ray through the crosshair, starting one unit in front of
    // the active camera, so nothing between the camera and the player is sensed.
    static Ray CalculateSenseRay();
    static constexpr float SENSE_RAY_LENGTH = 50.0f;

    // Sounds without a place play at the player.
    static inline const Vector3 NO_POSITION{100000.0f, 100000.0f, 100000.0f};
    // The shake fades to value over seconds (1 full, 0 none).
    static void SetScreenShake(float value, float seconds);
    // The shake jumps to strength and fades out over fadeTime.
    static void ShakeScreen(float strength, float fadeTime);
    // Moves the capsule without its simulation (no gravity, no stepping);
    // the player element follows it.
    static void MoveWithoutSimulation(const Vector3& displacement);

    // Takes or lets go of a ghost on the band, and the look with it.
    static void HoldGhost(GhostEntity* ghost, bool hold);

    static void SetAndActivateClassifier(GestureId id);
    static bool CorrectGestureForActiveClassifierWR();
    static bool HandleWeaponChange() { return true; }

    static inline Player* player = nullptr;
    static inline PlayerStateMachine* stateMachine = nullptr;
    static inline PlayerControls playerControls;
    static inline bool isStaggering = false;
    static inline bool isStairStepping = false;
    static inline MovementMode movementMode = MOVEMENT_WALK_FAST;
    static inline Vector3 playerDirection = Vector3::Z_AXIS;
    static inline float targetPlayerAngle = 0.0f;
    static inline float currentPlayerAngle = 0.0f;
    static inline float disableSensingTimer = 0.0f;
    // A ghost is held on the grabber's band: the sensing camera neither looks
    // nor turns the player, whom the hold keeps facing the ghost.
    static inline bool grabbedRippable = false;
    static inline bool enemyActiveNoWindblow = false;
    static inline bool enemyActive = false;
    static inline bool combatMusicPlaying = false;
    static inline bool specialMusicSet = false;
    static inline float gesturePauseTime = 0.2f;
    static inline float gesturePauseTimer = 0.0f;
    static inline bool combatCamAdded = false;
    static inline LiveMoveClassifier* classifierRip = nullptr;
    static inline LiveMoveClassifier* classifierWiggle = nullptr;
    static inline LiveMoveClassifier* classifierWrWipe = nullptr;
    static inline LiveMoveClassifier* classifierWrPush = nullptr;
    static inline LiveMoveClassifier* classifierNcWipe = nullptr;
    static inline LiveMoveClassifier* classifierNcPush = nullptr;
    static inline GestureId activeClassifierId = GESTURE_NONE;
    static inline bool shouldLeaveCombatMusic = false;
    static inline float shouldLeaveCombatMusicTimer = 0.0f;
    static inline HudCrossHair* crossHair = nullptr;
    static inline float canMeleeAgainTimer = 0.0f;
    static inline bool hitWall = false;

protected:
    // The placeholder states: play idle on entry (not forced).
    static void PlayIdle();

private:
    static void UpdateCombat(float dt);
    static void UpdateHud();
};
