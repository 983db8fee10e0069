// The player's looped sounds on a test sound project: the clothes flap in a
// wind above 0.1, starting silent and then as loud as the wind (scaled by the
// distance factor, at most 1), fading out in a calm; the damage power-up hums
// at 0.2 while its time lasts and the ice pick is shown.
#include "Game/Enemy/EnemyManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/PlayerConditionFeedback.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/Weapon/IcePick.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Math/Math.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Game/Player/PlayerSoundSupport.h"
#include "tests/Library/Sound/SoundFixture.h"

namespace SoundTest
{
namespace
{

// The event paths under which the sound host counts running instances. They belong to LINEAR_ID
// and LOG_ID, which SetUp assigns to the wind and the power-up.
constexpr const char* FLAPPING = "ZAV_01/Sfx/World/linear";
constexpr const char* HUM = "ZAV_01/Sfx/World/log";

// A figure without skeleton: the player counts as having a model.
class BareFigure : public GrannyModel
{
};

// Drives a real Player against the running sound engine and looks at the result through its sound
// controller.
class PlayerLoopSoundsTest : public SoundEngineTest
{
protected:
    void SetUp() override
    {
        // The engine has to run before the player gets its sounds. TearDown goes the other way and
        // deletes the player while the engine is still there.
        SoundEngineTest::SetUp();
        player = new Player(new BareFigure());
        ApplyPlayerSounds(*player, setting, {{Player::SOUND_WIND, LINEAR_ID}, {Player::SOUND_DAMAGE_POWER_UP, LOG_ID}});
    }
    void TearDown() override
    {
        delete player;
        // The wind system is a shared instance, so a strength left over would make the clothes
        // flap in the next test.
        WindSystem::Instance().currentWindStrength = 0.0f;
        Hud::Instance().Exit();
        SoundEngineTest::TearDown();
    }
    void Step(float dt = 0.1f)
    {
        // The player goes first, so that sounds it starts, stops or changes are taken up by the
        // sound frame of the same step.
        player->Update(dt);
        Frame(dt);
    }
    float Volume(int id) const
    {
        SoundEvent* event = player->soundController->GetSoundEvent(id);
        // -1 stands for no event, which keeps it apart from a sound that is playing silently at 0.
        return event ? event->GetVolume() : -1.0f;
    }

    // Kept as members so that they still exist when TearDown deletes the player. The breath tests
    // fill the second one and leave the first as SetUp made it.
    SoundSetting setting;
    SoundSetting breathing;
    Player* player = nullptr;
};

TEST_F(PlayerLoopSoundsTest, TheClothesFlapAsLoudAsTheWindAboveOneTenth)
{
    PlayerSoundController& sounds = *player->soundController;
    // With this factor a wind of 0.6 gives 0.3 and one of 1.2 gives 0.6, while 3.0 would give 1.5
    // and is held at 1.
    sounds.playerDistanceVolumeFactor = 0.5f;
    WindSystem& wind = WindSystem::Instance();
    wind.currentWindStrength = 0.1f;
    Step();
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_WIND)) << "a wind of 0.1 is calm";

    wind.currentWindStrength = 0.6f;
    Step();
    ASSERT_TRUE(sounds.IsPlaying(Player::SOUND_WIND));
    // The step that starts the loop leaves it at volume 0; the wind's volume is applied from the
    // next update on, which is the first row below.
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
    // The first step notices the calm and begins the fade; the 0.6 s after it are long enough for
    // the fade to end and the sound to stop.
    Step();
    Step(0.6f);
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_WIND));
}

