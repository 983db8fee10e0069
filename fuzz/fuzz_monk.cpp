// A monk's section comes from level files and its save data from the flash:
// any text or binary record read into one must neither fault nor leave its
// wobble phase outside [0, 5], and the monk must then live through frames
// with the player near, its orb included.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "Game/Player/Player.h"
#include "Library/File/MemFile.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
Player& MonkPlayer()
{
    static Player* player = [] {
        EnemySettings::Instance().OneTimeInit();
        auto* made = new Player();
        Player::singletonPointer = made;
        return made;
    }();
    return *player;
}

void Live(Monk& monk)
{
    if (!(monk.flyOffsetTimer >= 0.0f && monk.flyOffsetTimer <= Monk::WOBBLE_PHASE_RANGE))
        std::abort();
    monk.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    MonkPlayer().position = monk.GetPosition() + Vector3(0.0f, 0.0f, 6.0f);
    for (int frame = 0; frame < 40; ++frame)
    {
        monk.Update(0.1f);
        monk.CheckStartAttack();
    }
    if (monk.rangedWeapon != nullptr)
    {
        monk.rangedWeapon->StartPrepare();
        monk.rangedWeapon->Update(0.1f);
        monk.rangedWeapon->Launch(MonkPlayer().position);
        for (int frame = 0; frame < 10; ++frame)
            monk.rangedWeapon->Update(0.5f);
    }
    EnemyManager::Instance().Reset();
}

template <class Read> void ReadBoth(const std::vector<unsigned char>& bytes, Read read)
{
    {
        Monk monk;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : const_cast<unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        read(monk, &reader);
        Live(monk);
    }
    {
        Monk monk;
        BinarySerializer reader(const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        read(monk, &reader);
        Live(monk);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    MonkPlayer();
    const std::vector<unsigned char> bytes(data, data + size);
    ReadBoth(bytes, [](Monk& monk, Serializer* reader) { monk.Serialize(reader, "Monk"); });
    ReadBoth(bytes, [](Monk& monk, Serializer* reader) {
        monk.characterType = -1;
        monk.Create();
        monk.SerializeSaveData(reader, "Monk");
        if (monk.rangedWeapon == nullptr || monk.rangedWeapon->shot.addedTrailParticles)
            std::abort();
    });
    return 0;
}
