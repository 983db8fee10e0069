/*
 * Runs a climb up or down a wall or ladder as a state machine that takes over the player, the
 * cameras and the wind flag and gives them back in Reset. Trigger events arm a request, the idle
 * state checks it and starts the climb, and the switch into the context places the player on the
 * wall before the start clip or the climb itself goes on. Animation sync points arrive in Notify,
 * which only raises flags that the state updates poll. `startedQuickAction` marks a running climb
 * and gates input, camera and screen shake, while `climbedDistance` holds the way covered from the
 * climb centre.
 */
#include "Game/GameElements/Triggers/ClimbTrigger.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Main/CastManager.h"
#include "Library/Debug/Cheats.h"
#include "Library/GameElements/CameraElement.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/ClimbCameraController.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Text/TextManager.h"
#include "Library/Util/Parameters.h"

#include <cmath>

static FactoryRegister<GameElement, ClimbTrigger> registerClimbTrigger("ClimbTrigger");

namespace
{
// |player direction + wall direction| at least this: within about 78 degrees.
constexpr float CLIMB_LOOK_THRESHOLD = 1.55f;
// The start-top clip is given this long before the screen fades to black.
constexpr float CLIMB_DOWN_FADE_WAIT = 3.0f;
// Both fades are in seconds. The fader's alpha is 0 for black and 1 for the clear picture.
constexpr float CLIMB_DOWN_FADE_OUT = 0.8f;
constexpr float CLIMB_DOWN_FADE_IN = 0.3f;
// How far above (climbing up) or below (down) the climb centre the start is probed.
constexpr float CLIMB_START_UP_HEIGHTS = 1.5f;
constexpr float CLIMB_START_DOWN_HEIGHTS = 1.3f;
// Irradiance is sampled this far above the element for the ice axe.
constexpr float ICE_AXE_LIGHT_RAISE = 1.8f;

// A camera without parameters, or without this one, is left as it is.
void SetClimbCameraSmoothing(CameraElement* camera, bool on)
{
    Parameters* parameters = camera->GetParameters();
    const int slot = parameters != nullptr ? parameters->FindParameterByName("Smoothen Movement") : -1;
    if (slot >= 0)
        parameters->SetValue(slot, on);
}
} // namespace

// The two quarter turns combine into the fixed turn that UpdateIcePick applies within the hand's
// frame. The bones are looked up here and once more at each start, as there may be no player yet.
ClimbTrigger::ClimbTrigger()
{
    icePickRotation = Quaternion(Vector3::X_AXIS, Math::HALF_PI) * Quaternion(Vector3::Y_AXIS, Math::HALF_PI);
    preloadModule.AddPreloadGroup(PRELOAD_GROUP);
    FindBones();
    // Updated and drawn wherever it is.
    ClearStatus(STATUS_RENDER_FRUSTUM_TEST | STATUS_UPDATE_FRUSTUM_TEST, true);
}

// Gives back what a climb may still hold. The wind flag goes back first if a climb is running; the
// player's own ice pick is hidden whether or not one is.
ClimbTrigger::~ClimbTrigger()
{
    UnregisterSyncListener();
    if (startedQuickAction)
        RestoreWindFlag();
    if (Player* player = Player::singletonPointer)
        if (player->icePick != nullptr)
            player->icePick->SetVisible(false);
    RemoveParticleClone();
    if (rumbleSound != nullptr)
        SoundEngine::Instance().ReleaseEvent(rumbleSound);
    DeleteIcePick();
}

// The order of `indices` must match that of `BONE_NAMES`: left foot, right foot, left hand, right
// hand.
void ClimbTrigger::FindBones()
{
    // A missing player, model or bone leaves -1: the ice axe and the snow bits are then skipped.
    int* indices[4] = {&leftFootIndex, &rightFootIndex, &leftHandIndex, &rightHandIndex};
    Player* player = Player::singletonPointer;
    GrannyModel* model = player != nullptr ? player->GetModel() : nullptr;
    const GrannySkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    for (int i = 0; i < 4; ++i)
    {
        // An index outside the skeleton is turned into -1 too, so users need to test only for a
        // negative value.
        const int bone = skeleton != nullptr ? skeleton->FindBone(BONE_NAMES[i]) : -1;
        *indices[i] = skeleton != nullptr && bone >= 0 && bone < skeleton->GetBoneCount() ? bone : -1;
    }
}

// Cameras that already exist are skipped, so a repeated call adds nothing twice. The pointers and
// `CAMERA_NAMES` are paired by position.
void ClimbTrigger::AddCamerasToCast()
{
    CameraElement** cameras[3] = {&fastClimbingCamUp, &fastClimbingCamDown, &cliffhangerCam};
    for (int i = 0; i < 3; ++i)
    {
        if (*cameras[i] != nullptr)
            continue;
        *cameras[i] = new CameraElement();
        (*cameras[i])->SetName(CAMERA_NAMES[i]);
        CastManager::Instance().AddToCast("Global", *cameras[i], CAMERA_NAMES[i]);
    }
}

