// The summit boss as heard on the arena's sound project: the strafe loop of
// stage 2 heard far, the scream from the edge of hearing, the hurt voice,
// the recovery and the howl of its wind.
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyStates/EnemyStateSounds.h"
#include "Game/Enemy/EnemyStates/EnemySummitAttackStates.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundEvent.h"
#include "tests/Game/Enemy/SummitArena.h"

#include <gtest/gtest.h>

namespace
{
class SummitBossSoundTest : public SummitArena
{
protected:
    void SetUp() override
    {
        StartSummitSounds();
        boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f), false);
        ASSERT_NE(boss->soundController, nullptr);
        boss->soundController->Activate();
    }
    void Frame()
    {
        boss->soundController->Update(DT);
        SoundTest::SoundFrame(DT);
    }
    static std::vector<SoundKitInstance> Playing(int id) { return Arena::Sounds::Playing("SummitBoss", id); }
    // Instances of the sound whose voice still plays.
    static int Sounding(int id)
    {
        int count = 0;
        for (const SoundKitInstance& instance : Playing(id))
            count += (instance.state & FMOD_EVENT_STATE_PLAYING) ? 1 : 0;
        return count;
    }
    void Frames(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += DT)
        {
            BossFrame(boss);
            Frame();
        }
    }
    // The boss starts a wind blow and runs it into the sub-state, and a few
    // frames more for the sound's instance to load.
    const EnemyWindblowState& BlowInto(EnemyWindblowState::SubState subState)
    {
        boss->stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_WINDBLOW, nullptr);
        BossFrame(boss, 0.0f);
        const auto* wind =
            static_cast<const EnemyWindblowState*>(boss->stateMachine->enemyStates[EnemyStateMachine::STATE_WINDBLOW]);
        for (int frames = 0; wind->subState != subState && frames < 900; ++frames)
        {
            BossFrame(boss);
            Frame();
        }
        Frames(0.2f);
        return *wind;
    }

    RecordingSummitBoss* boss = nullptr;
};

TEST_F(SummitBossSoundTest, Stage2StartsTheStrafeLoopHeardAHundredAwayAndWokenAt130)
{
    boss->SetStage(2);
    Frame();
    const std::vector<SoundKitInstance> strafe = Playing(SummitBoss::SOUND_STRAFE);
    ASSERT_EQ(strafe.size(), 1u);
    EXPECT_FLOAT_EQ(strafe[0].maxDistance, 100.0f);
    SoundEvent* event = boss->soundController->GetSoundEvent(SummitBoss::SOUND_STRAFE);
    ASSERT_NE(event, nullptr);
    EXPECT_FLOAT_EQ(event->activateDistance, 130.0f);
    // It follows the boss.
    boss->SetPosition(Vector3(4.0f, 3.0f, 10.0f));
    BossFrame(boss);
    Frame();
    EXPECT_NEAR(Playing(SummitBoss::SOUND_STRAFE)[0].position.x, 4.0f, 1e-4f);
}

TEST_F(SummitBossSoundTest, AFarScreamSoundsThirtyFromTheListenerTowardsTheBoss)
{
    SoundEngine::Instance().listenerPosition = Vector3::ZERO;
    boss->SetPosition(Vector3(0.0f, 0.0f, 100.0f));
    boss->OnScriptMessage(String("scream"));
    const SoundEvent* scream = boss->soundController->GetSoundEvent(SummitBoss::SOUND_SCREAM);
    ASSERT_NE(scream, nullptr);
    EXPECT_NEAR(scream->position.z, 30.0f, 1e-3f);
    EXPECT_NEAR(scream->position.x, 0.0f, 1e-3f);
    EXPECT_EQ(boss->GetPosition(), Vector3(0.0f, 0.0f, 100.0f)) << "put back";
}

TEST_F(SummitBossSoundTest, AHitInStage2SoundsHurtAndTheRecoveryItsStop)
{
    boss->SetStage(2);
    boss->Hit(0.1f, 0.1f, boss->GetPosition(), GhostEntity::HITTYPE_RANGED, 0.0f, false);
    Frame();
    EXPECT_EQ(Playing(SummitBoss::SOUND_HURT).size(), 1u);
    boss->SetStage(4);
    boss->AdvanceBossState();
    Frame();
    EXPECT_EQ(Playing(SummitBoss::SOUND_RECOVER_STOP).size(), 1u);
}
// The howl loops. Whether the boss cuts its blow short or blows to the end,
// and whether the listener hears it or not, the howl fades out after the
// blow and nothing of it is left; the next blow howls again.
TEST_F(SummitBossSoundTest, TheWindsHowlEndsWithTheBlowHeardOrNotAndTheNextBlowHowlsAgain)
{
    using W = EnemyWindblowState;
    const int howl = EnemyStateSounds::IdOf("en_wind_attack");
    SoundEngine& engine = SoundEngine::Instance();
    const int howlEvent = engine.GetEventUniqueIdFromEventName(Arena::Sounds::Path("SummitBoss", howl).c_str());
    ASSERT_GE(howlEvent, 0);
    const Vector3 near = boss->GetPosition() + Vector3(0.0f, 0.0f, -5.0f);
    struct Case
    {
        const char* what;
        Vector3 listener;
        W::SubState leftIn;
    };
    const Case cases[] = {{"cut short while it sucks in, heard", near, W::SUBSTATE_PREPARE},
                          {"left after the blow, out of hearing", Vector3(0.0f, 0.0f, 300.0f), W::SUBSTATE_FINISHING},
                          {"left after the blow, heard", near, W::SUBSTATE_FINISHING}};
    for (const Case& c : cases)
    {
        engine.SetListenerPosition(c.listener);
        ASSERT_EQ(BlowInto(c.leftIn).subState, c.leftIn) << c.what;
        EXPECT_TRUE(engine.IsSystemIDPlaying(howlEvent)) << c.what << ": it howls";
        EXPECT_EQ(Sounding(howl), c.listener == near ? 1 : 0) << c.what;
        boss->stateMachine->SetState(EnemyStateMachine::STATE_IDLE, nullptr);
        Frames(1.0f);
        EXPECT_EQ(Sounding(howl), c.listener == near ? 1 : 0) << c.what << ": a fade, not a cut";
        Frames(W::SOUND_FADE_TIME - 1.0f + 0.2f);
        EXPECT_FALSE(engine.IsSystemIDPlaying(howlEvent)) << c.what << ": the howl faded and ended";
        EXPECT_EQ(Sounding(howl), 0) << c.what;
        engine.SetListenerPosition(near);
        Frames(0.2f);
        EXPECT_EQ(Sounding(howl), 0) << c.what << ": nothing wakes near the listener";
    }
    ASSERT_EQ(BlowInto(W::SUBSTATE_PREPARE).subState, W::SUBSTATE_PREPARE);
    EXPECT_EQ(Sounding(howl), 1) << "the next blow howls again";
}
} // namespace
