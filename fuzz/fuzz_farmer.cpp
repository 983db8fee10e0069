// A farmer's section comes from level files: any text or binary record read
// into one must neither fault nor leave the attack cycle anywhere but at its
// start, and the farmer must then live through frames with the player near.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/Farmer.h"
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
Player& NearPlayer()
{
    static Player* player = [] {
        EnemySettings::Instance().OneTimeInit();
        auto* made = new Player();
        Player::singletonPointer = made;
        return made;
    }();
    return *player;
}

void Live(Farmer& farmer)
{
    if (farmer.nextAttack != EnemyStateMachine::STATE_MELEE || farmer.attackCounter != 0)
        std::abort();
    farmer.SetStatus(GameElement::STATUS_ACTIVE, true);
    NearPlayer().position = farmer.GetPosition() + Vector3(0.0f, 0.0f, 1.2f);
    for (int frame = 0; frame < 40; ++frame)
    {
        farmer.Update(0.1f);
        farmer.CheckStartAttack();
    }
    EnemyManager::Instance().Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    NearPlayer();
    std::vector<unsigned char> bytes(data, data + size);
    {
        Farmer farmer;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        farmer.Serialize(&reader, "Farmer");
        Live(farmer);
    }
    {
        Farmer farmer;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        farmer.Serialize(&reader, "Farmer");
        Live(farmer);
    }
    return 0;
}
