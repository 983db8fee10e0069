/*
 * Declares a stateless test on one number, so the answer depends on the event and the stored node
 * alone.
 */
#pragma once
// Holds for the path node that the event names.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionAtPathNode : public ScriptCondition
{
public:
    ConditionAtPathNode();

    const char* GetClassName() const override { return "ConditionAtPathNode"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "At Path-Node"; }
    // Lowers fieldIndex by one and returns false whatever onlyAsk says.
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    // Must also be assigned in Copy, or copies fall back to 1.
    ScriptParameter atPathNode;
};
