/*
 * Puts an enemy into its hit, death, frozen and grabbed states and checks timers, requested
 * animations, movement, light, sound and game events as simulated time passes. A test shows and
 * places the enemy, enters a state, often with a switch info that carries the data of the
 * reaction, then steps time with Frame or Frames and reads the state's fields. The death tests
 * swap in an enemy that records its events, and the redemption tests also set up the effects that
 * the particle clones come from. Settings, sound, time and image-space singletons are shared
 * between tests, so several tests save a value first and put it back.
 */
#include "Game/Enemy/EnemyStates/EnemyHitState.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Math.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Util/TimeInfo.h"
#include "tests/Game/Enemy/EnemyStates/EnemyStateFixture.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using Anim = EnemyAnimationController;

// Keeps the game events it hears.
class DeathWatchingEnemy : public DecidingEnemy
{
public:
    using DecidingEnemy::DecidingEnemy;
    // Records before the base class reacts, so an event raised on this enemy during that reaction
    // lands in the list after the one that caused it.
    void OnEvent(const GameEvent& event) override
    {
        heard.push_back(event.type);
        DecidingEnemy::OnEvent(event);
    }
    // Counts instead of merely finding, so a test can tell an event sent once from one sent twice;
    // zero means it was not heard.
    long Heard(GameEvent::Type type) const { return std::count(heard.begin(), heard.end(), type); }
    // Not cleared here: a count covers the whole life of the object, and a fresh one starts from
    // an enemy made anew.
    std::vector<GameEvent::Type> heard;
};

class EnemyHitStateTest : public EnemyStateFixture
{
protected:
    // Enters the hit state with a newly allocated info, which is handed to Enter and not freed
    // here. The stun reaches the timer just for types that take the info's time: a ranged hit uses
    // its class parameter instead, so the default of 2 s has no effect there.
    EnemyHitState& Hit(EnemyHitType type, float knockback = 1.0f, float stun = 2.0f)
    {
        auto* info = new EnemyHitSwitchInfo;
        info->hitType = type;
        // Neither flat nor of unit length. The first test expects (1, 0, 0) from it, so the state
        // has to drop the height and normalise what is left.
        info->knockbackDirection = Vector3(2, 1, 0);
        info->knockbackDistance = knockback;
        info->stunTime = stun;
        return Enter<EnemyHitState>(M::STATE_HIT, info);
    }
    // Looked up through the settings singleton and not held by the test, so a changed value can
    // reach past this enemy; AStunOfNoTimeHasNoKnockback saves its value and puts it back.
    EnemyClassParameters& Tuning() { return *EnemySettings::Instance().GetClassParameters(enemy.get()); }
};

