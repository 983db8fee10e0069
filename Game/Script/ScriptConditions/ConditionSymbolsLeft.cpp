/*
 * Compares the symbol count carried by an event with a stored number, in the way the stored choice
 * asks. The owner plays no part, and each call judges its event alone.
 */
#include "Game/Script/ScriptConditions/ConditionSymbolsLeft.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionSymbolsLeft>
    registerConditionSymbolsLeft("ConditionSymbolsLeft");

ConditionSymbolsLeft::ConditionSymbolsLeft()
{
    symbolCount.SetInt(1);
    symbolCondition.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
}

void ConditionSymbolsLeft::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionSymbolsLeft", name);
    serializer->Update("SymbolCondition", &symbolCondition);
    serializer->Update("SymbolCount", &symbolCount);
    serializer->SectionEnd();
}

String ConditionSymbolsLeft::GetItemString() const
{
    String text;
    text += "Rippable symbols ";
    text += ScriptItemText::Field(symbolCondition);
    text += " ";
    text += ScriptItemText::Field(symbolCount);
    return text;
}

bool ConditionSymbolsLeft::StartInPlaceEditing(int& fieldIndex, bool)
{
    // The comparison and the count are both fields, so the index drops by two.
    fieldIndex -= 2;
    return false;
}

String ConditionSymbolsLeft::Validate(const Script*, int&) const
{
    // The count comes second in the item text, so its prefix is CL2.
    return ScriptItemText::Check(symbolCount, "CL2|");
}

bool ConditionSymbolsLeft::IsFulfilled(const GameEvent& event, GameElement*)
{
    const int left = event.parameter.GetInt();
    const int count = symbolCount.GetInt();
    // The choices are ordered differently from those of ConditionCounter, where 0 means equal.
    // With a count of 3, choice 0 holds for 2 left, choice 1 for 4 and choice 2 for 3.
    switch (symbolCondition.GetInt())
    {
    case 0:
        return left < count;
    case 1:
        return left > count;
    case 2:
        return left == count;
    default:
        return false;
    }
}

ScriptCondition* ConditionSymbolsLeft::Copy() const
{
    auto* copy = new ConditionSymbolsLeft();
    copy->symbolCount = symbolCount;
    copy->symbolCondition = symbolCondition;
    return copy;
}
