/*
 * Translates a stored action and pattern name into one call on the ForceFeedback singleton.
 * Execute finishes at once, even for a loop, so ending a looped rumble takes another command with
 * the stop action and the same name. The action also selects the label in GetItemString.
 */
#include "Game/Script/ScriptCommands/CommandRumble.h"

#include "Game/Input/ForceFeedback.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandRumble> registerCommandRumble("CommandRumble");

namespace
{
// Indexed by the Action value, so the order has to follow the enumeration: 2 gives "Stop".
const char* const RUMBLE_ACTION_LABELS[] = {"Play", "Start and loop", "Stop"};
constexpr int RUMBLE_CONTROLLER = 0;
} // namespace

CommandRumble::CommandRumble()
{
    action.SetInt(ACTION_PLAY, ScriptParameter::TYPE_ENUMERATION);
    rumbleName.SetString("Unknown");
}

void CommandRumble::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandRumble", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("action", &action);
    serializer->Update("rumbleName", &rumbleName);
    serializer->SectionEnd();
}

String CommandRumble::GetItemString() const
{
    const int choice = action.GetInt();
    String text = GetActiveBoxString();
    // The range test guards the table: a stored 3 would read past its end and yields an empty
    // label instead.
    text += ScriptItemText::Field(choice >= ACTION_PLAY && choice <= ACTION_STOP ? RUMBLE_ACTION_LABELS[choice] : "",
                                  "");
    text += " rumble ";
    text += ScriptItemText::Field(rumbleName);
    text += " ";
    return text;
}

bool CommandRumble::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Two fields, action and name, are passed over when the base class declines.
    fieldIndex -= 2;
    return false;
}

ScriptCommand::CommandResult CommandRumble::Execute()
{
    // A null name is replaced so that the calls below get a valid C string.
    const char* name = rumbleName.GetString();
    if (name == nullptr)
        name = "";
    ForceFeedback& feedback = ForceFeedback::Instance();
    switch (action.GetInt())
    {
    case ACTION_PLAY:
        feedback.PlayRumble(name, RUMBLE_CONTROLLER, false);
        break;
    case ACTION_START_AND_LOOP:
        feedback.PlayRumble(name, RUMBLE_CONTROLLER, true);
        break;
    case ACTION_STOP:
        feedback.StopRumble(name, RUMBLE_CONTROLLER);
        break;
    // An unknown action does nothing and still finishes.
    default:
        break;
    }
    return COMMAND_FINISHED;
}

ScriptCommand* CommandRumble::Copy() const
{
    auto* copy = new CommandRumble();
    copy->mIsActive = mIsActive;
    copy->action = action;
    copy->rumbleName = rumbleName;
    return copy;
}
