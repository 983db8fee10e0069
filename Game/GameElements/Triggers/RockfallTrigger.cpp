/*
 * Plays a rockfall as a small state machine, stepped from Update with one state handler a frame
 * and steered by boolean switches in the parameter table. UpdateParameters turns the switches into
 * rock animations and the start of a run. The state methods then take the player, count presses of
 * A while the window is open, play the outcome and let him go. The end of the outcome animation
 * arrives through Notify, for which SetSyncListener registers the trigger during a run. After a
 * dodge alreadyTriggered cuts Update short, and only the shape, the rocks and their fade go on.
 */
#include "Game/GameElements/Triggers/RockfallTrigger.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Graphics/Granny/AnimationTracker.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Text/TextManager.h"

// The factory knows the class by this string, the same one GetClassName returns.
static FactoryRegister<GameElement, RockfallTrigger> registerRockfallTrigger("RockfallTrigger");

namespace
{
// Indexed by Switch, so the order must match the enum: the constructor uses the same number as the
// parameter's index. A new switch without a name here would leave a null entry at the end.
constexpr const char* SWITCH_NAMES[RockfallTrigger::SWITCH_COUNT] = {
    "startRock1Anim", "startRock2Anim", "startPrepareAnim", "startQuickAction",
    "stopQuickAction", "positionPlayer", "shouldReset"};
} // namespace

RockfallTrigger::RockfallTrigger()
{
    for (int i = 0; i < SWITCH_COUNT; ++i)
        parameters.AddParameter(SWITCH_NAMES[i], false, i);
}

// A trigger deleted in the middle of a run is still registered as a listener, so that is ended
// here too.
RockfallTrigger::~RockfallTrigger()
{
    Destroy();
    SetSyncListener(false);
}

void RockfallTrigger::SetSyncListener(bool on)
{
    MinigameSupport::SetSyncListener(*this, isSyncListener, on);
}

void RockfallTrigger::SendMinigameEvent(int code)
{
    MinigameSupport::SendEvent(*this, GameEvent::TYPE_MINIGAME_EVENT, code);
}

// Gets as far as the assets allow. Without a model name or a loaded model there is neither model
// nor control; without a fitting tracker there is a model that can be drawn but has nothing to
// start. Both outputs must be null on entry, as Destroy leaves them, because the test for a model
// reads the output itself.
void RockfallTrigger::CreateRock(const String& modelName, const String& animationName, const Vector3& offset,
                                 GrannyModel*& model, SimpleAnimationControl*& control)
{
    AssetManager& assets = AssetManager::Instance();
    if (!modelName.IsEmpty())
        model = assets.CreateGrannyModel(modelName.c_str(), nullptr, 1);
    if (model == nullptr)
        return;
    const String trackerName = GrannyScene::CreateTrackerName(animationName.c_str());
    if (trackerName.IsEmpty())
        return;
    assets.LoadGrannyAnimation(animationName.c_str(), model, true);
    if (!model->HasAnimationTracker(trackerName.c_str(), nullptr))
        return;
    model->SetPosition(offset);
    control = new SimpleAnimationControl(model->GetAnimationTracker(trackerName.c_str(), true));
}

void RockfallTrigger::Create()
{
    CreateRock(rock1ModelName, rock1AnimationName, rockModelOffset, rock1Model, rock1Control);
    CreateRock(rock2ModelName, rock2AnimationName, rockModelOffset, rock2Model, rock2Control);
    // SWITCH_START_PREPARE_ANIM is not in the list, so a start that was already asked for survives
    // and is taken up by the next UpdateParameters.
    for (Switch which : {SWITCH_START_ROCK1_ANIM, SWITCH_START_ROCK2_ANIM, SWITCH_START_QUICK_ACTION,
                         SWITCH_STOP_QUICK_ACTION, SWITCH_POSITION_PLAYER, SWITCH_SHOULD_RESET})
        Turn(which, false);
}

// The controls go before the models whose trackers they were made from. Deleting null does
// nothing, so this may follow a partial Create or run twice.
void RockfallTrigger::Destroy()
{
    delete rock1Control;
    delete rock2Control;
    delete rock1Model;
    delete rock2Model;
    rock1Control = rock2Control = nullptr;
    rock1Model = rock2Model = nullptr;
}

void RockfallTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("RockfallTrigger", name);
    TriggerElement::Serialize(serializer, name);
    serializer->Update("targetPosition", &targetPosition);
    serializer->Update("targetRotation", &targetRotation);
    serializer->Update("restartPosition", &restartPosition);
    serializer->Update("restartRotation", &restartRotation);
    serializer->Update("quickactionPosition", &playerQuickactionPosition);
    serializer->Update("quickactionRotation", &playerQuickactionRotation);
    serializer->Update("playFinishAnimations", &playFinishAnims);
    serializer->Section("Rockfall Settings", "Unknown");
    serializer->Update("Avoid Time", &avoidRocksTime);
    serializer->Hint("Rock1Model", AssetManager::GRANNY_FILE_HINT);
    serializer->Update("Rock1Model", rock1ModelName);
    serializer->Hint("Rock1AnimationName", AssetManager::GRANNY_FILE_HINT);
    serializer->Update("Rock1AnimationName", rock1AnimationName);
    serializer->Update("Rock1AnimationSpeed", &rock1AnimSpeed);
    serializer->Hint("Rock2Model", AssetManager::GRANNY_FILE_HINT);
    serializer->Update("Rock2Model", rock2ModelName);
    serializer->Hint("Rock2AnimationName", AssetManager::GRANNY_FILE_HINT);
    serializer->Update("Rock2AnimationName", rock2AnimationName);
    // The spelling of a key is part of the stored format: changing it here would lose the value in
    // existing data.
    serializer->Update("Rock2AnimatioNSpeed", &rock2AnimSpeed);
    serializer->Update("Instruction Icon ChangeTime", &instructionIconChangeTime);
    serializer->Update("Rockmodel offset", &rockModelOffset);
    serializer->SectionEnd();
    preloadModule.Serialize(serializer, name);
    serializer->SectionEnd();
    if (serializer->IsReading())
    {
        Destroy();
        // Without a player no rocks are built; the trigger then holds only its settings.
        if (Player::singletonPointer != nullptr)
            Create();
    }
}

// A run is not resumed from a save. After loading, the switches are off and the state is idle, so
// the trigger waits for a new start, unless alreadyTriggered was loaded as true and Update skips
// the switches altogether.
void RockfallTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("RockfallTrigger", name);
    TriggerElement::SerializeSaveData(serializer, name);
    serializer->Update("startedQuickAction", &startedQuickAction);
    serializer->Update("buttonsPressetCount", &buttonsPressedCount);
    serializer->Update("alreadyTriggered", &alreadyTriggered);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    TurnOffSwitches();
    startedRock1Anim = startedRock2Anim = false;
    state = STATE_IDLE;
    finishAnimationEnded = false;
}

// Index 0 is the trigger itself, 1 the target and 2 the restart placement. A higher index would
// also land on the restart placement, so callers must stay below GetNumPositionableSubObjects.
void RockfallTrigger::SetSubPosition(const Vector3& position, unsigned index)
{
    if (index == 0)
        TriggerElement::SetSubPosition(position, index);
    else if (index == 1)
        targetPosition = position;
    else
        restartPosition = position;
}

void RockfallTrigger::SetSubRotation(const Quaternion& rotation, unsigned index)
{
    if (index == 0)
        TriggerElement::SetSubRotation(rotation, index);
    else if (index == 1)
        targetRotation = rotation;
    else
        restartRotation = rotation;
}

Vector3 RockfallTrigger::GetSubPosition(unsigned index) const
{
    if (index == 0)
        return TriggerElement::GetSubPosition(index);
    return index == 1 ? targetPosition : restartPosition;
}

Quaternion RockfallTrigger::GetSubRotation(unsigned index) const
{
    if (index == 0)
        return TriggerElement::GetSubRotation(index);
    return index == 1 ? targetRotation : restartRotation;
}

// Only sync points of the player's own model count, so the same parameter on another model cannot
// end the run. With playFinishAnims set, UpdateFinish waits for this flag, so both outcome
// animations need a "finish" point.
void RockfallTrigger::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    Player* player = Player::singletonPointer;
    if (syncPoint == nullptr || info == nullptr || player == nullptr || info->model == nullptr ||
        info->model != player->GetModel())
        return;
    if (syncPoint->ParameterEquals("finish"))
        finishAnimationEnded = true;
}

void RockfallTrigger::TurnOffSwitches()
{
    for (int i = 0; i < SWITCH_COUNT; ++i)
        Turn(static_cast<Switch>(i), false);
}

void RockfallTrigger::Reset()
{
    TriggerElement::Reset();
    TurnOffSwitches();
    state = STATE_IDLE;
    startedRock1Anim = startedRock2Anim = startedQuickAction = finishAnimationEnded = false;
    buttonsPressedCount = 0;
    alreadyTriggered = false;
}