// The state stores a speed, distance over stun. The farmer's 1 unit in 0.7 s gives about 1.43 a
// second, while both wall bosses replace the info's distance of 1 with 5, about 7.14 a second. The
// pass boss uses 2 and the shadow boss does not move.
TEST_F(EnemyHitStateTest, KnockbackIsTheShotsDistanceOverTheStunExceptForTheBosses)
{
    struct Case
    {
        const char* name;
        EnemySettings::EnemyType type;
        EnemyHitType hit;
        // The 0.7 s of the on-hit rows comes from the class, since Hit passes 2 s; the last row
        // shows the info's own 2 s.
        float stun;
        float distance;
    };
    const Case cases[] = {
        {"farmer, ranged", EnemySettings::ENEMY_FARMER1, HIT_TYPE_ONHIT_RANGED, 0.7f, 1.0f},
        {"farmer, melee", EnemySettings::ENEMY_FARMER1, HIT_TYPE_ONHIT_MELEE, 0.7f, 1.0f},
        {"wall boss", EnemySettings::ENEMY_WALLBOSS, HIT_TYPE_ONHIT_RANGED, 0.7f, 5.0f},
        {"second wall boss", EnemySettings::ENEMY_WALLBOSS2, HIT_TYPE_ONHIT_RANGED, 0.7f, 5.0f},
        {"pass boss", EnemySettings::ENEMY_PASSBOSS, HIT_TYPE_ONHIT_RANGED, 0.7f, 2.0f},
        {"shadow boss", EnemySettings::ENEMY_SHADOWBOSS, HIT_TYPE_ONHIT_RANGED, 0.7f, 0.0f},
        {"a stun has none", EnemySettings::ENEMY_FARMER1, HIT_TYPE_ONSTUN_NO_ANIM, 2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        MakeEnemy(c.type);
        Show();
        // The player's position comes first, the enemy's second. The player stands along z while
        // the knockback is expected along x, so the direction must come from the info and not from
        // where the player is.
        Place(Vector3(0, 0, 10), Vector3::ZERO);
        auto& hit = Hit(c.hit);
        EXPECT_FLOAT_EQ(hit.stunTimer, c.stun) << c.name;
        // Speed times stun gives back the whole distance, so the rows can state plain distances
        // whatever their stun.
        EXPECT_NEAR(hit.hitBackPerSecond * c.stun, c.distance, 1e-4f) << c.name;
        EXPECT_TRUE(hit.hitBackDirection.Equals(Vector3(1, 0, 0), 1e-5f)) << c.name;
    }
}

// Without a model every animation lasts no time, so the reactions timed by
// one end at once; the others take their class time, the info's or 1.1.
TEST_F(EnemyHitStateTest, EachHitTypeHasItsStunItsAnimationAndClaimsTheAttackOrNot)
{
    // Three different values, all unlike the info's 2 s and the default 1.1 s, so each expected
    // stun shows which source the hit type reads. Both symbol reactions share the 1.3 s.
    Tuning().SetValue(PARAM_ON_HIT_RANGED_STUN_TIME, 0.6f);
    Tuning().SetValue(PARAM_ON_HIT_MELEE_STUN_TIME, 0.9f);
    Tuning().SetValue(PARAM_ON_SYMBOL_DESTROYED_STUN_TIME, 1.3f);
    // Used in the table for "no animation is requested at all", not for a request of this id.
    constexpr Anim::AnimationId NONE = Anim::ANIM_UNKNOWN;
    struct Case
    {
        EnemyHitType hit;
        float stun;
        Anim::AnimationId animation;
        bool forced;
        // Whether entering sets forcedActiveEnemy. The two on-hit types and the ripped symbols do;
        // a destroyed symbol does not, though it shares their kind of stun time.
        bool claims;
    };
    const Case cases[] = {
        {HIT_TYPE_ONHIT_RANGED, 0.6f, Anim::ANIM_HIT_LIGHT, false, true},
        {HIT_TYPE_ONHIT_MELEE, 0.9f, NONE, false, true},
        {HIT_TYPE_ONSYMBOLSRIPPED, 1.3f, NONE, false, true},
        {HIT_TYPE_ONSYMBOL_DESTROY, 1.3f, Anim::ANIM_WOUNDED, true, false},
        {HIT_TYPE_ONSTUN_PLAY_STUNNED, 2.0f, Anim::ANIM_STUNNED, true, false},
        {HIT_TYPE_ONSTUN_NO_ANIM, 2.0f, NONE, false, false},
        {HIT_TYPE_ONSKILLINTERRUPTED, 1.1f, NONE, false, false},
        {HIT_TYPE_LIGHTNING, 0.0f, Anim::ANIM_WOUNDED, true, false},
        {HIT_TYPE_ONFINISHINGMOVE_STARTED, 0.0f, Anim::ANIM_WOUNDED, false, false},
        {HIT_TYPE_WEAKSPOT_DESTROYED, 0.0f, Anim::ANIM_WEAKSPOT_DESTROYED, false, false},
    };
    Show();
    Place(Vector3(0, 0, 10), Vector3::ZERO);
    for (const Case& c : cases)
    {
        // One enemy serves all rows, so what the previous row left must go first: a flag still set
        // would look like a claim, and an old animation would be at the front of the list.
        enemy->forcedActiveEnemy = false;
        enemy->animations.clear();
        enemy->forced.clear();
        auto& hit = Hit(c.hit, 0.0f, 2.0f);
        EXPECT_FLOAT_EQ(hit.stunTimer, c.stun) << c.hit;
        EXPECT_EQ(hit.hitType, c.hit);
        EXPECT_EQ(enemy->forcedActiveEnemy, c.claims) << c.hit;
        if (c.animation == NONE)
        {
            EXPECT_TRUE(enemy->animations.empty()) << c.hit;
            // The checks below read front(), which is undefined on an empty vector, so a row
            // without an animation has to stop here.
            continue;
        }
        ASSERT_FALSE(enemy->animations.empty()) << c.hit;
        // Compares the first request since the lists were cleared; later requests may follow and
        // are not checked.
        EXPECT_EQ(enemy->animations.front(), c.animation) << c.hit;
        EXPECT_EQ(enemy->forced.front(), c.forced) << c.hit;
    }
}

// A hit asked not to teleport keeps that; one without a record stuns 1.1.
TEST_F(EnemyHitStateTest, TheHitKeepsItsRecordsTeleportWishAndWithoutOneStunsForTheDefault)
{
    Show();
    Place(Vector3(0, 0, 10), Vector3::ZERO);
    for (const bool teleport : {false, true})
    {
        auto* info = new EnemyHitSwitchInfo;
        info->hitType = HIT_TYPE_ONSTUN_NO_ANIM;
        info->stunTime = 0.5f;
        info->teleportOnEnd = teleport;
        auto& hit = Enter<EnemyHitState>(M::STATE_HIT, info);
        EXPECT_EQ(hit.teleportOnEnd, teleport);
    }
    // Entering again without an info must not keep the previous entry's 0.5 s. The wish to
    // teleport defaults to true and there is no knockback.
    auto& hit = Enter<EnemyHitState>(M::STATE_HIT);
    EXPECT_FLOAT_EQ(hit.stunTimer, 1.1f);
    EXPECT_TRUE(hit.teleportOnEnd);
    EXPECT_FLOAT_EQ(hit.hitBackPerSecond, 0.0f);
}

// With the farmer's stun of 0.7 s the distance of 1.4 makes 2 units a second, or 0.2 a frame, so
// seven frames of 0.1 s end at z = 1.4. With a wall at 0.8 the enemy is expected to stay at 0, not
// to advance up to the wall.
TEST_F(EnemyHitStateTest, TheKnockbackMovesTheEnemyUntilAWallStopsIt)
{
    for (const bool wall : {false, true})
    {
        MakeEnemy(EnemySettings::ENEMY_FARMER1);
        Show();
        if (wall)
            AddMesh(PhysicsTest::WallAcrossZ(0.8f));
        Place(Vector3(0, 0, -10), Vector3::ZERO);
        auto* info = new EnemyHitSwitchInfo;
        info->hitType = HIT_TYPE_ONHIT_RANGED;
        info->knockbackDirection = Vector3(0, 0, 1);
        info->knockbackDistance = 1.4f;
        Enter<EnemyHitState>(M::STATE_HIT, info);
        Frames(0.1f, 7);
        EXPECT_NEAR(enemy->GetPosition().z, wall ? 0.0f : 1.4f, 1e-4f) << wall;
    }
}

// The speed is a distance divided by the stun, so a stun of zero needs its own case: the 3 units
// asked for must give a speed of 0 and not an infinite one.
TEST_F(EnemyHitStateTest, AStunOfNoTimeHasNoKnockback)
{
    const float kept = Tuning().GetFloat(PARAM_ON_HIT_RANGED_STUN_TIME);
    Tuning().SetValue(PARAM_ON_HIT_RANGED_STUN_TIME, 0.0f);
    Show();
    Place(Vector3(0, 0, 10), Vector3::ZERO);
    auto& hit = Hit(HIT_TYPE_ONHIT_RANGED, 3.0f);
    EXPECT_FLOAT_EQ(hit.hitBackPerSecond, 0.0f);
    Frame(0.1f);
    // A tolerance of zero demands that the position is untouched, even by a tiny step.
    EXPECT_TRUE(enemy->GetPosition().Equals(Vector3::ZERO, 0.0f));
    // Still reached when a check above fails, because EXPECT carries on; an ASSERT in its place
    // would leave the test and the changed value behind.
    Tuning().SetValue(PARAM_ON_HIT_RANGED_STUN_TIME, kept);
}

// The limit lies at or above 0.3 and below 0.35: exactly 0.3 does not flee. A grab overrules the
// damage, and the enemy then goes on to ask for a move as usual.
TEST_F(EnemyHitStateTest, AfterTheStunTooMuchDamageFleesUnlessGrabbed)
{
    struct Case
    {
        float damage;
        bool grabbed;
        bool flees;
    };
    for (const Case c : {Case{0.35f, false, true}, Case{0.3f, false, false}, Case{0.35f, true, false}})
    {
        MakeEnemy(EnemySettings::ENEMY_FARMER1);
        Show();
        enemy->fadedIn = true;
        enemy->grabbed = c.grabbed;
        enemy->parameters->SetValue(ENEMY_PARAM_DAMAGE_TAKEN, c.damage);
        Place(Vector3(0, 0, 10), Vector3::ZERO);
        // A stun of 0.25 s outlasts the first frame of 0.2 s by 0.05 s and ends within the second
        // of 0.1 s, so the decision must fall between the two checks.
        Hit(HIT_TYPE_ONSTUN_NO_ANIM, 0.0f, 0.25f);
        Frame(0.2f);
        EXPECT_EQ(enemy->startMoves, 0) << "still stunned";
        Frame(0.1f);
        EXPECT_EQ(Machine().nextState == M::STATE_FADE, c.flees) << c.damage << c.grabbed;
        EXPECT_EQ(enemy->startMoves, c.flees ? 0 : 1);
        // Fleeing uses up the damage count, so the next flight needs new damage; without a flight
        // the count is kept.
        EXPECT_FLOAT_EQ(enemy->parameters->GetFloat(ENEMY_PARAM_DAMAGE_TAKEN), c.flees ? 0.0f : c.damage);
    }
}

TEST_F(EnemyHitStateTest, AHitOnAnEnemyNotFullyShownIsReported)
{
    enemy->SetName("wisp");
    enemy->fader.SetFade(0.5f);
    // Must exist before the hit, because the report is made on entering the state. The fade is
    // printed with six decimals, hence 0.500000.
    ScopedReportCapture reports;
    Hit(HIT_TYPE_ONHIT_MELEE);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "EnemyHitState of enemy wisp, not fully faded in (0.500000)\n"));
}

