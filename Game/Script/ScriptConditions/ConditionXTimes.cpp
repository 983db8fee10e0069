/*
 * Limits how often a script may run by counting the times the condition has held. The limit
 * belongs to the script and goes through Serialize; the running count goes through
 * SerializeSaveData and is not touched by the former.
 */
#include "Game/Script/ScriptConditions/ConditionXTimes.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionXTimes> registerConditionXTimes("ConditionXTimes");

ConditionXTimes::ConditionXTimes()
{
    howManyTimes.SetInt(1);
}

void ConditionXTimes::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionXTimes", name);
    serializer->Update("HowManyTimes", &howManyTimes);
    serializer->SectionEnd();
}

void ConditionXTimes::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionXTimes", name);
    serializer->Update("alreadyTriggered", &alreadyTriggeredCount);
    serializer->SectionEnd();
}

String ConditionXTimes::GetItemString() const
{
    String text("Execute ");
    text += ScriptItemText::Field(howManyTimes);
    text += " times";
    return text;
}

bool ConditionXTimes::StartInPlaceEditing(int& fieldIndex, bool)
{
    fieldIndex -= 1;
    return false;
}

String ConditionXTimes::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(howManyTimes, "CL1|");
}

bool ConditionXTimes::IsFulfilled(const GameEvent&, GameElement*)
{
    // With a limit of 2 the count goes 0, 1, 2: two calls answer true, later ones false. A limit
    // of 0 or less never holds.
    if (alreadyTriggeredCount >= howManyTimes.GetInt())
        return false;
    // Asking uses up a turn, even if the caller then ignores the answer.
    ++alreadyTriggeredCount;
    return true;
}

ScriptCondition* ConditionXTimes::Copy() const
{
    auto* copy = new ConditionXTimes();
    copy->howManyTimes = howManyTimes;
    // The copy goes on from the same count instead of starting afresh.
    copy->alreadyTriggeredCount = alreadyTriggeredCount;
    return copy;
}
