// The effects around the player: the hit flash, the camera run effect, the
// blink and the breathing.
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Player/CameraRunEffect.h"
#include "Game/Player/HitEffect.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerBlink.h"
#include "Game/Player/PlayerConditionFeedback.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using SerializationTest::StringFile;

// Runs HitEffect against a prepared shared particle system, then against its own. Weak, normal and
// strong hits are expected to emit one, two and three batches of 5 particles.
TEST(HitEffectTest, AStrongHitEmitsTheSharedEffectThriceAndGrowsItsFlash)
{
    using MPSE = MultiParticleSystemEffects;
    // Another test in the process may already have made this cast, so it is destroyed at the end
    // only if it was created here.
    bool ownCast = false;
    if (CastManager::Instance().GetCast(String("Effects")) == nullptr)
    {
        CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
        ownCast = true;
    }
    MPSE& effects = MPSE::Instance();
    effects.Init();
    FastParticleSystem* system = effects.GetParticleSystem(MPSE::EFFECT_ENEMY_HIT, 0)->GetParticleSystem();
    // Room for 64 particles exceeds the 15 of a strong hit, and the constant lifetime of 10 keeps
    // them from running out before they are counted.
    system->numParticles = 64;
    system->emitterSpeed = 5.0f;
    system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
    Color colors[4];
    system->Create(String(), colors, 0.1f, 0.1f);

    HitEffect hit;
    {
        // Each kind has its size and its share of the shared effect, which flies off to the
        // player's right with the side flag, to the left without it: facing +x, along -z or +z.
        Player player;
        // Points at a local object, so it must be nulled before the block ends.
        Player::singletonPointer = &player;
        PlayerBaseState::ForceAngleY(Math::HALF_PI);
        const struct
        {
            HitEffect::HitType type;
            bool side;
            float size;
            unsigned particles;
            float velocityZ;
        } rows[] = {{HitEffect::HIT_WEAK, false, 0.75f, 5u, 1.0f},
                    {HitEffect::HIT_NORMAL, true, 1.0f, 10u, -1.0f},
                    {HitEffect::HIT_STRONG, false, 1.25f, 15u, 1.0f}};
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.type);
            // Creating the system again drops the live particles; otherwise the counts would add
            // up to 5, 15 and 30 over the rows.
            system->Create(String(), colors, 0.1f, 0.1f);
            hit.Start(Vector3(1, 2, 3), row.side, true, row.type);
            EXPECT_FLOAT_EQ(hit.currentSize, row.size);
            EXPECT_FLOAT_EQ(hit.billboard.size, row.size);
            EXPECT_EQ(hit.billboard.uvFlipX, row.side);
            ASSERT_EQ(system->CountLiveParticles(), row.particles);
            for (unsigned k = 0; k < system->GetNumParticles(); ++k)
            {
                const FastParticle& particle = system->GetParticles()[k];
                // The array also holds slots of particles that are not alive, and their velocities
                // mean nothing here.
                if (particle.timer <= 0.0f)
                    continue;
                EXPECT_NEAR(particle.velocityX, 0.0f, 1e-5f);
                EXPECT_NEAR(particle.velocityZ, row.velocityZ, 1e-5f);
            }
        }
        // The facing is shared by all players and outlives this one, so it is put back to +z.
        PlayerBaseState::ForceAngleY(0.0f);
        Player::singletonPointer = nullptr;
        system->Create(String(), colors, 0.1f, 0.1f);
    }
    // The player is gone by now, and a strong hit must still emit its 15 particles.
    hit.Start(Vector3(1, 2, 3), true, true, HitEffect::HIT_STRONG);
    EXPECT_EQ(system->CountLiveParticles(), 15u); // 3 x 5
    EXPECT_TRUE(hit.billboard.uvFlipX);
    // A step of zero time applies the starting scale: Start leaves the billboard at its full size,
    // and the first Update brings it to 0.8 of that.
    hit.Update(0.0f);
    EXPECT_FLOAT_EQ(hit.billboard.size, 0.8f * 1.25f);
    hit.Update(0.05f);
    // The scale climbs evenly from 0.8 to 1 over 0.1 s, so half of that time gives 0.9 x 1.25 =
    // 1.125.
    EXPECT_FLOAT_EQ(hit.billboard.size, 0.9f * 1.25f);
    hit.Update(0.05f);
    EXPECT_NEAR(hit.billboard.size, 1.25f, 1e-5f);
    EXPECT_LE(hit.billboardTimer, 0.0f);

    // Without the shared effect its own system emits for the spawn time.
    hit.Start(Vector3::ZERO, false, false, HitEffect::HIT_WEAK);
    // An unchanged count shows that the shared system was left alone this time.
    EXPECT_EQ(system->CountLiveParticles(), 15u);
    EXPECT_TRUE(hit.particleSystem->HasFlag(FastParticleSystem::FLAG_AUTO_GENERATE));
    EXPECT_FLOAT_EQ(hit.currentSize, 0.75f);
    hit.Update(0.11f);
    EXPECT_FALSE(hit.particleSystem->HasFlag(FastParticleSystem::FLAG_AUTO_GENERATE));
    // Undoes the set-up in reverse: the effects were initialised after the cast was there, so they
    // go before it.
    effects.Exit();
    if (ownCast)
        CastManager::Instance().DestroyCast(String("Effects"));
}