class EnemyDeathStateTest : public EnemyStateFixture
{
protected:
    void SetUp() override
    {
        EnemyStateFixture::SetUp();
        Remake(EnemySettings::ENEMY_FARMER1);
    }
    // Replaces the fixture's enemy by a recording one, shown and placed like the others. The enemy
    // pointer owns it and listener aims at the same object, so both have to change together.
    void Remake(EnemySettings::EnemyType type)
    {
        auto* listening = new DeathWatchingEnemy(type);
        enemy.reset(listening);
        listener = listening;
        Show();
        Place(Vector3(0, 0, 10), Vector3::ZERO);
    }
    // The flag passed on as withFinishingMoves picks the course of the death: true takes the
    // crumble and the disappearance, false the breach, the glow and the dissolve.
    EnemyDeathState& Die(bool redeemed)
    {
        auto* info = new EnemyDeathStateSwitchInfo;
        info->withFinishingMoves = redeemed;
        return Enter<EnemyDeathState>(M::STATE_DEATH, info);
    }
    // Does not own: it is valid just as long as the enemy set by Remake.
    DeathWatchingEnemy* listener = nullptr;
};

// The plain death adds up to 1 + 0.5 + 3 = 4.5 s and the redeemed one to 2 + 2 = 4 s. The enemy
// must remain active until the finishing event and be inactive and no longer faded in after it.
TEST_F(EnemyDeathStateTest, TheDeathLastsItsPhasesThenTheEnemyGoesInactive)
{
    struct Case
    {
        bool redeemed;
        float seconds;
    };
    // No effect tables: the clones are missing and the death runs without them.
    for (const Case c : {Case{false, 1.0f + 0.5f + 3.0f}, Case{true, 2.0f + 2.0f}})
    {
        Remake(EnemySettings::ENEMY_FARMER1);
        auto& death = Die(c.redeemed);
        EXPECT_TRUE(death.particleSystems.empty());
        float elapsed = 0.0f;
        // The bound of 10 s keeps a death that never finishes from hanging the test; the time
        // check below then fails instead.
        while (listener->Heard(GameEvent::TYPE_ENEMY_DEATH_ANIM_FINISHED) == 0 && elapsed < 10.0f)
        {
            EXPECT_TRUE(enemy->IsActive());
            Frame(0.01f);
            elapsed += 0.01f;
        }
        // Five frames of slack, since changing phase can cost a frame and the sum of 0.01 steps is
        // rounded.
        EXPECT_NEAR(elapsed, c.seconds, 0.05f) << c.redeemed;
        EXPECT_EQ(death.state, EnemyDeathState::STATE_DONE);
        EXPECT_FALSE(enemy->IsActive());
        EXPECT_FALSE(enemy->fadedIn);
        EXPECT_EQ(listener->Heard(GameEvent::TYPE_ENEMY_DEAD), 1);
    }
}

