#pragma once
// A trigger element that, once started, takes the player into the context
// action mode, runs a short sequence of its own and hands the player back,
// reporting to its own scripts: started (0), then succeeded (3) or failed
// (2) from the subclass, then ended (1). Subclasses supply the three
// per-frame phases and decide the transitions; the trigger listens for
// animation sync points only while the player is in its context.

#include "Game/GameElements/Triggers/TriggerElement.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "Library/Util/StateMachine.h"

class BaseActionTrigger : public StateMachine, public TriggerElement, public AnimationSyncListener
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

    // The integers of TYPE_MINIGAME_EVENT.
    enum MinigameEvent
    {
        MINIGAME_STARTED = 0,
        MINIGAME_ENDED = 1,
        MINIGAME_FAILED = 2,
        MINIGAME_SUCCEEDED = 3,
    };

    BaseActionTrigger() = default;
    ~BaseActionTrigger() override;

    const char* GetClassName() const override { return "BaseActionTrigger"; }
    void Render() override {}
    void Update(float deltaTime) override;
    unsigned GetNumPositionableSubObjects() const override { return 3; }
    void SetSubPosition(const Vector3& position, unsigned index) override;
    void SetSubRotation(const Quaternion& rotation, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Quaternion GetSubRotation(unsigned index) const override;
    void OnEvent(const GameEvent& event) override;
    void Serialize(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    void Reset() override;
    void Notify(AnimationSyncPoint*, AnimationSyncPointInfo*) override {}

    virtual void UpdateIdle() {}
    virtual void SwitchToContext();
    virtual void BeginPrepare() {}
    virtual void UpdatePrepare(float dt) = 0;
    virtual void BeginAction() {}
    virtual void UpdateAction(float dt) = 0;
    virtual void BeginFinish() {}
    virtual void UpdateFinish(float dt) = 0;
    virtual void SwitchFromContext();

    unsigned GetState() const { return currentState; }
    bool IsSyncListener() const { return isSyncListener; }
    // TYPE_MINIGAME_EVENT with the integer to its own OnEvent.
    void SendMinigameEvent(int code);

    unsigned currentState = STATE_IDLE;
    Quaternion startRotation = Quaternion::IDENTITY;
    Vector3 startPosition = Vector3::ZERO;
    Vector3 targetPosition = Vector3::ZERO;
    Quaternion targetRotation = Quaternion::IDENTITY;
    GameElementPointer cameraGameElement;

protected:
    bool States(StateMachineEvent event, unsigned state, float dt) override;
    void DoSetState(unsigned state) override { currentState = state; }
    unsigned DoGetState() const override { return currentState; }
    // Resources of subclasses, rebuilt after the settings were read.
    virtual void Create() {}
    virtual void Destroy() {}

    void RegisterSyncListener();
    void UnregisterSyncListener();
    // The camera element, when it resolves, for the time of the action.
    void PushActionCamera();
    void PopActionCamera();
    // The keys of the start and target placements, and the camera's section.
    void SerializePlacements(Serializer* serializer);
    void SerializeCamera(Serializer* serializer);

private:
    bool isSyncListener = false;
};
