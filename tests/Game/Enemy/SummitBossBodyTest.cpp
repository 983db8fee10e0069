// The summit boss's body: resting and reaching blades, the cut of the
// ring, contact with its capsules, the push after its death, the snow
// vortex, the particle tuning and the shared effects of the summit level.
#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/GameElements/GameElementDeletionListener.h"
#include "Library/Graphics/Texture.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/SummitArena.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using B = SummitBoss;

class SummitBossBodyTest : public SummitArena
{
protected:
    // The hit the player was asked to take, taken (so the next one shows).
    std::optional<PlayerHitSwitchInfo> TakeHit()
    {
        const PlayerHitSwitchInfo* hit = PendingHit();
        if (hit == nullptr)
            return std::nullopt;
        PlayerHitSwitchInfo taken(hit->hitType, hit->hitDirection, hit->damage);
        player->stateMachine->nextState = player->stateMachine->currentState;
        return taken;
    }
    // A pool of long-lived particles without gravity or speed.
    static void GivePool(FastParticleSystem& system, unsigned n)
    {
        system.numParticles = n;
        system.gravity = Vector3::ZERO;
        system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(100.0f));
        system.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
        Color colors[4] = {Color::WHITE, Color::WHITE, Color::WHITE, Color::WHITE};
        system.Create(String(), colors, 0.1f, 0.1f);
        system.SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, false);
    }
    // The summit's "Particles" cast, made when missing (hadCast tells).
    static Cast* ParticlesCast(bool& hadCast)
    {
        CastManager& casts = CastManager::Instance();
        hadCast = casts.GetCast(String(SummitBoss::PARTICLES_CAST)) != nullptr;
        return hadCast ? casts.GetCast(String(SummitBoss::PARTICLES_CAST))
                       : casts.CreateCast(String(SummitBoss::PARTICLES_CAST), String("Particles"),
                                          Cast::GROUP_GAMESTATE);
    }
    // The blade's place in the world at rest (its mesh's centre).
    static Vector3 BladeAt(const SummitBoss* boss, int blade)
    {
        const Vector3 centre = (boss->GetModel()->GetMesh(blade + 1)->GetAABoundingBox().minVertex +
                                boss->GetModel()->GetMesh(blade + 1)->GetAABoundingBox().maxVertex) *
                               0.5f;
        return boss->GetMatrix() * centre;
    }
};

TEST_F(SummitBossBodyTest, BladesRestAtHalfTheirReachAndReachOutForANearPlayer)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    const float resting[] = {0.0f, 0.05f, 0.1f, 0.2f, 0.35f, 0.45f, 0.65f, 0.8f, 0.9f, 1.0f};
    ASSERT_NE(boss->boneAnimator, nullptr);
    ASSERT_EQ(boss->boneAnimator->GetAnimatedBoneCount(), 30u);
    const struct
    {
        float away;
        float extra;
    } cases[] = {{3.0f, 1.0f}, {6.0f, 0.0f}, {1.5f, 1.5f}, {20.0f, 0.0f}};
    for (const auto& c : cases)
    {
        PlacePlayer(Vector3(0.0f, 0.0f, 10.0f - c.away));
        boss->UpdateBlades(0.0f);
        for (int i = 0; i < B::NUM_BLADES; ++i)
        {
            EXPECT_FLOAT_EQ(boss->blades[i].originalBladeRadius, resting[i]) << i;
            EXPECT_NEAR(boss->boneAnimator->GetAnimatedBone(boss->blades[i].animIdRadius)->speedMultiplier,
                        resting[i] + c.extra, 1e-5f)
                << c.away << " away, blade " << i;
        }
    }
    // The smash draws the reach in.
    PlacePlayer(Vector3(0.0f, 0.0f, 7.0f));
    boss->bladeRadiusFader.SetFade(0.5f);
    boss->UpdateBlades(0.0f);
    EXPECT_NEAR(boss->boneAnimator->GetAnimatedBone(boss->blades[9].animIdRadius)->speedMultiplier, 1.5f, 1e-5f);
}

