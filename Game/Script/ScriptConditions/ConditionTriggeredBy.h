#pragma once
// Holds when the element that set off a trigger (enter, leave, cross, inside)
// is the one the condition names; no other event type matches.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionTriggeredBy : public ScriptCondition
{
public:
    ConditionTriggeredBy();

    const char* GetClassName() const override { return "ConditionTriggeredBy"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Triggered by"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    ScriptParameter triggeredByObject;
};
