/*
 * Splits the event's integer into a kind bit and a low byte, and holds when both fit the stored
 * choice and sub-action number. IsFulfilled first turns the choice into its bit, then tests the
 * two parts.
 */
#include "Game/Script/ScriptConditions/ConditionMinigameSubEvent.h"

#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCondition, ConditionMinigameSubEvent>
    registerConditionMinigameSubEvent("ConditionMinigameSubEvent");

ConditionMinigameSubEvent::ConditionMinigameSubEvent()
{
    minigameEvent.SetInt(0, ScriptParameter::TYPE_ENUMERATION);
    numSubAction.SetInt(0);
}

void ConditionMinigameSubEvent::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ConditionMinigameSubEvent", name);
    serializer->Update("MinigameEvent", &minigameEvent);
    serializer->Update("NumSubAction", &numSubAction);
    serializer->SectionEnd();
}

String ConditionMinigameSubEvent::GetItemString() const
{
    String text;
    text += "Minigame Sub event ";
    text += ScriptItemText::Field(minigameEvent);
    text += " subaction ";
    text += ScriptItemText::Field(numSubAction);
    return text;
}

bool ConditionMinigameSubEvent::StartInPlaceEditing(int& fieldIndex, bool)
{
    // Both fields shown in the item text come off the index.
    fieldIndex -= 2;
    return false;
}

String ConditionMinigameSubEvent::Validate(const Script*, int&) const
{
    return ScriptItemText::Check(minigameEvent, "CL1|");
}

bool ConditionMinigameSubEvent::IsFulfilled(const GameEvent& event, GameElement*)
{
    // The choices list "succesful" before "failed", their bits the other way round.
    int bit = 0x1000;
    // Choice 0, like any unlisted one, keeps the 0x1000 set above.
    switch (minigameEvent.GetInt())
    {
    case 1:
        bit = 0x2000;
        break;
    case 2:
        bit = 0x8000;
        break;
    case 3:
        bit = 0x4000;
        break;
    default:
        break;
    }
    const int code = event.parameter.GetInt();
    // Choice 1 with sub-action 3 holds for code 0x2003: the 0x2000 bit is set and the low byte is
    // 3. Other kind bits are not tested, so 0x3003 holds as well. A number outside 0 to 255 can
    // never match.
    return (code & bit) != 0 && (code & 0xFF) == numSubAction.GetInt();
}

ScriptCondition* ConditionMinigameSubEvent::Copy() const
{
    auto* copy = new ConditionMinigameSubEvent();
    copy->minigameEvent = minigameEvent;
    copy->numSubAction = numSubAction;
    return copy;
}
