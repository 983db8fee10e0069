/*
 * Moves the counters of script targets up or down by one, resets them or sets them to a given
 * number. The action is shared by all targets, while an increase or decrease starts from each
 * target's own count. Validate reports a target without a counter ahead of time, but Execute does
 * not rely on that: it fetches the targets again and tests each one as it goes.
 */
#include "Game/Script/ScriptCommands/CommandChangeCounter.h"

#include "Game/Gameplay/Counter.h"
#include "Game/Script/ScriptItemText.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

static FactoryRegister<ScriptCommand, CommandChangeCounter>
    registerCommandChangeCounter("CommandChangeCounter");

namespace
{
// The action parameter holds these numbers and Serialize passes them on, so an existing number
// must keep its meaning for commands already saved.
enum CounterAction
{
    COUNTER_INCREASE = 0,
    COUNTER_DECREASE = 1,
    COUNTER_RESET = 2,
    COUNTER_SET = 3,
};
} // namespace

CommandChangeCounter::CommandChangeCounter()
{
    action.SetInt(COUNTER_INCREASE, ScriptParameter::TYPE_ENUMERATION);
    objectToChangeCounterIn.SetType(ScriptParameter::TYPE_THISGAMEELEMENT);
    valueToSet.SetInt(0);
}

void CommandChangeCounter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("CommandChangeCounter", name);
    ScriptCommand::Serialize(serializer, name);
    serializer->Update("Action", &action);
    serializer->Update("ObjectToChangeCounterIn", &objectToChangeCounterIn);
    serializer->Update("ValueToSet", &valueToSet);
    serializer->SectionEnd();
}

String CommandChangeCounter::GetItemString() const
{
    String text = GetActiveBoxString();
    text += ScriptItemText::Field(action);
    text += " counter in ";
    text += ScriptItemText::Field(objectToChangeCounterIn, ScriptItemText::TYPE_TOOLTIP);
    if (action.GetInt() == COUNTER_SET)
    {
        text += " to value ";
        text += ScriptItemText::Field(valueToSet);
    }
    return text;
}

bool CommandChangeCounter::StartInPlaceEditing(int& fieldIndex, bool onlyAsk)
{
    if (ScriptCommand::StartInPlaceEditing(fieldIndex, onlyAsk))
        return true;
    // The value field counts also while it is not shown.
    fieldIndex -= 3;
    return false;
}

String CommandChangeCounter::Validate(const Script*, int&) const
{
    // The first target without a counter decides the message, ahead of the general target check. A
    // null name is replaced by an empty string because %s must not be given a null pointer.
    for (GameElement* element : objectToChangeCounterIn.GetAllGameElements())
        if (element->GetCounter() == nullptr)
            return String::Create("CL2|'%s' does not have a counter",
                                  element->GetName() != nullptr ? element->GetName() : "");
    return ScriptItemText::Check(objectToChangeCounterIn, "CL2|");
}

ScriptCommand::CommandResult CommandChangeCounter::Execute()
{
    for (GameElement* element : objectToChangeCounterIn.GetAllGameElements())
    {
        Counter* counter = element->GetCounter();
        // Targets already handled keep their change: if the second of three has no counter, the
        // first stays changed and the third is not reached.
        if (counter == nullptr)
            return COMMAND_FAILED;
        switch (action.GetInt())
        {
        case COUNTER_INCREASE:
            counter->Set(counter->Get() + 1u);
            break;
        case COUNTER_DECREASE:
            // 0 wraps to the largest count.
            counter->Set(counter->Get() - 1u);
            break;
        case COUNTER_RESET:
            counter->Reset();
            break;
        case COUNTER_SET:
            // A negative number converts modulo the unsigned range: with 32 bits, -1 sets
            // 4294967295.
            counter->Set(static_cast<unsigned>(valueToSet.GetInt()));
            break;
        // An unknown action leaves the counters alone and the command still finishes normally.
        default:
            break;
        }
    }
    return COMMAND_FINISHED;
}

void CommandChangeCounter::OnGameElementDeleted(GameElement* element)
{
    objectToChangeCounterIn.OnGameElementDeleted(element);
}

ScriptCommand* CommandChangeCounter::Copy() const
{
    // Each parameter is assigned by hand; one left out would silently fall back to its constructor
    // default in the copy.
    auto* copy = new CommandChangeCounter();
    copy->mIsActive = mIsActive;
    copy->action = action;
    copy->objectToChangeCounterIn = objectToChangeCounterIn;
    copy->valueToSet = valueToSet;
    return copy;
}
