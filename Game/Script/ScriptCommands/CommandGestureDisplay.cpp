/*
 * Shows or hides a HUD gesture hint on one side, driven by three enumeration parameters. Execute
 * passes them to the Hud singleton and finishes at once, and the command does not itself take down
 * a hint it has shown.
 */
#include "Game/Script/ScriptCommands/CommandGestureDisplay.h"

#include "Game/HUD/Hud.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandGestureDisplay> registerCommandGestureDisplay("CommandGestureDisplay");

namespace
{
const char* GestureSideLabel(int side)
{
    // Only 0 and 1 have a label; any other value gives empty text.
    return side == 1 ? "Right" : side == 0 ? "Left" : "";
}
} // namespace

CommandGestureDisplay::CommandGestureDisplay()
{
    // Zero stands for left, for the first gesture name and for show.
    leftOrRightHud.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    gestureType.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    showOrHide.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void CommandGestureDisplay::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandGestureDisplay", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("ShowOrHide", &showOrHide);
    serializer->Update("LeftOrRight", &leftOrRightHud);
    serializer->Update("GestureType", &gestureType);
    serializer->SectionEnd();
}

String CommandGestureDisplay::GetItemString() const
{
    const bool show = showOrHide.GetInt() == 0;
    const int gesture = gestureType.GetInt();
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(show ? "Show" : showOrHide.GetInt() == 1 ? "Hide" : "", "");
    if (show)
    {
        text += " Gesture Hud Element '";
        // The range test guards the name table: an index below 0, or from GESTURETYPE_COUNT
        // upwards, gives an empty name instead of a read outside the array.
        text += ScriptItemText::Field(
            gesture >= 0 && gesture < GESTURETYPE_COUNT ? HudGesture::GESTURE_NAMES[gesture] : "", "");
        text += "' on ";
    }
    else
        text += " Gesture Hud Element on ";
    text += ScriptItemText::Field(GestureSideLabel(leftOrRightHud.GetInt()), "");
    text += " side";
    return text;
}

bool CommandGestureDisplay::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // Matches the fields GetItemString writes: action, gesture and side when showing, but only
    // action and side when hiding. An index still at 3 here becomes 0 for show and 1 for hide. A
    // field added to the text must be counted here too.
    fieldIndex -= showOrHide.GetInt() == 0 ? 3 : 2;
    return false;
}

ScriptCommand::CommandResult CommandGestureDisplay::Execute()
{
    const bool right = leftOrRightHud.GetInt() == 1;
    if (showOrHide.GetInt() == 0)
        Hud::Instance().ShowGesture(static_cast<GestureTypes>(gestureType.GetInt()), right);
    else
        Hud::Instance().HideGesture(right);
    return COMMAND_FINISHED;
}

ScriptCommand* CommandGestureDisplay::Copy() const
{
    auto* copy = new CommandGestureDisplay();
    copy->mIsActive = mIsActive;
    copy->leftOrRightHud = leftOrRightHud;
    copy->gestureType = gestureType;
    copy->showOrHide = showOrHide;
    return copy;
}
