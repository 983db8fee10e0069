// The monk's orb as heard and seen on the arena's sound project and shared
// effects: the impact sounds at the monk, an interrupted preparation starts
// its sound, leaves no shot and fades the flight's hum out, and the third
// monk's orb trails its own effect.
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Monk.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "tests/Game/Enemy/ArenaEffects.h"
#include "tests/Game/Enemy/EnemyArena.h"

#include <gtest/gtest.h>

namespace MonkRangedWeaponSoundTests
{

class MonkOrbSoundTest : public EnemyArena
{
protected:
    void SetUp() override
    {
        StartSounds();
        monk = Spawn<Monk>(Vector3::ZERO);
        monk->soundController->Activate();
        weapon = monk->rangedWeapon;
        PlacePlayer(Vector3(15.0f, 0.0f, -15.0f));
    }
    void LaunchAlongZ()
    {
        weapon->StartPrepare();
        weapon->shot.position = Vector3(0.0f, 1.5f, 0.0f);
        weapon->Launch(weapon->shot.position + Vector3(0.0f, 0.0f, 10.0f));
    }
    // Weapon frames of 1/30 s with the monk's sounds' and the engine's, for the seconds.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += DT)
        {
            weapon->Update(DT);
            monk->soundController->Update(DT);
            SoundTest::SoundFrame(DT);
        }
    }

    Monk* monk = nullptr;
    MonkRangedWeapon* weapon = nullptr;
};

TEST_F(MonkOrbSoundTest, TheImpactOnAWallSoundsAtTheMonkNotAtTheWall)
{
    AddWallAtZ(8.0f);
    LaunchAlongZ();
    SoundTest::SoundFrame(DT);
    EXPECT_EQ(Arena::Sounds::Playing("Monk1", MonkRangedWeapon::SOUND_FLIGHT).size(), 1u) << "the orb flies humming";
    Run(3.0f);
    ASSERT_FALSE(weapon->shot.active) << "the orb met the wall";
    const std::vector<SoundKitInstance> impact = Arena::Sounds::Playing("Monk1", MonkRangedWeapon::SOUND_IMPACT);
    ASSERT_EQ(impact.size(), 1u);
    EXPECT_NEAR(impact[0].position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(impact[0].position.z, 0.0f, 1e-4f) << "at the monk, 8 m from the wall";
}

TEST_F(MonkOrbSoundTest, AnInterruptedPreparationSoundsItsStartLeavesNoShotAndSilencesTheFlight)
{
    LaunchAlongZ();
    Run(0.2f);
    ASSERT_EQ(Arena::Sounds::Playing("Monk1", MonkRangedWeapon::SOUND_FLIGHT).size(), 1u);
    const size_t preparing = Arena::Sounds::Playing("Monk1", MonkRangedWeapon::SOUND_PREPARE).size();
    weapon->StartPrepare();
    SoundTest::SoundFrame(DT);
    EXPECT_EQ(Arena::Sounds::Playing("Monk1", MonkRangedWeapon::SOUND_PREPARE).size(), preparing + 1);
    weapon->InterruptShot();
    EXPECT_FALSE(weapon->shot.active);
    EXPECT_EQ(weapon->state, EnemyRangedWeapon::WEAPON_IDLE);
    // The flight's hum fades out over half a second and then stops; the kit
    // keeps the stopped instance.
    Run(0.25f);
    std::vector<SoundKitInstance> flight = Arena::Sounds::Playing("Monk1", MonkRangedWeapon::SOUND_FLIGHT);
    ASSERT_EQ(flight.size(), 1u);
    EXPECT_TRUE(flight[0].state & FMOD_EVENT_STATE_PLAYING) << "still fading";
    EXPECT_GT(flight[0].volume, 0.0f);
    EXPECT_LT(flight[0].volume, 1.0f);
    Run(1.25f);
    flight = Arena::Sounds::Playing("Monk1", MonkRangedWeapon::SOUND_FLIGHT);
    ASSERT_EQ(flight.size(), 1u);
    EXPECT_FALSE(flight[0].state & FMOD_EVENT_STATE_PLAYING) << "stopped after the fade";
    EXPECT_EQ(flight[0].finalVolume, 0.0f);
}

class MonkTrailTest : public EnemyArena
{
protected:
    Arena::Effects effects;
};

TEST_F(MonkTrailTest, EachMonkTypesOrbTrailsItsOwnEffect)
{
    using E = MultiParticleSystemEffects;
    GeParticleSystem* first = effects.Prepare(E::EFFECT_MONK_SHOOT, 0, Color::WHITE, 0.2f);
    GeParticleSystem* third = effects.Prepare(E::EFFECT_MONK3_SHOOT, 0, Color::WHITE, 0.2f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    Monk* monk = Spawn<Monk>(Vector3::ZERO);
    PlacePlayer(Vector3(15.0f, 0.0f, -15.0f));
    monk->type = EnemySettings::ENEMY_MONK3;
    MonkRangedWeapon* weapon = monk->rangedWeapon;
    weapon->StartPrepare();
    weapon->shot.position = Vector3(0.0f, 1.5f, 0.0f);
    weapon->Launch(Vector3(0.0f, 1.5f, 10.0f));
    for (int frame = 0; frame < 60; ++frame)
        weapon->Update(DT);
    EXPECT_GT(third->GetParticleSystem()->GetActiveParticles(), 0u) << "the third monk's trail";
    EXPECT_EQ(first->GetParticleSystem()->GetActiveParticles(), 0u) << "not the first's";
}

} // namespace MonkRangedWeaponSoundTests
