#include "Game/Gameplay/Flags.h"

#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Main/Serializer.h"

namespace
{
bool IsValidBit(int bit)
{
    return bit >= 0 && bit < 32;
}
} // namespace

void Flags::SetFlag(int bit, bool on)
{
    // Scripts give the bit number: a number outside the word is a data fault,
    // not a shift by more than the width.
    if (!IsValidBit(bit))
    {
        Warning("Flags: bit %d is outside 0..31\n", bit);
        return;
    }
    if (on)
        flags |= 1u << bit;
    else
        flags &= ~(1u << bit);
    if (gameElementToNotify == nullptr)
        return;
    ScriptParameter parameter;
    parameter.SetInt(bit);
    gameElementToNotify->OnEvent(
        GameEvent(on ? GameEvent::TYPE_FLAGSET : GameEvent::TYPE_FLAGCLEARED, parameter));
}

bool Flags::GetFlag(int bit) const
{
    return IsValidBit(bit) && (flags & (1u << bit)) != 0;
}

void Flags::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Flags", name);
    int word = static_cast<int>(flags);
    serializer->Update("flags", &word);
    flags = static_cast<unsigned>(word);
    serializer->SectionEnd();
}
