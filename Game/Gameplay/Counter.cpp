/*
 * Stores an unsigned value and tells the owner when it changes. Set writes the value before it
 * sends the event, so a handler that reads the counter sees the new one; loading writes the field
 * without an event.
 */
#include "Game/Gameplay/Counter.h"

#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/Serializer.h"

void Counter::Set(unsigned value)
{
    const bool changed = value != counter;
    counter = value;
    if (!changed || gameElementToNotify == nullptr)
        return;
    ScriptParameter parameter;
    parameter.SetInt(static_cast<int>(value));
    gameElementToNotify->OnEvent(GameEvent(GameEvent::TYPE_COUNTER_CHANGED, parameter));
}

void Counter::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Counter", name);
    int value = static_cast<int>(counter);
    serializer->Update("counter", &value);
    counter = static_cast<unsigned>(value);
    serializer->SectionEnd();
}
