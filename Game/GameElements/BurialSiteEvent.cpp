/*
 * Runs a struggle between a monk model and the player as a state machine: idle, prepare, start,
 * then rounds of action, stab and pause until it finishes or the player's life is gone. Reading
 * the data builds the models and animation controls; the StartBurial parameter then begins a run
 * and Resume ends each pause. Update steps the machine first, then the shake inputs and models
 * while eventRunning is set. Shakes counted during action decide how the stab turns out and
 * whether the run is over.
 */
#include "Game/GameElements/BurialSiteEvent.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Game/GameElements/IrradianceVolume.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/HUD/Hud.h"
#include "Game/Input/ShakeMotionInput.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerSoundController.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/3d/PropAttributes.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Graphics/Granny/GrannySkeleton.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Matrix4.h"
#include "Library/Util/Color.h"

#include <algorithm>

static FactoryRegister<GameElement, BurialSiteEvent> registerBurialSiteEvent("BurialSiteEvent");

const char* const BurialSiteEvent::daggerModelName = "<cp>/Props/Meshes/Mini_sky_weapon.gr2";
const char* const BurialSiteEvent::monkAnimationsEnum[ANIM_COUNT] = {
    "<cp>/Characters/Enemies/Animations/monk/SkyBurial/Mini_sky_ghost_start.gr2",
    "<cp>/Characters/Enemies/Animations/monk/SkyBurial/Mini_sky_ghost_idle.gr2",
    "<cp>/Characters/Enemies/Animations/monk/SkyBurial/Mini_sky_ghost_hit.gr2",
};
const Vector3 BurialSiteEvent::DAGGER_OFFSET(-0.015f, -0.025f, 0.06f);
// Prepare puts both the player and the monk here, whatever the position of the element itself.
const Vector3 BurialSiteEvent::SKY_BURIAL_POSITION(-1035.933f, -633.726f, -1344.28f);

namespace
{
// Indexed by the same number as monkAnimationsEnum, so the two tables must keep the same order.
const char* const MONK_ANIM_ERRORS[BurialSiteEvent::ANIM_COUNT] = {
    "SkyBurial: Monk Start anim couldn't be loaded!\n",
    "SkyBurial: Monk Idle anim couldn't be loaded!\n",
    "SkyBurial: Monk Stab anim couldn't be loaded!\n",
};

// Takes degrees, while Quaternion takes radians: 90 becomes PI / 2.
Quaternion BurialTurn(const Vector3& axis, float degrees)
{
    return Quaternion(axis, degrees * Math::PI / 180.0f);
}

// Does nothing without a player or its controller, so the states can call it unchecked.
void BurialPlayerAnimation(PlayerAnimationController::AnimationId id)
{
    Player* player = Player::singletonPointer;
    if (player != nullptr && player->animationController != nullptr)
        player->animationController->PlayAnimation(id, false);
}

} // namespace

BurialSiteEvent::BurialSiteEvent()
    : script(this), daggerOffset(DAGGER_OFFSET),
      daggerRotation(BurialTurn(Vector3::X_AXIS, DAGGER_TURN_X) * BurialTurn(Vector3::Z_AXIS, DAGGER_TURN_Z) *
                     BurialTurn(Vector3::Y_AXIS, DAGGER_TURN_Y)),
      skyBurialPosition(SKY_BURIAL_POSITION), skyBurialRotation(BurialTurn(Vector3::Y_AXIS, SKY_BURIAL_YAW))
{
    // Drawn and updated wherever it stands.
    ClearStatus(STATUS_RENDER_FRUSTUM_TEST | STATUS_UPDATE_FRUSTUM_TEST, true);
    // UpdateIdle waits for the first and UpdatePause for the second. Both clear the value once
    // they have seen it, so Resume has to be set again for each pause.
    parameters.AddParameter("StartBurial", false, -1);
    parameters.AddParameter("Resume", false, -1);
}

BurialSiteEvent::~BurialSiteEvent()
{
    DestroyMonk();
    // Also gives up the sync listener, so a destroyed element does not stay registered.
    Exit();
}

