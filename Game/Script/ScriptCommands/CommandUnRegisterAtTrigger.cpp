/*
 * Script command that ends trigger registrations in a single step: Execute goes through the
 * elements observingTrigger resolves to and asks those that are triggers to drop
 * triggeringGameElement. Item text, in-place editing and validation work on the same pair of
 * parameters in the same order, so the field order in GetItemString fixes both the index
 * arithmetic and the CL numbers. Execute does not wait.
 */
#include "Game/Script/ScriptCommands/CommandUnRegisterAtTrigger.h"

#include "Game/Script/ScriptCommands/TriggerCommandSupport.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandUnRegisterAtTrigger> registerCommandUnRegisterAtTrigger(
    "CommandUnRegisterAtTrigger");

CommandUnRegisterAtTrigger::CommandUnRegisterAtTrigger()
{
    triggeringGameElement.SetType(ScriptParameter::TYPE_PLAYERGAMEELEMENT);
    observingTrigger.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
}

void CommandUnRegisterAtTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandUnRegisterAtTrigger", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("TriggeringGameElement", &triggeringGameElement);
    serializer->Update("ObservingTrigger", &observingTrigger);
    serializer->SectionEnd();
}

String CommandUnRegisterAtTrigger::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Unregister ";
    text += ScriptItemText::Field(triggeringGameElement, ScriptItemText::TYPE_TOOLTIP);
    text += " from trigger ";
    text += ScriptItemText::Field(observingTrigger, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandUnRegisterAtTrigger::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Takes off the two fields GetItemString shows: an index still at 3 after the base call leaves
    // as 1. The number must follow any field added there.
    fieldIndex -= 2;
    return false;
}

String CommandUnRegisterAtTrigger::Validate(const Script*, int&) const
{
    // The first failing check wins: the trigger check runs only if this one returned an empty
    // string, and its text goes ahead of the general CL2 check.
    String result = ScriptItemText::Check(triggeringGameElement, "CL1|");
    if (result.IsEmpty())
        result = TriggerCommandSupport::CheckTriggers(observingTrigger);
    if (result.IsEmpty())
        result = ScriptItemText::Check(observingTrigger, "CL2|");
    return result;
}

ScriptCommand::CommandResult CommandUnRegisterAtTrigger::Execute()
{
    for (GameElement* element : observingTrigger.GetAllGameElements())
        if (TriggerElement* trigger = TriggerCommandSupport::AsTrigger(element))
            trigger->UnregisterNotify(triggeringGameElement);
    return COMMAND_FINISHED;
}

void CommandUnRegisterAtTrigger::OnGameElementDeleted(GameElement* element)
{
    triggeringGameElement.OnGameElementDeleted(element);
    observingTrigger.OnGameElementDeleted(element);
}

ScriptCommand* CommandUnRegisterAtTrigger::Copy() const
{
    // The copy starts from constructor defaults, so a parameter not assigned here would fall back
    // to its default.
    auto* copy = new CommandUnRegisterAtTrigger();
    copy->mIsActive = mIsActive;
    copy->triggeringGameElement = triggeringGameElement;
    copy->observingTrigger = observingTrigger;
    return copy;
}
