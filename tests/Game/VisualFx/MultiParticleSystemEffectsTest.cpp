/*
 * Checks how shared particle effects are looked up, emitted, cloned and drawn on demand, and how
 * particle presets and timed spell effects are started and stopped. The effects are enum ranges
 * over one name table. A caller emits from the shared systems, takes clones and hands them back,
 * or draws on-demand copies at a place of its own. These objects are single instances that outlive
 * a test, so each test pairs Init with Exit. A level runs in a fixed order: its cast is created,
 * the effects add their systems to it, its settings are loaded, and leaving undoes this.
 */
#include "Game/VisualFx/MultiParticleSystemEffects.h"

#include "Game/VisualFx/ParticleFxPresets.h"
#include "Game/VisualFx/VisualFxSpells.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using MPSE = MultiParticleSystemEffects;

// Gives each test a freshly initialised set of effects. Systems get their particle pools only
// where a test asks for one through Prepare or GivePool, so the numbers of live particles are
// known.
class MultiParticleSystemEffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes the random numbers, and with them the particles, the same in each
        // run.
        Random::Seed(5);
        // The cast has to be there before Init. It may exist already, so ownCast remembers whether
        // this test made it, and TearDown destroys it only then.
        if (CastManager::Instance().GetCast(String("Effects")) == nullptr)
        {
            CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"), Cast::GROUP_PERSISTENT);
            ownCast = true;
        }
        effects.Init();
    }
    void TearDown() override
    {
        // The effects are given up first, while the cast they were set up with still exists.
        effects.Exit();
        if (ownCast)
            CastManager::Instance().DestroyCast(String("Effects"));
    }

    // Gives a system of an effect a pool of 64 long-lived particles at `rate` per second.
    static FastParticleSystem* Prepare(MPSE::Effects effect, unsigned i, float rate)
    {
        GeParticleSystem* element = MPSE::Instance().GetParticleSystem(effect, i);
        EXPECT_NE(element, nullptr);
        return GivePool(element->GetParticleSystem(), rate);
    }
    // Apart from Prepare, so that it also serves a system that is not in the shared table, such as
    // a level's own. The count, rate and lifetime are set before Create is called.
    static FastParticleSystem* GivePool(FastParticleSystem* system, float rate)
    {
        system->numParticles = 64;
        system->emitterSpeed = rate;
        // A life of 10 s is longer than the time these tests let pass, so the number of live
        // particles equals the number emitted.
        system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
        Color colors[4];
        system->Create(String(), colors, 0.1f, 0.1f);
        return system;
    }

    MPSE& effects = MPSE::Instance();
    bool ownCast = false;
};

