#pragma once
// Holds its script for a time (with an optional random spread), or, with the
// delay stored as an enumeration, until no menu is shown (0) or to the next
// frame (any other value).

#include "Game/Script/ScriptCommand.h"
#include "Library/GameElements/ScriptParameter.h"

class CommandWait : public ScriptCommand
{
public:
    CommandWait();

    const char* GetClassName() const override { return "CommandWait"; }
    void Serialize(Serializer* serializer, const char* name) override;

    String GetItemString() const override;
    const char* GetCommandName() const override { return "Wait"; }
    bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) override;
    String Validate(const Script* script, int& errorField) const override;
    CommandResult Execute() override;
    bool IsFinished() override;
    void OnGameElementDeleted(GameElement*) override {}
    ScriptCommand* Copy() const override;

    ScriptParameter delayInSeconds;
    // Shown in the editor only.
    ScriptParameter doAfterForever;
    ScriptParameter variance;
    // Seconds left; run time only.
    float timer = 0.0f;

private:
    bool HasFloatDelay() const { return delayInSeconds.GetType() == ScriptParameter::TYPE_FLOAT; }
};
