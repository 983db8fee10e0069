/*
 * Changes one flag bit in each element named by a parameter, within a single call. Execute reads
 * the current bit, lets ChooseState work out the new value from the stored choice, and writes it
 * back if there is something to write. Validate looks for elements without flags beforehand, the
 * same condition that makes Execute fail.
 */
#include "Game/Script/ScriptCommands/CommandSetFlag.h"

#include "Game/Gameplay/Flags.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandSetFlag> registerCommandSetFlag("CommandSetFlag");

CommandSetFlag::CommandSetFlag()
{
    setOrClear.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    flagToSet.SetInt(0);
    objectToSetFlagIn.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
}

void CommandSetFlag::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandSetFlag", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("SetOrClear", &setOrClear);
    serializer->Update("FlagToSet", &flagToSet);
    serializer->Update("ObjectToSetFlagIn", &objectToSetFlagIn);
    serializer->SectionEnd();
}

String CommandSetFlag::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(setOrClear);
    text += " flag ";
    text += ScriptItemText::Field(flagToSet);
    text += " in ";
    text += ScriptItemText::Field(objectToSetFlagIn, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool CommandSetFlag::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // The three fields of this command are skipped once the base class has declined.
    fieldIndex -= 3;
    return false;
}

String CommandSetFlag::Validate(const Script*, int&) const
{
    // An empty list passes this loop, and the check of the parameter itself then decides. The name
    // is replaced when null because it goes into a %s format.
    for (GameElement* element : objectToSetFlagIn.GetAllGameElements())
        if (element->GetFlags() == nullptr)
            return String::Create("CL3|'%s' does not have flags",
                                  element->GetName() != nullptr ? element->GetName() : "");
    return ScriptItemText::Check(objectToSetFlagIn, "CL3|");
}

ScriptCommand::CommandResult CommandSetFlag::Execute()
{
    const int bit = flagToSet.GetInt();
    // Changes made before a failure stay: with three elements of which the second has no flags,
    // the first is changed and the third is never reached.
    for (GameElement* element : objectToSetFlagIn.GetAllGameElements())
    {
        Flags* flags = element->GetFlags();
        if (flags == nullptr)
            return COMMAND_FAILED;
        bool on = false;
        // The current bit goes in so that a toggle can be worked out per element; a false result
        // leaves the bit untouched.
        if (ChooseState(setOrClear.GetInt(), flags->GetFlag(bit), on))
            flags->SetFlag(bit, on);
    }
    return COMMAND_FINISHED;
}

// Passed on so that the parameter can drop its reference to the deleted element.
void CommandSetFlag::OnGameElementDeleted(GameElement* element)
{
    objectToSetFlagIn.OnGameElementDeleted(element);
}

ScriptCommand* CommandSetFlag::Copy() const
{
    auto* copy = new CommandSetFlag();
    copy->mIsActive = mIsActive;
    copy->setOrClear = setOrClear;
    copy->flagToSet = flagToSet;
    copy->objectToSetFlagIn = objectToSetFlagIn;
    return copy;
}
