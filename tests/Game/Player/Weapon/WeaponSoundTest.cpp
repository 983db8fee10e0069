// What the weapons play on a test sound project: the puff of a shot that flew
// its range, the flight sound of a volley, the empty magazine's click.
#include "Game/Character/CharacterSoundController.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/States/PlayerAimingState.h"
#include "Game/Player/Weapon/Gun.h"
#include "Game/Player/Weapon/Shotgun.h"
#include "Library/Math/Random.h"
#include "tests/Game/Enemy/ArenaEffects.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Player/PlayerSoundSupport.h"
#include "tests/Library/Sound/SoundFixture.h"

namespace SoundTest
{
namespace
{

constexpr const char* PUFF = "ZAV_01/Sfx/World/remote";
constexpr const char* HIT = "ZAV_01/Sfx/World/shot";
constexpr const char* NO_AMMO = "ZAV_01/Sfx/World/log";

class WeaponSoundTest : public SoundEngineTest
{
protected:
    void SetUp() override
    {
        SoundEngineTest::SetUp();
        InputController& input = InputController::Instance();
        input.inputMapper.insert(input.inputMapper.begin(), &mapper);
        input.enabled = true;
        player = new Player();
        // The flight sound loops; the others are one-shots of their own.
        ApplyPlayerSounds(*player, setting,
                          {{RangedWeapon::SOUND_SHOOT_CONTROL, LINEAR_ID},
                           {RangedWeapon::SOUND_SHOOT_HIT, SHOT_ID},
                           {RangedWeapon::SOUND_SHOOT_PUFF_OUT, REMOTE_ID},
                           {RangedWeapon::SOUND_SHOOT_NO_AMMO, LOG_ID}});
    }
    void TearDown() override
    {
        delete player;
        PlayerInventory::Instance().Reset();
        InputController& input = InputController::Instance();
        input.UnregisterInputMapper(&mapper);
        input.enabled = false;
        Hud::Instance().Exit();
        SoundEngineTest::TearDown();
    }

