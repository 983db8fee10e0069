/*
 * Lets a script run for one direction of an enabling change. It reads the direction from the event
 * and ignores the owner, so the owner's present state plays no part in the answer.
 */
#include "Game/Script/ScriptConditions/ConditionEnabled.h"

#include "Game/Script/ScriptConditions/ConditionChoice.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionEnabled> registerConditionEnabled("ConditionEnabled");

ConditionEnabled::ConditionEnabled()
{
    // Choice 0 is the default, so a new condition waits for the enabling.
    enabledOrDisabled.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void ConditionEnabled::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionEnabled", name);
    serializer->Update("EnabledOrDisabled", &enabledOrDisabled);
    serializer->SectionEnd();
}

String ConditionEnabled::GetItemString() const
{
    String text;
    text += "Is ";
    text += ScriptItemText::Field(enabledOrDisabled);
    return text;
}

bool ConditionEnabled::StartInPlaceEditing(int& fieldIndex, bool)
{
    // One field is shown, so one comes off the index.
    fieldIndex -= 1;
    return false;
}

String ConditionEnabled::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(enabledOrDisabled, "CL1|");
}

bool ConditionEnabled::IsFulfilled(const GameEvent& event, GameElement*)
{
    return ChoiceMatches(event, enabledOrDisabled);
}

ScriptCondition* ConditionEnabled::Copy() const
{
    auto* copy = new ConditionEnabled();
    // Replaces the default that the constructor has just set in the copy.
    copy->enabledOrDisabled = enabledOrDisabled;
    return copy;
}
