// The monk's own decisions: its lean and wobble, which attack it starts, how
// it answers hits, and what reading it resets.
#include "Game/Enemy/Monk.h"

#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyStates/EnemyMonkAttackStates.h"
#include "Game/Enemy/MonkRangedWeapon.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MonkTests
{
using M = EnemyStateMachine;

// The helpers build the preconditions the decision code reads, and the tests then write private
// fields directly. Writing stateMachine->currentState skips the transition, so nothing of the
// state's entry runs. Several tests therefore put the machine back to STATE_IDLE once a case is
// checked, so that a forced state does not outlive its case.
class MonkTest : public EnemyArena
{
protected:
    // A monk at the distance in front of the player (the player looks down +z at it).
    Monk* MonkAt(float distance)
    {
        Monk* monk = Spawn<Monk>(Vector3(0.0f, 0.0f, distance));
        // The constructor draws the first attack at random, so it is pinned here. Otherwise a test
        // that expects a shot would get a drive-by on some seeds.
        monk->nextAttack = M::STATE_SHOOT;
        return monk;
    }
    static EnemyRangedAttackBaseState& Attack(Monk* monk, M::State which)
    {
        // The cast is unchecked: it holds only for states whose implementation derives from
        // EnemyRangedAttackBaseState. The fixture asks for STATE_SHOOT and STATE_DRIVEBY alone.
        return *static_cast<EnemyRangedAttackBaseState*>(monk->stateMachine->GetStateImplementation(which));
    }
    // Both attacks may start as far as sight goes.
    static void SeenLongEnough(Monk* monk)
    {
        // The tests ask for a decision without running the frames in which sight of the player
        // would build up, so the timers are filled by hand. Leaving this call out is how other
        // cases say "cannot shoot" or "cannot rush".
        Attack(monk, M::STATE_SHOOT).visibleTimer = 1.0f;
        Attack(monk, M::STATE_DRIVEBY).visibleTimer = 1.0f;
    }
};

// The cases fit 4 degrees of lean for each metre per second, capped at 20: a speed of 2 gives 8, 5
// gives exactly 20, and 9 stays at 20. The lean eases towards its goal, which is why it is
// compared only after 20 frames.
TEST_F(MonkTest, TheLeanFollowsTheSpeedUpToTwentyDegrees)
{
    struct Case
    {
        float speed;
        float degrees;
    };
    for (const Case c : {Case{5.0f, 20.0f}, Case{9.0f, 20.0f}, Case{2.0f, 8.0f}, Case{0.0f, 0.0f}})
    {
        Monk* monk = MonkAt(10.0f);
        // With the pause set, the speed written on the next line stays the input of the lean
        // through all 20 frames, instead of being replaced by the monk's own movement.
        monk->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        monk->movementPerSecond = Vector3(c.speed, 0.0f, 0.0f);
        for (int frame = 0; frame < 20; ++frame)
            monk->Update(DT);
        EXPECT_NEAR(monk->leanAmount.GetValue(), c.degrees * Math::DEG_TO_RAD, 1e-5f) << c.speed;
        if (c.speed > 0.0f)
        {
            // The angle runs from +z towards +x, so a monk moving along +x leans at a quarter
            // turn. A standing monk has no direction of movement, so its angle is left unchecked.
            EXPECT_NEAR(monk->leanAngle.GetValue(), Math::HALF_PI, 1e-5f) << "leaning towards +x";
        }
    }
}

// The drift needs three things at once: a state other than the attacks and death, the active
// status and the enabled status. Each case after the first takes away just one of them, so a
// failure names the condition that broke.
TEST_F(MonkTest, TheWobbleStopsWhileAttackingOrDyingAndForAnIdleOrDisabledMonk)
{
    struct Case
    {
        const char* name;
        M::State running;
        bool active;
        bool enabled;
        bool drifts;
    };
    const Case cases[] = {
        {"moving", M::STATE_HOLD_DISTANCE, true, true, true}, {"shooting", M::STATE_SHOOT, true, true, false},
        {"rushing", M::STATE_DRIVEBY, true, true, false},     {"dying", M::STATE_DEATH, true, true, false},
        {"inactive", M::STATE_IDLE, false, true, false},      {"disabled", M::STATE_IDLE, true, false, false},
    };
    for (const Case& c : cases)
    {
        Monk* monk = MonkAt(10.0f);
        monk->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        if (!c.active)
            monk->ClearStatus(GameElement::STATUS_ACTIVE, false);
        if (!c.enabled)
            monk->ClearStatus(GameElement::STATUS_ENABLED, false);
        monk->stateMachine->currentState = c.running;
        // Starting at 1 s, the half-second update evaluates the waves at 1.5 s. There the x wave
        // is 0.7 * sin(1.5), about 0.70, which moves a drifting monk some 0.35 m, far above the
        // tolerance of the comparison.
        monk->flyOffsetTimer = 1.0f;
        const Vector3 before = monk->GetPosition();
        monk->Update(0.5f);
        EXPECT_EQ(!monk->GetPosition().Equals(before, 1e-6f), c.drifts) << c.name;
        monk->stateMachine->currentState = M::STATE_IDLE;
    }
}

// The drift on each axis its own sine: amplitudes 0.7, 0.3 and 0.7, rates 1,
// 1.2 and 0.9, phases 0, 0.3 and 0.2; the monk moves by it times the frame.
TEST_F(MonkTest, TheWobbleDriftsOnEachAxisByItsOwnSine)
{
    // The two start times give both signs of every wave. At 1.5 s the drift is about (0.70, 0.26,
    // 0.70), at 4.5 s about (-0.68, -0.17, -0.63), so a lost sign or a wrong phase shows in at
    // least one pass.
    for (const float timer : {1.0f, 4.0f})
    {
        Monk* monk = MonkAt(10.0f);
        monk->parameters->SetValue(ENEMY_PARAM_PAUSE, true);
        monk->stateMachine->currentState = M::STATE_HOLD_DISTANCE;
        monk->flyOffsetTimer = timer;
        const Vector3 before = monk->GetPosition();
        monk->Update(0.5f);
        // The timer advances before the sines are taken, so the expected drift uses the time at
        // the end of the frame, not at its start.
        const float t = timer + 0.5f;
        const Vector3 drift(0.7f * std::sin(t), 0.3f * std::sin(1.2f * t + 0.3f), 0.7f * std::sin(0.9f * t + 0.2f));
        EXPECT_TRUE(monk->flyOffset.Equals(drift, 1e-5f)) << timer;
        // The drift is a speed: 0.70 on x over half a second moves the monk 0.35 m. The position
        // is compared on x and z, while the wave on y is checked through flyOffset.
        const Vector3 moved = monk->GetPosition() - before;
        EXPECT_NEAR(moved.x, drift.x * 0.5f, 1e-4f) << timer;
        EXPECT_NEAR(moved.z, drift.z * 0.5f, 1e-4f) << timer;
        monk->stateMachine->currentState = M::STATE_IDLE;
    }
}

// At 3.4 m a possible rush comes first, even though MonkAt has set the next attack to a shot.
// Without it, another monk that is shooting or rushing makes this one hold its distance, and only
// with no such monk does it move closer.
TEST_F(MonkTest, NearThePlayerItRushesIfItCanElseWaitsForTheOtherAttackerOrApproaches)
{
    struct Case
    {
        const char* name;
        bool canRush;
        M::State otherDoing;
        M::State requested;
    };
    const Case cases[] = {
        {"rush", true, M::STATE_IDLE, M::STATE_DRIVEBY},
        {"another shoots", false, M::STATE_SHOOT, M::STATE_HOLD_DISTANCE},
        {"another rushes", false, M::STATE_DRIVEBY, M::STATE_HOLD_DISTANCE},
        {"alone", false, M::STATE_IDLE, M::STATE_MOVE_DIRECT},
    };
    for (const Case& c : cases)
    {
        Monk* monk = MonkAt(3.4f);
        Monk* other = Spawn<Monk>(Vector3(8.0f, 0.0f, 8.0f));
        // The other monk counts as an attacker through its current state alone. It does not have
        // to run the attack, so forcing the state is enough.
        other->stateMachine->currentState = c.otherDoing;
        Activate({monk, other});
        if (c.canRush)
            SeenLongEnough(monk);
        monk->stateMachine->currentState = M::STATE_HOLD_DISTANCE;
        // The result is true for all four cases, also where the monk merely waits or approaches.
        // It tells that something was requested, not that an attack began.
        EXPECT_TRUE(monk->CheckStartAttack());
        EXPECT_EQ(monk->stateMachine->nextState, c.requested) << c.name;
        // The monk is already in STATE_HOLD_DISTANCE, so asking for that same state has an effect
        // only with the restart flag. The requests for a different state go without it.
        EXPECT_EQ(monk->stateMachine->restartIfNecessary, c.requested == M::STATE_HOLD_DISTANCE) << c.name;
        if (c.requested == M::STATE_HOLD_DISTANCE)
        {
            // The switch info is held by its base type. The checked cast proves that the request
            // carries the hold-distance kind, whose type then has to name the attack zone.
            const auto* info = dynamic_cast<const EnemyHoldDistanceSwitchInfo*>(monk->stateMachine->nextSwitchInfo);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->holdDistanceType, EnemyHoldDistanceSwitchInfo::TYPE_ATTACK_ZONE);
        }
        other->stateMachine->currentState = M::STATE_IDLE;
    }
}

