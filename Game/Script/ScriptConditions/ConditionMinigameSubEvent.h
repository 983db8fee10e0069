#pragma once
// Holds for a sub-event code with the chosen kind bit set and the sub-action
// number in its low 8 bits.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionMinigameSubEvent : public ScriptCondition
{
public:
    ConditionMinigameSubEvent();

    const char* GetClassName() const override { return "ConditionMinigameSubEvent"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Minigame Sub Event"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    ScriptParameter minigameEvent;
    ScriptParameter numSubAction;
};
