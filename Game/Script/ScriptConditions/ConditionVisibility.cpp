/*
 * Lets a script react to something being shown or hidden, going by one stored choice. Serialize,
 * the editor text and Validate work on that choice, and IsFulfilled hands it with the whole event
 * to ChoiceMatches, which decides.
 */
#include "Game/Script/ScriptConditions/ConditionVisibility.h"

#include "Game/Script/ScriptConditions/ConditionChoice.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionVisibility>
    registerConditionVisibility("ConditionVisibility");

ConditionVisibility::ConditionVisibility()
{
    // Choice 0, showing, until Serialize or an edit sets another.
    visibleOrInvisible.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void ConditionVisibility::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionVisibility", name);
    serializer->Update("VisibleOrInvisible", &visibleOrInvisible);
    serializer->SectionEnd();
}

String ConditionVisibility::GetItemString() const
{
    String text;
    text += "Is ";
    text += ScriptItemText::Field(visibleOrInvisible);
    return text;
}

bool ConditionVisibility::StartInPlaceEditing(int& fieldIndex, bool)
{
    // One editable field, matching the single Field() call in GetItemString.
    fieldIndex -= 1;
    return false;
}

String ConditionVisibility::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(visibleOrInvisible, "CL1|");
}

bool ConditionVisibility::IsFulfilled(const GameEvent& event, GameElement*)
{
    return ChoiceMatches(event, visibleOrInvisible);
}

ScriptCondition* ConditionVisibility::Copy() const
{
    auto* copy = new ConditionVisibility();
    // A field added to the class needs a line here too, since the copy starts from the
    // constructor's defaults.
    copy->visibleOrInvisible = visibleOrInvisible;
    return copy;
}
