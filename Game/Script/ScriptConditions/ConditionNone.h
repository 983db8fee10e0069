/*
 * Gives scripts a condition that lets them run for whatever event and owner they get.
 */
#pragma once
// Always holds; keeps no state and stores no values.

#include "Game/Script/ScriptCondition.h"

class ConditionNone : public ScriptCondition
{
public:
    const char* GetClassName() const override { return "ConditionNone"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override { return String("None"); }
    const char* GetConditionName() const override { return "None"; }
    // Leaves the index alone, as there are no fields to step over.
    bool StartInPlaceEditing(int&, bool) override { return false; }
    String Validate(const Script*, int&) const override { return String(); }
    bool IsFulfilled(const GameEvent&, GameElement*) override { return true; }
    // With no values to carry over, a new object is already a full copy.
    ScriptCondition* Copy() const override { return new ConditionNone(); }
};
