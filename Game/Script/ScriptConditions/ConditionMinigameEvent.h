/*
 * Declares a condition whose whole setting is one choice, tested against the event without regard
 * to the owner.
 */
#pragma once
// Holds for the mini-game result code that the event carries.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionMinigameEvent : public ScriptCondition
{
public:
    ConditionMinigameEvent();

    const char* GetClassName() const override { return "ConditionMinigameEvent"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Minigame Event"; }
    // Returns false for either value of onlyAsk, after lowering fieldIndex by one.
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    // A value added beside this one needs its own line in Serialize and Copy.
    ScriptParameter minigameEvent;
};