void ClimbTrigger::RemoveCameras()
{
    for (CameraElement** camera : {&fastClimbingCamUp, &fastClimbingCamDown, &cliffhangerCam})
    {
        if (*camera == nullptr)
            continue;
        // The camera leaves the cast before it is deleted, otherwise the cast would keep a
        // dangling pointer. Clearing the pointer lets AddCamerasToCast create it anew.
        CastManager::Instance().RemoveFromCast("Global", *camera);
        delete *camera;
        *camera = nullptr;
    }
}

void ClimbTrigger::RegisterSyncListener()
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, true);
}

void ClimbTrigger::UnregisterSyncListener()
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, false);
}

// Can be called at any time and repeatedly: deleting null does nothing, and Render skips the ice
// axe once the model pointer is null.
void ClimbTrigger::DeleteIcePick()
{
    delete icePickModel;
    icePickModel = nullptr;
    delete icePickAttributes;
    icePickAttributes = nullptr;
}

// `particleSystemAmbience` points at the first clone and owns nothing, so it has to be cleared
// together with the list.
void ClimbTrigger::RemoveParticleClone()
{
    if (!particleClones.empty())
        MultiParticleSystemEffects::Instance().RemoveClone(particleClones, MultiParticleSystemEffects::EFFECT_CLIMBING);
    particleClones.clear();
    particleSystemAmbience = nullptr;
}

void ClimbTrigger::SetParticleCloneActive(bool active)
{
    if (particleSystemAmbience == nullptr)
        return;
    // Switching off leaves the visibility alone; only switching on touches it.
    particleSystemAmbience->SetActive(active);
    if (active)
        particleSystemAmbience->SetVisible(true);
}

// Does nothing unless a climb has saved the flag. A second call therefore cannot overwrite a wind
// setting that was changed in the meantime with the old value.
void ClimbTrigger::RestoreWindFlag()
{
    if (!windFlagTaken)
        return;
    CameraManager::Instance().cameraAffectedByWind = cameraWasAffectedByWind;
    windFlagTaken = false;
}

// The mode must be the one SwitchToContext pushed, so `climbDown` may not change while a climb
// runs. Clearing `camReady` stops Update from steering the camera controller.
void ClimbTrigger::PopClimbCamera()
{
    if (Player* player = Player::singletonPointer)
        player->PopCamera(climbDown ? Player::CAMERA_CLIMB_DOWN : Player::CAMERA_CLIMB_UP, false, 0.0f);
    camReady = false;
}

void ClimbTrigger::ReleasePrimaryCamera()
{
    CameraElement* camera = ResolveCameraElement(cameraGameElement);
    if (camera == nullptr)
        return;
    // Mirrors the start: with `justInitCam` the camera was never pushed but only had its smoothing
    // turned on, so only that is undone and nothing is popped.
    if (justInitCam)
    {
        SetClimbCameraSmoothing(camera, false);
        return;
    }
    camera->SetActive(false);
    CameraManager::Instance().PopCamera(camera->GetCamera(), false, 0.0f, CAMERA_MAX_ANGLE, 0.0f, 0.0f);
}

void ClimbTrigger::ReleaseSecondaryCamera()
{
    CameraElement* camera = ResolveCameraElement(secondaryCameraGameElement);
    // Cleared before the camera is resolved, so a camera that no longer resolves is not tried
    // again.
    secondaryCameraPushed = false;
    if (camera == nullptr)
        return;
    camera->SetActive(false);
    CameraManager::Instance().PopCamera(camera->GetCamera(), false, 0.0f, CAMERA_MAX_ANGLE, 0.0f, 0.0f);
}

