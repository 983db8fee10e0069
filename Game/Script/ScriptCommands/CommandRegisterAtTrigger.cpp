/*
 * Hands a notify element and a description of who is to be watched to a set of triggers. Execute
 * walks the elements of observingTrigger, works out the notify element anew for each, and leaves
 * the registration with the trigger; the command itself watches nothing afterwards. Validate
 * checks the three parameters in field order, and a deleted element is reported to all of them.
 */
#include "Game/Script/ScriptCommands/CommandRegisterAtTrigger.h"

#include "Game/Script/ScriptCommands/TriggerCommandSupport.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandRegisterAtTrigger> registerCommandRegisterAtTrigger(
    "CommandRegisterAtTrigger");

CommandRegisterAtTrigger::CommandRegisterAtTrigger()
{
    // A new command thus reads: when the player enters this element, notify this element.
    triggeringGameElement.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    observingTrigger.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    gameElementToNotify.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
}

void CommandRegisterAtTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandRegisterAtTrigger", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("TriggeringGameElement", &triggeringGameElement);
    serializer->Update("ObservingTrigger", &observingTrigger);
    serializer->Update("GameElementToNotify", &gameElementToNotify);
    serializer->SectionEnd();
}

String CommandRegisterAtTrigger::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "When ";
    text += ScriptItemText::Field(triggeringGameElement, ScriptItemText::TYPE_TOOLTIP);
    text += " enters trigger ";
    text += ScriptItemText::Field(observingTrigger, ScriptItemText::TYPE_TOOLTIP);
    text += ", notify ";
    text += ScriptItemText::Field(gameElementToNotify, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandRegisterAtTrigger::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Skips the three fields of this command, the same number that GetItemString shows, when the
    // base class did not take the edit.
    fieldIndex -= 3;
    return false;
}

// Each further check runs while the result is still empty, so the first message found is the one
// returned.
String CommandRegisterAtTrigger::Validate(const Script*, int&) const
{
    String result = ScriptItemText::Check(triggeringGameElement, "CL1|");
    if (result.IsEmpty())
        result = TriggerCommandSupport::CheckTriggers(observingTrigger);
    if (result.IsEmpty())
        result = ScriptItemText::Check(gameElementToNotify, "CL3|");
    return result;
}

ScriptCommand::CommandResult CommandRegisterAtTrigger::Execute()
{
    // The unresolved bit is masked out because it can accompany the kind. With the bit left in,
    // neither comparison below would match and the command would fail for want of a notify
    // element.
    const int notifyKind = gameElementToNotify.GetType() & ~ScriptParameter::TYPE_UNRESOLVED_BIT;
    for (GameElement* element : observingTrigger.GetAllGameElements())
    {
        // The result can be null, and the order of the tests below decides what follows. If the
        // trigger itself is to be notified, notify is null too and the command fails; if a named
        // element is to be notified, the entry is skipped and the loop goes on.
        TriggerElement* trigger = TriggerCommandSupport::AsTrigger(element);
        GameElement* notify = nullptr;
        if (notifyKind == ScriptParameter::TYPE_THISGAMEELEMENT)
            notify = trigger;
        else if (notifyKind == ScriptParameter::TYPE_GAMEELEMENT)
            notify = gameElementToNotify.GetGameElement();
        if (notify == nullptr)
            return COMMAND_FAILED;
        if (trigger == nullptr)
            continue;
        // The parameter itself is handed over, not an element looked up here.
        trigger->RegisterNotify(notify, triggeringGameElement);
    }
    // Also reached when the list of triggers is empty; nothing is registered then.
    return COMMAND_FINISHED;
}

void CommandRegisterAtTrigger::OnGameElementDeleted(GameElement* element)
{
    triggeringGameElement.OnGameElementDeleted(element);
    observingTrigger.OnGameElementDeleted(element);
    gameElementToNotify.OnGameElementDeleted(element);
}

ScriptCommand* CommandRegisterAtTrigger::Copy() const
{
    auto* copy = new CommandRegisterAtTrigger();
    copy->mIsActive = mIsActive;
    copy->triggeringGameElement = triggeringGameElement;
    copy->observingTrigger = observingTrigger;
    copy->gameElementToNotify = gameElementToNotify;
    return copy;
}
