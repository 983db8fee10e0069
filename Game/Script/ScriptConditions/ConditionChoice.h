#pragma once
// The rule of the conditions on a state change (activation, enabling,
// visibility): choice 0 asks for the state switched on, any other choice for
// it switched off, read from the boolean the change event carries.

#include "Library/GameElements/GameEvent.h"

inline bool ChoiceMatches(const GameEvent& event, const ScriptParameter& choice)
{
    return event.parameter.GetBool() == (choice.GetInt() == 0);
}