// The light the player sees on the dying ghost, an eighth of a second a frame:
// a plain death glows white after its breach of 1 s over the glow's 0.5 s; a
// redeemed one turns red over the second half of its 2 s crumble, then pales
// from red towards white.
TEST_F(EnemyDeathStateTest, ThePlainDeathGlowsWhiteTheRedeemedOneTurnsRedThenPales)
{
    using D = EnemyDeathState;
    struct Step
    {
        // Frames to run before this row's check, counted from the previous row and not from the
        // start of the death.
        int frames;
        D::State phase;
        float factor;
        Color colour;
    };
    // Paling raises green and blue together by a quarter per second: 0.125 s gives 0.03125 and 0.5
    // s gives 0.125. The last value, 0.21875, belongs to 0.875 s, the last frame before the first
    // second is full, and then stays.
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    struct Case
    {
        bool redeemed;
        std::vector<Step> steps;
    };
    // A phase ends on the frame after its time is used up, and the next starts at zero. In the
    // plain death eight frames fill the 1 s, the ninth shows the glow at 0, the tenth 0.125 / 0.5
    // = 0.25, and the fourteenth enters the dissolve. In the redeemed one the ninth frame is 0.125
    // s into the second half of the crumble, so the factor is 0.125.
    const Case cases[] = {
        {false,
         {{8, D::STATE_DEATH, 0.0f, Color::WHITE},
          {1, D::STATE_GLOW, 0.0f, Color::WHITE},
          {1, D::STATE_GLOW, 0.25f, Color::WHITE},
          {2, D::STATE_GLOW, 0.75f, Color::WHITE},
          {2, D::STATE_DISSOLVE, 1.0f, Color::WHITE},
          {24, D::STATE_DISSOLVE, 1.0f, Color::WHITE}, // its 3 s, to the frame
          {1, D::STATE_DONE, 0.0f, Color::WHITE}}},
        {true,
         {{8, D::STATE_CRUMBLE, 0.0f, Color::WHITE},
          {1, D::STATE_CRUMBLE, 0.125f, red},
          {2, D::STATE_CRUMBLE, 0.375f, red},
          {6, D::STATE_DISAPPEAR, 1.0f, red},
          {1, D::STATE_DISAPPEAR, 1.0f, Color(1.0f, 0.03125f, 0.03125f, 1.0f)},
          {3, D::STATE_DISAPPEAR, 1.0f, Color(1.0f, 0.125f, 0.125f, 1.0f)},
          // Pales only over the first half of the 2 s; the end to the frame.
          {12, D::STATE_DISAPPEAR, 1.0f, Color(1.0f, 0.21875f, 0.21875f, 1.0f)},
          {1, D::STATE_DONE, 0.0f, Color::WHITE}}},
    };
    SoundEngine& sound = SoundEngine::Instance();
    const float keptDuck = sound.stayAmbienceMusicDuckedTimer;
    for (const Case& c : cases)
    {
        Remake(EnemySettings::ENEMY_FARMER1);
        enemy->lightOverrideColor = Color::WHITE;
        enemy->lightOverrideFactor = 0.0f;
        // A known start below zero, so that the plain death can be seen to leave the timer alone.
        sound.stayAmbienceMusicDuckedTimer = -1.0f;
        auto& death = Die(c.redeemed);
        // The crumble quiets the ambience: a fade of 0.2 s, held 2 s.
        EXPECT_NEAR(sound.stayAmbienceMusicDuckedTimer, c.redeemed ? 2.2f : -1.0f, 1e-5f) << c.redeemed;
        int frame = 0;
        for (const Step& step : c.steps)
        {
            // An eighth is exact in binary, so eight frames sum to precisely 1 s and the phase
            // edges fall on fixed frames; a step such as 0.1 could shift them by one.
            Frames(0.125f, step.frames);
            frame += step.frames;
            EXPECT_EQ(death.state, step.phase) << c.redeemed << " frame " << frame;
            EXPECT_NEAR(enemy->lightOverrideFactor, step.factor, 1e-5f) << c.redeemed << " frame " << frame;
            EXPECT_NEAR(enemy->lightOverrideColor.red, step.colour.red, 1e-5f) << c.redeemed << " frame " << frame;
            EXPECT_NEAR(enemy->lightOverrideColor.green, step.colour.green, 1e-5f) << c.redeemed << " frame " << frame;
            EXPECT_NEAR(enemy->lightOverrideColor.blue, step.colour.blue, 1e-5f) << c.redeemed << " frame " << frame;
        }
    }
    sound.stayAmbienceMusicDuckedTimer = keptDuck;
}