// The return value and the request are separate answers. In the last case the monk is told to move
// closer and the function still returns false, so the caller goes on asking on later frames until
// an attack or a hold is possible.
TEST_F(MonkTest, InTheHitZoneOnlyAStartedAttackOrKeepingTheDistanceEndsTheSearch)
{
    struct Case
    {
        const char* name;
        bool seen;
        bool canHold;
        bool advanced;
        M::State requested;
    };
    const Case cases[] = {
        {"shoots", true, true, true, M::STATE_SHOOT},
        {"cannot shoot, keeps its distance", false, true, true, M::STATE_HOLD_DISTANCE},
        {"cannot shoot nor hold: asked again", false, false, false, M::STATE_MOVE_DIRECT},
    };
    for (const Case& c : cases)
    {
        Monk* monk = MonkAt(8.0f);
        Activate({monk});
        if (c.seen)
            SeenLongEnough(monk);
        // Switching off the state's implementation is how a case makes holding impossible. The
        // decision has to look at this flag before it requests the state, even though the monk is
        // currently in it.
        monk->stateMachine->GetStateImplementation(M::STATE_HOLD_DISTANCE)->enabled = c.canHold;
        monk->stateMachine->currentState = M::STATE_HOLD_DISTANCE;
        EXPECT_EQ(monk->CheckAdvanceToHitZone(), c.advanced) << c.name;
        EXPECT_EQ(monk->stateMachine->nextState, c.requested) << c.name;
    }
}

