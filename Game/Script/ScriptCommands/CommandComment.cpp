#include "Game/Script/ScriptCommands/CommandComment.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandComment> registerCommandComment("CommandComment");

void CommandComment::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandComment", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->SectionEnd();
}

ScriptCommand* CommandComment::Copy() const
{
    auto* copy = new CommandComment();
    copy->mIsActive = mIsActive;
    return copy;
}
