/*
 * Keeps one line of text that the script editor shows as a green, clickable comment, and
 * serializes, edits and copies it like the parameter of a working command.
 */
#include "Game/Script/ScriptCommands/CommandComment.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandComment> registerCommandComment("CommandComment");

CommandComment::CommandComment()
{
    comment.SetString("Comment");
}

void CommandComment::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandComment", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Comment", &comment);
    serializer->SectionEnd();
}

String CommandComment::GetItemString() const
{
    // Green, with the text itself as the one field.
    String text = GetActiveBoxString();
    // Each escape is followed by a character that is not a hex digit, which ends it; a letter from
    // A to F there would become part of the escape. The codes after the text return font and
    // colour to their defaults.
    text += " \x0D<008000>// \x07\x08<DefaultFontUnderlined>";
    text += comment.GetString();
    text += "\x07<Right-click to edit comment|clickable>\x08<DefaultFont>\x0D<default>";
    return text;
}

bool CommandComment::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    fieldIndex -= 1;
    return false;
}

ScriptCommand* CommandComment::Copy() const
{
    auto* copy = new CommandComment();
    copy->mIsActive = mIsActive;
    copy->comment = comment;
    return copy;
}
