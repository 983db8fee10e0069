// Weapon settings are outside input: any text or binary values read into the
// five weapons and the power-up layer, then fired, flown and reset, must
// neither fault nor write past a shot pool (magazine sizes, projectile counts,
// ranges and speeds come from the file).
#include "Game/Player/Weapon/Grabber.h"
#include "Game/Player/Weapon/Gun.h"
#include "Game/Player/Weapon/PickAxe.h"
#include "Game/Player/Weapon/QuadDamageEffect.h"
#include "Game/Player/Weapon/Shotgun.h"
#include "Game/Player/Weapon/Zapper.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

void Run(RangedWeapon& weapon)
{
    weapon.isActive = true;
    for (int volley = 0; volley < 4; ++volley)
    {
        weapon.shotCooldownTimer = 0.0f;
        weapon.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr);
        weapon.Update(1.0f / 30.0f);
    }
    weapon.EndAttackControl();
    for (int frame = 0; frame < 20; ++frame)
        weapon.Update(0.25f);
    float loaded = 0.0f;
    float fraction = 0.0f;
    weapon.GetCurrentAmmo(loaded, fraction);
    weapon.Reset();
}

template <class Reader> void ReadAll(Reader& reader)
{
    std::unique_ptr<RangedWeapon> weapons[] = {std::make_unique<PickAxe>(), std::make_unique<Zapper>(),
                                               std::make_unique<Gun>(), std::make_unique<Shotgun>(),
                                               std::make_unique<Grabber>()};
    const char* keys[] = {"Weapon Pick Axe", "Weapon Gun", "Weapon Rocket", "Weapon Shotgun", "Weapon Grabber"};
    for (int i = 0; i < 5; ++i)
        reader.Update(keys[i], weapons[i].get());
    QuadDamageEffect layer;
    reader.Update("QuadDamageEffect", &layer);
    layer.Update(0.5f);
    for (auto& weapon : weapons)
        Run(*weapon);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    {
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        ReadAll(reader);
    }
    {
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        ReadAll(reader);
    }
    return 0;
}