TEST_F(MultiParticleSystemEffectsTest, TheTableMatchesTheRowsCheckedByHand)
{
    // The numbers are pinned because the enum values are indices into particleSystemNames: an
    // entry put in or taken out shifts those behind it.
    EXPECT_EQ(MPSE::EFFECT_COUNT, 34);
    EXPECT_EQ(MPSE::PS_COUNT, 169);
    EXPECT_EQ(MPSE::EFFECT_RIPPABLE, 31);
    EXPECT_EQ(MPSE::EFFECT_RIPPABLE_OUT_OF_RANGE, 32);
    EXPECT_EQ(MPSE::PS_PASSBOSS_BODY_END, 168);
    EXPECT_EQ(MPSE::PS_WINDBLOW_V1_0, 61);
    EXPECT_EQ(MPSE::PS_MONK_PREPARE_SHOOT_0, 136);
    struct Row
    {
        MPSE::Effects effect;
        unsigned index;
        const char* name;
        size_t systems;
    };
    // The names are compared letter for letter, so "winblow_v1" and "Rippable_our_of_range" must
    // stay spelled as they are. In most rows the index is the effect's last, one less than its
    // count; the row for EFFECT_ENEMY_REDEEMED looks into the middle, at 3 of 6.
    const Row rows[] = {
        {MPSE::EFFECT_WINDBLOW_V1, 0, "GlobalParticles|Windblow_V1|winblow_v1", 1},
        {MPSE::EFFECT_RIPPABLE_OUT_OF_RANGE, 0, "GlobalParticles|Rippable_out_of_range|Rippable_our_of_range", 1},
        {MPSE::EFFECT_BARRIER_GROUND, 3, "GlobalParticles|Barrier_ground|ground_barrier_monster", 4},
        {MPSE::EFFECT_ENEMY_TELEPORT_OUT, 4, "GlobalParticles|Enemy_Teleport|Teleport Out Flash", 5},
        {MPSE::EFFECT_ZAPPER, 6, "GlobalParticles|Zapper|glow2", 7},
        {MPSE::EFFECT_ENEMY_REDEEMED, 3, "GlobalParticles|Enemy_Redeemed|ShockWave 1", 6},
        {MPSE::EFFECT_PASSBOSS_BODY, 4, "GlobalParticles|Passboss_body|ground2", 5},
        {MPSE::EFFECT_MONK_PREPARE_SHOOT, 0, "GlobalParticles|Monk_prepare_shoot|Monk_prepare_shoot_0", 1},
    };
    for (const Row& row : rows)
    {
        std::vector<GeParticleSystem*> systems;
        effects.GetEffect(systems, row.effect);
        EXPECT_EQ(systems.size(), row.systems) << row.name;
        GeParticleSystem* element = effects.GetParticleSystem(row.effect, row.index);
        ASSERT_NE(element, nullptr) << row.name;
        EXPECT_STREQ(element->GetName(), row.name);
        // Shared effects are never culled by the view frustum.
        EXPECT_FALSE(element->HasStatus(GameElement::STATUS_RENDER_FRUSTUM_TEST | GameElement::STATUS_UPDATE_FRUSTUM_TEST));
    }
    size_t total = 0;
    for (int e = 0; e < MPSE::EFFECT_COUNT; ++e)
    {
        std::vector<GeParticleSystem*> systems;
        effects.GetEffect(systems, static_cast<MPSE::Effects>(e));
        total += systems.size();
    }
    // Each of the 34 effects has one group entry and one end entry that are not systems, which
    // leaves 169 - 68 = 101.
    EXPECT_EQ(total, 169u - 2u * 34u); // every entry but the group and end entries
    for (int i = 0; i < MPSE::PS_COUNT; ++i)
    {
        const std::string name = MPSE::particleSystemNames[i].name;
        const std::string bone = MPSE::particleSystemNames[i].boneName;
        // Exactly one entry carries a bone name; the rest must have an empty one.
        EXPECT_EQ(bone.empty(), i != MPSE::PS_MONK_PREPARE_SHOOT_0) << i;
        // A group entry is followed by at least one system.
        if (!name.empty() && name.back() == '|')
        {
            // A name ending in '|' opens a group. Looking at i + 1 stays inside the table, because
            // its last entry, 168, closes a group and does not open one.
            EXPECT_NE(MPSE::particleSystemNames[i + 1].name[0], '\0') << i;
        }
    }
    EXPECT_STREQ(MPSE::particleSystemNames[MPSE::PS_MONK_PREPARE_SHOOT_0].boneName, "bjRightHand");
    ASSERT_EQ(effects.GetBoneNames(MPSE::EFFECT_MONK_PREPARE_SHOOT).size(), 1u);
    EXPECT_EQ(effects.GetBoneNames(MPSE::EFFECT_MONK_PREPARE_SHOOT)[0], String("bjRightHand"));
    // The end entry of an effect is marked by an empty name.
    EXPECT_STREQ(MPSE::particleSystemNames[MPSE::PS_RIPPABLE_OUT_OF_RANGE_END].name, "");
}

TEST_F(MultiParticleSystemEffectsTest, EmittingWithDeltaTimeKeepsTheExactRate)
{
    FastParticleSystem* system = Prepare(MPSE::EFFECT_GUN, 2, 30.0f);
    const float dt = 1.0f / 60.0f;
    // 30 particles a second for 1/60 s is half a particle. Nothing is emitted and the whole time
    // comes back, unchanged to the last bit.
    const float left = effects.EmitSingleEffectWithDeltaTime(MPSE::EFFECT_GUN, 2, Vector3::ZERO, dt, nullptr);
    EXPECT_EQ(left, dt);
    EXPECT_EQ(system->CountLiveParticles(), 0u);
    // The caller has to add the returned time to its next frame. 1/60 + 1/60 = 1/30 s pays for
    // exactly one particle and leaves nothing; without the carry, this rate would never emit at
    // such short frames.
    const float rest = effects.EmitSingleEffectWithDeltaTime(MPSE::EFFECT_GUN, 2, Vector3::ZERO, left + dt, nullptr);
    EXPECT_EQ(system->CountLiveParticles(), 1u);
    EXPECT_NEAR(rest, 0.0f, 1e-6f);
}

