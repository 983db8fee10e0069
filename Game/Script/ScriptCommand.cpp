/*
 * Shared behaviour of the script commands: the stored active flag, the editor tick box counted as
 * field 0, and helpers that read parameters. Derived commands call these from their own Serialize,
 * StartInPlaceEditing and Execute. The executing element comes from the stack that Script::Execute
 * pushes before it runs a command.
 */
#include "Game/Script/ScriptCommand.h"

#include "Game/Player/Player.h"
#include "Game/Script/Script.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Main/Serializer.h"

#include <cmath>
#include <limits>

void ScriptCommand::Serialize(Serializer* serializer, const char*)
{
    serializer->Update("IsActive", &mIsActive);
}

bool ScriptCommand::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (fieldIndex == 0 && !onlyAsk)
    {
        mIsActive = !mIsActive;
        return true;
    }
    // Also reached for field 0 when only asked: the index becomes -1 and the answer is false.
    --fieldIndex;
    return false;
}

bool ScriptCommand::PassInPlaceEditing(int& fieldIndex, bool onlyAsk, int fields)
{
    // The qualified call avoids virtual dispatch; overrides call this method, so a virtual call
    // would recurse without end.
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // With 3 fields, index 5 is 4 after the tick box and 1 here.
    fieldIndex -= fields;
    return false;
}

String ScriptCommand::GetActiveBoxString() const
{
    return String::Create("\x07\x0C<TickBox%s>\x07<%s|clickable> ", mIsActive ? "Ticked" : "",
                          mIsActive ? "This command is active" : "This command is inactive");
}

GameElement* ScriptCommand::GetExecutingElement()
{
    return Script::mActiveGameElement.empty() ? nullptr : Script::mActiveGameElement.back();
}

int ScriptCommand::GetKind(const ScriptParameter& parameter)
{
    parameter.ResolveGameElements();
    // Clearing the bit lets a name that did not resolve share the case of its resolved kind.
    return static_cast<int>(parameter.GetType()) & ~ScriptParameter::TYPE_UNRESOLVED_BIT;
}

GameElement* ScriptCommand::GetSingleElement(const ScriptParameter& target)
{
    switch (GetKind(target))
    {
    case ScriptParameter::TYPE_THISGAMEELEMENT:
        return GetExecutingElement();
    case ScriptParameter::TYPE_PLAYERGAMEELEMENT:
        return Player::singletonPointer;
    case ScriptParameter::TYPE_GAMEELEMENT:
        return target.GetGameElement();
    default:
        return nullptr;
    }
}

bool ScriptCommand::ChooseState(int choice, bool current, bool& chosen)
{
    if (choice < 0 || choice > 2)
        return false;
    // A toggle (2) of a state that is on gives false.
    chosen = choice == 0 || (choice == 2 && !current);
    return true;
}

bool ScriptCommand::IsNearly(float value, float target)
{
    // The bound is absolute: 1 and its nearest floats match, but around 100 only equality does.
    return std::fabs(value - target) <= std::numeric_limits<float>::epsilon();
}