// The death event goes out on entry, but the phases do not advance while the enemy is inactive:
// after 41 frames, 10.25 s, it is still in the first phase, which otherwise lasts 1 s. The sound
// is cut off on a clock of its own.
TEST_F(EnemyDeathStateTest, AnInactiveEnemyIsAnnouncedDeadOnceNeverEndsButFallsSilent)
{
    enemy->ClearStatus(GameElement::STATUS_ACTIVE, true);
    // Makes the controller live first, so that the later disabled flag can come from the death
    // alone.
    enemy->soundController->Activate();
    Die(false);
    Frames(0.25f, 19); // 4.75 s
    EXPECT_FALSE(enemy->soundController->disabled);
    Frames(0.25f, 2);
    EXPECT_TRUE(enemy->soundController->disabled) << "five seconds after the death began";
    Frames(0.25f, 20);
    EXPECT_EQ(listener->Heard(GameEvent::TYPE_ENEMY_DEAD), 1);
    EXPECT_EQ(listener->Heard(GameEvent::TYPE_ENEMY_DEATH_ANIM_FINISHED), 0);
    EXPECT_EQ(StateOf<EnemyDeathState>(M::STATE_DEATH).state, EnemyDeathState::STATE_DEATH);
}

class EnemyRedemptionTest : public EnemyDeathStateTest
{
protected:
    // The cast is made before the effects are initialised, and just when there is none yet;
    // ownCast remembers that, so TearDown leaves a cast made elsewhere in place.
    void SetUp() override
    {
        EnemyDeathStateTest::SetUp();
        if (CastManager::Instance().GetCast(String("Effects")) == nullptr)
        {
            CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
            ownCast = true;
        }
        MultiParticleSystemEffects::Instance().Init();
        keptAngle = PlayerBaseState::currentPlayerAngle;
    }
    void TearDown() override
    {
        PlayerBaseState::currentPlayerAngle = keptAngle;
        // The enemy's death state can still hold particle clones, so it goes before the effects,
        // and the effects before the cast.
        enemy.reset();
        MultiParticleSystemEffects::Instance().Exit();
        if (ownCast)
            CastManager::Instance().DestroyCast(String("Effects"));
        EnemyDeathStateTest::TearDown();
    }
    bool ownCast = false;
    float keptAngle = 0.0f;
};

