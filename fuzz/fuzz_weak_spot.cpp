// A boss's weak spots come from level files: any text or binary record read
// into them must neither fault nor leave a spot on a bone its figure lacks
// reachable, and the spots must then be switched, sensed, hit through and
// destroyed with the player near, the counts staying within the three.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/WeakSpot.h"
#include "Library/Math/Ray.h"
#include "fuzz/FuzzEnemySupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
class FuzzedBoss : public WeakSpotEnemy
{
public:
    FuzzedBoss() : WeakSpotEnemy(EnemySettings::ENEMY_UNKNOWN, "", FALLBACK_SOUND_PRESET) {}
    void OnAllWeakSpotsDestroyed() override { ++allDestroyed; }
    int allDestroyed = 0;
};

void Live(FuzzedBoss& boss)
{
    boss.SetStatus(GameElement::STATUS_ACTIVE | GameElement::STATUS_ENABLED, true);
    FuzzEnemyPlayer().position = boss.GetPosition() + Vector3(0.0f, 0.0f, 6.0f);
    boss.InitializeWeakSpotParticles();
    boss.EnableWeakSpots(true);
    const Ray ray(Vector3(0.0f, 1.0f, -5.0f), Vector3::Z_AXIS, 10.0f, false);
    for (int frame = 0; frame < 4; ++frame)
    {
        boss.UpdateWeakSpotParticles(0.1f);
        boss.CanBeSensed(ray);
        for (WeakSpot* spot : boss.weakSpots)
        {
            Vector3 hit;
            // Without a figure no spot is placed: none may count.
            if (spot->SegmentIntersectsEntity(ray.origin, ray.origin + ray.direction * ray.length, &hit) ||
                !spot->GetPosition().Equals(Vector3::ZERO, 0.0f))
                std::abort();
            spot->Update(0.1f);
            spot->Kill(false);
        }
    }
    if (boss.lastSensedWeakSpot != -1 || boss.allDestroyed > 1 || boss.currentWeakSpot > WeakSpotEnemy::NUM_WEAK_SPOTS)
        std::abort();
    boss.EnableWeakSpots(false);
    boss.ResetWeakSpots();
    if (boss.currentWeakSpot != 0)
        std::abort();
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
        bytes,
        []
        {
            auto boss = std::make_unique<FuzzedBoss>();
            boss->characterType = -1;
            boss->Create();
            return boss;
        },
        [](FuzzedBoss& boss, Serializer* reader) { boss.SerializeWeakSpots(reader); }, Live);
    return 0;
}