// Reset calls this without knowing whether the cliffhanger state was ever entered; the null test
// covers only cameras that were not created.
void ClimbTrigger::PopCliffhangerCamera(bool deactivate)
{
    if (cliffhangerCam == nullptr)
        return;
    CameraManager::Instance().PopCamera(cliffhangerCam->GetCamera(), false, 0.0f, CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    if (deactivate)
        cliffhangerCam->SetActive(false);
}

void ClimbTrigger::SendMinigameEvent(int code)
{
    MinigameSupport::SendEvent(*this, GameEvent::TYPE_MINIGAME_EVENT, code);
}

void ClimbTrigger::SendSubActionEvent(int code)
{
    MinigameSupport::SendEvent(*this, GameEvent::TYPE_MINIGAME_SUBACTION_EVENT, code);
}

// ---- Settings ----------------------------------------------------------------------------------

void ClimbTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ClimbTrigger", name);
    TriggerElement::Serialize(serializer, name);
    serializer->Update("targetPosition", &targetPosition);
    serializer->Update("targetRotation", &targetRotation);
    serializer->Update("aabbPosition", &aabbPosition);
    serializer->Update("aabbScale", &aabbScale);
    serializer->Update("Climb center position", &climbCenterPosition);
    serializer->Update("Climb center rotation", &climbCenterRotation);
    serializer->Section("Camera", "Unknown");
    serializer->Update("Primary camera", cameraGameElement);
    serializer->Update("Use snap & secondary Cam", &snapPositionAndChangeCam);
    serializer->Update("Secondary camera", secondaryCameraGameElement);
    serializer->Update("Snap start height", &snapStartHeight);
    serializer->Update("Snap length", &snapLength);
    serializer->Update("Just activate Cam-Smoothing", &justInitCam);
    serializer->Update("Top camera", topCamera);
    serializer->Update("Top camera animated", &topCameraAnimatedTransition);
    serializer->SectionEnd();
    serializer->Section("Input", "Unknown");
    serializer->Update("Invert Left/Right", &invertLeftRightInput);
    serializer->Update("Invert Up/Down", &invertUpDownInput);
    serializer->SectionEnd();
    serializer->Section("Climb Parameters", "Unknown");
    serializer->Update("climbDown", &climbDown);
    serializer->Update("Player Wall Offset", &playerWallOffset);
    // Compared around the read so that the serializer is told when this call has changed the
    // value.
    const bool ladderBefore = ladderClimb;
    serializer->Update("Ladder Climb", &ladderClimb);
    if (ladderBefore != ladderClimb)
        serializer->Hint("Ladder Climb", "changed");
    serializer->Update("Start on enter", &startOnEnter);
    serializer->Update("Allow sideways climbing", &allowSidewaysClimbing);
    serializer->Update("Finish through trigger", &triggeredFinish);
    serializer->Update("Strong Wind speed factor", &strongWindSlowdown);
    serializer->Update("Harmful Wind damage per second", &harmfulWindDamage);
    serializer->Update("Time to save from falling", &timeToSave);
    serializer->Update("Use climbing standart camera", &useStandartCamera);
    serializer->Update("Ignore CollisionChecks", &ignoreCollisionChecks);
    serializer->Update("Climb up - Back End Distance", &climbUpBackEndDistance);
    serializer->Update("Climb up - End Distance", &climbUpEndDistance);
    serializer->Update("Climb Down - Back End Distance", &climbDownBackEndDistance);
    serializer->Update("Climb Down - End Distance", &climbDownEndDistance);
    serializer->Update("Tutorial Mode", &tutorialMode);
    serializer->Update("BlackColl RayOffset", &climbCollRayStartOffset);
    serializer->SectionEnd();
    serializer->Section("Sounds", "Unknown");
    serializer->Update("Falling Bits sound", iceBitsSoundName);
    serializer->Update("Icepick sound", icePickName);
    serializer->Update("Step sound", stepName);
    serializer->SectionEnd();
    serializer->Update("preloadModule", &preloadModule);
    serializer->SectionEnd();
    // Everything below derives or repairs values after loading. Writing stops here, so saving does
    // not alter the settings.
    if (!serializer->IsReading())
        return;
    // A ladder excludes sideways climbing, whatever the settings say.
    if (ladderClimb)
        allowSidewaysClimbing = false;
    startPosition = GetPosition();
    startRotation = GetRotation();
    // Zero stands for "not set": the box then falls back to the element's position. A box placed
    // exactly at the world origin cannot be told apart from an unset one and is moved as well.
    if (aabbPosition == Vector3::ZERO)
        aabbPosition = GetPosition();
    // The same rule for the climb centre, except that its rotation follows the element too, even
    // if a rotation was read.
    if (climbCenterPosition == Vector3::ZERO)
    {
        climbCenterPosition = GetPosition();
        climbCenterRotation = GetRotation();
    }
    ComputeVertexNormals();
}

void ClimbTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    // A running climb is undone before the base state is read. Reset leaves `startMinigame` alone,
    // so a pending request is dropped here. The climb writes no progress of its own, so a loaded
    // game finds it idle.
    if (serializer->IsReading())
    {
        Reset();
        startMinigame = false;
    }
    serializer->Section("ClimbTrigger", name);
    TriggerElement::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
}

// ---- Sub-objects -------------------------------------------------------------------------------

void ClimbTrigger::SetSubPosition(const Vector3& position, unsigned index)
{
    // The sub-object indices are shared by all the accessors below: 0 is the element, 1 the
    // target, 2 the bounding box and 3 the climb centre. Other indices are ignored.
    switch (index)
    {
    case 0:
        TriggerElement::SetSubPosition(position, 0);
        // Keeps the copy in step with the element. A climb down puts the player at this spot, and
        // SwitchToContext later overwrites it with the player's own placement.
        startPosition = position;
        break;
    case 1:
        targetPosition = position;
        break;
    case 2:
        aabbPosition = position;
        break;
    case 3:
        climbCenterPosition = position;
        break;
    default:
        break;
    }
}

void ClimbTrigger::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    // Index 2 is missing because the box has no rotation; setting one is ignored and
    // GetSubRotation answers with the identity.
    switch (index)
    {
    case 0:
        TriggerElement::SetSubRotation(rotation, 0);
        startRotation = rotation;
        break;
    case 1:
        targetRotation = rotation;
        break;
    case 3:
        climbCenterRotation = rotation;
        break;
    default:
        break;
    }
}

