// A monk's section comes from level files and its save data from the flash:
// any text or binary record read into one must neither fault nor leave its
// wobble phase outside [0, 5] or its weapon's effects running, and the monk
// must then live through frames with the player near, its orb included.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
void Live(Monk& monk)
{
    if (!(monk.flyOffsetTimer >= 0.0f && monk.flyOffsetTimer <= Monk::WOBBLE_PHASE_RANGE))
        std::abort();
    monk.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    FuzzEnemyPlayer().position = monk.GetPosition() + Vector3(0.0f, 0.0f, 6.0f);
    for (int frame = 0; frame < 40; ++frame)
    {
        monk.Update(0.1f);
        monk.CheckStartAttack();
    }
    if (monk.rangedWeapon != nullptr)
    {
        monk.rangedWeapon->StartPrepare();
        monk.rangedWeapon->Update(0.1f);
        monk.rangedWeapon->Launch(FuzzEnemyPlayer().position);
        for (int frame = 0; frame < 10; ++frame)
            monk.rangedWeapon->Update(0.5f);
    }
    EnemyManager::Instance().Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    FuzzEnemyPlayer();
    std::vector<unsigned char> bytes(data, data + size);
    const auto make = [] { return std::make_unique<Monk>(); };
    FuzzReadBothForms(bytes, make, [](Monk& monk, Serializer* reader) { monk.Serialize(reader, "Monk"); }, Live);
    FuzzReadBothForms(
        bytes, make,
        [](Monk& monk, Serializer* reader)
        {
            monk.characterType = -1;
            monk.Create();
            monk.rangedWeapon->shot.addedTrailParticles = true;
            monk.SerializeSaveData(reader, "Monk");
            if (monk.rangedWeapon == nullptr || monk.rangedWeapon->shot.addedTrailParticles)
                std::abort();
        },
        Live);
    return 0;
}
