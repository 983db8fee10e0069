/*
 * Reads and writes the axe's settings as RangedWeapon fields inside its own section.
 */
#include "Game/Player/Weapon/PickAxe.h"

#include "Library/Main/Serializer.h"

void PickAxe::Serialize(Serializer* serializer, const char*)
{
    serializer->Section("PickAxe", "Unknown");
    RangedWeapon::Serialize(serializer, "Unknown");
    serializer->SectionEnd();
}
