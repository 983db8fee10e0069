/*
 * Tests the owner's present flags against a stored mask and takes nothing from the event.
 * IsFulfilled looks up the flags on each call, so the answer follows the owner's state at that
 * moment.
 */
#include "Game/Script/ScriptConditions/ConditionMatchesFlagMask.h"

#include "Game/Gameplay/Flags.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionMatchesFlagMask>
    registerConditionMatchesFlagMask("ConditionMatchesFlagMask");

ConditionMatchesFlagMask::ConditionMatchesFlagMask()
{
    flagMaskToMatch.SetInt(1);
}

void ConditionMatchesFlagMask::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionMatchesFlagMask", name);
    serializer->Update("FlagMaskToMatch", &flagMaskToMatch);
    serializer->SectionEnd();
}

String ConditionMatchesFlagMask::GetItemString() const
{
    String text;
    text += "Matches flag mask ";
    text += ScriptItemText::Field(flagMaskToMatch);
    return text;
}

bool ConditionMatchesFlagMask::StartInPlaceEditing(int& fieldIndex, bool)
{
    fieldIndex -= 1;
    return false;
}

String ConditionMatchesFlagMask::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(flagMaskToMatch, "CL1|");
}

bool ConditionMatchesFlagMask::IsFulfilled(const GameEvent&, GameElement* owner)
{
    // Null is ruled out before IsEnabled is called.
    if (owner == nullptr || !owner->IsEnabled())
        return false;
    const Flags* flags = owner->GetFlags();
    if (flags == nullptr)
        return false;
    const unsigned mask = static_cast<unsigned>(flagMaskToMatch.GetInt());
    // Extra flags do no harm: mask 5 holds for flags 7, as 5 & 7 is 5, but not for flags 4, which
    // give 4. A mask of 0 holds for any flags.
    return (mask & flags->GetFlags()) == mask;
}

ScriptCondition* ConditionMatchesFlagMask::Copy() const
{
    auto* copy = new ConditionMatchesFlagMask();
    copy->flagMaskToMatch = flagMaskToMatch;
    return copy;
}
