/*
 * Opens the HUD's pickup display for one text id and lets the script go on one check later.
 * Execute starts the display and reports the command as unfinished; IsFinished then answers true
 * at its first call, so no timer or flag is kept here.
 */
#include "Game/Script/ScriptCommands/CommandDisplayPickItemInfo.h"

#include "Game/HUD/Hud.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandDisplayPickItemInfo> registerCommandDisplayPickItemInfo(
    "CommandDisplayPickItemInfo");

CommandDisplayPickItemInfo::CommandDisplayPickItemInfo()
{
    itemTextId.SetInt(1000);
}

void CommandDisplayPickItemInfo::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandDisplayPickItemInfo", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("ItemTextId", &itemTextId);
    serializer->SectionEnd();
}

String CommandDisplayPickItemInfo::GetItemString() const
{
    String text = GetActiveBoxString();
    text += "Display PickItem Info with Item Id ";
    text += ScriptItemText::Field(itemTextId, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandDisplayPickItemInfo::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // The item id is the one field in the text.
    fieldIndex -= 1;
    return false;
}

ScriptCommand::CommandResult CommandDisplayPickItemInfo::Execute()
{
    Hud& hud = Hud::Instance();
    hud.HideContextActionText(true);
    hud.DisplayPickupText(itemTextId.GetInt(), true);
    // This result is what holds the script here; with COMMAND_FINISHED the following commands
    // would not wait for the screen.
    return COMMAND_NOTYETFINISHED;
}

ScriptCommand* CommandDisplayPickItemInfo::Copy() const
{
    auto* copy = new CommandDisplayPickItemInfo();
    copy->mIsActive = mIsActive;
    copy->itemTextId = itemTextId;
    return copy;
}
