/*
 * Matches the result code in an event against a stored choice by plain equality. Unlike
 * ConditionMinigameSubEvent, it takes the payload as a whole number rather than as bits.
 */
#include "Game/Script/ScriptConditions/ConditionMinigameEvent.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionMinigameEvent>
    registerConditionMinigameEvent("ConditionMinigameEvent");

ConditionMinigameEvent::ConditionMinigameEvent()
{
    // Stored as an enumeration, with choice 0 until Serialize or Copy sets another.
    minigameEvent.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void ConditionMinigameEvent::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionMinigameEvent", name);
    serializer->Update("MinigameEvent", &minigameEvent);
    serializer->SectionEnd();
}

String ConditionMinigameEvent::GetItemString() const
{
    String text;
    text += "Minigame event ";
    text += ScriptItemText::Field(minigameEvent);
    return text;
}

bool ConditionMinigameEvent::StartInPlaceEditing(int& fieldIndex, bool)
{
    // The item text has one field, so the index moves by one.
    fieldIndex -= 1;
    return false;
}

String ConditionMinigameEvent::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(minigameEvent, "CL1|");
}

bool ConditionMinigameEvent::IsFulfilled(const GameEvent& event, GameElement*)
{
    // The choice's number is itself the expected code: choice 2 holds for a payload of 2 and for
    // no other.
    return event.parameter.GetInt() == minigameEvent.GetInt();
}

ScriptCondition* ConditionMinigameEvent::Copy() const
{
    auto* copy = new ConditionMinigameEvent();
    copy->minigameEvent = minigameEvent;
    return copy;
}
