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
    EXPECT_FLOAT_EQ(impact[0].volume, 1.0f);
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
    const std::vector<SoundKitInstance> prepare = Arena::Sounds::Playing("Monk1", MonkRangedWeapon::SOUND_PREPARE);
    ASSERT_EQ(prepare.size(), preparing + 1);
    EXPECT_FLOAT_EQ(prepare.back().volume, 1.0f);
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

// Each type's trail goes into its own effect (the third's for any other
// type), at the effect's rate with the fraction of a particle carried from
// frame to frame: 12 a second over the second of flight after the hold.
TEST_F(MonkTrailTest, EachMonkTypesOrbTrailsItsOwnEffect)
{
    using E = MultiParticleSystemEffects;
    const E::Effects trails[] = {E::EFFECT_MONK_SHOOT, E::EFFECT_MONK2_SHOOT, E::EFFECT_MONK3_SHOOT};
    FastParticleSystem* systems[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        GeParticleSystem* element = effects.Prepare(trails[i], 0, Color::WHITE, 0.2f);
        ASSERT_NE(element, nullptr);
        systems[i] = element->GetParticleSystem();
        systems[i]->emitterSpeed = 12.0f; // 0.4 of a particle a frame
    }
    struct Case
    {
        EnemySettings::EnemyType type;
        int trail;
    };
    const Case cases[] = {{EnemySettings::ENEMY_MONK1, 0},
                          {EnemySettings::ENEMY_MONK2, 1},
                          {EnemySettings::ENEMY_MONK3, 2},
                          {EnemySettings::ENEMY_CLIMBER1, 2}};
    PlacePlayer(Vector3(15.0f, 0.0f, -15.0f));
    for (const Case& c : cases)
    {
        unsigned before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = systems[i]->GetActiveParticles();
        Monk* monk = Spawn<Monk>(Vector3::ZERO);
        monk->type = c.type;
        MonkRangedWeapon* weapon = monk->rangedWeapon;
        weapon->StartPrepare();
        weapon->shot.position = Vector3(0.0f, 1.5f, 0.0f);
        weapon->Launch(Vector3(0.0f, 1.5f, 10.0f));
        for (int frame = 0; frame < 61; ++frame)
            weapon->Update(DT);
        for (int i = 0; i < 3; ++i)
        {
            const int emitted = static_cast<int>(systems[i]->GetActiveParticles() - before[i]);
            if (i == c.trail)
            {
                EXPECT_NEAR(emitted, 12, 1) << "type " << c.type;
            }
            else
            {
                EXPECT_EQ(emitted, 0) << "type " << c.type << ", effect " << trails[i];
            }
        }
        weapon->InterruptShot();
    }
}

} // namespace MonkRangedWeaponSoundTests
