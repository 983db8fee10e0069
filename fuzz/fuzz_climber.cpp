// A climber's section comes from level files: any text or binary record read
// into one must neither fault nor leave it outside its pattern, and the
// climber must then live through frames with the player near.
#include "Game/Enemy/Climber.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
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
Player& ClimberPlayer()
{
    static Player* player = [] {
        EnemySettings::Instance().OneTimeInit();
        auto* made = new Player();
        Player::singletonPointer = made;
        return made;
    }();
    return *player;
}

void Live(Climber& climber)
{
    climber.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    ClimberPlayer().position = climber.GetPosition() + Vector3(0.0f, 0.0f, 5.0f);
    for (int frame = 0; frame < 60; ++frame)
    {
        climber.Update(0.1f);
        if (frame % 7 == 0)
            climber.CheckStartMove();
        if (climber.attackPattern < Climber::ATTACK_IDLE || climber.attackPattern > Climber::ATTACK_WAIT_BEFORE_HIT)
            std::abort();
    }
    EnemyManager::Instance().Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    ClimberPlayer();
    std::vector<unsigned char> bytes(data, data + size);
    {
        Climber climber;
        MemFile file;
        file.OpenMemory(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), nullptr);
        AsciiSerializer reader(&file, false);
        climber.Serialize(&reader, "Climber");
        Live(climber);
    }
    {
        Climber climber;
        BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
        climber.Serialize(&reader, "Climber");
        Live(climber);
    }
    return 0;
}
