// What the shadow boss and its leaps play on the test sound project, each
// sound of the boss's preset alone on an event: a weak spot's death, a
// barrier that holds, a stomp, the stun's start and end, the roar, the leap
// and the landing.
#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyStates/EnemyJumpState.h"
#include "Game/Enemy/EnemyStates/EnemyQuickMeleeState.h"
#include "Game/Enemy/ShadowBoss.h"
#include "Library/AnimationSystem/AnimationSyncPoint.h"
#include "tests/Game/Enemy/ShadowBossFixture.h"
#include "tests/Library/Sound/SoundFixture.h"

#include <functional>
#include <optional>

namespace
{
using namespace SoundTest;
using M = EnemyStateMachine;
using J = EnemyJumpState;

// The event that the presets in these tests give to a sound of the boss. Its instances are
// counted, so a sound that plays shows as one more instance.
constexpr const char* SHOT_SOUND = "ZAV_01/Sfx/World/shot";

// Runs the boss with the test sound engine. Voiced gives it a preset in which one of its sounds
// has an event; a test counts that event's instances, makes the boss act, runs a sound frame and
// counts again. As the other sounds have no event, a rise in the count tells which sound was
// played.
class ShadowBossSoundTest : public ShadowArena
{
protected:
    ShadowBossSoundTest() { EXPECT_TRUE(StartTestSoundEngine(disc, sound)); }
    // The bosses go first, as their sound controllers have to be gone before the engine they play
    // on is stopped.
    ~ShadowBossSoundTest() override
    {
        made.clear();
        StopTestSoundEngine(sound);
    }
    // The boss with only the sound on the shot event, near the listener.
    ObservedShadowBoss* Voiced(int only)
    {
        ObservedShadowBoss* boss = Boss(Vector3(0.0f, 0.0f, 3.0f));
        SoundSettingPreset preset = ShadowBossKit::Preset(SHOT_ID, only);
        boss->soundController->ApplySoundSetting(&preset);
        boss->soundController->Activate();
        return boss;
    }
    // The boss leaping, with the leap's time running out.
    void EndOfLeap(ShadowBoss* boss, J::SubState leap)
    {
        boss->currentStage = 3;
        // SetState just asks for the jump state and Apply carries the request out. The sub-state
        // and its timer are written after that, so that entering the state cannot overwrite them.
        boss->stateMachine->SetState(M::STATE_JUMP, nullptr);
        Apply(boss);
        J& jump = JumpOf(boss);
        jump.subState = leap;
        jump.subStateTimer = 0.01f;
    }

