#pragma once
// Compares the number of symbols the event carries with a count: lower than
// (0), higher than (1) or equal to (2).

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionSymbolsLeft : public ScriptCondition
{
public:
    ConditionSymbolsLeft();

    const char* GetClassName() const override { return "ConditionSymbolsLeft"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Symbols left condition"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    ScriptParameter symbolCount;
    ScriptParameter symbolCondition;
};