// The constructor makes the draw: the lower half of the range gives a drive-by, the upper half a
// shot. Once an attack has started, nextAttack is a shot again, so at 8 m the second attack shoots
// although sight would allow both.
TEST_F(MonkTest, OnlyTheFirstAttackMayBeADrivebyByChanceLaterOnesShootUnlessThePlayerIsClose)
{
    SeedForDraw(0.0f, 0.5f);
    EXPECT_EQ(Monk().nextAttack, M::STATE_DRIVEBY);
    SeedForDraw(0.5f, 1.0f);
    EXPECT_EQ(Monk().nextAttack, M::STATE_SHOOT);

    Monk* rusher = MonkAt(8.0f);
    rusher->nextAttack = M::STATE_DRIVEBY;
    Activate({rusher});
    SeenLongEnough(rusher);
    ASSERT_TRUE(rusher->CheckStartAttack());
    EXPECT_EQ(rusher->stateMachine->nextState, M::STATE_DRIVEBY);
    EXPECT_EQ(rusher->nextAttack, M::STATE_SHOOT);
    EXPECT_EQ(rusher->attackCounter, 1);
    // The first request is cleared by hand, as no frame runs to carry it out. The second call then
    // shows its own choice rather than the drive-by left over from the first.
    rusher->stateMachine->nextState = M::STATE_IDLE;
    ASSERT_TRUE(rusher->CheckStartAttack());
    EXPECT_EQ(rusher->stateMachine->nextState, M::STATE_SHOOT);
    EXPECT_EQ(rusher->attackCounter, 2);
}