TEST_F(MultiParticleSystemEffectsTest, AFactorScalesTheBurstAndAnExtraVelocityPushesEveryLiveParticle)
{
    FastParticleSystem* system = Prepare(MPSE::EFFECT_PLAYER_HIT, 0, 9.0f);
    // A factor of 0.5 at a rate of 9 makes 4.5, and the part of a particle is dropped, leaving 4.
    effects.EmitEffect(MPSE::EFFECT_PLAYER_HIT, Vector3::ZERO, 0.5f, nullptr, Vector3::ZERO);
    EXPECT_EQ(system->CountLiveParticles(), 4u);
    // 9 * 1/9 = 1 more particle, which makes 5 in all.
    effects.EmitSingleEffect(MPSE::EFFECT_PLAYER_HIT, 0, Vector3(1, 0, 0), 1.0f / 9.0f, nullptr,
                             Vector3(0.5f, 2.0f, -1.5f));
    ASSERT_EQ(system->CountLiveParticles(), 5u);
    for (unsigned i = 0; i < system->GetNumParticles(); ++i)
    {
        // The walk covers the whole pool of 64; a timer above zero marks the particles that live.
        // The four of the first burst, emitted with no extra velocity, must carry the new one as
        // well.
        if (system->GetParticles()[i].timer > 0.0f)
        {
            EXPECT_EQ(system->GetParticles()[i].velocityX, 0.5f) << i;
            EXPECT_EQ(system->GetParticles()[i].velocityY, 2.0f) << i;
            EXPECT_EQ(system->GetParticles()[i].velocityZ, -1.5f) << i;
        }
    }
    // The offset moved only that burst; the main emitter is back home.
    EXPECT_EQ(system->positionEmitter.Get(0)->GetPosition(), Vector3::ZERO);
}

TEST_F(MultiParticleSystemEffectsTest, AnOffsetMovesOnlyThatBurstAndAGivenEmitterReplacesTheSystemsOwn)
{
    const Vector3 home(5.0f, 6.0f, 7.0f);
    const Vector3 offset(1.5f, -2.0f, 3.25f);
    const Vector3 given(-3.0f, 4.0f, -5.5f);
    struct Case
    {
        bool withDeltaTime;
        bool withEmitter;
        Vector3 expected;
    };
    // An offset is added to the system's own place: (5, 6, 7) + (1.5, -2, 3.25) = (6.5, 4, 10.25).
    // A given emitter is used as it stands, so the offset does not move it and the expected place
    // is just given.
    const Case cases[] = {{false, false, home + offset},
                          {false, true, given},
                          {true, false, home + offset},
                          {true, true, given}};
    for (const Case& c : cases)
    {
        FastParticleSystem* system = Prepare(MPSE::EFFECT_GUN, 3, 2.0f);
        // The four cases use the same system, so the particle of the case before must go, or the
        // count and the mean place below would mix the two.
        system->ClearParticles();
        system->positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(home));
        VectorEmitter* emitter = c.withEmitter ? VectorEmitterFactory::CreatePointEmitter(given) : nullptr;
        // At a rate of 2, 0.75 s makes 1.5 particles: one is emitted for 0.5 s and 0.25 s come
        // back. The other path gets a factor of 0.5, which is one particle as well.
        if (c.withDeltaTime)
            EXPECT_NEAR(effects.EmitSingleEffectWithDeltaTime(MPSE::EFFECT_GUN, 3, offset, 0.75f, emitter),
                        0.25f, 1e-6f);
        else
            effects.EmitSingleEffect(MPSE::EFFECT_GUN, 3, offset, 0.5f, emitter, Vector3::ZERO);
        // The effects use the emitter just for the call and leave it to the caller. Without one
        // this deletes null, which does nothing.
        delete emitter;
        ASSERT_EQ(system->CountLiveParticles(), 1u) << c.withDeltaTime << c.withEmitter;
        // With one live particle the mean place is that particle's place.
        const Vector3 at = system->MeanLivePosition();
        EXPECT_NEAR(at.x, c.expected.x, 1e-5f) << c.withDeltaTime << c.withEmitter;
        EXPECT_NEAR(at.y, c.expected.y, 1e-5f) << c.withDeltaTime << c.withEmitter;
        EXPECT_NEAR(at.z, c.expected.z, 1e-5f) << c.withDeltaTime << c.withEmitter;
        // The system's own emitter must be back at home in all four cases, or the next burst would
        // start from the wrong place.
        EXPECT_EQ(system->positionEmitter.Get(0)->GetPosition(), home);
    }
}

