#pragma once
// Holds for the skill number an enemy skill event carries; a payload that is
// not an integer never matches.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionEnemySkill : public ScriptCondition
{
public:
    ConditionEnemySkill();

    const char* GetClassName() const override { return "ConditionEnemySkill"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "On Skill"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    ScriptParameter whichSkill;
};