Vector3 ClimbTrigger::GetSubPosition(unsigned index) const
{
    switch (index)
    {
    case 0:
        return GetPosition();
    case 1:
        return targetPosition;
    case 2:
        return aabbPosition;
    case 3:
        return climbCenterPosition;
    default:
        return Vector3::ZERO;
    }
}

Quaternion ClimbTrigger::GetSubRotation(unsigned index) const
{
    switch (index)
    {
    case 0:
        return GetRotation();
    case 1:
        return targetRotation;
    case 3:
        return climbCenterRotation;
    default:
        return Quaternion::IDENTITY;
    }
}

Vector3 ClimbTrigger::GetSubScale(unsigned index) const
{
    // Only the element and the box can be scaled. The target and the climb centre report a scale
    // of one, and SetSubScale ignores them.
    if (index == 0)
        return TriggerElement::GetSubScale(0);
    if (index == 2)
        return aabbScale;
    return Vector3(1.0f, 1.0f, 1.0f);
}

void ClimbTrigger::SetSubScale(const Vector3& newScale, unsigned index)
{
    if (index == 0)
        TriggerElement::SetSubScale(newScale, 0);
    else if (index == 2)
        aabbScale = newScale;
}

// ---- Frame -------------------------------------------------------------------------------------

void ClimbTrigger::Update(float dt)
{
    // The order matters: input is read before the state machine uses it, and the camera is aimed
    // only after the machine has moved the player, so that it does not trail by a frame.
    TriggerShape::Update(dt);
    if (startedQuickAction && Cheats::Instance().CheckCheat(CHEAT_RESET_CLIMB))
        Reset();
    // Not tied to a running climb: the clone goes on being updated after Reset has switched it
    // off, until it is removed.
    if (particleSystemAmbience != nullptr)
        particleSystemAmbience->Update(dt);
    if (startedQuickAction)
        UpdateInput(dt);
    preloadModule.Update(dt);
    preloadModule.SetPosition(GetPosition());
    UpdateMachine(dt);
    Player* player = Player::singletonPointer;
    if (startedQuickAction && useStandartCamera && camReady && climbCameraController != nullptr && player != nullptr)
    {
        climbCameraController->SetTarget(player->GetPosition(), lookVector);
        // Covers the first unit of height after the start. If a climb down begins at 2.6, the end
        // height is 3.6, and at a height of 3.1 the controller is handed 3.1 - 2.6 = 0.5.
        const float height = std::fabs(climbedDistance.y);
        if (height < interpolationEndHeight)
            climbCameraController->SetSmoothInterpolation(interpolationEndHeight, height - interpolationStartHeight,
                                                          1.0f);
    }
    // Tested again because the state machine may have started the climb during this very update.
    if (startedQuickAction)
        SetScreenShake();
}

// Keeps `startMinigame` up to date. Entering sets it, leaving clears it, and the inside event sets
// it again after UpdateIdle has used it up. The base class receives each event as well, whether it
// was handled here or not.
void ClimbTrigger::OnEvent(const GameEvent& event)
{
    switch (event.type)
    {
    case GameEvent::TYPE_INIT:
        if (Player::singletonPointer != nullptr)
            RegisterNotify(this, Player::singletonPointer);
        break;
    case GameEvent::TYPE_TRIGGERENTER:
        startMinigame = true;
        break;
    case GameEvent::TYPE_TRIGGERINSIDE:
        // While a climb runs, standing inside does not raise a new request.
        if (!startedQuickAction && !startMinigame)
            startMinigame = true;
        break;
    case GameEvent::TYPE_TRIGGERLEAVE:
        startMinigame = false;
        break;
    default:
        break;
    }
    TriggerElement::OnEvent(event);
}

// Turns sync points of the player's clips into flags. The states clear a flag before they wait for
// it and poll it in their updates, so no state changes from within this callback. Points from
// other models are dropped.
void ClimbTrigger::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    Player* player = Player::singletonPointer;
    if (syncPoint == nullptr || info == nullptr || player == nullptr || player->GetModel() == nullptr ||
        info->model != player->GetModel())
        return;
    SoundEngine& sound = SoundEngine::Instance();
    // A sound point just plays the step sound at the player and sets no flag.
    if (syncPoint->GetType() == AnimationSyncPoint::ASPT_SOUND_EVENT)
    {
        sound.PlayEvent(stepName.c_str(), player->GetPosition());
        return;
    }
    if (syncPoint->GetType() != AnimationSyncPoint::ASPT_FINISH_SPECIAL_ANIMATION)
        return;
    // Pairs the sync point's parameter with the member it raises. A new clip end needs a row here,
    // and a parameter without a row has no effect.
    const struct
    {
        const char* parameter;
        bool ClimbTrigger::*flag;
    } flags[] = {
        {"prepare", &ClimbTrigger::prepareEnded},
        {"oneStep", &ClimbTrigger::oneStepEnded},
        {"toFallEnded", &ClimbTrigger::toFallEnded},
        {"cliffhangerEnded", &ClimbTrigger::cliffhangerEnded},
        {"toIdle", &ClimbTrigger::toIdleEnded},
        {"idleEnded", &ClimbTrigger::idleEnded},
        {"finish", &ClimbTrigger::finishAnimationEnded},
    };
    for (const auto& entry : flags)
    {
        if (!syncPoint->ParameterEquals(entry.parameter))
            continue;
        this->*entry.flag = true;
        // The end of a climbing step is the one entry that also makes noise: falling bits and the
        // pick's impact, both at the player's position.
        if (entry.flag == &ClimbTrigger::oneStepEnded)
        {
            sound.PlayEvent(iceBitsSoundName.c_str(), player->GetPosition());
            sound.PlayEvent(icePickHardName.c_str(), player->GetPosition());
        }
        return;
    }
}