    TempFolder disc;
    std::optional<ScopedSoundEngine> sound;
};

TEST_F(ShadowBossSoundTest, EachEventOfTheFightPlaysItsOwnSound)
{
    struct Case
    {
        const char* name;
        int sound;
        std::function<void(ObservedShadowBoss*)> act;
    };
    const Case cases[] = {
        {"a weak spot dies", ShadowBoss::SOUND_WEAKSPOT_DESTROYED,
         [](ObservedShadowBoss* boss) { boss->weakSpots[0]->Kill(false); }},
        {"a barrier holds", ShadowBoss::SOUND_BARRIER_HIT,
         [this](ObservedShadowBoss* boss)
         {
             AddBarrier(boss, 0, boss->GetPosition() + Vector3(0.0f, 0.0f, 1.2f), 2);
             boss->CheckRunIntoBarrier();
         }},
        {"a stomp", ShadowBoss::SOUND_STOMP, [](ObservedShadowBoss* boss) { boss->HandleStomp(); }},
        {"the stun starts", ShadowBoss::SOUND_STUN_STARTED,
         [](ObservedShadowBoss* boss) { boss->StunEnemy(ShadowBoss::STUN_TIME, false); }},
        {"the stun ends", ShadowBoss::SOUND_STUN_ENDED,
         [this](ObservedShadowBoss* boss)
         {
             boss->currentStage = 2;
             boss->isStunned = true;
             // The boss was in its hit state a frame ago and is not in it now, which is how the
             // frame below finds the stun to be over.
             boss->wasInHitState = true;
             BossFrame(boss, 0.0f);
         }},
        {"the quick swipe", EnemyQuickMeleeState::SOUND_QUICKMELEE,
         [this](ObservedShadowBoss* boss)
         {
             // A barrier still standing keeps it in the first stage, standing.
             AddBarrier(boss, 0, boss->GetPosition() + Vector3(10.0f, 0.0f, 10.0f));
             boss->currentState = ShadowBoss::STATE2_STUNNED;
             boss->stateMachine->SetState(M::STATE_IDLE, nullptr);
             Apply(boss);
             boss->playerInsideTestDistance = true;
             PlacePlayer(boss->GetPosition() + Vector3(0.0f, 0.0f, 0.8f));
             // The player stood 1 m ahead last frame and stands 0.8 m ahead now, so he counts as
             // walking at the boss.
             player->positionLastFrame = boss->GetPosition() + Vector3(0.0f, 0.0f, 1.0f);
             BossFrame(boss, 0.0f);
             Apply(boss);
             EXPECT_EQ(boss->GetCurrentState(), M::STATE_QUICK_MELEE);
         }},
        {"the roar after a hit in the air", J::SOUND_ROAR,
         [this](ObservedShadowBoss* boss)
         {
             EndOfLeap(boss, J::SUBSTATE_JUMP_LEFT);
             JumpOf(boss).hitInMidAir = true;
             SeedForDraw(0.5f, 1.0f);
             Frame(boss);
         }},
        {"a leap", J::SOUND_JUMP_START,
         [this](ObservedShadowBoss* boss)
         {
             EndOfLeap(boss, J::SUBSTATE_JUMP_RIGHT);
             SeedForDraw(0.0f, 0.25f);
             Frame(boss);
         }},
        {"the landing", J::SOUND_JUMP_LAND,
         [this](ObservedShadowBoss* boss)
         {
             EndOfLeap(boss, J::SUBSTATE_JUMP_RIGHT);
             // Half a frame above the landing time: a step of DT takes the timer to half a frame
             // below it, so the crossing falls in this one frame.
             JumpOf(boss).subStateTimer = J::LANDING_TIME + 0.5f * DT;
             Frame(boss);
         }},
    };
    for (const Case& c : cases)
    {
        PlacePlayer(Vector3(6.0f, 0.0f, 3.0f));
        ObservedShadowBoss* boss = Voiced(c.sound);
        SoundFrame();
        const int before = SoundKitHost::InstanceCount(SHOT_SOUND);
        c.act(boss);
        SoundFrame();
        // Exactly one more than before the act: a sound that plays twice fails here as well as one
        // that does not play.
        EXPECT_EQ(SoundKitHost::InstanceCount(SHOT_SOUND), before + 1) << c.name;
        made.clear();
        barriers.clear();
        // The sound runs out before the next case.
        for (int frame = 0; frame < 20; ++frame)
            SoundFrame();
    }
}

TEST_F(ShadowBossSoundTest, ABarrierThatBreaksMakesNoSound)
{
    ObservedShadowBoss* boss = Voiced(ShadowBoss::SOUND_BARRIER_HIT);
    AddBarrier(boss, 0, boss->GetPosition() + Vector3(0.0f, 0.0f, 1.2f));
    SoundFrame();
    const int before = SoundKitHost::InstanceCount(SHOT_SOUND);
    // The barrier added above breaks at its first hit. The true result shows that it was struck,
    // so the silence is not for want of contact.
    EXPECT_TRUE(boss->CheckRunIntoBarrier());
    SoundFrame();
    EXPECT_EQ(SoundKitHost::InstanceCount(SHOT_SOUND), before);
}
} // namespace
