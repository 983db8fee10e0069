/*
 * Drives the enemy fade and teleport states through a real state machine and checks timing,
 * visibility, particles and landing spots. A test places the player and the enemy, enters a state
 * with a heap-allocated switch record, steps time with explicit frames and then reads the state's
 * own fields. State changes are requests: `nextState` holds them until a frame carries them out,
 * which is why frames of zero length appear after `SetState`. The two states feed each other,
 * since a fade-out may request a teleport and a teleport ends by requesting a fade-in. Enemy
 * manager, enemy settings and particle effects are singletons, so what a test puts into them
 * outlives the enemy.
 */
#include "Game/Enemy/EnemyStates/EnemyFadeState.h"
#include "Game/Enemy/EnemyStates/EnemyIdleState.h"

#include "Game/Enemy/EnemyClassParameters.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/ColbinWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Anim = EnemyAnimationController;
using MPSE = MultiParticleSystemEffects;

// Keeps the game events it hears, with the state the enemy had asked for by then.
class HearingEnemy : public DecidingEnemy
{
public:
    void OnEvent(const GameEvent& event) override
    {
        heard.push_back(event.type);
        // Read before the base handler runs, so the entry shows what was requested at the moment
        // of the event and not what handling it led to. Both vectors grow together, so equal
        // indices belong to the same event.
        requestedWhenHeard.push_back(stateMachine->nextState);
        DecidingEnemy::OnEvent(event);
    }
    // Only counts; the inherited handler is not called from here.
    void OnTeleportFinish() override { ++teleportsFinished; }
    std::vector<GameEvent::Type> heard;
    std::vector<EnemyStateMachine::State> requestedWhenHeard;
    int teleportsFinished = 0;
};

class EnemyFadeStateTest : public EnemyStateFixture
{
protected:
    // The base fixture comes first because the enemy it leaves behind is given its radii at the
    // end.
    void SetUp() override
    {
        EnemyStateFixture::SetUp();
        // The cast may already exist in the singleton. It is created only when absent, and
        // `ownCast` records that, so `TearDown` destroys nothing it did not create.
        if (CastManager::Instance().GetCast(String("Effects")) == nullptr)
        {
            CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
            ownCast = true;
        }
        effects.Init();
        // A fade holds five particle systems, so indices 0 to 4 are prepared for both directions
        // before any state asks for them.
        for (const MPSE::Effects effect : {MPSE::EFFECT_ENEMY_TELEPORT_IN, MPSE::EFFECT_ENEMY_TELEPORT_OUT})
            for (unsigned i = 0; i < 5; ++i)
                Prepare(effect, i);
        enemy->SetRadii(50.0f, 50.0f);
    }
    // Undoes `SetUp` in reverse: the enemy, whose fade state holds pointers to the particle
    // elements, goes before the effects, and the effects before their cast.
    void TearDown() override
    {
        enemy.reset();
        effects.Exit();
        if (ownCast)
            CastManager::Instance().DestroyCast(String("Effects"));
        EnemyStateFixture::TearDown();
    }
    // Gives one system 16 particles that live for 10 seconds, longer than the fade tests run, so a
    // live count of zero means that nothing was emitted. It returns void because `ASSERT_NE` needs
    // that in order to leave the function.
    static void Prepare(MPSE::Effects effect, unsigned i)
    {
        GeParticleSystem* element = MPSE::Instance().GetParticleSystem(effect, i);
        ASSERT_NE(element, nullptr);
        FastParticleSystem* system = element->GetParticleSystem();
        system->numParticles = 16;
        system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
        Color colors[4];
        system->Create(String(), colors, 0.1f, 0.1f);
    }
    // The cast drops const only to reach the getter; the particles are merely counted.
    static unsigned Live(const GeParticleSystem* element)
    {
        return const_cast<GeParticleSystem*>(element)->GetParticleSystem()->CountLiveParticles();
    }
    // Enters the fade state with the teleport animations switched on. Tests of the path without
    // them must build their own record. The record is handed over with the state change and not
    // deleted here.
    EnemyFadeState& Fade(FadeOption mode, bool teleport = false)
    {
        auto* info = new EnemyFadeSwitchInfo;
        info->fademode = mode;
        info->teleportOnFadeOut = teleport;
        info->useTeleportAnim = true;
        return Enter<EnemyFadeState>(M::STATE_FADE, info);
    }

    MPSE& effects = MPSE::Instance();
    bool ownCast = false;
};

