#pragma once
// Edging sideways along a ledge: inside the volume, facing along it, the
// player presses A and is turned sideways; the stick pushed along the ledge
// (as the camera shows it) moves him forward, the other way back, along a
// straight line from start to target or along a spline. Reaching the target
// succeeds, going back past the start fails; he dies only if his life runs
// out on the ledge. Cracking sounds come while he moves.

#include "Editor/EditableSpline.h"
#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/GameElements/GameElementPointer.h"
#include "Library/Sound/SoundPreloadModule.h"
#include "Library/Util/StateMachine.h"
#include "Library/Util/String.h"

class Camera;

class BalanceSideTrigger : public TriggerElement, public AnimationSyncListener, public StateMachine
{
public:
    enum QuickActionState
    {
        STATE_IDLE = 1,
        STATE_SWITCHTOCONTEXT = 2,
        STATE_PREPARE = 3,
        STATE_BALANCE_IDLE = 4,
        STATE_BALANCE_MOVE = 5,
        STATE_FINISH = 6,
        STATE_SWITCHFROMCONTEXT = 7,
    };

    // The animations of one side, in the order start, stand, forward, back, stop, fall.
    enum SideAnimation
    {
        SIDE_START = 0,
        SIDE_IDLE,
        SIDE_LOOP,
        SIDE_LOOP_BACK,
        SIDE_STOP,
        SIDE_FALL,
        SIDE_ANIMATION_COUNT,
    };

    static constexpr int PROMPT_TEXT_ID = 1130;
    static constexpr const char* DEATH_SOUND = "ZAV_01/Sfx/player_foley/Dravin_Death_03";
    // The stick within this many degrees of its direction at the camera change keeps him going.
    static constexpr float KEEP_INPUT_ANGLE = 40.0f;
    static constexpr float STICK_DEAD_ZONE = 0.1f;
    // The walk starts this far along and ends this close to the end of a spline.
    static constexpr float SPLINE_START_DISTANCE = 0.1f;
    static constexpr float SPLINE_END = 0.999f;
    // Going back more than this beyond the start ends the game.
    static constexpr float BACK_MARGIN = 0.1f;
    // A failed game puts the player this far behind the start.
    static constexpr float STEP_OFF_DISTANCE = 0.2f;

    static inline float playerAnimationSpeed = 1.0f;

    BalanceSideTrigger();
    ~BalanceSideTrigger() override;

    const char* GetClassName() const override { return "BalanceSideTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void Render() override { TriggerShape::Render(); }
    void Update(float deltaTime) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    unsigned GetNumPositionableSubObjects() const override;
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;

    void Create() {}
    void Destroy() {}
    // Dropped onto the static ground below when snapping is on and a ray finds it.
    Vector3 SnapToGround(const Vector3& position) const;
    void GetInput(float& input) const { input = accelerationInput; }
    unsigned GetState() const { return currentState; }
    bool IsSyncListener() const { return isSyncListener; }
    // The player animation of this trigger's side.
    int SideAnimationId(SideAnimation animation) const;

    int numBasePositions = 3;
    bool startMinigame = false;
    bool startedContextAction = false;
    bool switchedFromContext = false;
    bool movedBack = false;
    bool snapToGround = true;
    GameElementPointer cameraGameElement;
    Camera* currentBalanceCamera = nullptr;
    bool shouldSwitchInput = true;
    Vector3 initialInput = Vector3::ZERO;
    unsigned currentState = STATE_IDLE;
    float distanceToTarget = 0.0f;
    float rotationToTarget = 0.0f;
    Vector3 positionVector = Vector3::ZERO;
    Vector3 movementDirection = Vector3::ZERO;
    Vector3 targetPosition = Vector3::ZERO;
    Quaternion targetRotation = Quaternion::IDENTITY;
    Vector3 startPosition = Vector3::ZERO;
    Quaternion startRotation = Quaternion::IDENTITY;
    bool balanceStartEnded = false;
    bool balanceStopEnded = false;
    bool finishAnimationEnded = false;
    bool playerDied = false;
    bool hasLockedWindBlowTrigger = false;
    float accelerationInput = 0.0f;
    float stayBlackTimer = 0.0f;
    EditableSpline spline;
    bool useSpline = false;
    float playerRotation = 0.0f;
    float playerPositionOnSpline = 0.0f;
    float originalAnimationSpeed = 1.0f;
    SoundPreloadModule preloadModule;
    bool useLeftSideAnims = false;
    // As long as the beam's fall: the ledge's own had no value.
    float fadeOutTime = 2.0f;
    float respawnDelay = 1.0f;
    String randomCrackSoundName{"ZAV_01/lvl_ice/mg_stalactites/SFX_ENVIR_1103"};
    float randomCrackTimer = 0.0f;

protected:
    bool States(StateMachineEvent event, unsigned state, float dt) override;
    void DoSetState(unsigned state) override { currentState = state; }
    unsigned DoGetState() const override { return currentState; }
    void SendMinigameEvent(int code);

private:
    void UpdateIdle();
    void SwitchToContext();
    void UpdateInput();
    void UpdateBalanceMove(float dt);
    void PrepareSwitchFromContext();
    void SwitchFromContext();
    void UpdateFinish(float dt);
    void PlaySideAnimation(SideAnimation animation);
    // The player faces along the spline's tangent at the parameter, turned by playerRotation.
    void TurnAlongSpline(float parameter);
    void PlacePlayer(const Vector3& at, float yaw);
    void ReleaseCamera();
    void LeaveMinigame();
    void SetSyncListener(bool on);

    bool isSyncListener = false;
};