TEST_F(MultiParticleSystemEffectsTest, LeavingTheLevelOrReadingSaveDataKillsEveryEffectParticle)
{
    FastParticleSystem* gun = Prepare(MPSE::EFFECT_GUN, 1, 5.0f);
    FastParticleSystem* heal = Prepare(MPSE::EFFECT_PLAYER_HEAL, 0, 5.0f);
    effects.EmitEffect(MPSE::EFFECT_GUN, Vector3::ZERO, 1.0f, nullptr, Vector3::ZERO);
    effects.EmitEffect(MPSE::EFFECT_PLAYER_HEAL, Vector3::ZERO, 1.0f, nullptr, Vector3::ZERO);
    ASSERT_EQ(gun->CountLiveParticles(), 5u);
    EXPECT_FALSE(effects.IsInLevel());
    // Leaving is tested from inside a level, so it is entered first. The heal system is checked
    // too, to show that the exit reaches beyond one effect.
    effects.OnLevelInit();
    EXPECT_TRUE(effects.IsInLevel());
    effects.OnLevelExit();
    EXPECT_FALSE(effects.IsInLevel());
    EXPECT_EQ(gun->CountLiveParticles(), 0u);
    EXPECT_EQ(heal->CountLiveParticles(), 0u);

    // 5 * 0.4 = 2 particles, so that there is something for the reading to kill.
    effects.EmitEffect(MPSE::EFFECT_GUN, Vector3::ZERO, 0.4f, nullptr, Vector3::ZERO);
    ASSERT_EQ(gun->CountLiveParticles(), 2u);
    // The block is empty: reading save data clears the particles whatever it holds.
    SerializationTest::StringFile file("[MultiParticleSystemEffects] \"effects\"\n{\n}\n");
    AsciiSerializer reader(&file, false);
    effects.SerializeSaveData(&reader, "effects");
    EXPECT_EQ(gun->CountLiveParticles(), 0u);
    EXPECT_TRUE(effects.IsUsingSaveData());
}

TEST_F(MultiParticleSystemEffectsTest, IndicesOutsideAnEffectDoNothing)
{
    EXPECT_EQ(effects.GetParticleSystem(MPSE::EFFECT_RIPPABLE, 1), nullptr);
    EXPECT_EQ(effects.GetParticleSystem(static_cast<MPSE::Effects>(34), 0), nullptr);
    effects.EmitSingleEffect(MPSE::EFFECT_RIPPABLE, 7, Vector3::ZERO, 1.0f, nullptr, Vector3(1, 1, 1));
    // Nothing was emitted, so the time is handed back whole and a caller that carries it loses
    // none.
    EXPECT_EQ(effects.EmitSingleEffectWithDeltaTime(MPSE::EFFECT_RIPPABLE, 7, Vector3::ZERO, 0.5f, nullptr), 0.5f);
    std::vector<GeParticleSystem*> clones;
    effects.CloneEffect(clones, MPSE::EFFECT_RIPPABLE);
    // The list is now longer than the effect, so RemoveClone must not look up a source for the
    // last element by its index alone. It still has to empty the list.
    clones.push_back(new GeParticleSystem()); // one more than the effect has
    effects.RemoveClone(clones, MPSE::EFFECT_RIPPABLE);
    EXPECT_TRUE(clones.empty());
    EXPECT_TRUE(effects.GetParticleSystem(MPSE::EFFECT_RIPPABLE, 0)->GetClones().empty());
}

