#include "Game/Script/ScriptCommand.h"

#include "Library/Main/Serializer.h"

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
    --fieldIndex;
    return false;
}

String ScriptCommand::GetActiveBoxString() const
{
    return String::Create("\x07\x0C<TickBox%s>\x07<%s|clickable> ", mIsActive ? "Ticked" : "",
                          mIsActive ? "This command is active" : "This command is inactive");
}