void ClimbTrigger::Render()
{
    TriggerShape::Render();
    if (particleSystemAmbience != nullptr)
        particleSystemAmbience->Render();
    if (icePickModel == nullptr)
        return;
    // The shadow pass needs the shape alone, so it skips lighting and technique and works without
    // attributes. The model is not moved on this path and keeps the matrix it already has.
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        RenderStatesBuffer buffer;
        buffer.Set(RenderStates::COMBINER_CONSTANT, Color::WHITE, 0);
        icePickModel->Render(nullptr);
        return;
    }
    if (icePickAttributes == nullptr)
        return;
    const Color irradiance = IrradianceVolume::GetIrradiance(GetPosition() + Vector3(0.0f, ICE_AXE_LIGHT_RAISE, 0.0f));
    // Without a technique nothing is drawn. The axe is placed right before drawing so that it sits
    // in the hand of the current pose.
    if (Technique* technique = icePickAttributes->PrepareTechnique(&irradiance, nullptr))
    {
        UpdateIcePick();
        PropAttributes::RenderModel(icePickModel, technique, false);
    }
}

// Fixes the ice axe to the left hand. The bone's pose is relative to the model, so it is turned
// and shifted by the model's placement: an unturned model at (10, 0, 5) with the hand at (0.3,
// 1.5, 0) gives (10.3, 1.5, 5). Offset and turn of the axe are then applied in the hand's own
// frame.
void ClimbTrigger::UpdateIcePick()
{
    Player* player = Player::singletonPointer;
    GrannyModel* model = player != nullptr ? player->GetModel() : nullptr;
    if (ladderClimb || icePickModel == nullptr || model == nullptr || leftHandIndex < 0)
        return;
    Matrix4 pose;
    model->GetPosedBoneMatrix(leftHandIndex, pose);
    const Quaternion modelTurn = model->GetRotation();
    const Vector3 handPosition = modelTurn * pose.GetTranslation() + model->GetPosition();
    const Quaternion handTurn = modelTurn * Quaternion(pose.GetRotation());
    icePickModel->SetMatrix(Matrix4(handPosition + handTurn * icePickOffset, handTurn * icePickRotation));
}

// Ends a climb from whatever state it is in and can be called when none is running; the cheat and
// loading a save both use it. The part in the condition undoes what the start took, while the ice
// axe and the state are reset in either case.
void ClimbTrigger::Reset()
{
    TriggerElement::Reset();
    if (startedQuickAction)
    {
        startedQuickAction = false;
        Player* player = Player::singletonPointer;
        if (player != nullptr && player->icePick != nullptr)
            player->icePick->SetVisible(false);
        UnregisterSyncListener();
        // The clone is only switched off, not removed; the next start replaces it.
        SetParticleCloneActive(false);
        // `camReady` tells whether the standard camera was really pushed. A reset before that
        // point takes the other branch.
        if (useStandartCamera && camReady)
            PopClimbCamera();
        else
            ReleasePrimaryCamera();
        if (secondaryCameraPushed)
            ReleaseSecondaryCamera();
        PopCliffhangerCamera(true);
        if (player != nullptr)
            player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
        RestoreWindFlag();
        succeeded = false;
        currentAnimationSide = RIGHT;
        // The same starting value that SwitchToContext sets.
        hasSnappedUp = climbDown;
        Hud::Instance().HideGesture(true);
        SetState(STATE_IDLE);
    }
    DeleteIcePick();
    SetState(STATE_IDLE);
}