TEST(HitEffectTest, TheSettingsReadEachTimeSizeAndTheColourIntoItsOwnValue)
{
    // The values all differ, so a key read into the wrong field would show. The texture, colour
    // and particle keys are left out on purpose of the checks below, which expect no texture.
    StringFile file("[HitEffect] \"Hit Effect\"\n{\n\"Display Time\" 0.15\n\"Particle Spawn Time\" 0.25\n"
                    "\"size weak hit\" 0.6\n\"size normal hit\" 0.9\n\"size strong hit\" 1.4\n}\n");
    HitEffect read;
    {
        AsciiSerializer reader(&file, false);
        read.Serialize(&reader, "Hit Effect");
    }
    EXPECT_FLOAT_EQ(read.displayTime, 0.15f);
    EXPECT_FLOAT_EQ(read.particleSpawnTime, 0.25f);
    EXPECT_FLOAT_EQ(read.sizeWeakHit, 0.6f);
    EXPECT_FLOAT_EQ(read.sizeNormalHit, 0.9f);
    EXPECT_FLOAT_EQ(read.sizeStrongHit, 1.4f);
    EXPECT_TRUE(read.textureFileName.IsEmpty());
    EXPECT_EQ(read.billboard.texture, nullptr);

    // The colour and the keys travel in their order.
    read.color = Color(0.9f, 0.5f, 0.25f, 0.75f);
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        read.Serialize(&writer, "Hit Effect");
    }
    size_t from = 0;
    for (const char* key : {"[HitEffect]", "\"Particles\"", "\"Display Time\"", "\"Particle Spawn Time\"", "\"Texture\"",
                            "\"Color\"", "\"size weak hit\"", "\"size normal hit\"", "\"size strong hit\""})
    {
        // Searching from just past the previous match makes this a check of order as well as
        // presence: a key written too early is not found.
        const size_t at = written.text.find(key, from);
        ASSERT_NE(at, std::string::npos) << key << " in\n" << written.text;
        from = at + 1;
    }
    // A fresh object, so the values checked below that differ from the defaults can only have come
    // from the text.
    HitEffect again;
    // The same file was just written to, so it is wound back for the reader to start at its
    // beginning.
    written.pos = 0;
    {
        AsciiSerializer reader(&written, false);
        again.Serialize(&reader, "Hit Effect");
    }
    EXPECT_EQ(again.color, Color(0.9f, 0.5f, 0.25f, 0.75f));
    EXPECT_FLOAT_EQ(again.particleSpawnTime, 0.25f);
    EXPECT_FLOAT_EQ(again.sizeStrongHit, 1.4f);
}

