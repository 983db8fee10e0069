#pragma once
// A 32-bit flag word that an element class embeds and exposes through
// GetFlags. Every set or clear is announced to the owner as an event, even
// when the bit already had that value.

class GameElement;
class Serializer;

class Flags
{
public:
    explicit Flags(GameElement* owner = nullptr) : gameElementToNotify(owner) {}

    // Bit 0 to 31; sends TYPE_FLAGSET or TYPE_FLAGCLEARED with the bit number.
    // A bit outside 0..31 is reported and changes nothing.
    void SetFlag(int bit, bool on);
    bool GetFlag(int bit) const;
    unsigned GetFlags() const { return flags; }
    // The word becomes 0 without events.
    void Reset() { flags = 0; }
    void SetOwner(GameElement* owner) { gameElementToNotify = owner; }

    void SerializeSaveData(Serializer* serializer, const char* name);

private:
    unsigned flags = 0;
    GameElement* gameElementToNotify;
};
