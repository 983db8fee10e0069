// The monk's weapon reads its (empty) section from settings: any text or
// binary record must leave speed and range as the code has them.
#include "Game/Enemy/MonkRangedWeapon.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Check(const MonkRangedWeapon& weapon)
{
    if (weapon.shotSpeed != 6.5f || weapon.range != 20.0f || weapon.state != EnemyRangedWeapon::WEAPON_IDLE)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    {
        MonkRangedWeapon weapon(nullptr);
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        weapon.Serialize(&reader, "MonkRangedWeapon");
        Check(weapon);
    }
    {
        MonkRangedWeapon weapon(nullptr);
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        weapon.Serialize(&reader, "MonkRangedWeapon");
        Check(weapon);
    }
    return 0;
}