// Covers both flags that bypass the animation: the suppressing one, which applies to fade-out as
// well as fade-in, and the one for the first appearance.
TEST_F(EnemyFadeStateTest, SuppressedOrFirstAppearancesAreInstantAndTheFirstIsUsedUp)
{
    struct Case
    {
        const char* name;
        EnemyParameter flag;
        FadeOption mode;
    };
    const Case cases[] = {
        {"suppressed fade-out", ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, FADE_OUT},
        {"suppressed fade-in", ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT, FADE_IN_ATTACK},
        {"first appearance", ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR, FADE_IN},
    };
    for (const Case& c : cases)
    {
        // A new enemy for each case, since the move counter must read exactly 1 and a flag left
        // from the previous case would decide the next one.
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->parameters->SetValue(c.flag, true);
        Place(Vector3(5, 0, 0), Vector3::ZERO);
        auto& fade = Fade(c.mode);
        EXPECT_EQ(fade.currentState, EnemyFadeState::STATE_INSTANT_FADE) << c.name;
        EXPECT_FLOAT_EQ(enemy->fader.GetValue(), 1.0f) << c.name;
        EXPECT_TRUE(enemy->fadedIn) << c.name;
        EXPECT_EQ(enemy->startMoves, 1) << c.name;
        // The first-appearance flag reads false after entry in all three cases, while the
        // suppressing flag must survive because it also applies to later fades.
        EXPECT_FALSE(enemy->parameters->GetBool(ENEMY_PARAM_NO_TELEPORT_ON_FIRST_APPEAR)) << c.name;
        EXPECT_EQ(enemy->parameters->GetBool(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT),
                  c.flag == ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT);
    }
}

TEST_F(EnemyFadeStateTest, AnInstantFadeInShowsTheEnemyAndLetsItMoveThatFrame)
{
    enemy->parameters->SetValue(ENEMY_PARAM_FADEIN_INSTANTLY, true);
    // Starts at a value other than zero, so the zero expected below proves that the fade-in reset
    // it.
    enemy->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, 0.4f);
    Place(Vector3(5, 0, 0), Vector3::ZERO);
    auto& fade = Fade(FADE_IN);
    EXPECT_EQ(fade.currentState, EnemyFadeState::STATE_FINISHED);
    EXPECT_FLOAT_EQ(enemy->fader.GetValue(), 1.0f);
    EXPECT_GE(enemy->startMoves, 1);
    EXPECT_FLOAT_EQ(enemy->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN), 0.0f);
    // The enemy stands at zero, so the player's position is also the direction to him. Comparing
    // through the angle difference keeps two equal headings a full turn apart from failing.
    EXPECT_NEAR(Math::GetAngleDifference(enemy->GetOrientationAngleY(), Math::GetAngleY(Vector3(5, 0, 0))), 0.0f,
                1e-4f);
}

TEST_F(EnemyFadeStateTest, AFadingAttackerHandsTheAttackOverOnEntry)
{
    // Lives on the stack while the manager keeps a bare pointer to it, so the list has to be
    // emptied before the test returns.
    DecidingEnemy other;
    EnemyManager& manager = EnemyManager::Instance();
    manager.activeEnemies = {enemy.get(), &other};
    manager.activeEnemy = enemy.get();
    enemy->forcedActiveEnemy = false;
    Show();
    enemy->fadedIn = true;
    Place(Vector3(5, 0, 0), Vector3::ZERO);
    // This only asks for the fade-out; the zero-length frame below enters the state, and the
    // attack changes hands during that entry, before any time has passed.
    enemy->FadeOut(true, false, false);
    Frame(0.0f);
    EXPECT_EQ(manager.activeEnemy, &other);
    EXPECT_TRUE(enemy->forcedActiveEnemy);
    EXPECT_FALSE(enemy->fadedIn);
    // Reached even when a check above fails, because EXPECT does not leave the test as ASSERT
    // would. Otherwise later tests would find pointers to destroyed enemies.
    manager.activeEnemies.clear();
    manager.activeEnemy = nullptr;
}

TEST_F(EnemyFadeStateTest, AHitMidFadeIsReportedAndShowsTheEnemyWithinATenth)
{
    Place(Vector3(5, 0, 0), Vector3::ZERO);
    enemy->FadeIn();
    Frame(0.1f);
    ASSERT_EQ(Machine().currentState, M::STATE_FADE);
    // Opened only once the fade is running, so the report found below comes from the change to the
    // hit state.
    ScopedReportCapture reports;
    Machine().SetState(M::STATE_HIT, nullptr);
    Frame(0.0f);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "HIT WHILE FADING!\n"));
    EXPECT_TRUE(enemy->fadedIn);
    // The hit starts a quick fade-in and does not set the value at once: one step of 0.1 must be
    // enough to bring the fader to 1.
    enemy->fader.Update(0.1f);
    EXPECT_FLOAT_EQ(enemy->fader.GetValue(), 1.0f);
}

// Only a hit shows a vanishing enemy again: one whose fade-out has just begun
// (still fully shown, no longer faded in) is brought back; the fade-out's own
// way on to the teleport leaves it hidden.
TEST_F(EnemyFadeStateTest, AHitShowsAVanishingEnemyAgainButTheTeleportAfterTheFadeOutDoesNot)
{
    // Both passes leave the same fade-out at the same moment and differ only in the state
    // requested next, so any difference in the result comes from that state.
    for (const M::State next : {M::STATE_HIT, M::STATE_TELEPORT})
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        // The radii given in `SetUp` belonged to the enemy just replaced, so the new one needs its
        // own.
        enemy->SetRadii(50.0f, 50.0f);
        Show();
        Place(Vector3(5, 0, 0), Vector3::ZERO);
        Fade(FADE_OUT, true);
        ASSERT_FALSE(enemy->fadedIn);
        ASSERT_FLOAT_EQ(enemy->fader.GetValue(), 1.0f) << "the animation plays first";
        ScopedReportCapture reports;
        Machine().SetState(next, next == M::STATE_TELEPORT ? new EnemyTeleportSwitchInfo : nullptr);
        Frame(0.0f);
        const bool hit = next == M::STATE_HIT;
        EXPECT_EQ(reports.Contains(ReportLevel::Error, "HIT WHILE FADING!\n"), hit) << next;
        EXPECT_EQ(enemy->fadedIn, hit) << next;
    }
    // Played through: the fade-out ends hidden in the teleport.
    MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
    enemy->SetRadii(50.0f, 50.0f);
    Show();
    Place(Vector3(5, 0, 0), Vector3::ZERO);
    Fade(FADE_OUT, true);
    // 1.5 seconds in steps of 0.1: enough to get through the animation and the fading, yet short
    // enough that the enemy is still hidden in the teleport when it is checked.
    Frames(0.1f, 15);
    ASSERT_EQ(Machine().currentState, M::STATE_TELEPORT);
    EXPECT_FALSE(enemy->fadedIn);
    // Looks at the value the fader is heading for, so a fade-in that had been started but not yet
    // stepped would be caught too.
    EXPECT_FLOAT_EQ(enemy->fader.GetRequestedValue(), 0.0f);
}