// Plays one loop from the beginning at full weight. A rock without a control is passed over,
// though the caller has already set its started flag.
void RockfallTrigger::StartRock(SimpleAnimationControl* control, float speed)
{
    if (control == nullptr)
        return;
    control->Start(0.0f);
    control->SetLoopCount(1);
    control->SetLocalClock(0.0f);
    control->SetWeight(1.0f);
    control->SetSpeed(speed);
}

// The started flags make a switch that stays on act once; without them the fall would start over
// in each frame.
void RockfallTrigger::UpdateParameters()
{
    if (!startedRock1Anim && IsOn(SWITCH_START_ROCK1_ANIM))
    {
        startedRock1Anim = true;
        StartRock(rock1Control, rock1AnimSpeed);
    }
    if (!startedRock2Anim && IsOn(SWITCH_START_ROCK2_ANIM))
    {
        startedRock2Anim = true;
        StartRock(rock2Control, rock2AnimSpeed);
    }
    // The window's switches are cleared at the start, so that values left from an earlier run
    // cannot open or close it at once. Scripts therefore have to set them after the start has been
    // taken up.
    if (state == STATE_IDLE && IsOn(SWITCH_START_PREPARE_ANIM) && !startedQuickAction)
    {
        state = STATE_SWITCHTOCONTEXT;
        Turn(SWITCH_START_PREPARE_ANIM, false);
        Turn(SWITCH_START_QUICK_ACTION, false);
        Turn(SWITCH_STOP_QUICK_ACTION, false);
        buttonsPressedCount = 0;
    }
    // This sits behind the alreadyTriggered test in Update, so the switch cannot bring back a
    // trigger retired by a dodge; that takes a call of Reset from elsewhere. When it does act, the
    // state becomes idle and no state handler runs in this frame.
    if (IsOn(SWITCH_SHOULD_RESET))
        Reset();
}

void RockfallTrigger::Update(float deltaTime)
{
    TriggerShape::Update(deltaTime);
    for (GrannyModel* rock : {rock1Model, rock2Model})
        if (rock != nullptr)
            rock->Update(deltaTime);
    // The rocks and their fader are stepped before the test below, because after a dodge the rocks
    // still have to finish moving and fade out.
    rockFader.Update(deltaTime);
    if (alreadyTriggered)
        return;
    UpdateParameters();
    preloadModule.Update(deltaTime);
    preloadModule.SetPosition(GetPosition());
    switch (state)
    {
    case STATE_SWITCHTOCONTEXT:
        UpdateSwitchToContext();
        break;
    case STATE_PREPARE:
        UpdatePrepare();
        break;
    case STATE_ACTION:
        UpdateAction();
        break;
    case STATE_FINISH:
        UpdateFinish();
        break;
    case STATE_SWITCHFROMCONTEXT:
        UpdateSwitchFromContext(deltaTime);
        break;
    default:
        break;
    }
}

// Sets the player back in each frame from the start of the run to its finish, as long as the
// switch is on. Scripts let go of him by turning it off.
void RockfallTrigger::HoldPlayer()
{
    if (!IsOn(SWITCH_POSITION_PLAYER))
        return;
    if (Player* player = Player::singletonPointer)
    {
        player->ForcePosition(playerQuickactionPosition);
        player->ForceAngleY(Math::GetAngleY(playerQuickactionRotation));
    }
}

void RockfallTrigger::UpdateSwitchToContext()
{
    if (Player* player = Player::singletonPointer)
        player->EnterContextActionState(true);
    HoldPlayer();
    SendMinigameEvent(MinigameSupport::MINIGAME_STARTED);
    state = STATE_PREPARE;
    rockFader.FadeTo(1.0f, ROCK_FADE_IN_TIME);
    SetSyncListener(true);
}

// Waits in the idle animation for the window to open. The frame that sees the switch only changes
// the state, so presses count from the next frame on.
void RockfallTrigger::UpdatePrepare()
{
    if (Player* player = Player::singletonPointer)
        if (player->animationController != nullptr)
            player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, false);
    HoldPlayer();
    if (IsOn(SWITCH_START_QUICK_ACTION))
        state = STATE_ACTION;
}