// Overwrites the model, control and attribute pointers without deleting old ones, so DestroyMonk()
// must have run before a second call. On failure it returns false and leaves what was built so far
// for DestroyMonk() to free.
bool BurialSiteEvent::CreateMonk()
{
    monkModel = CharacterManager::Instance().CreateModel(MONK_CHARACTER_TYPE);
    if (monkModel == nullptr)
    {
        Error("SkyBurial: Monk Model couldn't be created!\n");
        return false;
    }
    for (int anim = ANIM_START; anim < ANIM_COUNT; ++anim)
    {
        const char* file = monkAnimationsEnum[anim];
        const String trackerName = GrannyScene::CreateTrackerName(file);
        // The animation has to be loaded onto the model before its tracker can be found under the
        // name made from the file.
        AssetManager::Instance().LoadGrannyAnimation(file, monkModel, true);
        AnimationTracker* tracker = monkModel->GetAnimationTracker(trackerName.c_str(), true);
        if (tracker == nullptr)
        {
            Error("%s", MONK_ANIM_ERRORS[anim]);
            return false;
        }
        monkControls[anim] = new SimpleAnimationControl(tracker);
    }
    daggerModel = AssetManager::Instance().CreateGrannyModel(daggerModelName, nullptr, 1);
    if (daggerModel == nullptr)
    {
        Error("SkyBurial: Dagger Model not found!\n");
        return false;
    }
    monkAttributes = new PropAttributes(nullptr);
    CharacterManager::Instance().ConfigurePropAttributes(MONK_CHARACTER_TYPE, *monkAttributes);
    daggerAttributes = new PropAttributes(nullptr);
    PropAttributes::ConfigureLitProps(*daggerAttributes, false);
    const GrannySkeleton* skeleton = monkModel->GetSkeleton();
    // A missing skeleton is turned into -1 and so takes the same error path as a missing bone.
    rightHandIndex = skeleton != nullptr ? skeleton->FindBone("bjRightHand") : -1;
    if (rightHandIndex < 0)
    {
        Error("SkyBurial: Bone not found!\n");
        return false;
    }
    currentMonkAnimControl = nullptr;
    // ANIM_COUNT stands for no animation.
    currentMonkAnim = ANIM_COUNT;
    return true;
}

// Works on a half-built set too, since deleting null does nothing, and leaves each pointer null so
// that it can be called again.
void BurialSiteEvent::DestroyMonk()
{
    if (currentMonkAnimControl != nullptr && currentMonkAnimControl->IsPlaying())
        currentMonkAnimControl->Stop();
    // The controls were made on trackers of the monk model, so they go before the model does. The
    // loop variable is a reference to the pointer, which lets it clear the array slot.
    for (SimpleAnimationControl*& control : monkControls)
    {
        delete control;
        control = nullptr;
    }
    delete monkModel;
    monkModel = nullptr;
    delete daggerModel;
    daggerModel = nullptr;
    delete monkAttributes;
    monkAttributes = nullptr;
    delete daggerAttributes;
    daggerAttributes = nullptr;
    currentMonkAnimControl = nullptr;
    currentMonkAnim = ANIM_COUNT;
    // Keeps Prepare from starting a run until CreateMonk has succeeded again.
    isInitialized = false;
}

void BurialSiteEvent::StartMonkAnimation(MonkAnims anim)
{
    if (currentMonkAnimControl != nullptr)
        currentMonkAnimControl->Stop();
    // A number outside the table leaves the current control in place, and it simply starts over.
    if (anim >= ANIM_START && anim < ANIM_COUNT)
    {
        currentMonkAnimControl = monkControls[anim];
        currentMonkAnim = anim;
    }
    if (currentMonkAnimControl == nullptr)
        return;
    currentMonkAnimControl->SetSpeed(1.0f);
    currentMonkAnimControl->SetWeight(1.0f);
    // Played once, so that the animation reaches an end. The start, action and stab states all
    // wait for that end; UpdateAction restarts the idle itself to count its loops.
    currentMonkAnimControl->SetLoopCount(1);
    currentMonkAnimControl->Start(0.0f);
}

