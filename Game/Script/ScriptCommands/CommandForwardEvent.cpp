/*
 * Hands the event that triggered the running script to one target element by calling its OnEvent
 * directly. The script is taken from the back of the shared Script::mActiveScript list, so Execute
 * depends on that list being filled while a script runs. With no active script or no target it
 * fails and sends nothing.
 */
#include "Game/Script/ScriptCommands/CommandForwardEvent.h"

#include "Game/Script/Script.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandForwardEvent> registerCommandForwardEvent("CommandForwardEvent");

CommandForwardEvent::CommandForwardEvent()
{
    targetObject.SetGameElement(nullptr);
}

void CommandForwardEvent::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandForwardEvent", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("TargetObject", &targetObject);
    serializer->SectionEnd();
}

String CommandForwardEvent::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Forward current script event to ";
    text += ScriptItemText::Field(targetObject);
    return text;
}

bool CommandForwardEvent::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= 1;
    return false;
}

String CommandForwardEvent::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(targetObject, "CL1|");
}

ScriptCommand::CommandResult CommandForwardEvent::Execute()
{
    GameElement* target = targetObject.GetGameElement();
    // Calling back() on an empty container is undefined, so the empty test comes first and turns
    // that case into null.
    const Script* running = Script::mActiveScript.empty() ? nullptr : Script::mActiveScript.back();
    if (target == nullptr || running == nullptr)
        return COMMAND_FAILED;
    // A copy: the receiver's scripts may delete the running one.
    const GameEvent event = running->GetTriggeringEvent();
    // The receiver's handler runs before this command returns. Keep any use of the running script
    // above this call, as it may be gone afterwards.
    target->OnEvent(event);
    return COMMAND_FINISHED;
}

void CommandForwardEvent::OnGameElementDeleted(GameElement* element)
{
    targetObject.OnGameElementDeleted(element);
}

ScriptCommand* CommandForwardEvent::Copy() const
{
    auto* copy = new CommandForwardEvent();
    copy->mIsActive = mIsActive;
    copy->targetObject = targetObject;
    return copy;
}