void RockfallTrigger::UpdateAction()
{
    HoldPlayer();
    // Counted before the stop switch is looked at, so a press in the closing frame still helps.
    // With 1 press necessary, 0 presses are a hit and 1 or more a dodge.
    if (InputController::Instance().ReadInput(MinigameSupport::INPUT_A_PRESSED_THIS_FRAME, 0) != 0.0f)
        ++buttonsPressedCount;
    if (IsOn(SWITCH_STOP_QUICK_ACTION))
    {
        avoidedSuccesful = buttonsPressedCount >= buttonsPressedNecessary;
        state = STATE_FINISH;
        RunAccount& account = RunAccount::Instance();
        if (account.IsEnabled())
            account.Note(String::Create("rockfall %s: the window closed after %d of %d presses: %s",
                                        GetName() != nullptr ? GetName() : "?", buttonsPressedCount,
                                        buttonsPressedNecessary, avoidedSuccesful ? "avoided" : "hit")
                             .c_str());
    }
    // Asked for again in each frame until there are enough presses; with the default of 1 the
    // first press ends the prompt.
    if (buttonsPressedCount < buttonsPressedNecessary)
        Hud::Instance().DisplayAButton(TextManager::Instance().GetText(PROMPT_TEXT_ID, 0), 0.0f, false);
}

// Requests the outcome animation in each frame until Notify reports its end. Without finish
// animations the wait is skipped and the state changes in the same frame.
void RockfallTrigger::UpdateFinish()
{
    if (playFinishAnims)
    {
        if (Player* player = Player::singletonPointer)
            if (player->animationController != nullptr)
                player->animationController->PlayAnimation(avoidedSuccesful
                                                               ? PlayerAnimationController::ANIM_ROCKFALL_SUCCESSFUL
                                                               : PlayerAnimationController::ANIM_ROCKFALL_UNSUCCESSFUL,
                                                           false);
    }
    else
        finishAnimationEnded = true;
    HoldPlayer();
    if (!finishAnimationEnded)
        return;
    state = STATE_SWITCHFROMCONTEXT;
    // The timer is as long as the fade to black, so UpdateSwitchFromContext kills the player only
    // once the fade has had its time.
    if (!avoidedSuccesful)
    {
        ScreenFader::Instance().Fade(0.0f, FAILURE_FADE_TIME);
        fadeOutTimer = FAILURE_FADE_TIME;
    }
}

void RockfallTrigger::UpdateSwitchFromContext(float dt)
{
    // At 0.25 s a frame the timer of 1 s goes to 0.75, 0.5, 0.25 and 0, and the fifth frame
    // carries on below. A dodge sets no timer.
    if (fadeOutTimer > 0.0f)
    {
        fadeOutTimer -= dt;
        return;
    }
    SetSyncListener(false);
    Player* player = Player::singletonPointer;
    if (player != nullptr)
    {
        if (player->animationController != nullptr)
            player->animationController->PlayAnimation(PlayerAnimationController::ANIM_IDLE, true);
        player->LeaveContextActionState(PlayerStateMachine::STATE_MOVEMENT);
    }
    if (avoidedSuccesful)
    {
        if (player != nullptr)
        {
            player->ForcePosition(targetPosition);
            player->ForceAngleY(Math::GetAngleY(targetRotation));
        }
        preloadModule.Deactivate(true);
        alreadyTriggered = true;
        SendMinigameEvent(MinigameSupport::MINIGAME_SUCCEEDED);
    }
    else
    {
        ScreenFader::Instance().Fade(1.0f, FAILURE_FADE_TIME);
        SendMinigameEvent(MinigameSupport::MINIGAME_FAILED);
        // Switches and started flags are cleared together. A flag left set would keep its rock
        // from falling on the next try, and a switch left on would start it straight away.
        TurnOffSwitches();
        startedRock1Anim = startedRock2Anim = startedQuickAction = finishAnimationEnded = false;
        buttonsPressedCount = 0;
        // A rock without a model or a fitting animation has no control to stop.
        for (SimpleAnimationControl* control : {rock1Control, rock2Control})
            if (control != nullptr)
                control->Stop();
        if (player != nullptr)
            player->KillPlayer(false);
    }
    SendMinigameEvent(MinigameSupport::MINIGAME_ENDED);
    rockFader.FadeTo(0.0f, ROCK_FADE_OUT_TIME);
    state = STATE_IDLE;
}

void RockfallTrigger::Render()
{
    TriggerShape::Render();
    // The fader starts at 0, so the rocks stay unseen until a run begins, even if their animations
    // were started earlier.
    const float visibility = rockFader.GetValue();
    if (visibility == 0.0f)
        return;
    for (GrannyModel* rock : {rock1Model, rock2Model})
        if (rock != nullptr)
            MinigameSupport::RenderTranslucent(*rock, visibility);
}