// Routes the machine's events to the methods of the state and returns whether the event was
// handled. In most states entering prepares and updating does the work per frame; a leave event is
// reported as unhandled except while falling.
bool ClimbTrigger::States(StateMachineEvent event, unsigned state, float dt)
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
    const bool leave = event == STATEMACHINE_EVENT_LEAVE;
    switch (state)
    {
    case STATE_IDLE:
        if (update)
            UpdateIdle();
        return enter || update;
    case STATE_SWITCHTOCONTEXT:
        if (enter)
            PrepareSwitchToContext();
        else if (update)
            SwitchToContext(dt);
        return enter || update;
    case STATE_PREPARE:
        if (enter)
            PrepareClimb();
        else if (update)
            UpdatePrepare(dt);
        return enter || update;
    case STATE_CLIMB_CORE:
        // Entering the core always begins at rest, whether it is reached from the start clip or
        // from the top.
        if (enter)
            isIdle = true;
        else if (update)
            UpdateClimbCore(dt);
        return enter || update;
    case STATE_CLIMB_CLIFFHANGER:
        if (enter)
            PrepareCliffhanger();
        else if (update)
            UpdateCliffhanger(dt);
        return enter || update;
    case STATE_CLIMB_FALLING:
        if (enter)
            PrepareFalling();
        else if (update)
            UpdateFalling(dt);
        else if (leave)
            Hud::Instance().HideGesture(true);
        return true;
    // Entering needs no work but is still reported as handled.
    case STATE_FINISH:
        if (update)
            UpdateFinish(dt);
        return enter || update;
    case STATE_SWITCHFROMCONTEXT:
        if (enter)
            PrepareSwitchFromContext();
        else if (update)
            SwitchFromContext(dt);
        return enter || update;
    case STATE_LIMBO:
        if (enter)
            limboTimer = 0.0f;
        else if (update)
            UpdateLimbo(dt);
        return enter || update;
    default:
        return false;
    }
}

// ---- Start -------------------------------------------------------------------------------------

bool ClimbTrigger::PlayerLooksInMinigameDirection() const
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    // The climb centre's Z axis is the direction the player has to face when climbing up; for
    // climbing down it is reversed.
    Vector3 wall = climbCenterRotation * Vector3::Z_AXIS;
    if (climbDown)
        wall = -wall;
    // For unit vectors at an angle a the sum has the length 2 * cos(a / 2): 60 degrees give 1.73
    // and pass, 90 degrees give 1.41 and fail.
    return (player->GetDirection() + wall).Length() >= CLIMB_LOOK_THRESHOLD;
}

// Waits for a request and for a player who is free, facing the right way and not already in a
// context action. A player without a state machine counts as not being in one. With `startOnEnter`
// the climb starts at once, otherwise the prompt is shown and the button decides.
void ClimbTrigger::UpdateIdle()
{
    Player* player = Player::singletonPointer;
    if (startMinigame && player != nullptr && player->IsAllowedToStartMinigame() && PlayerLooksInMinigameDirection() &&
        (player->stateMachine == nullptr ||
         player->stateMachine->currentState != PlayerStateMachine::STATE_CONTEXTACTION))
    {
        if (!startOnEnter)
            Hud::Instance().DisplayAButton(TextManager::Instance().GetText(PROMPT_TEXT_ID, 0), 0.0f, false);
        if (startOnEnter || InputController::Instance().ReadInput(INPUT_A_PRESSED, 0) != 0.0f)
            SetState(STATE_SWITCHTOCONTEXT);
    }
    // The request lasts for one update only, and the trigger's inside event has to renew it.
    // Without this the prompt could outlive the player's stay in the trigger.
    if (!startedQuickAction)
        startMinigame = false;
}

// Entry step of the switch: acquires the models, sound and particles and clears the records of an
// earlier climb. For a climb down it also takes over the player and starts the clip at the top;
// for a climb up that is left to SwitchToContext.
void ClimbTrigger::PrepareSwitchToContext()
{
    Player* player = Player::singletonPointer;
    if (player != nullptr)
    {
        ++player->isInMinigame;
        player->EnableFootsteps(false, false);
    }
    // Looked up again since the constructor may have run without a player or with another model.
    FindBones();
    // Deleted first, because the pointers are overwritten below and an old model would be leaked.
    // A ladder needs no axe, so the pointers then stay null.
    DeleteIcePick();
    if (!ladderClimb)
    {
        icePickModel = AssetManager::Instance().CreateGrannyModel(ICE_PICK_MODEL_NAME, nullptr, 1);
        icePickAttributes = new PropAttributes(nullptr);
        PropAttributes::ConfigureLitProps(*icePickAttributes, false);
    }
    conditionData = ClimbConditionData();
    shouldSendTutorialEvent = false;
    hasSentTutorialEvent = false;
    hasSentFallEvent = false;
    hasSentCliffhangerEvent = false;
    hasBeenSavedOnce = false;
    canSafeHimself = true;
    CameraManager& cameras = CameraManager::Instance();
    // Saved only once. If the flag had not been given back yet, saving again would store the false
    // set by the climb itself, and the real setting would be lost.
    if (!windFlagTaken)
    {
        cameraWasAffectedByWind = cameras.cameraAffectedByWind;
        windFlagTaken = true;
    }
    cameras.cameraAffectedByWind = false;
    // Created at the first climb, then kept for later ones and released in the destructor.
    if (rumbleSound == nullptr)
        rumbleSound = SoundEngine::Instance().CreateEvent(RUMBLE_SOUND, false);
    // Clones of an earlier climb go first, as the list is filled anew and the ambience pointer is
    // taken from its front.
    RemoveParticleClone();
    MultiParticleSystemEffects::Instance().CloneEffect(particleClones, MultiParticleSystemEffects::EFFECT_CLIMBING);
    particleSystemAmbience = particleClones.empty() ? nullptr : particleClones.front();
    if (climbDown)
    {
        if (player != nullptr)
        {
            player->EnterContextActionState(false);
            player->ForcePosition(startPosition);
            player->SetRotation(startRotation);
        }
        // The listener is registered and the flag cleared before the clip starts, so that the
        // clip's "prepare" point can neither be missed nor wiped out.
        RegisterSyncListener();
        prepareEnded = false;
        if (player != nullptr && player->animationController != nullptr)
            player->animationController->PlayAnimation(ladderClimb ? PlayerAnimationController::ANIM_CLIMB_LADDER_START_TOP
                                                                   : PlayerAnimationController::ANIM_CLIMB_START_TOP,
                                                       false);
        faderTimer = 0.0f;
        if (CameraElement* camera = ResolveCameraElement(topCamera))
        {
            camera->SetActive(true);
            cameras.PushCameraAndSetActive(camera->GetCamera(), topCameraAnimatedTransition, 1.0f, 0,
                                           CAMERA_MAX_ANGLE, 0.0f, 0.0f);
        }
    }
    climbedIntoBackTrigger = false;
    climbedIntoFinishTrigger = false;
    // Set at the end of the preparation; from here on Update handles input and screen shake, and
    // Reset knows there is something to undo.
    startedQuickAction = true;
}