TEST_F(SummitBossBodyTest, TheRingCutsAtMostOnceInOneAndAHalfSecondsScaledByTheFadeAndNeverInTheSmash)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    boss->SetStage(2);
    // It hovers where it is: no strafe takes it away from the player.
    auto* hover = new EnemyIdleSwitchInfo;
    hover->idleTime = 10.0f;
    boss->stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_IDLE, hover);
    const Vector3 blade = BladeAt(boss, 0);
    PlacePlayer(Vector3(blade.x, 0.0f, blade.z));
    boss->bladesFader.SetFade(0.5f);
    boss->UpdateBlades(DT);
    std::optional<PlayerHitSwitchInfo> hit = TakeHit();
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->hitType, Player::HITTYPE_SUMMITBOSS_BLADES);
    EXPECT_NEAR(hit->damage, 0.2f * 0.5f, 1e-6f);
    // Standing still in the ring: once in 1.5 s.
    int cuts = 1;
    for (int frame = 0; frame < 44; ++frame)
    {
        BossFrame(boss);
        cuts += TakeHit().has_value() ? 1 : 0;
    }
    EXPECT_EQ(cuts, 1);
    for (int frame = 0; frame < 3; ++frame)
    {
        BossFrame(boss);
        cuts += TakeHit().has_value() ? 1 : 0;
    }
    EXPECT_EQ(cuts, 2);
    // Never while smashing or sweeping, nor in stage 1.
    for (B::BossState state : {B::STATE3_SMASH_MELEE, B::STATE2_SWEEP_ATTACK})
    {
        boss->touchTimeout = 0.0f;
        boss->currentState = state;
        boss->UpdateBlades(0.0f);
        EXPECT_FALSE(TakeHit().has_value()) << state;
    }
    boss->currentState = B::STATE_IDLE;
    boss->currentStage = 1;
    boss->UpdateBlades(0.0f);
    EXPECT_FALSE(TakeHit().has_value());
}

TEST_F(SummitBossBodyTest, TouchingItsCapsulesCostsAHundredthEachFrameOnlyInStages3And4)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f));
    // The player against the spine.
    PlacePlayer(Vector3(0.0f, 0.0f, 10.3f));
    boss->SetStage(4);
    boss->movePlayerAwayTimer = 0.0f; // no push: only the touch
    BossFrame(boss);
    std::optional<PlayerHitSwitchInfo> hit;
    for (int frame = 0; frame < 3 && !hit; ++frame)
    {
        boss->TestCollision(DT);
        hit = TakeHit();
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->hitType, Player::HITTYPE_SUMMITBOSS_BLADES);
    EXPECT_NEAR(hit->damage, 0.05f * 0.2f, 1e-6f);
    // Every frame of contact.
    boss->TestCollision(DT);
    EXPECT_TRUE(TakeHit().has_value());
    // Stage 2 never tests it.
    boss->SetStage(2);
    BossFrame(boss);
    TakeHit();
    boss->touchTimeout = 10.0f; // no cut of the blades either
    BossFrame(boss);
    EXPECT_FALSE(TakeHit().has_value());
}

TEST_F(SummitBossBodyTest, AfterDeathThePlayerIsPushedAwayThenHitOnceClear)
{
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 0.0f, 10.0f), false);
    boss->SetStage(4);
    PlacePlayer(Vector3(0.0f, 0.0f, 8.0f));
    int pushes = 0;
    float pushedAt = -1.0f;
    for (int frame = 0; frame < 120; ++frame)
    {
        boss->TestCollision(DT);
        if (std::optional<PlayerHitSwitchInfo> hit = TakeHit(); hit && hit->hitType == Player::HITTYPE_PUSHED)
        {
            ++pushes;
            EXPECT_FLOAT_EQ(hit->damage, 0.0f);
            pushedAt = static_cast<float>(frame + 1) * DT;
        }
    }
    EXPECT_EQ(pushes, 1);
    // 1.5 a second from 2 to 3.5 away.
    EXPECT_NEAR(pushedAt, 1.0f, 2.5f * DT);
    EXPECT_NEAR((player->GetPosition() - boss->GetPosition()).Length(), 3.5f, 0.1f);
    EXPECT_LT(boss->movePlayerAwayTimer, 0.0f) << "3 s of pushing at most";

    // One standing clear is neither pushed nor hit.
    boss->SetStage(4);
    PlacePlayer(Vector3(0.0f, 0.0f, 6.0f));
    for (int frame = 0; frame < 100; ++frame)
    {
        boss->TestCollision(DT);
        EXPECT_FALSE(TakeHit().has_value());
    }
    EXPECT_FLOAT_EQ(player->GetPosition().z, 6.0f);
}

