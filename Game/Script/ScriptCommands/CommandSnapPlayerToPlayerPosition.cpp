/*
 * Hands the player over to a PlayerPosition element, which does the actual snapping. Validate and
 * Execute both resolve the parameter first and then test the element's class, since the parameter
 * can name any game element. Validate turns a missing or wrong element into a message for the
 * editor, while Execute returns COMMAND_FAILED.
 */
#include "Game/Script/ScriptCommands/CommandSnapPlayerToPlayerPosition.h"

#include "Game/GameElements/PlayerPosition.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandSnapPlayerToPlayerPosition>
    registerCommandSnapPlayerToPlayerPosition("CommandSnapPlayerToPlayerPosition");

CommandSnapPlayerToPlayerPosition::CommandSnapPlayerToPlayerPosition()
{
    snapToPlayerPosition.SetGameElement(nullptr);
}

void CommandSnapPlayerToPlayerPosition::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSnapPlayerToPlayerPosition", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("SnapToPlayerPosition", &snapToPlayerPosition);
    serializer->SectionEnd();
}

String CommandSnapPlayerToPlayerPosition::GetItemString() const
{
    return GetActiveBoxString() + "Snap Player to player-position " +
           ScriptItemText::Field(snapToPlayerPosition);
}

bool CommandSnapPlayerToPlayerPosition::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    // One field, the player position, belongs to this command.
    return PassInPlaceEditing(fieldIndex, onlyAsk, 1);
}

String CommandSnapPlayerToPlayerPosition::Validate(const Script*, int&) const
{
    // Resolving comes first, so that GetGameElement is read after the reference has been looked
    // up.
    snapToPlayerPosition.ResolveGameElements();
    GameElement* element = snapToPlayerPosition.GetGameElement();
    // Null is ruled out before the class test, because the next message reads the element's name.
    if (element == nullptr)
        return String("CL1|You need to select a PlayerPosition");
    if (dynamic_cast<PlayerPosition*>(element) == nullptr)
        return String::Create("CL1|'%s' is not a PlayerPosition", element->GetNameOnly());
    return ScriptItemText::Check(snapToPlayerPosition, "CL1|");
}

ScriptCommand::CommandResult CommandSnapPlayerToPlayerPosition::Execute()
{
    snapToPlayerPosition.ResolveGameElements();
    // dynamic_cast gives null for a null pointer as well as for another class, so this one test
    // covers both an unset parameter and a wrong element.
    auto* position = dynamic_cast<PlayerPosition*>(snapToPlayerPosition.GetGameElement());
    if (position == nullptr)
        return COMMAND_FAILED;
    position->SnapPlayerToPosition();
    return COMMAND_FINISHED;
}