// A climb down spends its first updates in the early return, until the top clip has reported its
// end. The rest then runs a single time, since it finishes by changing the state. A climb up gets
// there on its first update.
void ClimbTrigger::SwitchToContext(float dt)
{
    Player* player = Player::singletonPointer;
    if (!ladderClimb && player != nullptr && player->icePick != nullptr && !player->icePick->IsVisible())
        player->icePick->SetVisible(true);
    ScreenFader& fader = ScreenFader::Instance();
    if (climbDown && !prepareEnded)
    {
        if (player != nullptr)
        {
            // Pins the player to the start while the clip plays, so that nothing shifts him off
            // the edge.
            player->ForcePosition(startPosition);
            player->ForceAngleY(Math::GetAngleY(startRotation));
        }
        // The fade to black needs more than 3 s of waiting and a clear screen. Once it is under
        // way the alpha leaves 1, so it is not started over and over.
        if (faderTimer > CLIMB_DOWN_FADE_WAIT && std::fabs(fader.GetAlpha() - 1.0f) <= FADER_EPSILON)
            fader.Fade(0.0f, CLIMB_DOWN_FADE_OUT);
        else
            faderTimer += dt;
        return;
    }
    CameraManager& cameras = CameraManager::Instance();
    if (!climbDown)
    {
        if (player != nullptr)
            player->EnterContextActionState(false);
        RegisterSyncListener();
    }
    else if (CameraElement* camera = ResolveCameraElement(topCamera))
    {
        camera->SetActive(false);
        cameras.PopCamera(camera->GetCamera(), true, 1.0f, CAMERA_MAX_ANGLE, 0.0f, 0.0f);
    }
    const Vector3 positionAtStart = player != nullptr ? player->GetPosition() : GetPosition();
    // From here the start placement is where the player really stands, not where the element is.
    if (player != nullptr)
    {
        startPosition = player->GetPosition();
        startRotation = player->GetRotation();
    }
    targetHeight = std::fabs(TriggerShape::GetSubPosition(3).y - targetPosition.y);
    climbedDistance = Vector3::ZERO;
    playerHeight = player != nullptr ? player->parameters.GetFloat(PlayerParameters::PARAM_HEIGHT) : 0.0f;
    // The climb begins as if the change to the idle pose were already complete, which is why this
    // flag alone starts as true.
    isIdle = true;
    toIdleEnded = true;
    oneStepEnded = false;
    idleEnded = false;
    prepareEnded = false;
    toFallEnded = false;
    finishAnimationEnded = false;
    cliffhangerEnded = false;
    lookVector = Math::GetDirectionFromAngleY(Math::GetAngleY(climbCenterRotation));

    // Probes the wall for a place to begin. With a `playerHeight` of 2, a climb down is probed 2.6
    // below the climb centre and a climb up 3 above it.
    const Vector3 lowered = climbCenterPosition - Vector3(0.0f, CLIMB_START_DOWN_HEIGHTS * playerHeight, 0.0f);
    const Vector3 query =
        climbDown ? lowered : climbCenterPosition + Vector3(0.0f, CLIMB_START_UP_HEIGHTS * playerHeight, 0.0f);
    ClimbPositionData placement;
    Vector3 p = climbDown ? lowered : climbCenterPosition;
    // If the probe finds nothing, the player keeps his rotation and `p` the fallback set above.
    // For a climb up only the rotation is used here; UpdatePrepare sets the position.
    if (ComputePlayerPosition(query, placement, true))
    {
        if (player != nullptr)
            player->SetRotation(placement.rotation);
        p = placement.position;
    }
    if (climbDown)
    {
        // Makes the distance count from the climb centre even though the player begins below it: a
        // start 2.6 lower gives -2.6. UpdatePrepare adds up the same distance from zero.
        climbedDistance.y -= climbCenterPosition.y - p.y;
        if (player != nullptr && player->characterController != nullptr)
            player->characterController->ForcePosition(p);
    }
    SendMinigameEvent(MINIGAME_STARTED);
    currentAnimationSide = RIGHT;
    SetParticleCloneActive(true);
    // Taken after the climb down has set its distance, so the camera's blend covers one unit from
    // the real starting height in both directions.
    interpolationStartHeight = std::fabs(climbedDistance.y);
    interpolationEndHeight = 1.0f + interpolationStartHeight;

    if (useStandartCamera && player != nullptr)
    {
        const Vector3 base = climbDown ? positionAtStart - Vector3(0.0f, CLIMB_START_DOWN_HEIGHTS * playerHeight, 0.0f)
                                       : positionAtStart;
        // With the base at the origin and a look direction of (0, 0, 1), the camera looks at (0,
        // 2, 1) from (0, 3, -1), that is from behind and slightly above.
        const Vector3 target = base + Vector3(0.0f, 2.0f, 1.0f);
        const Vector3 from = target + Vector3(0.0f, 1.0f, 0.0f) - 2.0f * lookVector;
        const Player::CameraMode mode = climbDown ? Player::CAMERA_CLIMB_DOWN : Player::CAMERA_CLIMB_UP;
        Camera* camera = player->GetCameraForMode(mode);
        // Null if the mode has no camera or one with another controller. The camera is pushed all
        // the same, and Update then leaves it unsteered.
        climbCameraController =
            camera != nullptr ? dynamic_cast<ClimbCameraController*>(camera->GetViewController()) : nullptr;
        if (climbCameraController != nullptr)
        {
            climbCameraController->SetTarget(player->GetPosition(), lookVector);
            climbCameraController->startPosition = from;
            climbCameraController->startTarget = target;
            climbCameraController->startUp = Vector3::Y_AXIS;
        }
        player->PushCamera(mode, false, 0.0f, 0);
        camReady = true;
    }
    wentBack = false;
    hasSnappedUp = climbDown;
    if (player != nullptr)
        player->speedFactor = 1.0f;
    if (CameraElement* camera = ResolveCameraElement(cameraGameElement))
    {
        // ReleasePrimaryCamera tests the same flag to undo this, so both branches have to be
        // changed together.
        if (justInitCam)
        {
            SetClimbCameraSmoothing(camera, true);
        }
        else
        {
            camera->SetActive(true);
            cameras.PushCameraAndSetActive(camera->GetCamera(), false, 0.0f, 0, CAMERA_MAX_ANGLE, 0.0f, 0.0f);
        }
    }
    // A climb down has already played its start clip behind the fade, so it brings the picture
    // back and goes straight into the climb. A climb up still has its clip ahead of it.
    if (climbDown)
    {
        fader.Fade(1.0f, CLIMB_DOWN_FADE_IN);
        SetState(STATE_CLIMB_CORE);
    }
    else
    {
        SetState(STATE_PREPARE);
    }
}