TEST(CameraRunEffectTest, TheSettingsReadEachKeyIntoItsOwnValue)
{
    // Nine different values catch any two keys being swapped. The key names differ from the
    // fields: both shake frequencies end up in the ShakeSpeed members, and the adjust speed in
    // intensityChangeSpeed.
    StringFile file("[CameraRunEffect] \"Camera Run Effect\"\n{\n\"Adjust Speed\" 2.5\n\"Cool Down Time\" 0.35\n"
                    "\"FOV\" 0.8\n\"Min Speed\" 2.1\n\"Full Speed\" 3.3\n\"Y Amplitude\" 0.004\n"
                    "\"Y Shake Frequency\" 18\n\"Rotate Amplitude\" 0.0025\n\"Rotate Shake Frequency\" 22\n}\n");
    CameraRunEffect run;
    AsciiSerializer reader(&file, false);
    run.Serialize(&reader, "Camera Run Effect");
    EXPECT_FLOAT_EQ(run.intensityChangeSpeed, 2.5f);
    EXPECT_FLOAT_EQ(run.coolDownTime, 0.35f);
    EXPECT_FLOAT_EQ(run.runFOV, 0.8f);
    EXPECT_FLOAT_EQ(run.minSpeed, 2.1f);
    EXPECT_FLOAT_EQ(run.fullSpeed, 3.3f);
    EXPECT_FLOAT_EQ(run.yAmplitude, 0.004f);
    EXPECT_FLOAT_EQ(run.yShakeSpeed, 18.0f);
    EXPECT_FLOAT_EQ(run.rotateAmplitude, 0.0025f);
    EXPECT_FLOAT_EQ(run.rotateShakeSpeed, 22.0f);
}

// Follows both intensities from rest to half, to full, through the cool-down and back to none,
// then checks the field of view. The phases build on each other, so their order cannot change.
TEST(CameraRunEffectTest, HalfwaySpeedSettlesAtHalfAndFullSpeedCoolsDown)
{
    CameraRunEffect run;
    run.playerSpeed = 2.6f;
    // On the way: the turn's intensity moves twice as fast as the lift's.
    run.Update(0.1f);
    // Both head for 0.5. In 0.1 s the turn covers 0.4 at 4 a second and the lift 0.2 at 2 a
    // second.
    EXPECT_NEAR(run.rotateIntensity, 0.4f, 1e-5f);
    EXPECT_NEAR(run.currentIntensity, 0.2f, 1e-5f);
    // Two seconds is far more than the quarter second the lift needs to reach 0.5, so this also
    // shows that the steps stop at the target and do not overshoot it.
    for (int i = 0; i < 60; ++i)
        run.Update(1.0f / 30.0f);
    EXPECT_NEAR(run.currentIntensity, 0.5f, 1e-5f);
    EXPECT_NEAR(run.rotateIntensity, 0.5f, 1e-5f);

    run.playerSpeed = 3.4f; // beyond full speed the effect stays full
    for (int i = 0; i < 30; ++i)
        run.Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(run.currentIntensity, 1.0f);
    EXPECT_FLOAT_EQ(run.rotateIntensity, 1.0f);
    run.playerSpeed = 0.0f;
    for (int i = 0; i < 11; ++i) // 0.367 s
        run.Update(1.0f / 30.0f);
    // The player has stopped, but the effect holds at full until the cool-down time has passed.
    EXPECT_FLOAT_EQ(run.currentIntensity, 1.0f);
    for (int i = 0; i < 4; ++i) // past 0.4 s: falling by 2 a second
        run.Update(1.0f / 30.0f);
    EXPECT_LT(run.currentIntensity, 1.0f);
    // About 0.1 s of falling has gone by, so some 0.8 is left, and the next 0.1 s can take its
    // whole 0.2 without reaching zero.
    const float before = run.currentIntensity;
    run.Update(0.1f);
    EXPECT_NEAR(before - run.currentIntensity, 0.2f, 1e-5f);
    // This step would take off 2, more than is left, so the intensity has to stop at zero and not
    // go negative.
    run.Update(1.0f);
    EXPECT_FLOAT_EQ(run.currentIntensity, 0.0f) << "at rest it settles at none";
    EXPECT_FLOAT_EQ(run.rotateIntensity, 0.0f);

    float fov = 0.5f;
    run.currentIntensity = 0.5f;
    EXPECT_TRUE(run.Apply(nullptr, fov));
    // At half intensity the field of view widens from 0.5 by 0.125. The turn intensity is zero
    // here, so the widening follows the lift's intensity alone.
    EXPECT_FLOAT_EQ(fov, 0.625f);
    // Leaving the level clears the effect at once, without a fade; Apply then returns false and
    // leaves its argument untouched.
    run.OnLevelExit();
    fov = 0.5f;
    EXPECT_FALSE(run.Apply(nullptr, fov));
    EXPECT_FLOAT_EQ(fov, 0.5f);
}