TEST_F(EnemyRedemptionTest, TheAshBlowsFortyFiveDegreesOffThePlayersFacingBySymbol)
{
    struct Case
    {
        const char* symbols;
        // Fits a choice by the first symbol: a leading a or no symbol at all gives -45, a leading
        // c gives 45 and a leading b gives 0.
        float sideDegrees;
    };
    const Case cases[] = {{"ab", -45.0f}, {"", -45.0f}, {"cb", 45.0f}, {"b", 0.0f}};
    for (const Case& c : cases)
    {
        Remake(EnemySettings::ENEMY_FARMER1);
        enemy->symbolString = String(c.symbols);
        PlayerBaseState::currentPlayerAngle = 0.6f;
        auto& death = Die(true);
        ASSERT_EQ(death.particleSystems.size(), 6u);
        // The facing is in radians, so the side angle is converted before it is added: for "cb"
        // 0.6 + 0.785 = 1.385. The factor -2 reverses that direction and sets the strength of the
        // pull.
        const Vector3 expected = Math::GetDirectionFromAngleY(0.6f + c.sideDegrees * Math::PI / 180.0f) * -2.0f;
        for (const int ash : {EnemyDeathState::RE_ASH_0, EnemyDeathState::RE_ASH_1})
            EXPECT_TRUE(death.System(ash)->GetParticleSystem()->gravity.Equals(expected, 1e-4f)) << c.symbols;
        // The aura must stay without a pull, which shows that the wind is given to the ash systems
        // and not to the whole effect.
        EXPECT_TRUE(death.System(EnemyDeathState::RE_AURA_RED)->GetParticleSystem()->gravity.Equals(Vector3::ZERO, 0.0f));
    }
}

