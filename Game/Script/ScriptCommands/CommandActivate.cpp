/*
 * Switches game elements on, off or over to their opposite state. The choice is one setting for
 * all targets, but each target is judged by its own current state, so a toggle over mixed targets
 * flips each one separately. All the work is done within a single Execute call.
 */
#include "Game/Script/ScriptCommands/CommandActivate.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandActivate> registerCommandActivate("CommandActivate");

CommandActivate::CommandActivate()
{
    activateOrDeactivate.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    objectsToActivate.SetGameElement(nullptr);
}

void CommandActivate::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandActivate", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("activateOrDeactivate", &activateOrDeactivate);
    serializer->Update("objectsToActivate", &objectsToActivate);
    serializer->SectionEnd();
}

String CommandActivate::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(activateOrDeactivate);
    text += " ";
    text += ScriptItemText::Field(objectsToActivate, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandActivate::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // The item text shows two fields, the choice and the targets. Taking them off leaves the index
    // relative to whatever follows them.
    fieldIndex -= 2;
    return false;
}

String CommandActivate::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(objectsToActivate, "CL2|");
}

ScriptCommand::CommandResult CommandActivate::Execute()
{
    for (GameElement* element : objectsToActivate.GetAllGameElements())
        ProcessGameElement(element);
    return COMMAND_FINISHED;
}

void CommandActivate::ProcessGameElement(GameElement* element)
{
    bool on = false;
    // ChooseState fills in the state and returns whether to apply it; on false, SetActive is not
    // called at all.
    if (ChooseState(activateOrDeactivate.GetInt(), element->IsActive(), on))
        element->SetActive(on);
}

void CommandActivate::OnGameElementDeleted(GameElement* element)
{
    objectsToActivate.OnGameElementDeleted(element);
}

ScriptCommand* CommandActivate::Copy() const
{
    // The copy is filled by hand, so a parameter added to the class must be added here too, or
    // copies keep its constructor default.
    auto* copy = new CommandActivate();
    copy->mIsActive = mIsActive;
    copy->activateOrDeactivate = activateOrDeactivate;
    copy->objectsToActivate = objectsToActivate;
    return copy;
}
