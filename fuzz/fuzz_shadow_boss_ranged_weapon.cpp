// The shadow boss's volley weapon reads its shot speed and three particle
// element names from level files: any text or binary record must leave a
// forward speed, seven shots and an idle weapon, and a volley prepared,
// launched and flown with the player near must end without fault.
#include "Game/Enemy/ShadowBossRangedWeapon.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void Live(ShadowBossRangedWeapon& weapon)
{
    if (!std::isfinite(weapon.shotSpeed) || weapon.shotSpeed <= 0.0f || weapon.shots.size() != 7 ||
        weapon.state != EnemyRangedWeapon::WEAPON_IDLE || weapon.initialized)
        std::abort();
    FuzzEnemyPlayer().position = Vector3(0.0f, 0.0f, 6.0f);
    weapon.Update(0.1f);
    weapon.StartPrepare();
    weapon.Update(0.1f);
    weapon.Launch(Vector3(0.0f, 1.3f, 6.0f));
    for (int frame = 0; frame < 400 && weapon.state == EnemyRangedWeapon::WEAPON_LAUNCHED; ++frame)
        weapon.Update(0.1f);
    // At a metre a second or more every shot has passed its range by now.
    if (weapon.shotSpeed >= 1.0f && weapon.state != EnemyRangedWeapon::WEAPON_IDLE)
        std::abort();
    weapon.Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    FuzzEnemyPlayer();
    std::vector<unsigned char> bytes(data, data + size);
    FuzzReadBothForms(
        bytes, [] { return std::make_unique<ShadowBossRangedWeapon>(nullptr, nullptr); },
        [](ShadowBossRangedWeapon& weapon, Serializer* reader) { weapon.Serialize(reader, "ShadowBossRangedWeapon"); },
        Live);
    return 0;
}