bool BurialSiteEvent::MonkAnimationFinished() const
{
    // With no control this stays false, so a state waiting for the end goes on waiting.
    return currentMonkAnimControl != nullptr && currentMonkAnimControl->IsFinished();
}

void BurialSiteEvent::RegisterSyncListener()
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, true);
}

void BurialSiteEvent::UnregisterSyncListener()
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, false);
}

// Creates fresh inputs for each run; Prepare starts them and Exit() frees them.
void BurialSiteEvent::Init()
{
    shakeMotionWR = std::make_unique<ShakeMotionInput>(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_WIIMOTE);
    shakeMotionNC = std::make_unique<ShakeMotionInput>(ShakeMotionInput::AXIS_Y, ShakeMotionInput::CONTROLLER_NUNCHUK);
    shakeMotionWR->SetThreshold(SHAKE_THRESHOLD);
    shakeMotionNC->SetThreshold(SHAKE_THRESHOLD);
}

// Cleans up after a run, but also after a failed Prepare, on Reset and on destruction, so it must
// cope with inputs that do not exist. It keeps the models for the next run and does not change the
// state, which is left to the caller.
void BurialSiteEvent::Exit()
{
    if (shakeMotionWR != nullptr)
        shakeMotionWR->Stop();
    if (shakeMotionNC != nullptr)
        shakeMotionNC->Stop();
    shakeMotionWR.reset();
    shakeMotionNC.reset();
    eventRunning = false;
    // Puts StartBurial and Resume back to their start values, so a request still pending is
    // dropped.
    parameters.CopyStartToDynamicValues();
    Hud::Instance().HideGesture(true);
    UnregisterSyncListener();
}

void BurialSiteEvent::SendSubAction(int code)
{
    MinigameSupport::SendEvent(*this, GameEvent::TYPE_MINIGAME_SUBACTION_EVENT, code);
}

// Returns true when the event was handled. Preparing and exiting do their work on entry; idle and
// start act only on updates.
bool BurialSiteEvent::States(StateMachineEvent event, unsigned state, float dt)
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
    switch (state)
    {
    case STATE_IDLE:
        if (update)
            UpdateIdle();
        return update;
    case STATE_PREPARE:
        if (enter)
            Prepare();
        return enter;
    case STATE_START:
        if (update)
            UpdateStart();
        return update;
    case STATE_ACTION:
        if (enter)
            PrepareAction();
        else if (update)
            UpdateAction(dt);
        return enter || update;
    case STATE_PAUSE:
        if (enter)
            PreparePause();
        else if (update)
            UpdatePause();
        return enter || update;
    case STATE_STAB:
        if (enter)
            PrepareStab();
        else if (update)
            UpdateStab();
        return enter || update;
    // Lasts from its entry to the next update, which moves on to the exit.
    case STATE_FINISH:
        if (enter)
            PrepareFinish();
        else if (update)
            SetState(STATE_EXIT);
        return enter || update;
    // No update is handled here, so the machine rests in this state after a run until Reset() puts
    // it back to idle.
    case STATE_EXIT:
        if (enter)
            ExitSkyBurial();
        return enter;
    default:
        return false;
    }
}

void BurialSiteEvent::UpdateIdle()
{
    if (!parameters.GetBool(PARAM_START_BURIAL))
        return;
    // Cleared before the change of state, so one request starts one run.
    parameters.SetValue(PARAM_START_BURIAL, false);
    SetState(STATE_PREPARE);
}