TEST_F(MultiParticleSystemEffectsTest, AHandedBackCloneSetGoesOnceItsParticlesAreDead)
{
    // The pool is given to the source before it is cloned, so that the clone has particles to
    // emit.
    Prepare(MPSE::EFFECT_ENEMY_HIT, 0, 5.0f);
    std::vector<GeParticleSystem*> clones;
    effects.CloneEffect(clones, MPSE::EFFECT_ENEMY_HIT);
    ASSERT_EQ(clones.size(), 1u);
    GeParticleSystem* source = effects.GetParticleSystem(MPSE::EFFECT_ENEMY_HIT, 0);
    EXPECT_EQ(source->GetClones().size(), 1u);
    // Only the set in clones gets a live particle; the set in living has none, so the two differ
    // at the next Update.
    clones[0]->GetParticleSystem()->EmitParticles(1, nullptr);
    std::vector<GeParticleSystem*> living;
    effects.CloneEffect(living, MPSE::EFFECT_ENEMY_HIT);
    // Handing a set back empties the caller's list and puts the set in the queue, even when it has
    // no live particle. Sets are looked at in Update, not here, so both are still counted.
    effects.RemoveCloneWhenDone(clones, MPSE::EFFECT_ENEMY_HIT);
    effects.RemoveCloneWhenDone(living, MPSE::EFFECT_ENEMY_HIT);
    EXPECT_TRUE(clones.empty());
    EXPECT_EQ(effects.GetQueuedCloneSetCount(), 2u);
    // 0.1 s is far less than the particle's life of 10 s, so its set is still alive after this.
    effects.Update(0.1f);
    // The set with a live particle waits; the other went at once.
    EXPECT_EQ(effects.GetQueuedCloneSetCount(), 1u);
    EXPECT_EQ(source->GetClones().size(), 1u);
    // Leaving the level does not wait for the particles: the queued set goes with its live one,
    // and the source loses its last clone.
    effects.OnLevelExit();
    EXPECT_EQ(effects.GetQueuedCloneSetCount(), 0u);
    EXPECT_TRUE(source->GetClones().empty());
}

TEST_F(MultiParticleSystemEffectsTest, OnDemandClonesAreInvisibleActiveAndDrawnAtAnyTransform)
{
    // Makes the on-demand copies and switches off the shared systems they come from, as the next
    // check shows for EFFECT_WINDBLOW_V3.
    effects.InitAfterLoading();
    EXPECT_FALSE(effects.GetParticleSystem(MPSE::EFFECT_WINDBLOW_V3, 1)->IsActive());
    // The reference stays good for the rest of the test; the calls below change the state of the
    // clones, not the list.
    const MPSE::Effect& blow = effects.GetOnDemandEffect(MPSE::ON_DEMAND_WINDBLOW_V3);
    ASSERT_EQ(blow.particleSystems.size(), 2u);
    EXPECT_EQ(blow.effectType, MPSE::EFFECT_WINDBLOW_V3);
    for (GeParticleSystem* clone : blow.particleSystems)
    {
        // The clones run but are not visible, so they appear when RenderOnDemandEffect is called
        // for them and not among the normal systems.
        EXPECT_FALSE(clone->IsVisible());
        EXPECT_TRUE(clone->IsActive());
    }
    effects.ActivateOnDemandEffect(MPSE::ON_DEMAND_WINDBLOW_V3, false);
    EXPECT_FALSE(blow.particleSystems[0]->IsActive());
    // The place, rotation and opacity hold for this one drawing. The checks below look at what it
    // leaves behind: the borrowed place is gone, and the opacity factor stays switched on at 0.
    effects.RenderOnDemandEffect(MPSE::ON_DEMAND_WINDBLOW_V3, Vector3(1, 2, 3), Quaternion::IDENTITY, 0.5f);
    for (GeParticleSystem* clone : blow.particleSystems)
    {
        // Left unseen in between: no opacity, no borrowed place.
        const FastParticleSystem* system = clone->GetParticleSystem();
        EXPECT_FALSE(system->HasFlag(FastParticleSystem::FLAG_TRANSFORM_OVERRIDE));
        EXPECT_EQ(system->positionOverride, Vector3::ZERO);
        EXPECT_TRUE(system->HasFlag(FastParticleSystem::FLAG_ALPHA_MULTIPLIER));
        EXPECT_EQ(system->alphaMultiplier.ToFloat(), 0.0f);
    }
}

