// The summit boss's particle tuning ("ParticleSettings") comes from the level's
// particle settings: any text or binary record read into it must neither
// fault nor make the snow vortex, the wind or the smash particles fault or
// emit without bound while a boss uses them.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/World/World.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
// The summit level's shared effects for the length of one reading.
struct SummitLevel
{
    SummitLevel()
    {
        World::Instance().currentLevelId = SummitBoss::LEVEL_ID;
        SummitBoss::OnLevelInit();
    }
    ~SummitLevel() { SummitBoss::OnLevelExit(); }
    SummitLevel(const SummitLevel&) = delete;
    SummitLevel& operator=(const SummitLevel&) = delete;
};

void Live(SummitLevel&)
{
    SummitBoss boss;
    boss.characterType = -1;
    boss.Create();
    boss.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    FuzzEnemyPlayer().position = Vector3(0.0f, 0.0f, 4.0f);
    boss.SetStage(2);
    for (SummitBoss::BossState state :
         {SummitBoss::STATE_IDLE, SummitBoss::STATE2_WINDBLOW_ATTACK, SummitBoss::STATE3_SMASH_MELEE})
    {
        boss.currentState = state;
        for (int frame = 0; frame < 10; ++frame)
            boss.Update(0.1f);
    }
    for (const FastParticleSystem* system : {SummitBoss::bladesParticles, SummitBoss::windSuckParticles,
                                             SummitBoss::windBlowParticles, SummitBoss::smashParticles})
        if (system->CountLiveParticles() > system->GetNumParticles())
            std::abort();
    boss.Destroy();
    EnemyManager::Instance().Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    FuzzEnemyPlayer();
    std::vector<unsigned char> bytes(data, data + size);
    FuzzReadBothForms(
        bytes, [] { return std::make_unique<SummitLevel>(); },
        [](SummitLevel&, Serializer* reader) { SummitBoss::particleSettings->Serialize(reader, "ParticleSettings"); },
        Live);
    return 0;
}