// Follows one fade-out through its phases: the animation for the retreat time less the fade time,
// then the flash and the fading for the fade time, then the request for the teleport.
TEST_F(EnemyFadeStateTest, AFadeOutRunsItsAnimationFlashesThenTeleportsOrWaits)
{
    const float fadeTime = enemy->GetFadeTime();
    const float animation = EnemySettings::Instance().GetClassParameters(enemy.get())->GetFloat(PARAM_RETREAT_TIME);
    Show();
    Place(Vector3(5, 0, 0), Vector3::ZERO);
    auto& fade = Fade(FADE_OUT, true);
    EXPECT_FALSE(fade.fadeIn);
    EXPECT_NEAR(fade.timer, animation - fadeTime, 1e-5f);
    const GeParticleSystem* flash = fade.particles.at(EnemyFadeState::FLASH_SYSTEM);
    // The extra 0.01 carries the timer clearly past zero despite rounding. The fader is already at
    // 0 when the fading phase begins: the enemy vanishes at once and the phase only lets the flash
    // play.
    Frame(animation - fadeTime + 0.01f);
    EXPECT_EQ(fade.currentState, EnemyFadeState::STATE_FADING);
    EXPECT_FLOAT_EQ(enemy->fader.GetValue(), 0.0f);
    EXPECT_GT(Live(flash), 0u) << "the flash as it vanishes";
    Frame(fadeTime + 0.01f);
    EXPECT_EQ(fade.currentState, EnemyFadeState::STATE_FINISHED);
    // The change is still a request at this point, so it is `nextState` that names the teleport.
    EXPECT_EQ(Machine().nextState, M::STATE_TELEPORT);
}

// Each option's own animation and time (all four times told apart), the
// fade's time taken off it; the fading then lasts the fade time.
TEST_F(EnemyFadeStateTest, EachOptionPlaysItsAnimationForItsTimeLessTheFadeThenFades)
{
    struct Case
    {
        FadeOption mode;
        Anim::AnimationId animation;
        float timer;
    };
    // With the times set below and a fade time of 0.25, the retreat time gives 0.9 - 0.25 = 0.65,
    // the wall time 1.3 - 0.25 = 1.05 and the rapid time 0.6 - 0.25 = 0.35. Leaving a wall uses
    // the ordinary retreat time; only entering one uses the wall time.
    const Case cases[] = {
        {FADE_IN, Anim::ANIM_TELEPORT_IN, 0.65f},        {FADE_IN_WALL, Anim::ANIM_WALL_LEAVE, 0.65f},
        {FADE_IN_ATTACK, Anim::ANIM_FAST_TELEPORT_IN, 0.35f}, {FADE_OUT, Anim::ANIM_TELEPORT_OUT, 0.65f},
        {FADE_OUT_WALL, Anim::ANIM_WALL_ENTER, 1.05f},   {FADE_OUT_ATTACK, Anim::ANIM_FAST_TELEPORT_OUT, 0.35f},
    };
    for (const Case& c : cases)
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        EnemyClassParameters& tuning = *EnemySettings::Instance().GetClassParameters(enemy.get());
        // Set before the fade is entered, because the timer is computed on entry.
        tuning.SetValue(PARAM_FADETIME, 0.25f);
        tuning.SetValue(PARAM_RETREAT_TIME, 0.9f);
        tuning.SetValue(PARAM_RETREAT_WALL_TIME, 1.3f);
        tuning.SetValue(PARAM_RETREAT_RAPID_TIME, 0.6f);
        enemy->animationController = new EnemyAnimationController(enemy.get(), "NoLibrary");
        enemy->SetRadii(50.0f, 50.0f);
        Place(Vector3(5, 0, 0), Vector3::ZERO);
        enemy->yOffset = 0.7f;
        ScopedReportCapture reports; // no clip here has a length
        auto& fade = Fade(c.mode);
        EXPECT_TRUE(enemy->Requested(c.animation)) << c.mode;
        EXPECT_FLOAT_EQ(enemy->yOffset, fade.fadeIn ? 0.0f : 0.7f) << c.mode << ": an appearance starts on the ground";
        EXPECT_NEAR(fade.timer, c.timer, 1e-5f) << c.mode;
        // Stops 0.05 short of the end, then the next frame goes 0.05 past it. The fading timer
        // must still read the full 0.25: the overshoot is not taken off the next phase.
        Frame(c.timer - 0.05f);
        EXPECT_EQ(fade.currentState, EnemyFadeState::STATE_ANIMATION) << c.mode;
        Frame(0.1f);
        EXPECT_EQ(fade.currentState, EnemyFadeState::STATE_FADING) << c.mode;
        EXPECT_NEAR(fade.timer, 0.25f, 1e-5f) << c.mode;
    }
}