// A barrier's ground effect is drawn through its clones' particle systems:
// the account still lists each clone drawn, as it lists any system drawn.
TEST_F(MultiParticleSystemEffectsTest, AnOnDemandEffectDrawnIsInTheAccount)
{
    effects.InitAfterLoading();
    RunAccount& account = RunAccount::Instance();
    // The account is a single instance too, so it is emptied before use, and switched off and
    // emptied again before the checks that could end the test.
    account.Reset();
    account.Enable(true);
    const MPSE::Effect& ground = effects.GetOnDemandEffect(MPSE::ON_DEMAND_BARRIER_GROUND);
    ASSERT_FALSE(ground.particleSystems.empty());
    effects.RenderOnDemandEffect(MPSE::ON_DEMAND_BARRIER_GROUND, Vector3(1, 2, 3), Quaternion::IDENTITY, 1.0f);
    account.Frame();
    // A copy is taken, since the Reset below would empty the account's own list.
    const std::vector<std::string> drawn = account.GetParticlesDrawn();
    account.Enable(false);
    account.Reset();
    // One line for each clone drawn, so none is missing and none is listed twice in its place.
    ASSERT_EQ(drawn.size(), ground.particleSystems.size());
    for (const std::string& system : drawn)
        EXPECT_NE(system.find("Barrier_ground|"), std::string::npos) << system;
}

// A level's particles file may give a wind-blow effect a look of its own:
// the on-demand copies run it in that level, and a level that gives none
// afterwards draws nothing from them, nor a random number.
TEST_F(MultiParticleSystemEffectsTest, ALevelsOwnWindBlowLookRunsOnlyInThatLevel)
{
    effects.InitAfterLoading();
    CastManager& casts = CastManager::Instance();
    const String particles("Particles");
    // The level's cast has to exist before AddToLevelCast, which puts a system for each wind blow
    // into it.
    const auto enterLevel = [&] {
        casts.CreateCast(particles, String(""), Cast::GROUP_GAMESTATE);
        effects.AddToLevelCast();
    };
    // The cast goes first, and the level's systems with it, so OnLevelExit must cope with looks
    // whose cast is already gone.
    const auto leaveLevel = [&] {
        casts.DestroyCast(particles);
        effects.OnLevelExit();
    };
    // These references follow the effect itself. Its list of clones is exchanged as levels come
    // and go, so particleSystems is read anew at each check.
    const MPSE::Effect& v1 = effects.GetOnDemandEffect(MPSE::ON_DEMAND_WINDBLOW_V1);
    const MPSE::Effect& v3 = effects.GetOnDemandEffect(MPSE::ON_DEMAND_WINDBLOW_V3);
    GeParticleSystem* sharedV1 = effects.GetParticleSystem(MPSE::EFFECT_WINDBLOW_V1, 0);
    ASSERT_EQ(v1.particleSystems.size(), 1u);
    // The pointer is kept to tell, after the level, whether this same copy came back or a new one
    // was made.
    GeParticleSystem* startUpCopy = v1.particleSystems[0];

    RunAccount& account = RunAccount::Instance();
    account.Reset();
    account.Enable(true);
    enterLevel();
    // One system for each system of the effect: two for EFFECT_WINDBLOW_V3, one each for the
    // others checked here.
    ASSERT_EQ(effects.GetLevelLook(MPSE::ON_DEMAND_WINDBLOW_V3).size(), 2u);
    // Every wind blow has a look of its own to take, no barrier has.
    EXPECT_EQ(effects.GetLevelLook(MPSE::ON_DEMAND_WINDBLOW_BIG).size(), 1u);
    EXPECT_TRUE(effects.GetLevelLook(MPSE::ON_DEMAND_BARRIER_GROUND_HIT2).empty());
    // The level's system is registered under the same name as the shared one, which is how a
    // level's file can address it.
    CastMember* member = casts.GetCast(particles)->FindMember("GlobalParticles|Windblow_V1|winblow_v1", 0);
    ASSERT_NE(member, nullptr);
    ASSERT_EQ(effects.GetLevelLook(MPSE::ON_DEMAND_WINDBLOW_V1).size(), 1u);
    GeParticleSystem* levelV1 = effects.GetLevelLook(MPSE::ON_DEMAND_WINDBLOW_V1)[0];
    EXPECT_EQ(member->object, levelV1);
    GivePool(levelV1->GetParticleSystem(), 40.0f); // what the level's file would give it
    // The choice between the two looks is made here, after the file's settings are in. Only the V1
    // look was given a pool, so only that effect changes its copies.
    effects.OnLevelSettingsLoaded();
    EXPECT_FALSE(levelV1->IsActive()) << "it runs through its copies only";
    ASSERT_EQ(v1.particleSystems.size(), 1u);
    // The effect now holds clones of the level's system and nothing else; the start-up copy stays
    // listed as a clone of the shared system.
    EXPECT_EQ(levelV1->GetClones(), v1.particleSystems);
    EXPECT_EQ(sharedV1->GetClones(), std::vector<GeParticleSystem*>{startUpCopy}) << "set aside, not drawn";
    EXPECT_TRUE(v1.particleSystems[0]->IsActive());
    EXPECT_FALSE(v1.particleSystems[0]->IsVisible());
    // The effects the level left alone keep the shared look.
    EXPECT_EQ(effects.GetParticleSystem(MPSE::EFFECT_WINDBLOW_V3, 1)->GetClones().size(), 1u);
    effects.Update(0.5f);
    // 40 particles a second for 0.5 s make 20, well within the pool of 64, and they appear in the
    // copy.
    EXPECT_EQ(v1.particleSystems[0]->GetParticleSystem()->GetActiveParticles(), 20u);
    // A time of zero or more means the line was noted. Both results are taken before the account
    // is emptied below.
    const double noted = account.FirstTime("wind blow Windblow_V1: the level's own look, 1 system");
    const size_t events = account.GetEvents().size();
    account.Enable(false);
    account.Reset();
    EXPECT_GE(noted, 0.0);
    EXPECT_EQ(events, 1u) << "the effects the level left alone are not told";
    leaveLevel();
    EXPECT_TRUE(effects.GetLevelLook(MPSE::ON_DEMAND_WINDBLOW_V1).empty());
    ASSERT_EQ(v1.particleSystems.size(), 1u);
    EXPECT_EQ(sharedV1->GetClones(), v1.particleSystems) << "the shared look again";
    EXPECT_EQ(v1.particleSystems[0], startUpCopy) << "kept while the level's ran, not made again";

    // The next level gives no look: its frames draw no particle and no random number.
    enterLevel();
    // No GivePool this time, so the level's systems are there but hold no look, and the start-up
    // copies stay in use.
    effects.OnLevelSettingsLoaded();
    EXPECT_EQ(sharedV1->GetClones(), v1.particleSystems);
    EXPECT_EQ(v3.particleSystems.size(), 2u);
    // The first number after seeding with 9 is drawn twice: once after ten updates, once straight
    // away. They agree only if the updates drew no random number in between.
    Random::Seed(9);
    for (int frame = 0; frame < 10; ++frame)
        effects.Update(0.1f);
    const float next = Random::Unit();
    Random::Seed(9);
    EXPECT_EQ(next, Random::Unit());
    EXPECT_EQ(v1.particleSystems[0]->GetParticleSystem()->GetActiveParticles(), 0u);
    leaveLevel();
}

