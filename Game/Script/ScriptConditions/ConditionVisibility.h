/*
 * A script condition whose only data is one enumeration parameter: the editor text, the check, the
 * loading and the test against an event all work from it, and the class holds no state between
 * calls.
 */
#pragma once
// Tells showing (choice 0) from hiding (any other choice) by the boolean
// that TYPE_VISIBILITY_CHANGED carries.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionVisibility : public ScriptCondition
{
public:
    ConditionVisibility();

    const char* GetClassName() const override { return "ConditionVisibility"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Is Visible"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    // Starts at 0; Copy() carries it over by hand.
    ScriptParameter visibleOrInvisible;
};