TEST_F(SummitBossBodyTest, TheVortexSwirlsNearTheGroundAndCountsAParticleOnItsAxisAtTheLeastDistance)
{
    ASSERT_NE(SummitBoss::bladesParticles, nullptr);
    FastParticleSystem& snow = *SummitBoss::bladesParticles;
    GivePool(snow, 400);
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 1.0f, 10.0f), false);
    // Two particles by hand: one on the axis, one 0.1 off it, both at the boss's height.
    snow.EmitParticles(2, nullptr);
    ASSERT_EQ(snow.CountLiveParticles(), 2u);
    FastParticle* live[2] = {};
    int found = 0;
    for (unsigned i = 0; i < snow.GetNumParticles() && found < 2; ++i)
        if (snow.particles[i].timer > 0.0f)
            live[found++] = &snow.particles[i];
    auto put = [](FastParticle* p, float x, float y, float z)
    {
        p->positionX = x;
        p->positionY = y;
        p->positionZ = z;
    };
    put(live[0], 0.0f, 1.0f, 10.0f);
    put(live[1], 0.1f, 1.0f, 10.0f);
    boss->maxLife = 1.0f;
    const SummitBoss::ParticleSettings& tuning = *SummitBoss::particleSettings;
    const float dt = 0.001f;
    boss->UpdateSnowVortex(dt);
    EXPECT_FLOAT_EQ(live[0]->positionX, 0.0f);
    EXPECT_FLOAT_EQ(live[0]->positionZ, 10.0f);
    EXPECT_FALSE(std::isnan(live[0]->positionX));
    // The ground right under the boss: full strength, the turn of 0.2 squared away.
    const float h = 1.0f - 1.0f / tuning.maxGroundDistance;
    const float a = h * dt * tuning.rotSpeedFactor / 0.2f;
    EXPECT_NEAR(std::atan2(live[1]->positionZ - 10.0f, live[1]->positionX), a, 1e-4f);
    EXPECT_NEAR(std::hypot(live[1]->positionX, live[1]->positionZ - 10.0f), 0.1f * (1.0f + tuning.centrifugalForce * a),
                1e-5f);
    // Near the axis and just above the ground it is sucked up.
    EXPECT_NEAR(live[1]->positionY, 1.0f + dt * tuning.suckUpFactor, 1e-5f);

    // 50 or more above the ground: nothing is emitted and nothing turns.
    boss->SetPosition(Vector3(0.0f, 50.0f, 10.0f));
    put(live[1], 0.1f, 50.0f, 10.0f);
    const unsigned before = snow.CountLiveParticles();
    boss->UpdateSnowVortex(0.5f);
    EXPECT_EQ(snow.CountLiveParticles(), before);
    EXPECT_FLOAT_EQ(live[1]->positionX, 0.1f);
    EXPECT_FLOAT_EQ(live[1]->positionZ, 10.0f);
    // Low again: the fractional count of 200 a second emits on average.
    boss->SetPosition(Vector3(0.0f, 0.0f, 10.0f));
    Random::Seed(3);
    for (int frame = 0; frame < 30; ++frame)
        boss->UpdateSnowVortex(DT);
    const int emitted = static_cast<int>(snow.CountLiveParticles() - before);
    EXPECT_GE(emitted, 195);
    EXPECT_LE(emitted, 205);
}

TEST_F(SummitBossBodyTest, EmittingAFractionRoundsItByADraw)
{
    FastParticleSystem system;
    GivePool(system, 100);
    SeedForDraw(0.0f, 0.29f);
    SummitBoss::EmitParticles(&system, 2.3f);
    EXPECT_EQ(system.CountLiveParticles(), 3u);
    SeedForDraw(0.31f, 1.0f);
    SummitBoss::EmitParticles(&system, 2.3f);
    EXPECT_EQ(system.CountLiveParticles(), 5u);
    SummitBoss::EmitParticles(&system, 0.0f);
    SummitBoss::EmitParticles(nullptr, 4.0f);
    EXPECT_EQ(system.CountLiveParticles(), 5u);
}