TEST(CameraRunEffectTest, TheCameraRisesByTheLiftAndTurnsAboutItsUpByTheTurnIntensity)
{
    CameraRunEffect run;
    // The two intensities differ, as do the two speeds, so mixing up lift and turn would give
    // other results.
    run.currentIntensity = 0.5f;
    run.rotateIntensity = 0.25f;
    run.yAmplitude = 0.2f;
    run.yShakeSpeed = 20.0f;
    run.rotateAmplitude = 0.4f;
    run.rotateShakeSpeed = 10.0f;
    TimeInfo& time = TimeInfo::Instance();
    // The clock is shared by the whole process, so its time is kept and put back straight after
    // the call that needs it.
    const float gameTime = time.gameTime;
    time.gameTime = 0.1f;
    Vector3 position(1.0f, 2.0f, 3.0f), up = Vector3::Y_AXIS, direction = Vector3::Z_AXIS;
    EXPECT_TRUE(run.Apply(nullptr, position, up, direction));
    time.gameTime = gameTime;
    // The phase is time by speed, 0.1 x 20 = 2, so the rise is 0.5 x 0.2 x sin 2, about 0.091.
    EXPECT_NEAR(position.y, 2.0f + 0.5f * 0.2f * std::sin(2.0f), 1e-6f);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    // Here the phase is 0.1 x 10 = 1, which gives a turn of about 0.084 radians; +z turned about
    // +y by that angle becomes (sin, 0, cos).
    const float turn = 0.25f * 0.4f * std::sin(1.0f);
    EXPECT_TRUE(direction.Equals(Vector3(std::sin(turn), 0.0f, std::cos(turn)), 1e-5f))
        << direction.x << " " << direction.z;
    EXPECT_TRUE(up.Equals(Vector3::Y_AXIS, 1e-6f));

    run.OnLevelExit();
    position = Vector3(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(run.Apply(nullptr, position, up, direction));
    EXPECT_FLOAT_EQ(position.y, 2.0f);
}

TEST(CameraRunEffectTest, EqualMinAndFullSpeedStepsAtTheMinimum)
{
    CameraRunEffect run;
    // With no range between the two speeds a plain ramp would divide by zero. The target has to
    // jump from 0 to 1 instead, with the minimum itself counting as full.
    run.minSpeed = run.fullSpeed = 2.0f;
    run.playerSpeed = 1.99f;
    EXPECT_FLOAT_EQ(run.TargetIntensity(), 0.0f);
    run.playerSpeed = 2.0f;
    EXPECT_FLOAT_EQ(run.TargetIntensity(), 1.0f);
    run.Update(0.1f);
    EXPECT_TRUE(std::isfinite(run.currentIntensity));

    // A narrow range still ramps: halfway through a tenth.
    run.fullSpeed = 2.1f;
    run.playerSpeed = 2.05f;
    EXPECT_NEAR(run.TargetIntensity(), 0.5f, 1e-4f);
}

// PlayerBlink is a singleton, so its settings are put back both before and after each test. The
// fixed seed makes the randomly chosen waits repeatable.
class PlayerBlinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Random::Seed(3);
        Defaults();
    }
    void TearDown() override { Defaults(); }
    void Defaults()
    {
        blink.minInterval = 3.0f;
        blink.maxInterval = 6.0f;
        blink.blinkTime = 0.05f;
        blink.currentFactor = 0.0f;
        // Comes after the intervals are set, because Restart chooses the next blink time from
        // them.
        blink.Restart();
    }
    // The largest factor seen over the time, in steps of 10 ms.
    float MaxFactorOver(float seconds)
    {
        float most = 0.0f;
        // Adding 0.5 rounds to the nearest step, so a product that lands just under a whole number
        // does not lose one: 9.99 s gives 999 steps.
        for (int i = 0; i < static_cast<int>(seconds * 100.0f + 0.5f); ++i)
        {
            blink.Update(0.01f);
            most = std::max(most, blink.currentFactor);
        }
        return most;
    }

    PlayerBlink& blink = PlayerBlink::Instance();
};

