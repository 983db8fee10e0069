/*
 * Tests the owner's current counter value, not the event's payload, against a stored number. Both
 * the comparison and the number are stored and copied together, since neither means anything
 * without the other.
 */
#include "Game/Script/ScriptConditions/ConditionCounter.h"

#include "Game/Gameplay/Counter.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionCounter> registerConditionCounter("ConditionCounter");

ConditionCounter::ConditionCounter()
{
    condition.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    valueToMatch.SetInt(1);
}

void ConditionCounter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionCounter", name);
    serializer->Update("Condition", &condition);
    serializer->Update("ValueToMatch", &valueToMatch);
    serializer->SectionEnd();
}

String ConditionCounter::GetItemString() const
{
    String text;
    text += "Counter ";
    text += ScriptItemText::Field(condition);
    text += " ";
    text += ScriptItemText::Field(valueToMatch);
    return text;
}

bool ConditionCounter::StartInPlaceEditing(int& fieldIndex, bool)
{
    // Two fields appear in the item text, so two come off the index.
    fieldIndex -= 2;
    return false;
}

String ConditionCounter::Validate(const Script*, int&) const
{
    // The value is the second field in the item text, hence CL2.
    return ScriptItemText::Check(valueToMatch, "CL2|");
}

bool ConditionCounter::IsFulfilled(const GameEvent&, GameElement* owner)
{
    // The null test must stay first, since IsEnabled is called through the pointer.
    if (owner == nullptr || !owner->IsEnabled())
        return false;
    const Counter* counter = owner->GetCounter();
    if (counter == nullptr)
        return false;
    const int value = static_cast<int>(counter->Get());
    const int match = valueToMatch.GetInt();
    // With 3 to match, a counter of 3 holds for choice 0, 4 for choice 1 and 2 for choice 2; a
    // choice outside these never holds.
    switch (condition.GetInt())
    {
    case 0:
        return value == match;
    case 1:
        return value > match;
    case 2:
        return value < match;
    default:
        return false;
    }
}

ScriptCondition* ConditionCounter::Copy() const
{
    auto* copy = new ConditionCounter();
    copy->condition = condition;
    copy->valueToMatch = valueToMatch;
    return copy;
}