TEST_F(EnemyRedemptionTest, WithItsParticleClonesTheRedeemedDeathKeepsItsPhasesAndTheDisappearanceShakesTheScreen)
{
    VisualFxImageSpace& imageSpace = VisualFxImageSpace::Instance();
    // Remembered so that the image space is shut down at the end just when this test started it.
    const bool createdImageSpace = imageSpace.GetParameters() == nullptr;
    if (createdImageSpace)
        imageSpace.Init();
    ImageSpaceParameters& image = *imageSpace.GetParameters();
    const float savedMaxShake = image.global->maxShakeStrength;
    image.global->maxShakeStrength = 1.0f;

    auto& death = Die(true);
    ASSERT_EQ(death.particleSystems.size(), 6u);
    ScopedReportCapture reports; // no rumble is configured: the one asked for is reported
    float elapsed = 0.0f;
    float disappearedAt = -1.0f;
    while (listener->Heard(GameEvent::TYPE_ENEMY_DEATH_ANIM_FINISHED) == 0 && elapsed < 10.0f)
    {
        Frame(0.01f);
        // The shake fades in the image parameters and not in the death state, so both are stepped
        // by the same 0.01 s to stay in line.
        image.Update(0.01f);
        elapsed += 0.01f;
        // A negative value means not yet seen, so this catches the first frame of the
        // disappearance and no later one.
        if (disappearedAt < 0.0f && death.state == EnemyDeathState::STATE_DISAPPEAR)
        {
            disappearedAt = elapsed;
            // The shake falls from 10 to 0 over 2 s, 5 a second. One frame takes 0.05 off, which
            // the tolerance allows for, and after 1 s it is at 5.
            EXPECT_NEAR(image.local->shakeAdditionalStrength.GetValue(), 10.0f, 0.1f);
        }
        // Half a frame to either side, which picks the frame nearest to one second after the
        // disappearance.
        if (disappearedAt >= 0.0f && std::fabs(elapsed - disappearedAt - 1.0f) < 0.005f)
        {
            EXPECT_NEAR(image.local->shakeAdditionalStrength.GetValue(), 5.0f, 0.1f);
        }
    }
    EXPECT_NEAR(disappearedAt, 2.0f, 0.05f);
    EXPECT_NEAR(elapsed, 4.0f, 0.05f);
    EXPECT_FLOAT_EQ(image.local->shakeAdditionalStrength.GetValue(), 0.0f);
    EXPECT_FALSE(enemy->IsActive());
    int explosions = 0;
    for (const std::string& text : reports.Texts(ReportLevel::Warning))
        explosions += text.find("'enemy_explosion'") != std::string::npos ? 1 : 0;
    EXPECT_EQ(explosions, 1);

    image.global->maxShakeStrength = savedMaxShake;
    // Clears the shake while the parameters still exist, since Exit may follow.
    image.SetAdditionalScreenShake(0.0f, 0.0f);
    if (createdImageSpace)
        imageSpace.Exit();
}