TEST(ParticleFxPresets, OnlyTheExactNamesAreFound)
{
    ParticleFxPresets& presets = ParticleFxPresets::Instance();
    presets.Init();
    // The lookup minds upper and lower case, so just "PickItem" is found. The system's full name
    // has the prefix "ParticleFxPresets|", which the caller leaves out.
    EXPECT_EQ(presets.GetEffect("pickitem"), nullptr);
    EXPECT_EQ(presets.GetEffect("Pickitem"), nullptr);
    GeParticleSystem* pick = presets.GetEffect("PickItem");
    ASSERT_NE(pick, nullptr);
    EXPECT_STREQ(pick->GetName(), "ParticleFxPresets|PickItem");
    GeParticleSystem* incense = presets.GetEffect("IncenseStick");
    ASSERT_NE(incense, nullptr);
    EXPECT_STREQ(incense->GetName(), "ParticleFxPresets|IncenseStick");
    // Each state is set to the opposite of what OnStartup must leave, so the checks below cannot
    // pass by chance.
    for (GeParticleSystem* element : {pick, incense})
    {
        element->SetActive(false);
        element->SetVisible(false);
        element->SetPosition(Vector3(4.0f, 5.0f, 6.0f));
    }
    presets.OnStartup();
    for (GeParticleSystem* element : {pick, incense})
    {
        // Emitting only from the emitters users add, at their own places.
        EXPECT_TRUE(element->IsActive()) << element->GetName();
        EXPECT_TRUE(element->IsVisible()) << element->GetName();
        EXPECT_EQ(element->GetPosition(), Vector3::ZERO) << element->GetName();
        // Emitter 0 is the system's own; its timer of -1 is what keeps it silent.
        EXPECT_EQ(element->GetParticleSystem()->positionEmitter.GetInfo(0).aliveTimer, -1.0f)
            << element->GetName();
    }
    SerializationTest::StringFile file("[ParticleFxPresets] \"presets\"\n{\n\"Time to fade\" 2.75\n}\n");
    AsciiSerializer reader(&file, false);
    presets.Serialize(&reader, "presets");
    EXPECT_EQ(presets.timeToFade, 2.75f);
    // Exit also empties the lookup, so a name found before now gives null.
    presets.Exit();
    EXPECT_EQ(presets.GetEffect("PickItem"), nullptr);
}

