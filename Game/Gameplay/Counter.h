#pragma once
// A counter that an element class embeds and exposes through GetCounter. A
// change of its value is announced to the owner as TYPE_COUNTER_CHANGED.

class GameElement;
class Serializer;

class Counter
{
public:
    explicit Counter(GameElement* owner = nullptr) : gameElementToNotify(owner) {}

    // Sends the event only when the value differs from the previous one.
    void Set(unsigned value);
    unsigned Get() const { return counter; }
    // 0 without an event.
    void Reset() { counter = 0; }
    void SetOwner(GameElement* owner) { gameElementToNotify = owner; }

    void SerializeSaveData(Serializer* serializer, const char* name);

private:
    unsigned counter = 0;
    GameElement* gameElementToNotify;
};
