// What an enemy plays on a test sound project: the player's hurt sound each
// frame he walks into a ghost, and the scream of a death without redemption.
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Player/PlayerSoundController.h"
#include "tests/Game/Enemy/EnemyWorldFixture.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <iterator>
#include <optional>
#include <vector>

namespace
{

using namespace SoundTest;

constexpr int SOUND_PLAYER_HURT = 80;
constexpr int SOUND_ENEMY_DIE = 14;
constexpr const char* HURT = "ZAV_01/Sfx/World/shot";
constexpr const char* DIE = "ZAV_01/Sfx/World/remote";

SoundSetting SettingOf(int id, int event)
{
    SoundSetting setting;
    SoundSetting::CategoryNamePair pair;
    pair.category = id;
    pair.eventId = event;
    setting.events.push_back(pair);
    setting.numEvents = 1;
    return setting;
}

class EnemySoundTest : public EnemyWorld::EnemyWorldTest
{
protected:
    EnemySoundTest() { EXPECT_TRUE(StartTestSoundEngine(disc, sound)); }
    ~EnemySoundTest() override { StopTestSoundEngine(sound); }
    static void Frame(float dt = 0.1f) { SoundFrame(dt); }

    TempFolder disc;
    std::optional<ScopedSoundEngine> sound;
};

TEST_F(EnemySoundTest, WalkingIntoAGhostPlaysThePlayersHurtSoundEachFrameStandingDoesNot)
{
    SoundSetting hurt = SettingOf(SOUND_PLAYER_HURT, SHOT_ID);
    player->soundController->ApplySoundSetting(&hurt);
    player->soundController->Activate();
    Enemy* enemy = AddEnemy(Vector3(0, 0, 0.2f));
    enemy->fader.SetFade(1.0f);
    player->SetPosition(Vector3::ZERO);
    MeasureDistances(enemy);
    EnemyClassParameters& tuning = ClassOf();
    const float reach = tuning.GetFloat(PARAM_PENETRATE_HIT_DISTANCE);
    tuning.SetValue(PARAM_PENETRATE_HIT_DISTANCE, 0.4f);

    enemy->playerMoveState = 0;
    EXPECT_FALSE(enemy->UpdatePlayerPenetration(0.1f));
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(HURT), 0) << "standing in the ghost";
    enemy->playerMoveState = 1;
    EXPECT_TRUE(enemy->UpdatePlayerPenetration(0.1f));
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(HURT), 1);
    EXPECT_TRUE(enemy->UpdatePlayerPenetration(0.1f));
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(HURT), 2) << "again the next frame";
    tuning.SetValue(PARAM_PENETRATE_HIT_DISTANCE, reach);
}

TEST_F(EnemySoundTest, OnlyADeathWithoutRedemptionScreams)
{
    SoundSetting die = SettingOf(SOUND_ENEMY_DIE, REMOTE_ID);
    Enemy* redeemed = AddEnemy(Vector3(0, 0, 3));
    redeemed->soundController->ApplySoundSetting(&die);
    redeemed->soundController->Activate();
    redeemed->OnDeath(true);
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(DIE), 0);
    Enemy* unredeemed = AddEnemy(Vector3(0, 0, 5));
    unredeemed->soundController->ApplySoundSetting(&die);
    unredeemed->soundController->Activate();
    unredeemed->OnDeath(false);
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(DIE), 1);
}

TEST_F(EnemySoundTest, EachMomentPlaysItsOwnSoundAtFullVolume)
{
    struct Case
    {
        int id;
        void (*moment)(Enemy*);
    };
    const Case cases[] = {{8, [](Enemy* e) { e->OnReleased(); }},
                          {10, [](Enemy* e) { e->OnSymbolsRipped(); }},
                          {11, [](Enemy* e) { e->PlayHitEffects(2, 'a'); }},
                          {67, [](Enemy* e) { e->OnGetPhysical(); }},
                          {68, [](Enemy* e) { e->OnGetSpiritual(); }}};
    std::vector<SoundSetting> settings;
    settings.reserve(std::size(cases));
    float z = 3.0f;
    for (const Case& c : cases)
    {
        settings.push_back(SettingOf(c.id, SHOT_ID));
        Enemy* enemy = AddEnemy(Vector3(0, 0, z));
        z += 2.0f;
        enemy->soundController->ApplySoundSetting(&settings.back());
        enemy->soundController->Activate();
        ASSERT_EQ(SoundKitHost::InstanceCount(HURT), 0);
        c.moment(enemy);
        Frame();
        EXPECT_EQ(SoundKitHost::InstanceCount(HURT), 1) << c.id;
        for (const SoundKitInstance& instance : SoundKitHost::Instances())
        {
            if (instance.path == HURT)
            {
                EXPECT_FLOAT_EQ(instance.volume, 1.0f) << c.id;
            }
        }
        for (int i = 0; i < 4 && SoundKitHost::InstanceCount(HURT) > 0; ++i)
            Frame(1.0f); // over before the next
    }
}

} // namespace