// Plays the clip at the bottom. Its end flag was cleared in SwitchToContext, before this state was
// entered.
void ClimbTrigger::PrepareClimb()
{
    Player* player = Player::singletonPointer;
    if (player != nullptr && player->animationController != nullptr)
        player->animationController->PlayAnimation(ladderClimb ? PlayerAnimationController::ANIM_CLIMB_LADDER_START_BOTTOM
                                                               : PlayerAnimationController::ANIM_CLIMB_START_BOTTOM,
                                                   false);
}

// Moves the player by the start clip's own motion. Each frame's motion is added to
// `climbedDistance`, and the wall is probed at the climb centre plus that sum, so the player
// follows the surface rather than the raw clip.
void ClimbTrigger::UpdatePrepare(float)
{
    Player* player = Player::singletonPointer;
    if (!ladderClimb && player != nullptr && player->icePick != nullptr && !player->icePick->IsVisible())
        player->icePick->SetVisible(true);
    if (player != nullptr && player->animationController != nullptr)
        climbedDistance += player->animationController->GetFrameMotion();
    // The start clip's motion is still in the climb frame's own axes here.
    ClimbPositionData placement;
    // Where the probe fails the player stays put for this frame, but the distance is kept and the
    // next frame probes further on.
    if (ComputePlayerPosition(climbCenterPosition + climbedDistance, placement, true) && player != nullptr)
    {
        player->SetRotation(placement.rotation);
        player->ForcePosition(placement.position);
    }
    // Raised by Notify at the clip's "prepare" point. The distance gathered so far is not reset,
    // so the climb goes on from where the clip has left the player.
    if (prepareEnded)
    {
        StartMovementAnimation(CLIMB_IDLE, false);
        currentAnimationSide = RIGHT;
        SetState(STATE_CLIMB_CORE);
    }
}