// Without the teleport animations an appearance fades the fader in over the
// fade time before its fading phase; a disappearance goes at once.
TEST_F(EnemyFadeStateTest, WithoutTheAnimationsAnAppearanceFadesInOverTheFadeTimeAVanishingIsAtOnce)
{
    EnemySettings::Instance().GetClassParameters(enemy.get())->SetValue(PARAM_FADETIME, 0.25f);
    Place(Vector3(5, 0, 0), Vector3::ZERO);
    // Built by hand because `Fade` would turn the teleport animations on.
    auto* info = new EnemyFadeSwitchInfo;
    info->fademode = FADE_IN;
    auto& fade = Enter<EnemyFadeState>(M::STATE_FADE, info);
    EXPECT_EQ(fade.currentState, EnemyFadeState::STATE_ANIMATION);
    EXPECT_NEAR(fade.timer, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(enemy->fader.GetRequestedValue(), 1.0f);
    enemy->fader.Update(0.125f);
    EXPECT_NEAR(enemy->fader.GetValue(), 0.5f, 1e-5f) << "halfway at half the fade time";

    // Makes the enemy fully visible again, so the 0 read below can only come from the fade-out.
    Show();
    info = new EnemyFadeSwitchInfo;
    info->fademode = FADE_OUT;
    Enter<EnemyFadeState>(M::STATE_FADE, info);
    // `fade` still refers to the right object: the enemy was not replaced, and its machine enters
    // the same state instance again.
    EXPECT_EQ(fade.currentState, EnemyFadeState::STATE_FADING);
    EXPECT_NEAR(fade.timer, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(enemy->fader.GetValue(), 0.0f);
}

// The ordinary fades emit a swirl and the wall fades none. An appearing enemy draws particles in
// from a wide disc, a vanishing one throws them out from a narrow one.
TEST_F(EnemyFadeStateTest, TheSwirlConvergesOnAnAppearingEnemyAndBurstsFromAVanishingOne)
{
    struct Case
    {
        FadeOption mode;
        bool swirl;
    };
    for (const Case c : {Case{FADE_IN, true}, Case{FADE_OUT, true}, Case{FADE_IN_WALL, false}, Case{FADE_OUT_WALL, false}})
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->SetRadii(50.0f, 50.0f);
        Place(Vector3(5, 0, 0), Vector3(1, 0, 2));
        auto& fade = Fade(c.mode);
        ASSERT_EQ(fade.particles.size(), 5u);
        // Jumps straight to the fading phase with time left on its timer, so a zero-length frame
        // emits the swirl without playing the animation and before the particles have moved.
        fade.currentState = EnemyFadeState::STATE_FADING;
        fade.timer = 1.0f;
        Frame(0.0f);
        EXPECT_EQ(Live(fade.particles[0]) > 0, c.swirl) << c.mode;
        if (!c.swirl)
            continue;
        const Vector3 centre = enemy->GetEntityPosition();
        FastParticleSystem* system = fade.particles[1]->GetParticleSystem();
        float farthest = 0.0f;
        for (unsigned i = 0; i < system->GetNumParticles(); ++i)
        {
            FastParticle& p = system->particles[i];
            farthest = std::max(farthest, std::hypot(p.positionX - centre.x, p.positionZ - centre.z));
            // Cleared so that the velocities read after `UpdateParticles` are exactly what that
            // one call added.
            p.velocityX = 0.0f;
            p.velocityZ = 0.0f;
        }
        const bool in = c.mode == FADE_IN;
        // Appearing particles start up to 10 from the centre, with at least one beyond 0.5;
        // vanishing ones start within 0.5. The small allowance covers rounding.
        EXPECT_LE(farthest, in ? 10.0f + 1e-3f : 0.5f + 1e-3f) << c.mode;
        EXPECT_GT(farthest, in ? 0.5f : 0.0f) << c.mode;
        // A filled disc 1.5 high, not a ring on the ground.
        float nearest = farthest;
        float highest = -1e6f;
        float lowest = 1e6f;
        for (unsigned i = 0; i < system->GetNumParticles(); ++i)
        {
            const FastParticle& p = system->particles[i];
            nearest = std::min(nearest, std::hypot(p.positionX - centre.x, p.positionZ - centre.z));
            highest = std::max(highest, p.positionY);
            lowest = std::min(lowest, p.positionY);
        }
        // On a ring the nearest and the farthest particle would be about equally far out, so one
        // clearly nearer shows that the disc is filled.
        EXPECT_LT(nearest, farthest * 0.9f) << c.mode;
        EXPECT_GT(highest - lowest, 0.1f) << c.mode;
        EXPECT_LE(highest - lowest, 1.5f + 1e-3f) << c.mode;
        const float dt = 0.05f;
        // Called directly, so only the pull or push is applied. The positions are read afterwards
        // and the expected values rely on this call leaving them in place.
        fade.UpdateParticles(dt);
        for (unsigned i = 0; i < system->GetNumParticles(); ++i)
        {
            const FastParticle& p = system->particles[i];
            const float dx = p.positionX - centre.x;
            const float dz = p.positionZ - centre.z;
            const float length = std::hypot(dx, dz);
            if (in)
            {
                // The pull grows with distance: a particle at dx = 10 gains 10 * -4 * 0.05 = -2
                // along x, one at the centre gains nothing.
                EXPECT_NEAR(p.velocityX, dx * -4.0f * dt, 1e-4f);
                EXPECT_NEAR(p.velocityZ, dz * -4.0f * dt, 1e-4f);
            }
            else if (length > 0.0f)
            {
                // The push has the same strength at any distance, 20 * 0.05 = 1 along the outward
                // direction. A particle exactly at the centre has no direction, and the length
                // check keeps it from dividing by zero.
                EXPECT_NEAR(p.velocityX, dx / length * 20.0f * dt, 1e-4f);
                EXPECT_NEAR(p.velocityZ, dz / length * 20.0f * dt, 1e-4f);
            }
        }
    }
}

TEST_F(EnemyFadeStateTest, AReappearedEnemyWaitsLongerTheCloserThePlayerIs)
{
    struct Case
    {
        float distance;
        float wait;
    };
    // The wait falls in a straight line from 2 at distance 1 to 0 at distance 10 and is held at
    // those ends: 5.5 lies halfway and gives 2 * (10 - 5.5) / 9 = 1.
    const Case cases[] = {{0.5f, 2.0f}, {0.99f, 2.0f}, {1.0f, 2.0f}, {5.5f, 1.0f}, {10.0f, 0.0f}, {20.0f, 0.0f}};
    // Fetches the state without entering it; the wait depends on the two positions alone.
    auto& fade = StateOf<EnemyFadeState>(M::STATE_FADE);
    for (const Case& c : cases)
    {
        Place(Vector3(c.distance, 0, 0), Vector3::ZERO);
        EXPECT_NEAR(fade.GetAppearWait(), c.wait, 1e-4f) << c.distance;
    }

    // Played through: the close enemy idles for the wait, the far one decides at once.
    for (const Case& c : {cases[3], cases[5]})
    {
        MakeEnemy(EnemySettings::ENEMY_UNKNOWN);
        enemy->SetRadii(50.0f, 50.0f);
        Place(Vector3(c.distance, 0, 0), Vector3::ZERO);
        auto& appearing = Fade(FADE_IN);
        Frames(0.1f, 12);
        EXPECT_EQ(appearing.currentState, EnemyFadeState::STATE_FINISHED) << c.distance;
        if (c.wait > 0.0f)
        {
            EXPECT_EQ(Machine().currentState, M::STATE_IDLE);
            EXPECT_EQ(enemy->startMoves, 0);
            const auto& idle = StateOf<EnemyIdleState>(M::STATE_IDLE);
            EXPECT_TRUE(idle.facePlayer) << "it waits looking at the player";
            EXPECT_GT(idle.idleTime, 0.0f);
            EXPECT_LE(idle.idleTime, c.wait);
        }
        else
            EXPECT_GT(enemy->startMoves, 0);
    }
}

// Replaces the fixture's enemy with one that records events, and gives it a landing band of 4 to 8
// around the player.
class EnemyTeleportStateTest : public EnemyStateFixture
{
protected:
    void SetUp() override
    {
        EnemyStateFixture::SetUp();
        MakeTeleporter();
    }
    void MakeTeleporter()
    {
        auto* hearing = new HearingEnemy;
        enemy.reset(hearing);
        // A second, non-owning pointer to the enemy, kept for its recording members. It is valid
        // only until `enemy` is reset, which is why both are set together here.
        listener = hearing;
        enemy->parameters->SetValue(ENEMY_PARAM_ENABLE_MOVEMENT, true);
        enemy->SetRadii(30.0f, 30.0f);
        enemy->parameters->SetValue(ENEMY_PARAM_TELEPORT_MIN_DISTANCE, 4.0f);
        enemy->parameters->SetValue(ENEMY_PARAM_TELEPORT_MAX_DISTANCE, 8.0f);
    }
    // A flat square from -40 to 40 at height 0. Both triangles are wound so that their normals
    // point up by the right-hand rule; keep the vertex order when changing it.
    void AddFloor()
    {
        ColbinMesh floor;
        const uint32_t a = floor.AddVertex(-40, 0, -40);
        const uint32_t b = floor.AddVertex(40, 0, -40);
        const uint32_t c = floor.AddVertex(40, 0, 40);
        const uint32_t d = floor.AddVertex(-40, 0, 40);
        floor.AddTriangle(a, c, b);
        floor.AddTriangle(a, d, c);
        AddMesh(floor);
    }
    EnemyTeleportState& Teleport(bool attackRange)
    {
        auto* info = new EnemyTeleportSwitchInfo;
        info->stayInAttackRange = attackRange;
        return Enter<EnemyTeleportState>(M::STATE_TELEPORT, info, 0.0f);
    }
    HearingEnemy* listener = nullptr;
};

// Checks the attack variant: a landing 2.5 to 2.7 from the player, a fixed hidden time of 0.5, and
// the teleport event sent before the fast fade-in is requested.
TEST_F(EnemyTeleportStateTest, AnAttackRangeTeleportLandsBesideThePlayerAndReturnsFastWithItsEventFirst)
{
    AddFloor();
    enemy->origin = Vector3(3, 0, 3);
    Place(Vector3::ZERO, Vector3(10, 0, 10));
    auto& teleport = Teleport(true);
    ASSERT_TRUE(teleport.teleportSetNewPosition);
    const Vector3 offset = enemy->GetPosition() - player->GetPosition();
    const float distance = std::hypot(offset.x, offset.z);
    EXPECT_GT(distance, 2.5f);
    EXPECT_LE(distance, 2.7f + 1e-4f);
    EXPECT_FLOAT_EQ(teleport.teleportStayHiddenTime, 0.5f);

    const float fadeTime = enemy->GetFadeTime();
    float elapsed = 0.0f;
    // The limit of 5 seconds turns a teleport that never ends into a failed check instead of an
    // endless loop.
    while (Machine().currentState != M::STATE_FADE && elapsed < 5.0f)
    {
        Frame(0.05f);
        elapsed += 0.05f;
    }
    // The hidden time is followed by the fade time before the enemy returns. The tolerance of 0.1
    // is two of the frames used here.
    EXPECT_NEAR(elapsed, 0.5f + fadeTime, 0.1f);
    ASSERT_EQ(Machine().currentState, M::STATE_FADE);
    EXPECT_EQ(StateOf<EnemyFadeState>(M::STATE_FADE).fadeMode, FADE_IN_ATTACK);
    ASSERT_FALSE(listener->heard.empty());
    EXPECT_EQ(listener->heard.back(), GameEvent::TYPE_ENEMY_TELEPORT);
    EXPECT_NE(listener->requestedWhenHeard.back(), M::STATE_FADE) << "the event comes before the fade-in";
}

TEST_F(EnemyTeleportStateTest, WithNoValidSpotAfterTwoHundredTriesTheEnemyGoesToItsOrigin)
{
    // No ground anywhere: every candidate fails.
    enemy->origin = Vector3(3, 0, 3);
    Place(Vector3::ZERO, Vector3(10, 0, 10));
    auto& teleport = Teleport(false);
    // Starts at 1 because entering the state already tries the first five candidates. 200 tries
    // take 40 frames, and the 41st gives up and moves the enemy to its origin.
    int frames = 1;
    while (!teleport.teleportSetNewPosition && frames < 100)
    {
        // While the search goes on the enemy stays where it was; failed candidates must not move
        // it.
        EXPECT_TRUE(enemy->GetPosition().Equals(Vector3(10, 0, 10), 0.0f));
        Frame(0.01f);
        ++frames;
    }
    EXPECT_EQ(teleport.numTries, 200);
    EXPECT_EQ(frames, 41) << "five candidates a frame";
    EXPECT_TRUE(enemy->GetPosition().Equals(Vector3(3, 0, 3), 1e-5f));
}

TEST_F(EnemyTeleportStateTest, AfterTenFailedTriesTheFrontConeWidensEachFrameToAFullTurn)
{
    auto& teleport = StateOf<EnemyTeleportState>(M::STATE_TELEPORT);
    // Initialised by hand and never entered, so no search runs and only the calls below count as
    // tries.
    teleport.Init({});
    const float step = 30.0f * Math::PI / 180.0f;
    const float start = 60.0f * Math::PI / 180.0f;
    teleport.IncreaseTeleportAngle(5);
    teleport.IncreaseTeleportAngle(5);
    EXPECT_FLOAT_EQ(teleport.tryAngleOuter, start) << "ten tries";
    float expected = start;
    // From 60 degrees in steps of 30 the full 360 is reached in the tenth pass. The last two
    // passes show that the angle then stays there.
    for (int frame = 0; frame < 12; ++frame)
    {
        teleport.IncreaseTeleportAngle(5);
        expected = std::min(expected + step, Math::DOUBLE_PI);
        EXPECT_NEAR(teleport.tryAngleOuter, expected, 1e-4f) << frame;
        EXPECT_LE(teleport.tryAngleInner, teleport.tryAngleOuter);
    }
    EXPECT_FLOAT_EQ(teleport.tryAngleOuter, Math::DOUBLE_PI);
}
// Many draws: every landing keeps to its band around the player, within
// reach of the origin, and the wait hidden to its class range.
TEST_F(EnemyTeleportStateTest, APlainTeleportLandsInItsBandAroundThePlayerWithinReachOfItsOrigin)
{
    AddFloor();
    EnemyClassParameters& tuning = *EnemySettings::Instance().GetClassParameters(enemy.get());
    tuning.SetValue(PARAM_TELEPORT_STAYHIDDEN_MIN_TIME, 0.4f);
    tuning.SetValue(PARAM_TELEPORT_STAYHIDDEN_MAX_TIME, 0.9f);
    // The first radius bounds the distance from the origin: landings are checked against 9 below.
    enemy->SetRadii(9.0f, 30.0f);
    bool west = false;
    bool east = false;
    for (int draw = 0; draw < 40; ++draw)
    {
        enemy->origin = Vector3(6, 0, 0);
        // The enemy starts about 28 from the player, far outside the band, so a position left
        // unchanged would fail the checks.
        Place(Vector3::ZERO, Vector3(20, 0, 20));
        auto& teleport = Teleport(false);
        // Entry makes only a few tries, so a draw may still be searching and is passed over. If no
        // draw landed, the check after the loop would fail.
        if (!teleport.teleportSetNewPosition)
            continue;
        const Vector3 at = enemy->GetPosition();
        const float fromPlayer = std::hypot(at.x, at.z);
        EXPECT_GT(fromPlayer, 4.0f) << draw;
        EXPECT_LE(fromPlayer, 8.0f + 1e-4f) << draw;
        EXPECT_LT(std::hypot(at.x - 6.0f, at.z), 9.0f) << draw << ": within reach of the origin";
        EXPECT_GE(teleport.teleportStayHiddenTime, 0.4f) << draw;
        EXPECT_LE(teleport.teleportStayHiddenTime, 0.9f) << draw;
        // Both sides can be reached: (0, 0, 5) is 5 from the player and about 7.8 from the origin,
        // within 9, and (7, 0, 0) satisfies both limits as well.
        west = west || at.x < 2.0f;
        east = east || at.x > 6.0f;
    }
    EXPECT_TRUE(west && east) << "all round the player where the reach allows";
}

TEST_F(EnemyTeleportStateTest, InFrontOfThePlayerMeansWithinThirtyDegreesOfWhereHeLooks)
{
    AddFloor();
    player->SetRotation(Quaternion(Vector3(0, 1, 0), Math::HALF_PI)); // looking down +x
    for (int draw = 0; draw < 20; ++draw)
    {
        enemy->origin = Vector3(6, 0, 0);
        Place(Vector3::ZERO, Vector3(20, 0, 20));
        auto* info = new EnemyTeleportSwitchInfo;
        info->teleportInFrontOfPlayer = true;
        auto& teleport = Enter<EnemyTeleportState>(M::STATE_TELEPORT, info, 0.0f);
        // Must succeed on entry: the cone widens only after ten failed tries, and a wider one
        // would void the limit of 30 degrees.
        ASSERT_TRUE(teleport.teleportSetNewPosition) << draw;
        const Vector3 at = enemy->GetPosition();
        // The angle from +x without regard to side: a spot at (5, 0, -2.5) gives about 26.6
        // degrees, one straight behind the player 180.
        const float degrees = std::atan2(std::fabs(at.z), at.x) * 180.0f / Math::PI;
        EXPECT_LE(degrees, 30.0f + 1e-3f) << draw << " at " << at.x << ", " << at.z;
    }
}

TEST_F(EnemyTeleportStateTest, ToTheOriginWhenAskedOrMarkedAndNotWithoutARecord)
{
    AddFloor();
    struct Case
    {
        const char* name;
        bool asked;
        bool marked;
        bool withRecord;
        bool atOrigin;
    };
    // The origin used below, (-7, 0, 5), is about 8.6 from the player and so outside the band of 4
    // to 8. An ordinary landing cannot hit it by chance.
    const Case cases[] = {
        {"asked", true, false, true, true},
        {"marked", false, true, true, true},
        {"neither", false, false, true, false},
        {"asked before, no record now", true, false, false, false},
    };
    for (const Case& c : cases)
    {
        MakeTeleporter();
        enemy->origin = Vector3(-7, 0, 5);
        enemy->parameters->SetValue(ENEMY_PARAM_TELEPORT_TO_ORIGIN, c.marked);
        Place(Vector3::ZERO, Vector3(20, 0, 20));
        auto* info = new EnemyTeleportSwitchInfo;
        info->teleportToOrigin = c.asked;
        // Teleports to the origin once with a record, leaves for the idle state and enters again
        // with null. The earlier request must not carry over into the second teleport.
        if (!c.withRecord)
        {
            Enter<EnemyTeleportState>(M::STATE_TELEPORT, info, 0.0f);
            Machine().SetState(M::STATE_IDLE, nullptr);
            Frame(0.0f);
            info = nullptr;
        }
        auto& teleport = Enter<EnemyTeleportState>(M::STATE_TELEPORT, info, 0.0f);
        ASSERT_TRUE(teleport.teleportSetNewPosition) << c.name;
        EXPECT_EQ(enemy->GetPosition().Equals(Vector3(-7, 0, 5), 1e-4f), c.atOrigin) << c.name;
    }
}

// Another active enemy near the origin: the teleport lands 2 to 5 from it,
// unless that one is itself teleporting.
TEST_F(EnemyTeleportStateTest, NearAnotherActiveEnemyItLandsBesideThatOne)
{
    AddFloor();
    DecidingEnemy other;
    other.SetPosition(Vector3(5, 0, 5));
    EnemyManager::Instance().activeEnemies.push_back(&other);
    // The wider band leaves room both beside the other enemy and well away from it, so the two
    // passes can be told apart.
    enemy->parameters->SetValue(ENEMY_PARAM_TELEPORT_MAX_DISTANCE, 20.0f);
    for (const bool otherTeleports : {false, true})
    {
        // Written directly, without running the state's entry: only what the searching enemy reads
        // from the other one matters here.
        other.stateMachine->currentState = otherTeleports ? M::STATE_TELEPORT : M::STATE_IDLE;
        bool awayFromIt = false;
        for (int draw = 0; draw < 20; ++draw)
        {
            enemy->origin = Vector3(6, 0, 6);
            Place(Vector3::ZERO, Vector3(20, 0, 20));
            auto& teleport = Teleport(false);
            if (!teleport.teleportSetNewPosition)
                continue;
            const Vector3 at = enemy->GetPosition();
            const float fromOther = std::hypot(at.x - 5.0f, at.z - 5.0f);
            const float fromPlayer = std::hypot(at.x, at.z);
            EXPECT_GT(fromPlayer, 4.0f) << draw;
            // Noted before the skip below, since it is the result that separates the passes: never
            // true beside an idle neighbour, true at least once when that neighbour is
            // teleporting.
            awayFromIt = awayFromIt || fromOther > 5.0f + 1e-4f;
            if (otherTeleports)
                continue;
            EXPECT_GE(fromOther, 2.0f - 1e-4f) << draw;
            EXPECT_LE(fromOther, 5.0f + 1e-4f) << draw;
        }
        EXPECT_EQ(awayFromIt, otherTeleports) << "round the player instead";
    }
    EnemyManager::Instance().activeEnemies.clear();
}

// A spot may lie at most 2 below the ground it stands on: a ledge 1.9 above
// the player's height is taken, one 2.1 above never (the origin after 200
// tries). The ledge rings the player so that he still sees the spot.
TEST_F(EnemyTeleportStateTest, GroundUpToTwoAboveTheCandidateIsTakenHigherIsNot)
{
    // Builds a square frame from four rectangles, reaching 9.5 out with a hole of 3.9 around the
    // player. The band of 4 to 8 lies mostly on it; near the hole's corners, up to about 5.5 out,
    // a candidate finds no ledge and fails.
    const auto ledge = [this](float y) {
        ColbinMesh mesh;
        const auto rect = [&mesh, y](float x0, float z0, float x1, float z1) {
            const uint32_t a = mesh.AddVertex(x0, y, z0);
            const uint32_t b = mesh.AddVertex(x1, y, z0);
            const uint32_t c = mesh.AddVertex(x1, y, z1);
            const uint32_t d = mesh.AddVertex(x0, y, z1);
            mesh.AddTriangle(a, c, b);
            mesh.AddTriangle(a, d, c);
        };
        rect(-9.5f, -9.5f, 9.5f, -3.9f);
        rect(-9.5f, 3.9f, 9.5f, 9.5f);
        rect(-9.5f, -3.9f, -3.9f, 3.9f);
        rect(3.9f, -3.9f, 9.5f, 3.9f);
        AddMesh(mesh);
    };
    struct Case
    {
        float height;
        bool taken;
    };
    // The higher ledge stays for the lower one's turn: it is above the search.
    for (const Case c : {Case{2.1f, false}, Case{1.9f, true}})
    {
        MakeTeleporter();
        ledge(c.height);
        // About 2.2 from the player, closer than the minimum of 4, so a landing here can only be
        // the fallback to the origin.
        enemy->origin = Vector3(2, 0, 1);
        Place(Vector3::ZERO, Vector3(20, 0, 20));
        auto& teleport = Teleport(false);
        // 60 frames are more than the 41 that a search needs to run out, so the state has settled
        // either way when it is checked.
        for (int frame = 0; frame < 60 && !teleport.teleportSetNewPosition; ++frame)
            Frame(0.01f);
        ASSERT_TRUE(teleport.teleportSetNewPosition) << c.height;
        const Vector3 at = enemy->GetPosition();
        if (c.taken)
        {
            // Fewer than 200 tries shows that the spot was found by the search and not by giving
            // up.
            EXPECT_LT(teleport.numTries, 200) << c.height;
            EXPECT_NEAR(at.y, c.height, 1e-3f) << c.height << ": standing on the ledge";
        }
        else
            EXPECT_TRUE(at.Equals(Vector3(2, 0, 1), 1e-5f)) << c.height << ": at the origin";
    }
}

// Each teleport waits its own time: the clock starts again at every entry.
TEST_F(EnemyTeleportStateTest, ASecondTeleportWaitsHiddenAsLongAsTheFirst)
{
    AddFloor();
    enemy->origin = Vector3(3, 0, 3);
    std::vector<float> waited;
    for (int run = 0; run < 2; ++run)
    {
        Place(Vector3::ZERO, Vector3(10, 0, 10));
        Teleport(true);
        float elapsed = 0.0f;
        // The second run starts from the fade that ended the first, with the same enemy and the
        // same state object. A clock carried over would make its wait shorter than the first.
        while (Machine().currentState != M::STATE_FADE && elapsed < 5.0f)
        {
            Frame(0.05f);
            elapsed += 0.05f;
        }
        waited.push_back(elapsed);
    }
    EXPECT_NEAR(waited[1], waited[0], 0.01f);
    EXPECT_NEAR(waited[1], 0.5f + enemy->GetFadeTime(), 0.1f);
    EXPECT_EQ(listener->teleportsFinished, 2) << "the enemy is told as each teleport ends";
}

} // namespace
