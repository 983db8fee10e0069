/*
 * Forwards one start or stop request to the animation controller of the player and is done within
 * the same call. Execute finds the controller through the global player pointer, turns the stored
 * number into an enumeration value and passes it on with the blend time. No result is kept, so the
 * parameters are all that Serialize and Copy have to carry besides the base class data.
 */
#include "Game/Script/ScriptCommands/CommandPlayOverlayAnimation.h"

#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandPlayOverlayAnimation>
    registerCommandPlayOverlayAnimation("CommandPlayOverlayAnimation");

CommandPlayOverlayAnimation::CommandPlayOverlayAnimation()
{
    action.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    animName.SetInt(PlayerAnimationController::OVERLAYANIM_OVERLAY_ANIM, ScriptParameter::TYPE_ENUMERATION);
    blendTime.SetFloat(1.0f);
}

void CommandPlayOverlayAnimation::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandPlayOverlayAnimation", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Action", &action);
    serializer->Update("AnimName", &animName);
    serializer->Update("BlendTime", &blendTime);
    serializer->SectionEnd();
}

String CommandPlayOverlayAnimation::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(action);
    text += " playing overlay-animation ";
    text += ScriptItemText::Field(animName);
    text += ", and blend in ";
    text += ScriptItemText::Field(blendTime);
    text += " seconds";
    return text;
}

// The base class gets the first chance to take the edit. If it declines, the index is lowered by
// the three fields shown in GetItemString, and the caller sees this through the reference: 4 after
// the base call becomes 1.
bool CommandPlayOverlayAnimation::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= 3;
    return false;
}

// The blend time alone is checked; an animation number out of range is dealt with in Execute.
String CommandPlayOverlayAnimation::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(blendTime, "CL3|");
}

ScriptCommand::CommandResult CommandPlayOverlayAnimation::Execute()
{
    Player* player = Player::singletonPointer;
    // A missing player or controller counts as finished, not as failed.
    PlayerAnimationController* controller = player != nullptr ? player->animationController : nullptr;
    if (controller == nullptr)
        return COMMAND_FINISHED;
    // A stored value outside the list names no animation.
    const int value = animName.GetInt();
    // The range test comes before the cast, so -1 or a number above OVERLAYANIM_UNKNOWN becomes
    // OVERLAYANIM_UNKNOWN, while that value itself passes unchanged.
    const auto overlay = value >= 0 && value <= PlayerAnimationController::OVERLAYANIM_UNKNOWN
                             ? static_cast<PlayerAnimationController::OverlayAnimation>(value)
                             : PlayerAnimationController::OVERLAYANIM_UNKNOWN;
    if (action.GetInt() == 0)
        controller->StartOverlayAnimation(overlay, blendTime.GetFloat());
    else
        controller->StopOverlayAnimation(overlay, blendTime.GetFloat());
    // Returned right after the request, without waiting for the blend to end.
    return COMMAND_FINISHED;
}

ScriptCommand* CommandPlayOverlayAnimation::Copy() const
{
    auto* copy = new CommandPlayOverlayAnimation();
    copy->mIsActive = mIsActive;
    copy->action = action;
    copy->animName = animName;
    copy->blendTime = blendTime;
    return copy;
}