TEST_F(PlayerBlinkTest, BlinksCloseAndOpenWithinTheBlinkTime)
{
    EXPECT_GE(blink.nextBlinkTime, 3.0f);
    EXPECT_LE(blink.nextBlinkTime, 6.0f);
    // The longest wait of 6 s plus 0.05 s to close ends before 6.2 s, so the lid must have been
    // fully closed at some step, whatever wait was drawn.
    EXPECT_FLOAT_EQ(MaxFactorOver(6.2f), 1.0f);
}

TEST_F(PlayerBlinkTest, DisablingKeepsTheEyesOpenEvenMidBlink)
{
    // Sets the clock just short of the blink, so the next update starts it without running through
    // the whole wait.
    blink.totalTime = blink.nextBlinkTime - 0.001f;
    blink.Update(0.01f); // closing
    blink.Update(0.02f);
    ASSERT_EQ(blink.state, PlayerBlink::STATE_CLOSING);
    ASSERT_GT(blink.currentFactor, 0.0f);
    blink.DisableBlinking(10.0f);
    EXPECT_EQ(blink.state, PlayerBlink::STATE_WAITING);
    EXPECT_FLOAT_EQ(blink.currentFactor, 0.0f) << "open at once";
    // These 999 steps stay just inside the 10 s. The next 0.2 s passes their end, and a blink is
    // expected to close fully right away.
    EXPECT_FLOAT_EQ(MaxFactorOver(9.99f), 0.0f);
    EXPECT_FLOAT_EQ(MaxFactorOver(0.2f), 1.0f);
}

TEST_F(PlayerBlinkTest, AMinimumBelowTheBlinkTimeBecomesTenBlinks)
{
    StringFile file("[PlayerBlink] \"Player Blink\"\n{\n\"Min Interval\" 0.2\n\"Max Interval\" 1\n\"Blink Time\" 0.5\n}\n");
    AsciiSerializer reader(&file, false);
    blink.Serialize(&reader, "Player Blink");
    // A minimum of 0.2 is below the blink time of 0.5, so it becomes 10 x 0.5 = 5. The maximum of
    // 1 is then raised to match, which leaves 5 as the one possible wait.
    EXPECT_FLOAT_EQ(blink.minInterval, 5.0f);
    EXPECT_FLOAT_EQ(blink.maxInterval, 5.0f);
    EXPECT_FLOAT_EQ(blink.nextBlinkTime, 5.0f);
    EXPECT_EQ(blink.state, PlayerBlink::STATE_WAITING);
}

