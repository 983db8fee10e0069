/*
 * Declares a test on a single stage number, which keeps no record of the stages seen in earlier
 * events.
 */
#pragma once
// Holds for the boss stage that the event names.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionStageReached : public ScriptCondition
{
public:
    ConditionStageReached();

    const char* GetClassName() const override { return "ConditionStageReached"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Boss Stage reached"; }
    // Takes one from fieldIndex and returns false, with onlyAsk unused.
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;

    // Starts at 0; Copy has to assign it, or the copy would keep that default.
    ScriptParameter stage;
};
