// The player's looped sounds on a test sound project: the clothes flap in a
// wind above 0.1, starting silent and then as loud as the wind (scaled by the
// distance factor, at most 1), fading out in a calm; the damage power-up hums
// at 0.2 while its time lasts and the ice pick is shown.
#include "Game/Gameplay/WindSystem.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Player/PlayerSoundSupport.h"
#include "tests/Library/Sound/SoundFixture.h"

namespace SoundTest
{
namespace
{

constexpr const char* FLAPPING = "ZAV_01/Sfx/World/linear";
constexpr const char* HUM = "ZAV_01/Sfx/World/log";

// A figure without skeleton: the player counts as having a model.
class BareFigure : public GrannyModel
{
};

class PlayerLoopSoundsTest : public SoundEngineTest
{
protected:
    void SetUp() override
    {
        SoundEngineTest::SetUp();
        player = new Player(new BareFigure());
        ApplyPlayerSounds(*player, setting, {{Player::SOUND_WIND, LINEAR_ID}, {Player::SOUND_DAMAGE_POWER_UP, LOG_ID}});
    }
    void TearDown() override
    {
        delete player;
        WindSystem::Instance().currentWindStrength = 0.0f;
        Hud::Instance().Exit();
        SoundEngineTest::TearDown();
    }
    void Step(float dt = 0.1f)
    {
        player->Update(dt);
        Frame(dt);
    }
    float Volume(int id) const
    {
        SoundEvent* event = player->soundController->GetSoundEvent(id);
        return event ? event->GetVolume() : -1.0f;
    }

    SoundSetting setting;
    Player* player = nullptr;
};

TEST_F(PlayerLoopSoundsTest, TheClothesFlapAsLoudAsTheWindAboveOneTenth)
{
    PlayerSoundController& sounds = *player->soundController;
    sounds.playerDistanceVolumeFactor = 0.5f;
    WindSystem& wind = WindSystem::Instance();
    wind.currentWindStrength = 0.1f;
    Step();
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_WIND)) << "a wind of 0.1 is calm";

    wind.currentWindStrength = 0.6f;
    Step();
    ASSERT_TRUE(sounds.IsPlaying(Player::SOUND_WIND));
    EXPECT_FLOAT_EQ(Volume(Player::SOUND_WIND), 0.0f) << "it starts silent";
    EXPECT_EQ(SoundKitHost::InstanceCount(FLAPPING), 1);
    const struct
    {
        float wind;
        float volume;
    } rows[] = {{0.6f, 0.3f}, {1.2f, 0.6f}, {3.0f, 1.0f}};
    for (const auto& row : rows)
    {
        wind.currentWindStrength = row.wind;
        Step();
        EXPECT_FLOAT_EQ(Volume(Player::SOUND_WIND), row.volume) << row.wind;
        EXPECT_EQ(SoundKitHost::InstanceCount(FLAPPING), 1) << "one loop";
    }

    wind.currentWindStrength = 0.05f;
    Step();
    Step(0.6f);
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_WIND));
}

TEST_F(PlayerLoopSoundsTest, ThePowerUpHumsWhileItsTimeLastsAndThePickIsShown)
{
    PlayerSoundController& sounds = *player->soundController;
    player->icePick->SetVisible(true);
    Step();
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_DAMAGE_POWER_UP));

    player->damagePowerUpTime = 0.25f;
    player->ActiveDamagePowerUp();
    Step();
    ASSERT_TRUE(sounds.IsPlaying(Player::SOUND_DAMAGE_POWER_UP));
    EXPECT_FLOAT_EQ(Volume(Player::SOUND_DAMAGE_POWER_UP), 0.2f);
    Step();
    EXPECT_EQ(SoundKitHost::InstanceCount(HUM), 1) << "started once";

    player->icePick->SetVisible(false);
    Step();
    Step(0.6f);
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_DAMAGE_POWER_UP)) << "the pick is put away";

    player->icePick->SetVisible(true);
    player->damagePowerUpTime = 0.15f;
    Step();
    ASSERT_TRUE(sounds.IsPlaying(Player::SOUND_DAMAGE_POWER_UP));
    Step();
    EXPECT_FLOAT_EQ(player->damagePowerUpTime, 0.0f);
    Step(0.6f);
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_DAMAGE_POWER_UP)) << "the time ran out";
}

} // namespace
} // namespace SoundTest
