// The monk's weapon reads its (empty) section from settings: any text or
// binary record must leave speed, range and state as the code has them.
#include "Game/Enemy/MonkRangedWeapon.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    FuzzReadBothForms(
        bytes, [] { return std::make_unique<MonkRangedWeapon>(nullptr); },
        [](MonkRangedWeapon& weapon, Serializer* reader) { weapon.Serialize(reader, "MonkRangedWeapon"); },
        [](const MonkRangedWeapon& weapon)
        {
            if (weapon.shotSpeed != 6.5f || weapon.range != 20.0f || weapon.state != EnemyRangedWeapon::WEAPON_IDLE)
                std::abort();
        });
    return 0;
}
