/*
 * Changes the visibility of the elements that objectsToHide names. Execute walks the list and
 * gives one element at a time to ProcessGameElement, which lets ChooseState turn the chosen action
 * and the element's present visibility into a wanted state. The command reports success even when
 * the list is empty.
 */
#include "Game/Script/ScriptCommands/CommandHide.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandHide> registerCommandHide("CommandHide");

CommandHide::CommandHide()
{
    showOrHide.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    objectsToHide.SetGameElement(nullptr);
}

void CommandHide::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandHide", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("ShowOrHide", &showOrHide);
    serializer->Update("ObjectsToHide", &objectsToHide);
    serializer->SectionEnd();
}

String CommandHide::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(showOrHide);
    text += " ";
    text += ScriptItemText::Field(objectsToHide, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandHide::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // The two fields are the action and the targets, in the order GetItemString writes them.
    fieldIndex -= 2;
    return false;
}

String CommandHide::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(objectsToHide, "CL2|");
}

ScriptCommand::CommandResult CommandHide::Execute()
{
    for (GameElement* element : objectsToHide.GetAllGameElements())
        ProcessGameElement(element);
    return COMMAND_FINISHED;
}

void CommandHide::ProcessGameElement(GameElement* element)
{
    bool on = false;
    // The choice is made per element, so toggling a mixed group swaps the state of each one rather
    // than making them alike. When ChooseState returns false the element is left alone.
    if (ChooseState(showOrHide.GetInt(), element->IsVisible(), on))
        element->SetVisible(on);
}

void CommandHide::OnGameElementDeleted(GameElement* element)
{
    objectsToHide.OnGameElementDeleted(element);
}

ScriptCommand* CommandHide::Copy() const
{
    auto* copy = new CommandHide();
    copy->mIsActive = mIsActive;
    copy->showOrHide = showOrHide;
    copy->objectsToHide = objectsToHide;
    return copy;
}