TEST_F(SummitBossBodyTest, ParticleSettingsRoundTripTheirFourteenKeys)
{
    SummitBoss::ParticleSettings written;
    written.maxNumBladeParticles = 17;
    written.maxGroundDistance = 21.0f;
    written.rotSpeedFactor = 3.0f;
    written.centrifugalForce = 0.5f;
    written.rotMaxYDist = 7.0f;
    written.suckUpFactor = 4.0f;
    written.suckUpMaxDistXZ = 2.0f;
    written.suckUpMinDistY = -1.5f;
    written.suckUpMaxDistY = 2.5f;
    written.windSuckParticlesEmitNumber = 31;
    written.windBlowParticlesEmitNumber = 32;
    written.smashMaxEmitTime = 6.0f;
    written.smashEmitRate = 8.0f;
    written.smashWaveYOffset = 0.3f;
    SerializationTest::StringFile file;
    {
        AsciiSerializer writer(&file, true);
        written.Serialize(&writer, "tuning");
    }
    const std::string& text = file.text;
    for (const char* key : {"Max Emit", "Max Ground Dist", "Rotation Speed", "Centrifugal Force",
                            "Max Y-Dist For Rotation", "Suckup Factor", "Suckup Max Dist XZ", "Suckup Min Dist Y",
                            "Suckup Max Dist Y", "Suck Emit Number", "Blow Emit Number",
                            "Max Emit Time After Groundhit", "Emit Rate", "Y Distance To Ground"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    SummitBoss::ParticleSettings read;
    SerializationTest::StringFile source(text);
    AsciiSerializer reader(&source, false);
    read.Serialize(&reader, "tuning");
    EXPECT_EQ(read.maxNumBladeParticles, 17);
    EXPECT_FLOAT_EQ(read.maxGroundDistance, 21.0f);
    EXPECT_FLOAT_EQ(read.rotSpeedFactor, 3.0f);
    EXPECT_FLOAT_EQ(read.centrifugalForce, 0.5f);
    EXPECT_FLOAT_EQ(read.rotMaxYDist, 7.0f);
    EXPECT_FLOAT_EQ(read.suckUpFactor, 4.0f);
    EXPECT_FLOAT_EQ(read.suckUpMaxDistXZ, 2.0f);
    EXPECT_FLOAT_EQ(read.suckUpMinDistY, -1.5f);
    EXPECT_FLOAT_EQ(read.suckUpMaxDistY, 2.5f);
    EXPECT_EQ(read.windSuckParticlesEmitNumber, 31);
    EXPECT_EQ(read.windBlowParticlesEmitNumber, 32);
    EXPECT_FLOAT_EQ(read.smashMaxEmitTime, 6.0f);
    EXPECT_FLOAT_EQ(read.smashEmitRate, 8.0f);
    EXPECT_FLOAT_EQ(read.smashWaveYOffset, 0.3f);
}

TEST_F(SummitBossBodyTest, TheSummitLevelMakesTheSevenSharedEffectsAndLeavingRemovesThem)
{
    SummitBoss::OnLevelExit();
    bool hadCast = false;
    Cast* particles = ParticlesCast(hadCast);
    ASSERT_NE(particles, nullptr);
    const unsigned membersBefore = particles->GetMemberCount();
    const char* names[] = {SummitBoss::SETTINGS_MEMBER,  SummitBoss::BLADES_MEMBER,    SummitBoss::WIND_SUCK_MEMBER,
                           SummitBoss::WIND_BLOW_MEMBER, SummitBoss::SMASH_MEMBER,     SummitBoss::SMASH_WAVE_MEMBER,
                           SummitBoss::LIGHTNING_WAVE_MEMBER};
    // Another level: none of them.
    World::Instance().currentLevelId = 2;
    SummitBoss::OnLevelInit();
    EXPECT_EQ(particles->GetMemberCount(), membersBefore);
    EXPECT_EQ(SummitBoss::particleSettings, nullptr);
    World::Instance().currentLevelId = SUMMIT_LEVEL;
    SummitBoss::OnLevelInit();
    ASSERT_EQ(particles->GetMemberCount(), membersBefore + 7);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_NE(particles->FindMember(names[i], 0), nullptr) << names[i];
    EXPECT_EQ(particles->GetMember(membersBefore)->object, SummitBoss::particleSettings);
    EXPECT_EQ(particles->GetMember(membersBefore + 6)->object, SummitBoss::lightningWave);
    // The boss runs its waves: the container does not.
    EXPECT_TRUE(SummitBoss::smashWave->HasStatus(GameElement::STATUS_SKIP_CONTAINER));
    EXPECT_TRUE(SummitBoss::lightningWave->HasStatus(GameElement::STATUS_SKIP_CONTAINER));
    SummitBoss::OnLevelExit();
    EXPECT_EQ(particles->GetMemberCount(), membersBefore);
    EXPECT_EQ(SummitBoss::bladesParticles, nullptr);
    EXPECT_EQ(SummitBoss::lightningWave, nullptr);
    if (!hadCast)
        CastManager::Instance().DestroyCast(String(SummitBoss::PARTICLES_CAST));
    SummitBoss::OnLevelInit(); // as the arena had them
}

// Each of the seven, as it goes, notes which of the seven the cast still
// holds: the waves through the deletion of their element, the particle
// systems through their texture, given up when they are.
class EffectWitnesses : public GameElementDeletionListener
{
public:
    EffectWitnesses(Cast& cast_, std::vector<std::string> names_) : cast(cast_), names(std::move(names_))
    {
        StartListening();
    }
    ~EffectWitnesses() override { StopListening(); }
    EffectWitnesses(const EffectWitnesses&) = delete;
    EffectWitnesses& operator=(const EffectWitnesses&) = delete;

    void OnGameElementDeleted(GameElement* element) override
    {
        if (element == SummitBoss::smashWave || element == SummitBoss::lightningWave)
            Note(element->GetName());
    }
    void Note(const char* going)
    {
        std::vector<std::string> held;
        for (const std::string& name : names)
            if (cast.FindMember(name.c_str(), 0) != nullptr)
                held.push_back(name);
        seen.push_back({going != nullptr ? going : "", held});
    }
    // Given to a system: noted when the system lets it go.
    class Texture : public ::Texture
    {
    public:
        Texture(EffectWitnesses& witnesses_, const char* system_)
            : ::Texture("witness", 1, 1), witnesses(witnesses_), system(system_)
        {
        }
        ~Texture() override { witnesses.Note(system.c_str()); }

    private:
        EffectWitnesses& witnesses;
        std::string system;
    };

    struct Seen
    {
        std::string going;
        std::vector<std::string> held;
    };
    Cast& cast;
    std::vector<std::string> names;
    std::vector<Seen> seen;
};

TEST_F(SummitBossBodyTest, LeavingTheSummitLevelRemovesTheSharedEffectsInTheReverseOrderOfTheirMaking)
{
    SummitBoss::OnLevelExit();
    bool hadCast = false;
    Cast* particles = ParticlesCast(hadCast);
    ASSERT_NE(particles, nullptr);
    World::Instance().currentLevelId = SUMMIT_LEVEL;
    SummitBoss::OnLevelInit();
    const unsigned made = particles->GetMemberCount();
    ASSERT_GE(made, 7u);
    // The seven in the order they were made: the last seven members.
    std::vector<std::string> order;
    for (unsigned i = made - 7; i < made; ++i)
        order.emplace_back(particles->GetMember(i)->object->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{SummitBoss::SETTINGS_MEMBER, SummitBoss::BLADES_MEMBER,
                                                SummitBoss::WIND_SUCK_MEMBER, SummitBoss::WIND_BLOW_MEMBER,
                                                SummitBoss::SMASH_MEMBER, SummitBoss::SMASH_WAVE_MEMBER,
                                                SummitBoss::LIGHTNING_WAVE_MEMBER}));
    {
        EffectWitnesses witnesses(*particles, order);
        for (FastParticleSystem* system : {SummitBoss::bladesParticles, SummitBoss::windSuckParticles,
                                           SummitBoss::windBlowParticles, SummitBoss::smashParticles})
            system->texture = new EffectWitnesses::Texture(witnesses, system->GetName());
        SummitBoss::OnLevelExit();
        // The settings go last, after every witness: the cast holds none of the seven.
        witnesses.Note(SummitBoss::SETTINGS_MEMBER);
        ASSERT_EQ(witnesses.seen.size(), 7u);
        for (size_t k = 0; k < 7; ++k)
        {
            const size_t index = 6 - k; // the last made goes first
            EXPECT_EQ(witnesses.seen[k].going, order[index]) << k;
            // As it goes, the cast still holds exactly those made before it.
            EXPECT_EQ(witnesses.seen[k].held, std::vector<std::string>(order.begin(), order.begin() + index))
                << order[index];
        }
    }
    EXPECT_EQ(particles->GetMemberCount(), made - 7);
    if (!hadCast)
        CastManager::Instance().DestroyCast(String(SummitBoss::PARTICLES_CAST));
    SummitBoss::OnLevelInit(); // as the arena had them
}

TEST_F(SummitBossBodyTest, OutsideTheSummitLevelTheBossRunsWithoutItsSharedEffects)
{
    SummitBoss::OnLevelExit();
    RecordingSummitBoss* boss = SpawnBoss(Vector3(0.0f, 3.0f, 10.0f));
    boss->SetStage(2);
    for (B::BossState state : {B::STATE2_WINDBLOW_ATTACK, B::STATE3_SMASH_MELEE, B::STATE3_LIGHTNING, B::STATE_IDLE})
    {
        boss->currentState = state;
        BossFrame(boss);
        boss->DoRender();
    }
    EXPECT_EQ(boss->currentStage, 2u);
}
} // namespace
