#pragma once
// Walking forward over a narrow beam: inside the volume, facing the target,
// the player presses A and walks by tilting the remote forward while an
// imbalance drifts with the sideways tilt and the wind and grows on its own
// as he walks. Held between -1 and 1 he keeps his balance; beyond it he
// topples, and after the topple time he falls and dies. Reaching the target's
// distance succeeds. Reports started, succeeded or failed, ended.

#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Sound/SoundPreloadModule.h"
#include "Library/Util/StateMachine.h"

class AnimationTracker;
class CameraElement;
class GrannyModel;

class BalanceFrontTrigger : public TriggerElement, public AnimationSyncListener, public StateMachine
{
public:
    enum QuickActionState
    {
        STATE_IDLE = 1,
        STATE_SWITCHTOCONTEXT = 2,
        STATE_PREPARE = 3,
        STATE_ACTION = 4,
        STATE_FINISH = 5,
        STATE_SWITCHFROMCONTEXT = 6,
    };

    // Sub-action events of the tutorial.
    static constexpr int TUTORIAL_TILTED_SIDEWAYS = 0x8000;
    static constexpr int TUTORIAL_HELD_LEVEL = 0x8001;
    static constexpr int TUTORIAL_TILTED_FORWARD = 0x8002;
    static constexpr int PROMPT_TEXT_ID = 1130;
    static constexpr const char* CAMERA_NAME = "BalanceFrontCamera|BalanceFrontCamera";
    static constexpr const char* FALL_SOUND = "ZAV_01/Sfx/player_foley/Dravin_Death_02";

    static inline float wiiBalanceFactor = 8.0f;
    // Mouse factor of another build; read and written only.
    static inline float windowsBalanceFactor = 40.0f;
    static inline float windFactor = 0.25f;
    static inline CameraElement* balanceFrontCamera = nullptr;

    // The mini-game's camera into the "Global" cast, and out again at exit.
    static void AddCameraToCast();
    static void RemoveCamera();

    BalanceFrontTrigger() = default;
    ~BalanceFrontTrigger() override;

    const char* GetClassName() const override { return "BalanceFrontTrigger"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override { TriggerShape::Render(); }
    void Update(float deltaTime) override;
    void Reset() override;
    void OnEvent(const GameEvent& event) override;
    unsigned GetNumPositionableSubObjects() const override { return 2; }
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;
    void Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info) override;

    unsigned GetState() const { return currentState; }
    bool IsSyncListener() const { return isSyncListener; }
    bool IsPlayerFacingTarget() const;

    bool startMinigame = false;
    unsigned currentState = STATE_IDLE;
    float distanceToTarget = 0.0f;
    float rotationToTarget = 0.0f;
    Vector3 targetPosition = Vector3::ZERO;
    Quaternion targetRotation = Quaternion::IDENTITY;
    bool prepareAnimationEnded = false;
    bool finishAnimationEnded = false;
    bool startedContextAction = false;
    bool tutorialMode = false;
    bool hasSentLeftRightEvent = false;
    bool hasSentNeutralEvent = false;
    bool hasSentForwardEvent = false;
    bool wasInNeutralOnce = false;
    float instructionIconChangeTime = 0.3f;
    float imbalance = 0.0f;
    float stayBlackTimer = 0.0f;
    float toppleTimer = 0.0f;
    float toppleTime = 1.0f;
    float tutorialTimer = 0.0f;
    GrannyModel* playerModel = nullptr;
    AnimationTracker* balanceLeft = nullptr;
    AnimationTracker* balanceRight = nullptr;
    AnimationTracker* balanceLeftIdle = nullptr;
    AnimationTracker* balanceRightIdle = nullptr;
    // The walk's and the stand's own tracks, weighted against the right lean.
    AnimationTracker* loopTrack = nullptr;
    AnimationTracker* idleTrack = nullptr;
    bool wasLastImbalanceLeft = false;
    SoundPreloadModule preloadModule;
    float imbalanceGainRatio = 0.5f;
    float fadeOutTime = 2.0f;
    float respawnDelay = 1.0f;
    float startMinImbalance = 0.0f;
    float startMaxImbalance = 0.0f;
    float speedFactor = 0.0f;
    int windDirection = 2;
    bool succeeded = false;
    bool shouldSaveAndLoad = true;
    float oldInput = 0.0f;
    float safeAreaBeginning = 0.0f;
    float safeAreaEnd = 1.0f;

protected:
    bool States(StateMachineEvent event, unsigned state, float dt) override;
    void DoSetState(unsigned state) override { currentState = state; }
    unsigned DoGetState() const override { return currentState; }
    // TYPE_MINIGAME_EVENT or TYPE_MINIGAME_SUBACTION_EVENT to its own OnEvent.
    void SendEvent(GameEvent::Type type, int code);

private:
    void UpdateIdle();
    void SwitchToContext();
    void BeginAction();
    void UpdateAction(float dt);
    void HandleInputWii(float dt, float& forward, float& side);
    void HandleTutorial(float dt, float& forward, float side);
    void HandleWind(float dt);
    void HandleAnimations(float forward, float dt);
    void UpdateFinish(float dt);
    void SwitchFromContext();
    void LookUpTrackers();
    void StopTrackers();
    void PopCamera(bool interpolate);
    void LeaveMinigame();
    void SetSyncListener(bool on);

    bool isSyncListener = false;
};