    PlayerTestMapper mapper;
    SoundSetting setting;
    Player* player = nullptr;
};

TEST_F(WeaponSoundTest, AShotThatFliesItsRangePuffsOutAfterAboutOneAndTwoThirdSeconds)
{
    Gun& gun = *static_cast<Gun*>(player->GetRangedWeapon(Player::WEAPON_ROCKET_LAUNCHER));
    ASSERT_TRUE(gun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    float time = 0.0f;
    while (gun.CountActiveShots() > 0 && time < 5.0f)
    {
        EXPECT_EQ(SoundKitHost::InstanceCount(PUFF), 0);
        gun.Update(0.05f);
        time += 0.05f;
    }
    EXPECT_NEAR(time, 10.0f / 6.0f, 0.05f);
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(PUFF), 1);
    EXPECT_EQ(SoundKitHost::InstanceCount(HIT), 0);
}

TEST_F(WeaponSoundTest, AVolleysFlightSoundStopsWithItsFirstPellet)
{
    Shotgun& shotgun = *static_cast<Shotgun*>(player->GetRangedWeapon(Player::WEAPON_SHOTGUN));
    Random::Seed(3);
    ASSERT_TRUE(shotgun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    Frame();
    ASSERT_TRUE(player->soundController->IsPlaying(RangedWeapon::SOUND_SHOOT_CONTROL));
    // A small ghost on the first pellet's way only.
    SphereEnemy ghost;
    ghost.SetPosition(shotgun.GetShots()[0].direction * 3.0f);
    ghost.radius = 0.01f;
    EnemyManager::Instance().activeEnemies = {&ghost};
    while (shotgun.CountActiveShots() == shotgun.numProjectiles)
        shotgun.Update(0.05f);
    EnemyManager::Instance().activeEnemies.clear();
    EXPECT_EQ(shotgun.CountActiveShots(), shotgun.numProjectiles - 1);
    EXPECT_FALSE(player->soundController->IsPlaying(RangedWeapon::SOUND_SHOOT_CONTROL));
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(HIT), 1);
}

TEST_F(WeaponSoundTest, FiringAnEmptyMagazineClicksButACoolingWeaponStaysSilent)
{
    PlayerInventory::Instance().SetItemCount(111850, 1, false);
    player->SetCurrentWeaponType(Player::WEAPON_ROCKET_LAUNCHER);
    RangedWeapon& gun = *player->GetCurrentRangedWeapon();
    mapper.values[PlayerBaseState::ACTION_FIRE] = 1.0f;
    PlayerAimingState& aiming = *player->stateMachine->aimingState;
    gun.currentMagazin = 1;
    gun.shotCooldownTimer = 0.5f;
    aiming.HandleIdleMode(0.0f);
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(NO_AMMO), 0);
    gun.currentMagazin = 0;
    gun.shotCooldownTimer = 0.0f;
    aiming.HandleIdleMode(0.0f);
    Frame();
    EXPECT_EQ(SoundKitHost::InstanceCount(NO_AMMO), 1);
    EXPECT_EQ(gun.CountActiveShots(), 0);
}

// A shot ends as a hit where it passes within about a third of a metre (a
// square distance below 0.1) of the wall its launch found: its two bursts
// there and "pl_shoot_hit", no puff. A wall a little farther off its line is
// flown past to the range's puff. The shotgun's pellet bursts its own pair.
TEST_F(WeaponSoundTest, AShotReachingTheWallFoundAtLaunchEndsAsAHitWithItsBurstsAndSound)
{
    using MPSE = MultiParticleSystemEffects;
    ASSERT_STREQ(CharacterSoundController::soundIdNames[RangedWeapon::SOUND_SHOOT_HIT], "pl_shoot_hit");
    const struct
    {
        Player::WeaponType weapon;
        MPSE::Effects effect;
        unsigned first, second; // the bursts' systems
        float along, aside;     // the wall point along the shot's way and off its line
        bool hit;
    } cases[] = {
        {Player::WEAPON_ROCKET_LAUNCHER, MPSE::EFFECT_GUN, 2, 3, 4.0f, 0.3f, true},
        {Player::WEAPON_ROCKET_LAUNCHER, MPSE::EFFECT_GUN, 2, 3, 4.0f, 0.33f, false},
        // Beside the muzzle: a square distance of just below 0.1 and of 0.1 itself.
        {Player::WEAPON_ROCKET_LAUNCHER, MPSE::EFFECT_GUN, 2, 3, 0.0f, 0.3162277f, true},
        {Player::WEAPON_ROCKET_LAUNCHER, MPSE::EFFECT_GUN, 2, 3, 0.0f, 0.31622776f, false},
        {Player::WEAPON_SHOTGUN, MPSE::EFFECT_SHOTGUN, 1, 2, 4.0f, 0.3f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.weapon << " along " << c.along << " aside " << c.aside);
        Arena::Effects effects;
        FastParticleSystem* first = effects.Prepare(c.effect, c.first, Color::WHITE, 0.1f)->GetParticleSystem();
        FastParticleSystem* second = effects.Prepare(c.effect, c.second, Color::WHITE, 0.1f)->GetParticleSystem();
        RangedWeapon& weapon = *player->GetRangedWeapon(c.weapon);
        weapon.shotCooldownTimer = 0.0f;
        weapon.currentMagazin = weapon.magazinSize;
        ASSERT_TRUE(weapon.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
        // One shot of the volley finds the wall.
        RangedWeapon::Shot& shot = weapon.GetShots()[0];
        const Vector3 side = shot.direction.UnitCrossProduct(Vector3::Y_AXIS);
        const Vector3 wall = shot.direction * c.along + side * c.aside;
        shot.levelHitOnEnd = true;
        shot.levelHitPosition = wall;
        float time = 0.0f;
        while (shot.active && time < 5.0f)
        {
            weapon.Update(0.05f);
            time += 0.05f;
        }
        Frame();
        EXPECT_EQ(SoundKitHost::InstanceCount(HIT), c.hit ? 1 : 0);
        EXPECT_EQ(first->CountLiveParticles(), c.hit ? 30u : 0u) << "a second's worth at 30 a second";
        EXPECT_EQ(second->CountLiveParticles(), c.hit ? 30u : 0u);
        if (c.hit)
        {
            EXPECT_NEAR(time, c.along / 6.0f, 0.06f);
            for (unsigned i = 0; i < first->GetNumParticles(); ++i)
                if (first->GetParticles()[i].timer > 0.0f)
                {
                    const FastParticle& p = first->GetParticles()[i];
                    EXPECT_LT((Vector3(p.positionX, p.positionY, p.positionZ) - wall).Length(), 0.7f);
                }
        }
        else
        {
            EXPECT_NEAR(time, 10.0f / 6.0f, 0.06f) << "flown past to the range";
            EXPECT_EQ(SoundKitHost::InstanceCount(PUFF), 1);
        }
        for (int i = 0; i < 15; ++i)
            Frame();
        weapon.Reset();
    }
}

// Put away mid-flight, a volley's shots end and its flight sound with them.
TEST_F(WeaponSoundTest, EndingAVolleysShotsStopsItsFlightSound)
{
    Shotgun& shotgun = *static_cast<Shotgun*>(player->GetRangedWeapon(Player::WEAPON_SHOTGUN));
    ASSERT_TRUE(shotgun.LaunchAttack(true, Vector3::ZERO, Vector3::Z_AXIS, nullptr));
    shotgun.Update(0.05f);
    Frame();
    ASSERT_TRUE(player->soundController->IsPlaying(RangedWeapon::SOUND_SHOOT_CONTROL));
    shotgun.Reset();
    EXPECT_EQ(shotgun.CountActiveShots(), 0);
    EXPECT_FALSE(player->soundController->IsPlaying(RangedWeapon::SOUND_SHOOT_CONTROL));
}

} // namespace
} // namespace SoundTest
