/*
 * Places elements at a target element's position plus a height offset. Execute splits on the kind
 * of toPlaceObjects: the player is moved through ForcePosition, while other elements go one by one
 * through ProcessGameElement, which moves either the whole element or one of its sub-objects. An
 * unset or unresolved target moves nothing, yet the command still finishes. The remaining methods
 * keep the editor text, the field count and the saved data in line with the five parameters.
 */
#include "Game/Script/ScriptCommands/CommandSetToPosition.h"

#include "Game/Player/Player.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandSetToPosition>
    registerCommandSetToPosition("CommandSetToPosition");

CommandSetToPosition::CommandSetToPosition()
{
    toPlaceObjects.SetGameElement(nullptr);
    targetObject.SetGameElement(nullptr);
    subposition.SetBool(false);
    subpositionNumber.SetInt(1);
    yOffset.SetFloat(0.0f);
}

void CommandSetToPosition::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSetToPosition", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("toPlace", &toPlaceObjects);
    serializer->Update("target", &targetObject);
    serializer->Update("subposition", &subposition);
    serializer->Update("subposnum", &subpositionNumber);
    serializer->Update("yOffset", &yOffset);
    serializer->SectionEnd();
}

String CommandSetToPosition::GetItemString() const
{
    String text = GetActiveBoxString();
    text += " Place GameElement";
    text += ScriptItemText::Field(toPlaceObjects);
    text += "to the position of ";
    text += ScriptItemText::Field(targetObject);
    text += "use subposition: ";
    text += ScriptItemText::Field(subposition);
    // The number is shown only while the subposition switch is on; StartInPlaceEditing depends on
    // the same condition.
    if (subposition.GetBool())
    {
        text += ", subposition number ";
        text += ScriptItemText::Field(subpositionNumber);
    }
    text += ", yOffset: ";
    text += ScriptItemText::Field(yOffset);
    return text;
}

bool CommandSetToPosition::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Five fields with the subposition number shown, four without it. This must match the fields
    // GetItemString prints, or the index left for the caller would be off by one.
    fieldIndex -= subposition.GetBool() ? 5 : 4;
    return false;
}

// Only the target is checked; an empty toPlaceObjects passes, and Execute then has nothing to
// move.
String CommandSetToPosition::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(targetObject, "CL2|");
}

ScriptCommand::CommandResult CommandSetToPosition::Execute()
{
    // The subposition settings apply to this branch only; the player is always placed as a whole.
    if (GetKind(toPlaceObjects) != ScriptParameter::TYPE_PLAYERGAMEELEMENT)
    {
        for (GameElement* element : toPlaceObjects.GetAllGameElements())
            ProcessGameElement(element);
        return COMMAND_FINISHED;
    }
    // The player stands only at the owner or at one element.
    GameElement* place = nullptr;
    const int kind = GetKind(targetObject);
    // With another kind of target, place stays null and the player isn't moved.
    if (kind == ScriptParameter::TYPE_THISGAMEELEMENT || kind == ScriptParameter::TYPE_GAMEELEMENT)
        place = GetSingleElement(targetObject);
    if (place != nullptr && Player::singletonPointer != nullptr)
        Player::singletonPointer->ForcePosition(place->GetPosition() +
                                                Vector3(0.0f, yOffset.GetFloat(), 0.0f));
    return COMMAND_FINISHED;
}

// Resolves the target anew for each element, so an element that is itself the target is raised by
// yOffset, and those after it start from the raised position.
void CommandSetToPosition::ProcessGameElement(GameElement* element)
{
    GameElement* place = GetSingleElement(targetObject);
    if (place == nullptr || element == nullptr)
        return;
    const Vector3 position = place->GetPosition() + Vector3(0.0f, yOffset.GetFloat(), 0.0f);
    if (!subposition.GetBool())
    {
        element->SetPosition(position);
        return;
    }
    const int number = subpositionNumber.GetInt();
    // The script counts from 1 and SetSubPosition from 0: with three sub-objects, 3 becomes index
    // 2, while 0 and 4 are ignored. Testing number >= 1 first keeps a negative value from turning
    // into a large unsigned one.
    if (number >= 1 && static_cast<unsigned>(number) <= element->GetNumPositionableSubObjects())
        element->SetSubPosition(position, static_cast<unsigned>(number - 1));
}

// Both parameters can name elements, so both have to be told.
void CommandSetToPosition::OnGameElementDeleted(GameElement* element)
{
    toPlaceObjects.OnGameElementDeleted(element);
    targetObject.OnGameElementDeleted(element);
}

// Copies field by field; a new parameter must be added here and in Serialize.
ScriptCommand* CommandSetToPosition::Copy() const
{
    auto* copy = new CommandSetToPosition();
    copy->mIsActive = mIsActive;
    copy->toPlaceObjects = toPlaceObjects;
    copy->targetObject = targetObject;
    copy->subposition = subposition;
    copy->subpositionNumber = subpositionNumber;
    copy->yOffset = yOffset;
    return copy;
}
