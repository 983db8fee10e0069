#pragma once
// Tells an activation (choice 0) from a deactivation (any other choice) by the
// boolean that TYPE_ACTIVE_CHANGED carries.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionActivate : public ScriptCondition
{
public:
    ConditionActivate();

    const char* GetClassName() const override { return "ConditionActivate"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Is Active"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    ScriptParameter activatedOrDeactivated;
};