TEST(VisualFxSpells, ASpellIsSwitchedOffWhenItsTimerRunsOut)
{
    VisualFxSpells& spells = VisualFxSpells::Instance();
    spells.Init();
    ASSERT_NE(spells.playerEffects.particleSystem, nullptr);
    EXPECT_STREQ(spells.playerEffects.particleSystem->GetName(), "SpellFx|PlayerDummy");
    // Three things are needed for a timed stop: a running system, the request in shouldDisable and
    // the time in disableTimer.
    spells.playerEffects.particleSystem->SetActive(true);
    spells.playerEffects.shouldDisable = true;
    spells.playerEffects.disableTimer = 0.25f;
    // 0.25 - 0.2 leaves 0.05 s, so the system still runs. The next 0.1 s go past zero, and the
    // timer is then set to exactly 0 and does not stay below it.
    spells.Update(0.2f);
    EXPECT_TRUE(spells.playerEffects.particleSystem->IsActive());
    spells.Update(0.1f);
    EXPECT_FALSE(spells.playerEffects.particleSystem->IsActive());
    EXPECT_FALSE(spells.playerEffects.shouldDisable);
    EXPECT_EQ(spells.playerEffects.disableTimer, 0.0f);

    // The enemies' copies count down alike, each its own timer, and run out
    // when it reaches zero exactly; one not asked to stop keeps running.
    GeParticleSystem first;
    GeParticleSystem second;
    GeParticleSystem kept;
    VisualFxSpells::SpellEffect a;
    VisualFxSpells::SpellEffect b;
    VisualFxSpells::SpellEffect c;
    a.particleSystem = &first;
    a.shouldDisable = true;
    a.disableTimer = 0.5f;
    b.particleSystem = &second;
    b.shouldDisable = true;
    b.disableTimer = 0.75f;
    // Gets a timer but no request to stop, so its 0.25 s must neither run down nor switch it off.
    c.particleSystem = &kept;
    c.disableTimer = 0.25f;
    for (GeParticleSystem* element : {&first, &second, &kept})
        element->SetActive(true);
    // The list holds pointers to objects on the stack, which Update changes in place.
    spells.clonedEnemyEffects = {&a, &b, &c};
    // 0.5 - 0.5 is exactly 0, which already switches the first one off. The second keeps 0.75 -
    // 0.5 = 0.25 s, which the next Update of 0.25 s uses up to exactly 0. These values have exact
    // floats, so equality can be tested.
    spells.Update(0.5f);
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(a.shouldDisable);
    EXPECT_TRUE(second.IsActive());
    EXPECT_EQ(b.disableTimer, 0.25f);
    EXPECT_TRUE(kept.IsActive());
    EXPECT_EQ(c.disableTimer, 0.25f);
    spells.Update(0.25f);
    EXPECT_FALSE(second.IsActive());
    EXPECT_TRUE(kept.IsActive());
    // The systems and effects here are local, so the list and the pointers are emptied before Exit
    // and before the locals end; neither may then reach them.
    spells.clonedEnemyEffects.clear();
    a.particleSystem = b.particleSystem = c.particleSystem = nullptr;
    spells.Exit();
    EXPECT_EQ(spells.boneJointers, nullptr);
}

} // namespace
