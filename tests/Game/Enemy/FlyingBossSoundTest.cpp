// What the flying bosses and their states play on the test sound project,
// each sound of the bosses' presets alone on an event: the sweep's wind-up,
// the shove, the recharge and the hurt of a statue's death.
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/PassBoss.h"
#include "Game/Enemy/Wallboss.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Game/Enemy/FlyingBossKit.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <functional>
#include <optional>

namespace
{
using namespace SoundTest;
using M = EnemyStateMachine;

// Voiced gives the sound under test the event SHOT_ID and the test counts instances at this path,
// so the two must name the same event.
constexpr const char* SHOT = "ZAV_01/Sfx/World/shot";

class FlyingBossSoundTest : public EnemyArena
{
protected:
    // A constructor can't use the ASSERT macros, which return from the function, so a failed start
    // is only reported here.
    FlyingBossSoundTest() { EXPECT_TRUE(StartTestSoundEngine(disc, sound)); }
    ~FlyingBossSoundTest() override
    {
        // The bosses go while the engine is still running, since their sound controllers play
        // through it.
        made.clear();
        StopTestSoundEngine(sound);
    }
    // The boss with only the sound on the shot event.
    template <class B> B* Voiced(const char* only)
    {
        // The preset is looked up by the boss's class name and holds just the one sound; any other
        // sound the boss plays has no event in it and can't raise the count.
        B* boss = Spawn<B>(Vector3(0.0f, 0.0f, 3.0f));
        SoundSettingPreset preset = FlyingBossKit::Preset(boss->GetClassName(), SHOT_ID, only);
        boss->soundController->ApplySoundSetting(&preset);
        boss->soundController->Activate();
        return boss;
    }

    TempFolder disc;
    std::optional<ScopedSoundEngine> sound;
};

TEST_F(FlyingBossSoundTest, EachStateAndTheStatuesDeathPlayTheirOwnSound)
{
    struct Case
    {
        const char* sound;
        std::function<void(Enemy*)> act;
        bool passBoss;
    };
    const Case cases[] = {
        {"en_driveby_prepare",
         [this](Enemy* boss)
         {
             // SetState only files a request; the frame of zero length carries it out without
             // advancing time.
             boss->stateMachine->SetState(M::STATE_BOSSDRIVEBY, nullptr);
             Frame(boss, 0.0f);
         },
         true},
        {"en_push",
         [this](Enemy* boss)
         {
             boss->stateMachine->SetState(M::STATE_PUSH, nullptr);
             Frame(boss, 0.0f);
         },
         true},
        {"en_recharge",
         [this](Enemy* boss)
         {
             boss->stateMachine->SetState(M::STATE_RECHARGE, new EnemyRechargeSwitchInfo);
             Frame(boss, 0.0f);
         },
         false},
        {"en_hurt",
         [this](Enemy* boss)
         {
             // Valid only because this case has passBoss false, which makes the test spawn a
             // Wallboss.
             auto* wall = static_cast<Wallboss*>(boss);
             wall->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
             RippableElement* statue = AddStatue("SoundStatue", Vector3(15.0f, 0.0f, 15.0f));
             wall->statuePointers[0] = String("SoundStatue");
             // One update runs with the statue alive and the next with its life at zero, so the
             // death falls between them.
             wall->Update(DT);
             statue->currentLife = 0.0f;
             wall->Update(DT);
         },
         false},
    };
    for (const Case& c : cases)
    {
        Enemy* boss = c.passBoss ? static_cast<Enemy*>(Voiced<PassBoss>(c.sound))
                                 : static_cast<Enemy*>(Voiced<Wallboss>(c.sound));
        // Whatever spawning started is counted in the baseline, not credited to the act.
        SoundFrame();
        const int before = SoundKitHost::InstanceCount(SHOT);
        c.act(boss);
        SoundFrame();
        // An exact count: with 2 before, only 3 passes, so silence and a sound played twice both
        // fail.
        EXPECT_EQ(SoundKitHost::InstanceCount(SHOT), before + 1) << c.sound;
        made.clear();
        SoundFrame(2.0f);
    }
}
} // namespace