TEST_F(PlayerBlinkTest, TheSettingsReadTheirOwnValuesAndALidClosesAndOpensByTheShareOfTheBlinkTime)
{
    StringFile file("[PlayerBlink] \"Player Blink\"\n{\n\"Min Interval\" 2.5\n\"Max Interval\" 4.5\n\"Blink Time\" 0.08\n}\n");
    AsciiSerializer reader(&file, false);
    blink.Serialize(&reader, "Player Blink");
    EXPECT_FLOAT_EQ(blink.minInterval, 2.5f);
    EXPECT_FLOAT_EQ(blink.maxInterval, 4.5f);
    EXPECT_FLOAT_EQ(blink.blinkTime, 0.08f);
    EXPECT_GE(blink.nextBlinkTime, 2.5f);
    EXPECT_LE(blink.nextBlinkTime, 4.5f);

    blink.totalTime = blink.nextBlinkTime;
    // A step of zero length enters the closing state without using any of its time, so the shares
    // below start from nothing.
    blink.Update(0.0f);
    ASSERT_EQ(blink.state, PlayerBlink::STATE_CLOSING);
    blink.Update(0.02f);
    // 0.02 of 0.08 is a quarter; the next 0.04 makes 0.06 of 0.08, three quarters.
    EXPECT_NEAR(blink.currentFactor, 0.25f, 1e-5f);
    blink.Update(0.04f);
    EXPECT_NEAR(blink.currentFactor, 0.75f, 1e-5f);
    blink.Update(0.03f);
    // The time adds up to 0.09, past the blink time, so the factor is held at 1 and the lid starts
    // to open.
    EXPECT_FLOAT_EQ(blink.currentFactor, 1.0f);
    EXPECT_EQ(blink.state, PlayerBlink::STATE_OPENING);
    blink.Update(0.02f);
    // Opening starts its own count: 1 - 0.02 / 0.08 = 0.75. Had the 0.01 left over from closing
    // been carried along, this would be 0.625.
    EXPECT_NEAR(blink.currentFactor, 0.75f, 1e-5f);
    blink.Update(0.07f);
    EXPECT_FLOAT_EQ(blink.currentFactor, 0.0f);
    EXPECT_EQ(blink.state, PlayerBlink::STATE_WAITING);
}

TEST_F(PlayerBlinkTest, AMinimumOfExactlyTheBlinkTimeStaysAndARestartWaitsTheWholeInterval)
{
    StringFile file("[PlayerBlink] \"Player Blink\"\n{\n\"Min Interval\" 0.5\n\"Max Interval\" 0.5\n\"Blink Time\" 0.5\n}\n");
    AsciiSerializer reader(&file, false);
    blink.Serialize(&reader, "Player Blink");
    // The correction applies strictly below the blink time, so an equal minimum is kept and not
    // turned into 5.
    EXPECT_FLOAT_EQ(blink.minInterval, 0.5f);
    EXPECT_FLOAT_EQ(blink.maxInterval, 0.5f);

    blink.minInterval = blink.maxInterval = 4.0f;
    // Nearly the whole wait has passed. If Restart kept this time, the 0.5 s below would reach 4.4
    // and start a blink.
    blink.totalTime = 3.9f;
    blink.Restart();
    EXPECT_FLOAT_EQ(blink.nextBlinkTime, 4.0f);
    blink.Update(0.5f);
    EXPECT_EQ(blink.state, PlayerBlink::STATE_WAITING) << "the wait starts again from nothing";
}

// Puts a camera 5 behind the player at a height of 1.7, looking along +z, and makes it active. The
// enemy starts outside the manager's list; the tests add it themselves.
class ConditionFeedbackTest : public ::testing::Test
{
protected:
    ConditionFeedbackTest()
    {
        player = Player::CreatePlayer();
        Matrix4 view;
        view.BuildLookAt(Vector3(0, 1.7f, -5), Vector3(0, 1.7f, 0), Vector3::Y_AXIS);
        camera.SetViewMatrix(view);
        // A right angle of view with an aspect of 1 makes half the screen as wide and as high as
        // the depth, which the positions in the tests rely on.
        camera.projectionMatrix.BuildPerspective(Math::PI / 2.0f, 1.0f, 0.1f, 100.0f, true);
        CameraManager::Instance().AddCamera(&camera, String("Test"));
        CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 0.0f);
    }
    ~ConditionFeedbackTest() override
    {
        // The list holds plain pointers to the fixture's enemy, so it is emptied before that
        // member is destroyed.
        EnemyManager::Instance().activeEnemies.clear();
        CameraManager::Instance().RemoveCamera(&camera);
        CameraManager::Instance().Reset();
        delete player;
    }
    // The fixture owns the player through a raw pointer, so a copy would delete it twice.
    ConditionFeedbackTest(const ConditionFeedbackTest&) = delete;
    ConditionFeedbackTest& operator=(const ConditionFeedbackTest&) = delete;

    Player* player = nullptr;
    Camera camera;
    SphereEnemy enemy;
};