TEST_F(PlayerLoopSoundsTest, ThePowerUpHumsWhileItsTimeLastsAndThePickIsShown)
{
    PlayerSoundController& sounds = *player->soundController;
    player->icePick->SetVisible(true);
    Step();
    // A visible pick alone is not enough, since no power-up time has been given yet.
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_DAMAGE_POWER_UP));

    player->damagePowerUpTime = 0.25f;
    // Setting the time does not start the effect; this call does.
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
    // Enough for one step of 0.1 s but not for two: the hum is heard after the first, and after
    // the second the time is exactly 0, not -0.05.
    player->damagePowerUpTime = 0.15f;
    Step();
    ASSERT_TRUE(sounds.IsPlaying(Player::SOUND_DAMAGE_POWER_UP));
    Step();
    EXPECT_FLOAT_EQ(player->damagePowerUpTime, 0.0f);
    Step(0.6f);
    EXPECT_FALSE(sounds.IsPlaying(Player::SOUND_DAMAGE_POWER_UP)) << "the time ran out";
}

TEST_F(PlayerLoopSoundsTest, BreathsTakeTheirTimesAndVolumesFromTheRelaxationAndSensing)
{
    using Feedback = PlayerConditionFeedback;
    ApplyPlayerSounds(*player, breathing, {{Feedback::SOUND_BREATH, LINEAR_ID}, {Feedback::SOUND_BREATH_SENSING, LOG_ID}});
    PlayerSoundController& sounds = *player->soundController;
    Feedback& feedback = *player->conditionFeedback;

    // A quarter relaxed: a quarter of the relaxed times and three quarters of the stressed ones.
    player->parameters.SetValue(Feedback::PARAM_RELAXATION, 0.25f);
    // Starts a new breath, so that its times are worked out from the relaxation just set: 0.25 +
    // 0.6 = 0.85 s in and 0.425 + 0.375 = 0.8 s out.
    feedback.Reset();
    for (int i = 0; i < 8; ++i)
        Step();
    EXPECT_FLOAT_EQ(feedback.currentInhaleTime, 1.0f * 0.25f + 0.8f * 0.75f);
    EXPECT_FLOAT_EQ(feedback.currentExhaleTime, 1.7f * 0.25f + 0.5f * 0.75f);
    EXPECT_FALSE(sounds.IsPlaying(Feedback::SOUND_BREATH)) << "0.8 s of the 0.85 s inhale";
    // The ninth step brings the inhale to 0.9 s, past its 0.85 s. The sound belongs to the exhale
    // and starts with that change of state, at a volume of 1 - 0.25 - 0.3 = 0.45.
    Step();
    ASSERT_TRUE(sounds.IsPlaying(Feedback::SOUND_BREATH));
    EXPECT_NEAR(Volume(Feedback::SOUND_BREATH), 1.0f - 0.25f - 0.3f, 1e-5f);
    EXPECT_EQ(feedback.breathState, Feedback::BREATH_EXHALE);
    // Nine steps make 0.9 s, past the 0.8 s exhale, so the state is back at the inhale.
    for (int i = 0; i < 9; ++i)
        Step();
    EXPECT_EQ(feedback.breathState, Feedback::BREATH_INHALE);
    // Time for the stopped breath to fade out, yet short enough that the next 0.85 s inhale does
    // not end and start another one.
    Step(0.6f);
    EXPECT_FALSE(sounds.IsPlaying(Feedback::SOUND_BREATH)) << "stopped at the exhale";
    player->parameters.SetValue(Feedback::PARAM_RELAXATION, 1.0f);

    // Sensing, or out of oxygen, the laboured breath at 0.7 after 1.3 s.
    Oxygen& oxygen = Oxygen::Instance();
    // Two separate causes lead to the same breath. Each row switches one on and the other off, so
    // neither can stand in for the other.
    for (int row = 0; row < 2; ++row)
    {
        SCOPED_TRACE(row == 0 ? "symbols shown" : "out of oxygen");
        player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, row == 0);
        oxygen.useOxygenBottleInThisLevel = row == 1;
        oxygen.currentBottleFillPercentage = row == 1 ? 0.0f : 1.0f;
        feedback.Reset();
        // 0.6 s and six steps of 0.1 s make 1.2 s, just short of the inhale; the 0.15 s further
        // down carry it over 1.3 s.
        Step(0.6f);
        for (int i = 0; i < 6; ++i)
            Step();
        EXPECT_EQ(feedback.breathType, Feedback::BREATH_TYPE_SENSING);
        EXPECT_FLOAT_EQ(feedback.currentInhaleTime, 1.3f);
        EXPECT_FLOAT_EQ(feedback.currentExhaleTime, 0.8f);
        EXPECT_FALSE(sounds.IsPlaying(Feedback::SOUND_BREATH_SENSING)) << "1.2 s of the 1.3 s inhale";
        Step(0.15f);
        ASSERT_TRUE(sounds.IsPlaying(Feedback::SOUND_BREATH_SENSING));
        EXPECT_FLOAT_EQ(Volume(Feedback::SOUND_BREATH_SENSING), 0.7f);
        EXPECT_FALSE(sounds.IsPlaying(Feedback::SOUND_BREATH));
        // Ends the breath and lets its sound fade, otherwise it would still be playing when the
        // second row expects silence.
        feedback.Reset();
        Step(0.6f);
    }
    // The oxygen state is shared beyond this test, so the bottle is put back to unused and full.
    player->parameters.SetValue(PlayerParameters::PARAM_SHOW_RIP_SYMBOLS_ALWAYS, false);
    oxygen.useOxygenBottleInThisLevel = false;
    oxygen.currentBottleFillPercentage = 1.0f;
}