void BurialSiteEvent::Prepare()
{
    Init();
    // True only if the last read of the data built the models, their animations and the hand bone.
    // Init() has already run at this point, so Exit() is needed to free the inputs again.
    if (!isInitialized)
    {
        Error("SkyBurial: Could not initialize!\n");
        Exit();
        SetState(STATE_IDLE);
        return;
    }
    RegisterSyncListener();
    Player* player = Player::singletonPointer;
    if (player != nullptr)
    {
        player->EnterContextActionState(false);
        player->SetRotation(skyBurialRotation);
        player->ForcePosition(skyBurialPosition);
    }
    monkModel->SetRotation(skyBurialRotation);
    monkModel->SetPosition(skyBurialPosition);
    timer = 0.0f;
    totalShakesToEscape = totalShakesToEscapeWii;
    totalShakeCount = 0.0f;
    stageShakeCount = 0.0f;
    // Fixed once from the life at the start, so later hits do not shrink as life falls. With life
    // 100 and a factor of 0.25 a hit takes 25.01, and four hits take 100.04: the added 0.01 makes
    // sure that the last one brings life below zero despite rounding.
    damagePerHit = (player != nullptr ? player->currentLife : 0.0f) * damagePerHitFactor + 0.01f;
    idleLoopCount = 0;
    // PrepareAction raises this on each entry, so the first round is stage 1.
    stageCount = 0;
    madeShakesForStage = false;
    // The quota of the first stage is the full total; PrepareStab divides it by the stage number.
    shakesPerStageNeeded = totalShakesToEscapeWii;
    shakeMotionWR->Start();
    shakeMotionNC->Start();
    MinigameSupport::SendEvent(*this, GameEvent::TYPE_MINIGAME_EVENT, 0);
    // From here on Update moves the monk and dagger and Render draws them; Exit() ends both.
    eventRunning = true;
    StartMonkAnimation(ANIM_START);
    BurialPlayerAnimation(PlayerAnimationController::ANIM_SKYBURIAL_IDLE_PASSIVE);
    SetState(STATE_START);
}

void BurialSiteEvent::UpdateStart()
{
    if (!MonkAnimationFinished())
        return;
    StartMonkAnimation(ANIM_IDLE);
    SetState(STATE_ACTION);
}

bool BurialSiteEvent::UpdateShakes(float dt)
{
    // Only shaking both controllers counts.
    const float rate = ShakeMotionInput::GetSmallerInputsPerSecond(shakeMotionWR.get(), shakeMotionNC.get());
    // The rate is per second, so the counts are fractions summed over time: 4 shakes a second held
    // for half a second add 2. If one controller rests, the smaller rate is 0 and nothing is
    // added.
    totalShakeCount += rate * dt;
    stageShakeCount += rate * dt;
    return rate > 0.0f;
}

// Entered from the start and again after each pause. The count of the stage begins anew, while
// totalShakeCount carries over, so steady effort adds up across stages.
void BurialSiteEvent::PrepareAction()
{
    stageShakeCount = 0.0f;
    idleLoopCount = 0;
    ++stageCount;
    StartMonkAnimation(ANIM_IDLE);
    BurialPlayerAnimation(PlayerAnimationController::ANIM_SKYBURIAL_IDLE_PASSIVE);
    Hud::Instance().ShowGesture(GESTURETYPE_WIGGLE, true);
    SendSubAction(SUBACTION_SHAKE);
}

void BurialSiteEvent::UpdateAction(float dt)
{
    // Counted before the test for the end of the loop, so shakes in the last frame of a stage
    // still go into it.
    const bool shaking = UpdateShakes(dt);
    if (MonkAnimationFinished())
    {
        ++idleLoopCount;
        // The finished control has to be started again by hand, otherwise the test above would
        // hold on each update and the loops would be counted far too fast.
        currentMonkAnimControl->Start(0.0f);
        // Tested for equality after counting up, so idleLoopsPerStage must be at least 1. With 3,
        // the stab comes when the idle ends for the third time.
        if (idleLoopCount == idleLoopsPerStage)
        {
            Hud::Instance().HideGesture(true);
            SetState(STATE_STAB);
            // Leaves before the idle animation below is asked for, which would otherwise compete
            // with the one chosen for the stab.
            return;
        }
    }
    BurialPlayerAnimation(shaking ? PlayerAnimationController::ANIM_SKYBURIAL_IDLE_ACTIVE
                                  : PlayerAnimationController::ANIM_SKYBURIAL_IDLE_PASSIVE);
}

