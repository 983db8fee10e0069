/*
 * Lets a script run for one direction of an activation change. The constructor or Serialize sets
 * the choice, Validate checks it, and IsFulfilled compares it with the event through the same
 * helper as ConditionEnabled.
 */
#include "Game/Script/ScriptConditions/ConditionActivate.h"

#include "Game/Script/ScriptConditions/ConditionChoice.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionActivate> registerConditionActivate("ConditionActivate");

ConditionActivate::ConditionActivate()
{
    activatedOrDeactivated.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void ConditionActivate::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionActivate", name);
    serializer->Update("ActivatedOrDeactivated", &activatedOrDeactivated);
    serializer->SectionEnd();
}

String ConditionActivate::GetItemString() const
{
    String text;
    text += "Is ";
    text += ScriptItemText::Field(activatedOrDeactivated);
    return text;
}

bool ConditionActivate::StartInPlaceEditing(int& fieldIndex, bool)
{
    // Takes this condition's one field off the caller's index; no editor is opened here, so the
    // result is false.
    fieldIndex -= 1;
    return false;
}

String ConditionActivate::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(activatedOrDeactivated, "CL1|");
}

bool ConditionActivate::IsFulfilled(const GameEvent& event, GameElement*)
{
    // Choice 0 holds for a true payload; for choice 1 the test 1 == 0 gives false, so a false
    // payload holds.
    return ChoiceMatches(event, activatedOrDeactivated);
}

ScriptCondition* ConditionActivate::Copy() const
{
    auto* copy = new ConditionActivate();
    copy->activatedOrDeactivated = activatedOrDeactivated;
    return copy;
}
