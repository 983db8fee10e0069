/*
 * Matches the skill number in an event against a stored choice, after making sure that the payload
 * is an integer. The owner is not consulted.
 */
#include "Game/Script/ScriptConditions/ConditionEnemySkill.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionEnemySkill>
    registerConditionEnemySkill("ConditionEnemySkill");

ConditionEnemySkill::ConditionEnemySkill()
{
    whichSkill.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void ConditionEnemySkill::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionEnemySkill", name);
    serializer->Update("WhichSkill", &whichSkill);
    serializer->SectionEnd();
}

String ConditionEnemySkill::GetItemString() const
{
    String text;
    text += "Skill ";
    text += ScriptItemText::Field(whichSkill);
    return text;
}

bool ConditionEnemySkill::StartInPlaceEditing(int& fieldIndex, bool)
{
    // Steps the index past the single field.
    fieldIndex -= 1;
    return false;
}

String ConditionEnemySkill::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(whichSkill, "CL1|");
}

bool ConditionEnemySkill::IsFulfilled(const GameEvent& event, GameElement*)
{
    // Clears the unresolved marker first, so that an integer still carrying that bit passes the
    // type test below.
    const int kind = static_cast<int>(event.parameter.GetType()) & ~ScriptParameter::TYPE_UNRESOLVED_BIT;
    // The type is tested before the value is read. Only the payload's type matters: the stored
    // choice is an enumeration, yet just its number is compared.
    return kind == ScriptParameter::TYPE_INT && event.parameter.GetInt() == whichSkill.GetInt();
}

ScriptCondition* ConditionEnemySkill::Copy() const
{
    auto* copy = new ConditionEnemySkill();
    copy->whichSkill = whichSkill;
    return copy;
}