// Damage taken of 0.35 is enough to strike back and 0.3 is not. The 0.1 handed to OnHit does not
// count towards it, or the light hit would reach 0.4 and cause a rush too.
TEST_F(MonkTest, AHitDuringTheDrivebyOnlyShowsParticlesAndADamagedMonkStrikesBackOrFades)
{
    struct Case
    {
        const char* name;
        M::State running;
        float taken;
        bool canRush;
        M::State requested;
    };
    const Case cases[] = {
        {"rushing", M::STATE_DRIVEBY, 0.5f, true, M::STATE_IDLE},
        {"damaged, strikes back", M::STATE_HOLD_DISTANCE, 0.35f, true, M::STATE_DRIVEBY},
        {"damaged, cannot rush", M::STATE_HOLD_DISTANCE, 0.35f, false, M::STATE_HIT},
        {"light hit", M::STATE_HOLD_DISTANCE, 0.3f, true, M::STATE_HIT},
    };
    for (const Case& c : cases)
    {
        Monk* monk = MonkAt(5.0f);
        Activate({monk});
        if (c.canRush)
            SeenLongEnough(monk);
        monk->stateMachine->currentState = c.running;
        monk->stateMachine->nextState = M::STATE_IDLE;
        monk->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, c.taken);
        monk->OnHit(GhostEntity::HITTYPE_RANGED, 0.1f, 1.0f, monk->GetPosition());
        EXPECT_EQ(monk->stateMachine->nextState, c.requested) << c.name;
        // Striking back uses up the damage taken and sets it to zero. A monk that cannot rush
        // keeps its 0.35 through the hit reaction, and that remainder is what makes
        // CheckAfterHitAction choose the fade further down.
        EXPECT_EQ(monk->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN) == 0.0f, c.requested == M::STATE_DRIVEBY)
            << c.name;
        monk->stateMachine->currentState = M::STATE_IDLE;
    }
    // After the hit reaction a damaged monk leaves.
    Monk* monk = MonkAt(5.0f);
    monk->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.35f);
    EXPECT_TRUE(monk->CheckAfterHitAction());
    EXPECT_EQ(monk->stateMachine->nextState, M::STATE_FADE);
}

// A melee blow sprays the hit particles only where the monk answers it
// itself: during its rush, or as it strikes back; an ordinary hit reaction
// to a blow has none.
TEST_F(MonkTest, ARushingOrStrikingBackMonkSpraysTheHitParticlesAnOrdinaryBlowNot)
{
    using MPSE = MultiParticleSystemEffects;
    // The cast is created only if no one else has, and only a cast made here is destroyed at the
    // end. It has to exist before the effects are initialised, and the effects are shut down
    // before it goes.
    const bool ownCast = CastManager::Instance().GetCast(String("Effects")) == nullptr;
    if (ownCast)
        CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
    MPSE::Instance().Init();
    FastParticleSystem* system = MPSE::Instance().GetParticleSystem(MPSE::EFFECT_ENEMY_HIT, 0)->GetParticleSystem();
    system->numParticles = 64;
    // A constant life of 10 s keeps every sprayed particle alive until it is counted, and room for
    // 64 leaves the expected 10 well below the limit.
    system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
    Color colors[4];
    struct Case
    {
        const char* name;
        M::State running;
        float taken;
        bool sprays;
    };
    const Case cases[] = {
        {"rushing", M::STATE_DRIVEBY, 0.0f, true},
        {"damaged, strikes back", M::STATE_HOLD_DISTANCE, 0.35f, true},
        {"light blow", M::STATE_HOLD_DISTANCE, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        // Creating the system anew for each case starts the count at zero. The last case expects
        // no particles, and those of the first two would otherwise still be living.
        system->Create(String(), colors, 0.1f, 0.1f);
        system->emitterSpeed = 4.0f;
        Monk* monk = MonkAt(5.0f);
        Activate({monk});
        SeenLongEnough(monk);
        monk->stateMachine->currentState = c.running;
        monk->stateMachine->nextState = M::STATE_IDLE;
        monk->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, c.taken);
        monk->OnHit(GhostEntity::HITTYPE_MELEE, 0.5f, 1.0f, monk->GetPosition() + Vector3(1, 1, 0));
        EXPECT_EQ(system->CountLiveParticles(), c.sprays ? 10u : 0u) << c.name;
        monk->stateMachine->currentState = M::STATE_IDLE;
    }
    MPSE::Instance().Exit();
    if (ownCast)
        CastManager::Instance().DestroyCast(String("Effects"));
}