TEST_F(PlayerLoopSoundsTest, APanicBreathGrowsLouderAsTheUnseenEnemyComesNearer)
{
    using Feedback = PlayerConditionFeedback;
    ApplyPlayerSounds(*player, breathing, {{Feedback::SOUND_BREATH_PANIC, SHOT_ID}});
    // The camera at the player looking ahead: an enemy behind it is unseen.
    Camera camera;
    Matrix4 view;
    // The eye is at z = 0.5 looking towards z = 10, so an enemy at negative z is behind the
    // camera.
    view.BuildLookAt(Vector3(0, 1.7f, 0.5f), Vector3(0, 1.7f, 10), Vector3::Y_AXIS);
    camera.SetViewMatrix(view);
    camera.projectionMatrix.BuildPerspective(Math::PI / 2.0f, 1.0f, 0.1f, 100.0f, true);
    CameraManager::Instance().AddCamera(&camera, String("Breath"));
    CameraManager::Instance().PushCameraAndSetActive(&camera, false, 0.0f, 0, 0.0f);
    SphereEnemy enemy;
    // The manager gets the address of a local enemy, so the list has to be cleared before this
    // test returns. The same goes for the camera, which is popped and removed at the end.
    EnemyManager::Instance().activeEnemies.push_back(&enemy);
    Feedback& feedback = *player->conditionFeedback;

    // Half way out to 7 units (no near distance of its class): half the far and half the near times.
    enemy.SetPosition(Vector3(0.0f, 0.0f, -3.5f));
    feedback.Reset();
    Step(0.6f);
    ASSERT_EQ(feedback.breathType, Feedback::BREATH_TYPE_PANIC);
    // The distance of 3.5 out of 7 gives a factor of one half, which puts the inhale midway
    // between its near and far times.
    EXPECT_FLOAT_EQ(feedback.currentInhaleTime, 0.7f);
    EXPECT_FALSE(player->soundController->IsPlaying(Feedback::SOUND_BREATH_PANIC)) << "0.6 s of the 0.7 s inhale";
    Step(0.15f);
    ASSERT_TRUE(player->soundController->IsPlaying(Feedback::SOUND_BREATH_PANIC));
    // One third is the quietest panic breath, and nearness adds up to two thirds more: 1/3 + 2/3 *
    // 0.5 is about 0.667 here.
    EXPECT_NEAR(Volume(Feedback::SOUND_BREATH_PANIC), 1.0f / 3.0f + 2.0f / 3.0f * 0.5f, 1e-5f);

    EnemyManager::Instance().activeEnemies.clear();
    CameraManager::Instance().PopCamera(&camera, false, 0.0f, 0.0f);
    CameraManager::Instance().RemoveCamera(&camera);
}

} // namespace
} // namespace SoundTest
