/*
 * Matches the stage number in an event against a stored one. IsFulfilled uses nothing but these
 * two numbers, so asking twice with the same event gives the same answer.
 */
#include "Game/Script/ScriptConditions/ConditionStageReached.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionStageReached>
    registerConditionStageReached("ConditionStageReached");

ConditionStageReached::ConditionStageReached()
{
    stage.SetInt(0);
}

void ConditionStageReached::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionStageReached", name);
    serializer->Update("Stage", &stage);
    serializer->SectionEnd();
}

String ConditionStageReached::GetItemString() const
{
    String text;
    text += "Enemy stage ";
    text += ScriptItemText::Field(stage);
    text += " reached";
    return text;
}

bool ConditionStageReached::StartInPlaceEditing(int& fieldIndex, bool)
{
    // The text around the number is fixed, so only one field counts.
    fieldIndex -= 1;
    return false;
}

String ConditionStageReached::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(stage, "CL1|");
}

bool ConditionStageReached::IsFulfilled(const GameEvent& event, GameElement*)
{
    // A later stage does not count as reached: with 1 stored, a payload of 2 does not hold.
    return event.parameter.GetInt() == stage.GetInt();
}

ScriptCondition* ConditionStageReached::Copy() const
{
    auto* copy = new ConditionStageReached();
    copy->stage = stage;
    return copy;
}