// Striking back, the monk cries out where it stands; an ordinary hit does not.
TEST_F(MonkTest, AMonkStrikingBackCriesOutWhereItStands)
{
    StartSounds();
    for (const float taken : {0.0f, 0.35f})
    {
        // The position depends on the damage: the unhurt monk stands at z = 5, the damaged one at
        // z = 8.5. A cry played at a fixed place or at the earlier monk would therefore fail the
        // position check.
        Monk* monk = MonkAt(5.0f + taken * 10.0f);
        monk->soundController->Activate();
        Activate({monk});
        SeenLongEnough(monk);
        monk->stateMachine->currentState = M::STATE_HOLD_DISTANCE;
        monk->stateMachine->nextState = M::STATE_IDLE;
        monk->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, taken);
        monk->OnHit(GhostEntity::HITTYPE_MELEE, 0.1f, 1.0f, monk->GetPosition());
        // The playing sounds are read after one sound frame, so that a cry requested in OnHit has
        // been taken up.
        SoundTest::SoundFrame(DT);
        const std::vector<SoundKitInstance> cries = Arena::Sounds::Playing("Monk1", Monk::SOUND_STRIKE_BACK);
        ASSERT_EQ(cries.size(), taken > 0.0f ? 1u : 0u) << taken;
        if (!cries.empty())
        {
            EXPECT_NEAR(cries[0].position.z, monk->GetPosition().z, 1e-4f);
            EXPECT_FLOAT_EQ(cries[0].volume, 1.0f);
        }
        monk->stateMachine->currentState = M::STATE_IDLE;
    }
}

TEST_F(MonkTest, ReadingItDrawsTheWobblePhaseAndItsSaveDataResetsTheWeapon)
{
    Monk* monk = MonkAt(6.0f);
    SerializationTest::StringFile written;
    {
        AsciiSerializer writer(&written, true);
        monk->Serialize(&writer, "monk");
    }
    EXPECT_NE(written.text.find("[Monk] \"monk\""), std::string::npos) << written.text;
    // The phase is drawn at random on every read, so one pass could hit the range by luck. The
    // timer is set to -1 beforehand, outside the range of 0 to 5, so a read that draws nothing
    // fails.
    for (int read = 0; read < 5; ++read)
    {
        monk->flyOffsetTimer = -1.0f;
        SerializationTest::StringFile source(written.text);
        AsciiSerializer reader(&source, false);
        {
            ScopedReportCapture quiet;
            monk->Serialize(&reader, "monk");
        }
        EXPECT_GE(monk->flyOffsetTimer, 0.0f);
        EXPECT_LE(monk->flyOffsetTimer, 5.0f);
    }
    ASSERT_NE(monk->rangedWeapon, nullptr);
    EXPECT_EQ(monk->GetRangedWeapon(), monk->rangedWeapon);

    SerializationTest::StringFile saved;
    {
        AsciiSerializer writer(&saved, true);
        monk->SerializeSaveData(&writer, "monk");
    }
    // The flags are raised only after the save data is written, so their being false afterwards is
    // the work of the reading pass.
    monk->rangedWeapon->shot.addedTrailParticles = true;
    monk->rangedWeapon->shot.addedHitParticles = true;
    SerializationTest::StringFile source(saved.text);
    AsciiSerializer reader(&source, false);
    monk->SerializeSaveData(&reader, "monk");
    EXPECT_FALSE(monk->rangedWeapon->shot.addedTrailParticles);
    EXPECT_FALSE(monk->rangedWeapon->shot.addedHitParticles);
    EXPECT_TRUE(monk->IsUsingSaveData());
    EXPECT_STREQ(monk->GetClassName(), "Monk");
}
} // namespace MonkTests
