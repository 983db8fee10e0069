/*
 * Brings an existing element into play at another element's place; nothing is created here.
 * Execute works in a fixed order: find the place, move and turn the element, refresh a trigger's
 * shape, enable and show it, then send the init event and mark it initialised. If either element
 * is missing, the command finishes without a change. Pickups placed at an enemy take a different
 * position from the enemy's own.
 */
#include "Game/Script/ScriptCommands/CommandSpawnGameElement.h"

#include "Game/Enemy/Enemy.h"
#include "Game/GameElements/PickItem.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandSpawnGameElement> registerCommandSpawnGameElement(
    "CommandSpawnGameElement");

CommandSpawnGameElement::CommandSpawnGameElement()
{
    spawnWhichGameElement.SetGameElement(nullptr);
    // The place defaults to TYPE_THISGAMEELEMENT, while the element to spawn has to be chosen.
    spawnAtGameElement.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    spawnOffsetY.SetFloat(0.0f);
}

void CommandSpawnGameElement::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSpawnGameElement", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("SpawnWhichGameElement", &spawnWhichGameElement);
    serializer->Update("SpawnAtGameElement", &spawnAtGameElement);
    serializer->Update("SpawnOffsetY", &spawnOffsetY);
    serializer->SectionEnd();
}

String CommandSpawnGameElement::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Spawn Game-Element ";
    text += ScriptItemText::Field(spawnWhichGameElement);
    text += " at ";
    text += ScriptItemText::Field(spawnAtGameElement);
    text += " with Y Offset of ";
    text += ScriptItemText::Field(spawnOffsetY);
    return text;
}

bool CommandSpawnGameElement::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Three fields, in the order GetItemString prints them: element, place, offset.
    fieldIndex -= 3;
    return false;
}

// The place is checked only when the element to spawn has passed, so one message is given at a
// time.
String CommandSpawnGameElement::Validate(const Script*, int&) const
{
    String result = ScriptItemText::Check(spawnWhichGameElement, "CL1|");
    if (result.IsEmpty())
        result = ScriptItemText::Check(spawnAtGameElement, "CL2|");
    return result;
}

ScriptCommand::CommandResult CommandSpawnGameElement::Execute()
{
    // The parameter may name several elements, but only the first serves as the place.
    const std::vector<GameElement*> places = spawnAtGameElement.GetAllGameElements();
    if (places.empty() || places.front() == nullptr)
        return COMMAND_FINISHED;
    GameElement* place = places.front();
    GameElement* element = spawnWhichGameElement.GetGameElement();
    if (element == nullptr)
        return COMMAND_FINISHED;
    // Default for each case but a PickItem at an Enemy; a PickItem at another kind of element, or
    // another element at an enemy, uses this position too.
    Vector3 position = place->GetPosition();
    // An item dropped by an enemy lies where the enemy last stood on ground.
    if (dynamic_cast<PickItem*>(element) != nullptr)
        if (const Enemy* enemy = dynamic_cast<const Enemy*>(place))
            position = enemy->lastLegalPosition;
    // The offset is added to whichever position was chosen: a height of 2 with an offset of 0.5
    // gives 2.5. The rotation comes from the place in both cases.
    element->SetPosition(position + Vector3(0.0f, spawnOffsetY.GetFloat(), 0.0f));
    element->SetRotation(place->GetRotation());
    // Has to follow the new position and rotation, so that the shape is updated from the final
    // placement.
    if (auto* trigger = dynamic_cast<TriggerShape*>(element))
        trigger->UpdateShape();
    element->SetEnabled(true);
    element->SetVisible(true);
    // The init event is sent once the element is placed, enabled and visible, so its handler sees
    // the final state. The status is set only after the handler has returned.
    element->OnEvent(GameEvent(GameEvent::TYPE_INIT));
    element->SetStatus(GameElement::STATUS_INITIALIZED, true);
    return COMMAND_FINISHED;
}

// Both the spawned element and the place may be deleted while the command exists, so both
// parameters are told.
void CommandSpawnGameElement::OnGameElementDeleted(GameElement* element)
{
    spawnWhichGameElement.OnGameElementDeleted(element);
    spawnAtGameElement.OnGameElementDeleted(element);
}

// Field-by-field copy; a new parameter must be added here and in Serialize.
ScriptCommand* CommandSpawnGameElement::Copy() const
{
    auto* copy = new CommandSpawnGameElement();
    copy->mIsActive = mIsActive;
    copy->spawnWhichGameElement = spawnWhichGameElement;
    copy->spawnAtGameElement = spawnAtGameElement;
    copy->spawnOffsetY = spawnOffsetY;
    return copy;
}