void BurialSiteEvent::PrepareStab()
{
    // The quota falls with each stage: a total of 60 asks for 60 shakes in stage 1, 30 in stage 2
    // and 20 in stage 3. The test of stageCount comes first and prevents a division by zero.
    madeShakesForStage = stageCount > 0 && stageShakeCount >= shakesPerStageNeeded / static_cast<float>(stageCount);
    int code = SUBACTION_EVADED;
    if (madeShakesForStage || totalShakeCount >= totalShakesToEscape)
    {
        BurialPlayerAnimation(PlayerAnimationController::ANIM_SKYBURIAL_EVADE);
    }
    else
    {
        BurialPlayerAnimation(PlayerAnimationController::ANIM_SKYBURIAL_HURT);
        const Player* player = Player::singletonPointer;
        const float life = player != nullptr ? player->currentLife : 0.0f;
        // Foretells the result of the hit with the same damagePerHit that UpdateStab uses: life 25
        // less 25.01 is below zero, so the code is the deadly one. Without a player life counts as
        // 0, which is deadly too.
        code = life - damagePerHit <= 0.0f ? SUBACTION_HIT_DEADLY : SUBACTION_HIT;
    }
    StartMonkAnimation(ANIM_STAB);
    SendSubAction(code);
}

void BurialSiteEvent::UpdateStab()
{
    // PrepareStab announces the result when the stab begins, but damage, sound and the next state
    // wait for the animation to end.
    if (!MonkAnimationFinished())
        return;
    if (!madeShakesForStage)
        if (Player* player = Player::singletonPointer)
        {
            player->ApplyDamage(damagePerHit, true, true);
            if (player->soundController != nullptr)
                player->soundController->PlaySound(HIT_SOUND, false, 1.0f);
        }
    // Only the total over all stages finishes the event; meeting the quota of one stage does not.
    // Death is not checked here but in UpdatePause.
    SetState(totalShakeCount >= totalShakesToEscape ? STATE_FINISH : STATE_PAUSE);
}

void BurialSiteEvent::PreparePause()
{
    StartMonkAnimation(ANIM_IDLE);
    BurialPlayerAnimation(PlayerAnimationController::ANIM_SKYBURIAL_IDLE_PASSIVE);
    SendSubAction(SUBACTION_PAUSE);
}

void BurialSiteEvent::UpdatePause()
{
    // The pause has no time limit: it lasts until Resume is set from outside.
    if (!parameters.GetBool(PARAM_RESUME))
        return;
    parameters.SetValue(PARAM_RESUME, false);
    const Player* player = Player::singletonPointer;
    // Checked only after Resume, so a player whose life is gone still goes through the pause
    // before the exit. Otherwise a new stage begins.
    SetState(player != nullptr && player->currentLife <= 0.0f ? STATE_EXIT : STATE_ACTION);
}

void BurialSiteEvent::PrepareFinish()
{
    SendSubAction(SUBACTION_FINISHED);
}

void BurialSiteEvent::ExitSkyBurial()
{
    Exit();
    if (Player* player = Player::singletonPointer)
    {
        // The player goes back to the movement state before KillPlayer is called. Life can be gone
        // here because UpdatePause sends a dead player straight to the exit.
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
        if (player->currentLife <= 0.0f)
            player->KillPlayer(false);
    }
}

void BurialSiteEvent::UpdateInput(float dt)
{
    // The inputs exist only between Init() and Exit().
    if (shakeMotionWR != nullptr && shakeMotionNC != nullptr)
    {
        shakeMotionWR->Update(dt);
        shakeMotionNC->Update(dt);
    }
}

