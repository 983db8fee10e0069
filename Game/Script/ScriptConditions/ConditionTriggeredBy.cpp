/*
 * Matches trigger events against one element chosen in the script. Serialize loads and saves that
 * choice, the editor methods show and check it, and IsFulfilled compares it with the element the
 * event carries; nothing is remembered between events.
 */
#include "Game/Script/ScriptConditions/ConditionTriggeredBy.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

// The same string is returned by GetClassName() and names the section in Serialize; keep the three
// alike.
static FactoryRegister<ScriptCondition, ConditionTriggeredBy>
    registerConditionTriggeredBy("ConditionTriggeredBy");

ConditionTriggeredBy::ConditionTriggeredBy()
{
    triggeredByObject.SetGameElement(nullptr);
}

void ConditionTriggeredBy::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionTriggeredBy", name);
    serializer->Update("TriggeredByObject", &triggeredByObject);
    serializer->SectionEnd();
}

String ConditionTriggeredBy::GetItemString() const
{
    String text;
    text += "Triggered by ";
    text += ScriptItemText::Field(triggeredByObject, ScriptItemText::TYPE_TOOLTIP);
    return text;
}

bool ConditionTriggeredBy::StartInPlaceEditing(int& fieldIndex, bool)
{
    fieldIndex -= 1;
    return false;
}

String ConditionTriggeredBy::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(triggeredByObject, "CL1|");
}

bool ConditionTriggeredBy::IsFulfilled(const GameEvent& event, GameElement*)
{
    // Turns other events away before their parameter is read as an element.
    if (event.type != GameEvent::TYPE_TRIGGERENTER && event.type != GameEvent::TYPE_TRIGGERLEAVE &&
        event.type != GameEvent::TYPE_TRIGGERCROSSED && event.type != GameEvent::TYPE_TRIGGERINSIDE)
        return false;
    // Resolve first: GetGameElement() below reads the result.
    event.parameter.ResolveGameElements();
    // No owner is passed: "this element" never matches.
    return triggeredByObject.DoesMatchGameElement(event.parameter.GetGameElement(), nullptr);
}

ScriptCondition* ConditionTriggeredBy::Copy() const
{
    auto* copy = new ConditionTriggeredBy();
    // The constructor leaves the new object naming no element, so the choice has to be carried
    // over here.
    copy->triggeredByObject = triggeredByObject;
    return copy;
}