TEST_F(ConditionFeedbackTest, AnEnemyOffTheScreenEdgeBringsPanicAtTheNextInhale)
{
    PlayerConditionFeedback& feedback = *player->conditionFeedback;
    // At depth 5 with a 90 degree view the screen edge is 5 to the side.
    enemy.SetPosition(Vector3(5.0f * 0.9f + 0.5f, 0.0f, 0.0f));
    EnemyManager::Instance().activeEnemies.push_back(&enemy);
    // During an exhale the type must stay as it is, even with the enemy already out of sight; it
    // may change once the state is an inhale.
    feedback.breathState = PlayerConditionFeedback::BREATH_EXHALE;
    feedback.Update(0.01f);
    EXPECT_EQ(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_NORMAL);
    feedback.breathState = PlayerConditionFeedback::BREATH_INHALE;
    feedback.Update(0.01f);
    EXPECT_EQ(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_PANIC);
    EXPECT_EQ(feedback.enemyBehindPlayer, &enemy);

    // In sight: no panic; behind the camera: panic again.
    enemy.SetPosition(Vector3(1.0f, 0.0f, 0.0f));
    feedback.Reset();
    feedback.Update(0.01f);
    EXPECT_NE(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_PANIC);
    // The camera stands at z -5, so this is one unit behind it.
    enemy.SetPosition(Vector3(0.0f, 0.0f, -6.0f));
    feedback.Update(0.01f);
    EXPECT_EQ(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_PANIC);
    // The enemy has not moved; one that cannot be hit no longer causes panic.
    enemy.hittable = false;
    feedback.Update(0.01f);
    EXPECT_NE(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_PANIC);
}

TEST_F(ConditionFeedbackTest, PanicBreathsQuickenAsTheEnemyComesNear)
{
    PlayerConditionFeedback& feedback = *player->conditionFeedback;
    EnemyManager::Instance().activeEnemies.push_back(&enemy);
    // The camera at the player looking ahead: enemies behind the player are behind it.
    Matrix4 view;
    view.BuildLookAt(Vector3(0, 1.7f, 0.5f), Vector3(0, 1.7f, 10), Vector3::Y_AXIS);
    camera.SetViewMatrix(view);
    struct Case
    {
        float distance;
        float inhale;
        float exhale;
    };
    // No class parameters: the near distance is 0.
    for (const Case& c : {Case{0.0f, 0.4f, 0.4f}, Case{3.5f, 0.7f, 0.55f}, Case{9.0f, 1.0f, 0.7f}})
    {
        enemy.SetPosition(Vector3(0.0f, 0.0f, -c.distance));
        // Starts the breath afresh, so its times are chosen for this distance and not left from
        // the previous case.
        feedback.Reset();
        feedback.Update(0.01f);
        ASSERT_EQ(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_PANIC) << c.distance;
        EXPECT_NEAR(feedback.currentInhaleTime, c.inhale, 1e-5f) << c.distance;
        EXPECT_NEAR(feedback.currentExhaleTime, c.exhale, 1e-5f) << c.distance;
    }
}