void BurialSiteEvent::UpdateMonkAndDagger(float dt)
{
    if (monkModel == nullptr)
        return;
    // The model is advanced before its hand bone is read, or the dagger would trail the hand by a
    // frame.
    monkModel->Update(dt);
    Matrix4 bone;
    monkModel->GetPosedBoneMatrix(rightHandIndex, bone);
    const Quaternion monkRotation = monkModel->GetRotation();
    // The bone matrix does not include the placement of the monk, so it is turned by the monk's
    // rotation and then moved to his position.
    const Vector3 handPosition = monkModel->GetPosition() + monkRotation * bone.GetTranslation();
    const Quaternion handRotation = monkRotation * Quaternion(bone.GetRotation());
    if (daggerModel == nullptr)
        return;
    // The offset is given in the space of the hand, so it turns with the hand. In the rotation
    // below the right-hand factor acts first: the dagger gets its own fixed turn, then that of the
    // hand.
    daggerModel->SetPosition(handPosition + handRotation * daggerOffset);
    daggerModel->SetRotation(handRotation * daggerRotation);
    daggerModel->Update(dt);
}

void BurialSiteEvent::Update(float deltaTime)
{
    // The machine may start or end a run in this call, so eventRunning is tested only afterwards;
    // models are not moved once a run has ended.
    UpdateMachine(deltaTime);
    if (!eventRunning)
        return;
    UpdateInput(deltaTime);
    UpdateMonkAndDagger(deltaTime);
}

void BurialSiteEvent::Render()
{
    if (eventRunning)
        RenderMonk();
}

void BurialSiteEvent::RenderMonk()
{
    // In the shadow pass both models are drawn plainly in constant white, without a technique or
    // irradiance.
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        RenderStatesBuffer states;
        states.Set(RenderStates::COMBINER_CONSTANT, Color::WHITE, 0);
        if (monkModel != nullptr)
            monkModel->Render();
        if (daggerModel != nullptr)
            daggerModel->Render();
        states.Reset();
        return;
    }
    // A single sample, taken above the element's own position, lights both monk and dagger.
    Color irradiance = IrradianceVolume::GetIrradiance(GetPosition() + Vector3(0.0f, IRRADIANCE_HEIGHT, 0.0f));
    if (monkAttributes != nullptr && monkModel != nullptr)
        if (Technique* technique = monkAttributes->PrepareTechnique(&irradiance, nullptr))
            PropAttributes::RenderModel(monkModel, technique,
                                        CharacterManager::Instance().NeedsSeparateAlphaRendering(MONK_CHARACTER_TYPE));
    if (daggerAttributes != nullptr && daggerModel != nullptr)
        if (Technique* technique = daggerAttributes->PrepareTechnique(&irradiance, nullptr))
            PropAttributes::RenderModel(daggerModel, technique, false);
}

// Breaks off a running event and returns to idle. The models stay, so the next run needs no
// loading.
void BurialSiteEvent::Reset()
{
    UnregisterSyncListener();
    script.Reset();
    parameters.CopyStartToDynamicValues();
    Exit();
    SetState(STATE_IDLE);
}

void BurialSiteEvent::OnEvent(const GameEvent& event)
{
    script.OnEvent(event);
}

void BurialSiteEvent::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("BurialSiteEvent", name);
    GameElement::Serialize(serializer, name);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    serializer->Update("Total shakes Windows", &totalShakesToEscapeWin);
    serializer->Update("Total shakes Wii", &totalShakesToEscapeWii);
    serializer->Update("Idle loops per stage", &idleLoopsPerStage);
    serializer->Hint("script", "");
    serializer->Update("Script", &script);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        // Data can be read more than once, so the old set is freed before the pointers are
        // overwritten. If building fails, reading still goes on and the failure shows again when
        // Prepare finds isInitialized false.
        DestroyMonk();
        isInitialized = CreateMonk();
        SetPosition(position);
        SetRotation(rotation);
    }
}

void BurialSiteEvent::SerializeSaveData(Serializer* serializer, const char* name)
{
    // The section is empty: no progress is saved, and loading puts the event back to idle.
    serializer->Section("BurialSiteEvent", name);
    serializer->SectionEnd();
    if (serializer->IsReading())
        Reset();
}
