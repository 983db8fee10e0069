#pragma once
// Holds the first "HowManyTimes" times it is asked; the count is saved with
// the game and starts again on Reset.

#include "Game/Script/ScriptCondition.h"
#include "Library/GameElements/ScriptParameter.h"

class ConditionXTimes : public ScriptCondition
{
public:
    ConditionXTimes();

    const char* GetClassName() const override { return "ConditionXTimes"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetConditionName() const override { return "Execute X Times"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    bool IsFulfilled(const GameEvent& event, GameElement* owner) override;
    ScriptCondition* Copy() const override;
    void Reset() override { alreadyTriggeredCount = 0; }

    ScriptParameter howManyTimes;
    int alreadyTriggeredCount = 0;
};
