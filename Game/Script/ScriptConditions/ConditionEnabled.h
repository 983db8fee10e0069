#pragma once
// Tells an enabling (choice 0) from a disabling (any other choice) by the
// boolean that TYPE_ENABLED_CHANGED carries.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionEnabled : public ScriptCondition
{
public:
    ConditionEnabled();

    const char* GetClassName() const override { return "ConditionEnabled"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Is Enabled"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    ScriptParameter enabledOrDisabled;
};