// The ash comes at its system's rate, the fraction carried from frame to
// frame: 5 a second in quarter seconds gives 1, 1, 1, 2.
TEST_F(EnemyRedemptionTest, TheAshIsEmittedAtItsRateWithTheFractionCarriedOver)
{
    auto& death = Die(true);
    ASSERT_EQ(death.particleSystems.size(), 6u);
    FastParticleSystem* ash = death.particleSystems[EnemyDeathState::RE_ASH_0]->GetParticleSystem();
    // Room for far more than the five particles expected, and a life of 10 s against 1 s of test:
    // none is refused or dies, so the live count equals the number emitted.
    ash->numParticles = 32;
    ash->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
    Color colors[4];
    ash->Create(String(), colors, 0.1f, 0.1f);
    ash->emitterSpeed = 10.0f;
    // The rate is the product of both values, 10 * 0.5 = 5 a second, or 1.25 particles per frame
    // of 0.25 s.
    ash->emitterSpeedFactor = half::FromFloat(0.5f);
    // Running totals: the carried fraction goes 0.25, 0.5, 0.75, and on the fourth frame 0.75 +
    // 1.25 makes two whole particles.
    for (const unsigned live : {1u, 2u, 3u, 5u})
    {
        Frame(0.25f);
        EXPECT_EQ(ash->CountLiveParticles(), live);
    }
}

class EnemyFreezedStateTest : public EnemyStateFixture
{
protected:
    void TearDown() override
    {
        TimeInfo::Instance().Reset();
        EnemyStateFixture::TearDown();
    }
};

// The freeze is timed by TimeInfo and not by the time handed to the enemy. At a speed of 0.05 a
// game frame of 0.25 s reaches the enemy as 0.0125 s, so counting the enemy's own time would
// stretch 3 s to a minute.
TEST_F(EnemyFreezedStateTest, TheFreezeSlowsTheEnemyForThreeSecondsOfGameTime)
{
    Show();
    Place(Vector3(0, 0, 10), Vector3::ZERO);
    TimeInfo& time = TimeInfo::Instance();
    time.Update(0.25f, false);
    Enter<EnemyFreezedState>(M::STATE_FROZEN);
    // The multiplier blends towards its target, so it has to be advanced before the slowed value
    // can be read.
    enemy->speedMultiplier.Update(0.5f);
    EXPECT_FLOAT_EQ(enemy->speedMultiplier.GetValue(), 0.05f);
    for (int frame = 0; frame < 8; ++frame)
    {
        time.Update(0.25f, frame % 2 == 0); // every other frame paused
        Frame(0.0125f);
    }
    // TimeInfo is not updated here, so its last step, an unpaused quarter, counts again for each
    // frame. The four unpaused frames above, these six and the one run on entering make 2.75 s;
    // the next frame completes the 3 s.
    Frames(0.0125f, 6); // 11 game frames of a quarter in all
    EXPECT_EQ(enemy->startMoves, 0);
    Frame(0.0125f);
    EXPECT_EQ(enemy->startMoves, 1);
    Machine().SetState(M::STATE_IDLE, nullptr);
    // SetState just requests the change; a frame of no time applies it, and leaving the state
    // sends the speed back towards 1.
    Frame(0.0f);
    enemy->speedMultiplier.Update(0.5f);
    EXPECT_FLOAT_EQ(enemy->speedMultiplier.GetValue(), 1.0f);
}

// Entering lifts the physical time from 1.0 to 1.5, and a frame of 0.1 s then brings it to 1.6, so
// it grows with the time spent in the grab.
TEST_F(EnemyStateFixture, AGrabbedEnemyStaysPhysicalAndFirstShowsTheLightHit)
{
    Show();
    Place(Vector3(0, 0, 10), Vector3::ZERO);
    enemy->physicalTime = 1.0f;
    Enter<EnemyGrabbedState>(M::STATE_GRABBED);
    EXPECT_FLOAT_EQ(enemy->physicalTime, 1.5f);
    ASSERT_FALSE(enemy->animations.empty());
    EXPECT_EQ(enemy->animations.front(), EnemyAnimationController::ANIM_HIT_LIGHT);
    Frame(0.1f);
    EXPECT_NEAR(enemy->physicalTime, 1.6f, 1e-5f);
    Frames(0.1f, 2);
    // Lower bounds, because the state may ask again on later frames and the exact number is not
    // fixed here.
    EXPECT_GE(enemy->startAttacks, 1) << "no light hit to wait for without a model";
    EXPECT_GE(enemy->startMoves, 1);
}
} // namespace
