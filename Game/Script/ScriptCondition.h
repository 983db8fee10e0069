#pragma once
// The base of every script condition: whether a script may run for an event
// and its owner. Concrete conditions register by class name in
// GenericFactory<ScriptCondition>.

#include "Library/Base/Object.h"
#include "Library/Util/String.h"

class GameElement;
class GameEvent;
class Script;
class Serializer;

class ScriptCondition : public Object
{
public:
    // Writes nothing.
    void SerializeSaveData(Serializer*, const char*) override {}
    bool IsUsingSaveData() const override { return true; }

    virtual String GetItemString() const = 0;
    virtual const char* GetConditionName() const = 0;
    virtual bool StartInPlaceEditing(int& fieldIndex, bool onlyAsk) = 0;
    virtual String Validate(const Script* script, int& errorField) const = 0;
    virtual bool IsFulfilled(const GameEvent& event, GameElement* owner) = 0;
    virtual ScriptCondition* Copy() const = 0;
    // Conditions with state (counters, timers) clear it.
    virtual void Reset() {}
};
