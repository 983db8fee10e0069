#pragma once
// Holds when every bit of the mask is set in the owner's flag word; a
// disabled owner, or one without flags, never holds.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionMatchesFlagMask : public ScriptCondition
{
public:
    ConditionMatchesFlagMask();

    const char* GetClassName() const override { return "ConditionMatchesFlagMask"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Matches Flag Mask"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    ScriptParameter flagMaskToMatch;
};
