/*
 * Switches a set of game elements on or off in one step. Execute passes each element of the
 * parameter to ProcessGameElement, which derives the new state from the chosen mode and the
 * element's present state, applies it and notes it in the run account. The command finishes at
 * once and keeps only its parameters.
 */
#include "Game/Script/ScriptCommands/CommandEnable.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandEnable> registerCommandEnable("CommandEnable");

CommandEnable::CommandEnable()
{
    enableOrDisable.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    objectsToEnable.SetGameElement(nullptr);
}

void CommandEnable::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandEnable", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("EnableOrDisable", &enableOrDisable);
    serializer->Update("ObjectsToEnable", &objectsToEnable);
    serializer->SectionEnd();
}

String CommandEnable::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(enableOrDisable);
    text += " ";
    text += ScriptItemText::Field(objectsToEnable, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandEnable::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // The mode and the elements are the two fields of the item text.
    fieldIndex -= 2;
    return false;
}

String CommandEnable::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(objectsToEnable, "CL2|");
}

ScriptCommand::CommandResult CommandEnable::Execute()
{
    for (GameElement* element : objectsToEnable.GetAllGameElements())
        ProcessGameElement(element);
    return COMMAND_FINISHED;
}

void CommandEnable::ProcessGameElement(GameElement* element)
{
    bool on = false;
    // ChooseState writes the wanted state to on; when it returns false the element stays as it is
    // and nothing is noted.
    if (!ChooseState(enableOrDisable.GetInt(), element->IsEnabled(), on))
        return;
    element->SetEnabled(on);
    // An element without a name is still switched but not noted, since the %s below needs a real
    // string.
    if (RunAccount::Instance().IsEnabled() && element->GetName() != nullptr)
        RunAccount::Instance().Note(
            String::Create("element %s %s by a script", element->GetName(), on ? "enabled" : "disabled").c_str());
}

void CommandEnable::OnGameElementDeleted(GameElement* element)
{
    // Passed on so that the parameter can drop the element; Execute would otherwise call into a
    // deleted object.
    objectsToEnable.OnGameElementDeleted(element);
}

ScriptCommand* CommandEnable::Copy() const
{
    auto* copy = new CommandEnable();
    copy->mIsActive = mIsActive;
    copy->enableOrDisable = enableOrDisable;
    copy->objectsToEnable = objectsToEnable;
    return copy;
}
