#pragma once
// Compares the owner's counter with a value: equal (0), greater than (1) or
// lower than (2). A disabled owner, or one without a counter, never holds.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionCounter : public ScriptCondition
{
public:
    ConditionCounter();

    const char* GetClassName() const override { return "ConditionCounter"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Counter"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    ScriptParameter condition;
    ScriptParameter valueToMatch;
};
