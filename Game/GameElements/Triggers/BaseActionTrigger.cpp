/*
 * Provides the common frame of a context action as a state machine: taking the player over,
 * preparing, acting, finishing and handing him back. SwitchToContext and SwitchFromContext are a
 * matched pair, the second undoing the context state, sync listener and camera that the first set
 * up. Both do their work on entry and move straight on to the next state, whereas PREPARE, ACTION
 * and FINISH get a call on entry and another on each update. The start and target placements are
 * serialized with the trigger and can also be edited as sub-objects 2 and 1.
 */
#include "Game/GameElements/Triggers/BaseActionTrigger.h"

#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/Player/Player.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"

namespace
{
constexpr float ACTION_CAMERA_MAX_ANGLE = 360.0f;
} // namespace

// Called from a destructor, Destroy cannot reach an override in a derived class, because that part
// of the object is already gone. A derived class has to release its own things itself.
BaseActionTrigger::~BaseActionTrigger()
{
    Destroy();
    UnregisterSyncListener();
}

void BaseActionTrigger::RegisterSyncListener()
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, true);
}

void BaseActionTrigger::UnregisterSyncListener()
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, false);
}

void BaseActionTrigger::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    UpdateMachine(deltaTime);
}

// Returns whether the event was handled. State 0 is refused before anything else, so even the
// first update does nothing in it.
bool BaseActionTrigger::States(StateMachineEvent event, unsigned state, float dt)
{
    if (state == 0)
        return false;
    if (event == STATEMACHINE_EVENT_FIRST_UPDATE)
    {
        SetState(STATE_IDLE);
        return true;
    }
    const bool enter = event == STATEMACHINE_EVENT_ENTER;
    const bool update = event == STATEMACHINE_EVENT_UPDATE;
    // With other events turned away here, a branch that is not "enter" below can only be an
    // update.
    if (!enter && !update)
        return false;
    switch (state)
    {
    case STATE_IDLE:
        if (update)
            UpdateIdle();
        return true;
    // Acts on entry alone, so the player is taken over once per pass. SwitchToContext requests
    // PREPARE itself, and an update here is reported as unhandled.
    case STATE_SWITCHTOCONTEXT:
        if (!enter)
            return false;
        SwitchToContext();
        return true;
    case STATE_PREPARE:
        if (enter)
            BeginPrepare();
        else
            UpdatePrepare(dt);
        return true;
    case STATE_ACTION:
        if (enter)
            BeginAction();
        else
            UpdateAction(dt);
        return true;
    case STATE_FINISH:
        if (enter)
            BeginFinish();
        else
            UpdateFinish(dt);
        return true;
    // The same pattern on the way out: one call on entry, which requests IDLE itself.
    case STATE_SWITCHFROMCONTEXT:
        if (!enter)
            return false;
        SwitchFromContext();
        return true;
    default:
        return false;
    }
}

void BaseActionTrigger::SendMinigameEvent(int code)
{
    MinigameSupport::SendEvent(*this, GameEvent::TYPE_MINIGAME_EVENT, code);
}

// The listener is registered before PREPARE is requested, so sync points of an animation started
// there are not missed.
void BaseActionTrigger::SwitchToContext()
{
    Player* player = Player::singletonPointer;
    if (player != nullptr)
    {
        player->ForcePosition(startPosition);
        // Only the yaw of the start rotation is used; any tilt in it is dropped.
        player->ForceAngleY(Math::GetAngleY(startRotation));
    }
    PushActionCamera();
    if (player != nullptr)
        player->EnterContextActionState(true);
    RegisterSyncListener();
    SendMinigameEvent(MINIGAME_STARTED);
    SetState(STATE_PREPARE);
}

// Does nothing if no camera element resolves, and the action then keeps the current view. Each
// push needs one PopActionCamera, which resolves the same pointer again instead of remembering the
// camera.
void BaseActionTrigger::PushActionCamera()
{
    if (CameraElement* camera = ResolveCameraElement(cameraGameElement))
    {
        camera->SetActive(true);
        CameraManager::Instance().PushCameraAndSetActive(camera->GetCamera(), false, 0.0f, 0, ACTION_CAMERA_MAX_ANGLE,
                                                         0.0f, 0.0f);
    }
}

void BaseActionTrigger::PopActionCamera()
{
    if (CameraElement* camera = ResolveCameraElement(cameraGameElement))
    {
        camera->SetActive(false);
        CameraManager::Instance().PopCamera(camera->GetCamera(), false, 0.0f, ACTION_CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    }
}

// The ended event goes out after the player and camera have been given back, so whoever receives
// it finds normal control restored.
void BaseActionTrigger::SwitchFromContext()
{
    if (Player* player = Player::singletonPointer)
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    UnregisterSyncListener();
    PopActionCamera();
    SendMinigameEvent(MINIGAME_ENDED);
    SetState(STATE_IDLE);
}

void BaseActionTrigger::OnEvent(const GameEvent& event)
{
    // The trigger subscribes to the player at initialisation. If no player exists at that moment,
    // this method does not subscribe later.
    if (event.type == GameEvent::TYPE_INIT && Player::singletonPointer != nullptr)
        RegisterNotify(this, Player::singletonPointer);
    TriggerElement::OnEvent(event);
}

void BaseActionTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("BaseActionTrigger", name);
    TriggerElement::Serialize(serializer, name);
    SerializePlacements(serializer);
    SerializeCamera(serializer);
    serializer->SectionEnd();
    // Rebuilding comes after every field has been read, so Create works with the loaded values.
    // Writing leaves the trigger as it is.
    if (serializer->IsReading())
    {
        Destroy();
        Create();
    }
}

void BaseActionTrigger::SerializePlacements(Serializer* serializer)
{
    serializer->Update("Start Position", &startPosition);
    serializer->Update("Start Rotation", &startRotation);
    serializer->Update("Target Position", &targetPosition);
    serializer->Update("Target Rotation", &targetRotation);
}

void BaseActionTrigger::SerializeCamera(Serializer* serializer)
{
    serializer->Section("Camera", "Unknown");
    serializer->Update("camera", cameraGameElement);
    serializer->SectionEnd();
}

// Adds no values of its own: the section just wraps what the base class saves.
void BaseActionTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("BaseActionTrigger", name);
    TriggerElement::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
}

void BaseActionTrigger::Reset()
{
    TriggerElement::Reset();
}

// Index 1 is the target and 2 the start; others go to the base class. The three accessors below
// use the same numbering and must change together with this one.
void BaseActionTrigger::SetSubPosition(const Vector3& position, unsigned index)
{
    if (index == 1)
        targetPosition = position;
    else if (index == 2)
        startPosition = position;
    else
        TriggerElement::SetSubPosition(position, index);
}

void BaseActionTrigger::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    if (index == 1)
        targetRotation = rotation;
    else if (index == 2)
        startRotation = rotation;
    else
        TriggerElement::SetSubRotation(rotation, index);
}

Vector3 BaseActionTrigger::GetSubPosition(unsigned index) const
{
    if (index == 1)
        return targetPosition;
    if (index == 2)
        return startPosition;
    return TriggerElement::GetSubPosition(index);
}

Quaternion BaseActionTrigger::GetSubRotation(unsigned index) const
{
    if (index == 1)
        return targetRotation;
    if (index == 2)
        return startRotation;
    return TriggerElement::GetSubRotation(index);
}