TEST_F(ConditionFeedbackTest, ANearDistanceAtOrPastTheFarOneTakesTheNearTimes)
{
    PlayerConditionFeedback& feedback = *player->conditionFeedback;
    EnemyManager::Instance().activeEnemies.push_back(&enemy);
    Matrix4 view;
    view.BuildLookAt(Vector3(0, 1.7f, 0.5f), Vector3(0, 1.7f, 10), Vector3::Y_AXIS);
    camera.SetViewMatrix(view);
    EnemySettings& settings = EnemySettings::Instance();
    // Remembers whether the settings were already up, so that they are shut down at the end only
    // if this test brought them up.
    const bool started = settings.GetGlobalParameters() == nullptr;
    settings.OneTimeInit();
    EnemyClassParameters* parameters = settings.GetClassParameters(&enemy);
    ASSERT_NE(parameters, nullptr);
    // The parameters belong to the enemy's class and not to this one enemy, so the old value is
    // kept and put back after the loops.
    const float saved = parameters->GetFloat(PlayerConditionFeedback::CLASS_PARAM_PANIC_NEAR);
    // 7 equals the far distance, which leaves a range of zero to divide by, and 9 turns the range
    // round. Both must give the near times at any distance, even at 20.
    for (const float nearDistance : {7.0f, 9.0f})
        for (const float distance : {3.5f, 20.0f})
        {
            parameters->SetValue(PlayerConditionFeedback::CLASS_PARAM_PANIC_NEAR, nearDistance);
            enemy.SetPosition(Vector3(0.0f, 0.0f, -distance));
            feedback.Reset();
            feedback.Update(0.01f);
            ASSERT_EQ(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_PANIC);
            EXPECT_FLOAT_EQ(feedback.currentInhaleTime, 0.4f) << nearDistance << " " << distance;
            EXPECT_FLOAT_EQ(feedback.currentExhaleTime, 0.4f) << nearDistance << " " << distance;
        }
    parameters->SetValue(PlayerConditionFeedback::CLASS_PARAM_PANIC_NEAR, saved);
    if (started)
        settings.OneTimeExit();
}

TEST_F(ConditionFeedbackTest, AnEnemyWhoseEyesRiseOffTheScreenPanicsTillItComesIntoSight)
{
    PlayerConditionFeedback& feedback = *player->conditionFeedback;
    // Standing 4.6 up its eyes, 1.7 above, are past the top edge (1.7 + 0.9 x 5).
    enemy.SetPosition(Vector3(0.0f, 4.6f, 0.0f));
    EnemyManager::Instance().activeEnemies.push_back(&enemy);
    feedback.Update(0.01f);
    ASSERT_EQ(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_PANIC);
    enemy.SetPosition(Vector3(1.0f, 0.0f, 0.0f));
    // Puts the breath back at an inhale, the point where the type may change.
    feedback.breathState = PlayerConditionFeedback::BREATH_INHALE;
    feedback.Update(0.01f);
    EXPECT_EQ(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_NORMAL);
    EXPECT_EQ(feedback.enemyBehindPlayer, nullptr);
}

TEST_F(ConditionFeedbackTest, ARelaxedPlayerBreathesSlowlyAndSilently)
{
    PlayerConditionFeedback& feedback = *player->conditionFeedback;
    // The values below hold for a fully relaxed player, so the starting relaxation is checked
    // first.
    ASSERT_FLOAT_EQ(player->parameters.GetFloat(PlayerConditionFeedback::PARAM_RELAXATION), 1.0f);
    feedback.Update(0.5f);
    EXPECT_EQ(feedback.breathType, PlayerConditionFeedback::BREATH_TYPE_NORMAL);
    EXPECT_FLOAT_EQ(feedback.currentInhaleTime, 1.0f);
    EXPECT_FLOAT_EQ(feedback.currentExhaleTime, 1.7f);
    // Two halves make exactly the inhale time of 1 s, and reaching it is enough to move on to the
    // exhale.
    feedback.Update(0.5f);
    EXPECT_EQ(feedback.breathState, PlayerConditionFeedback::BREATH_EXHALE);
    EXPECT_FALSE(player->soundController->IsPlaying(PlayerConditionFeedback::SOUND_BREATH));
}

} // namespace
