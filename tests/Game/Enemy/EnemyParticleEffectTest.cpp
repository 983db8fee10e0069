// Particle effects glued to an element's bones: where they emit, what a bone
// list without the model's bones gives, the carried emission time of an
// inactive effect, and a mesh emitter that takes the bones' place. Then the
// particle preview of an enemy: the particle elements joined to this enemy's
// bones (and no other's) are switched on, the previewed ghost state's
// animation is asked for at once, the once-only animations switch the
// particles off when they end, and leaving the preview switches them off.
#include "Game/Enemy/EnemyParticleEffect.h"
#include "Game/Enemy/EnemyStates/EnemyParticleTestingState.h"
#include "Game/Enemy/Monk.h"
#include "Game/GameElements/ParticleBoneJointer.h"
#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Game/Enemy/EnemyArena.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using MPSE = MultiParticleSystemEffects;

// A skeleton of a root, a spine bone one unit up, a head another unit up and
// a claw off the head at (0.5, 0.25, -0.75).
AnimationFile::Content SpineModel()
{
    using namespace AnimationFile;
    Content c;
    c.sourceName = "ghost.max";
    Skeleton s;
    s.name = "GhostSkeleton";
    Bone root{"root", -1, {}};
    Bone spine{"bjSpine1", 0, {}};
    spine.local.position = {0, 1, 0};
    Bone head{"bjHead", 1, {}};
    head.local.position = {0, 1, 0};
    Bone claw{"bjClaw", 2, {}};
    claw.local.position = {0.5f, 0.25f, -0.75f};
    s.bones = {root, spine, head, claw};
    c.skeletons = {s};
    AnimationFile::Model model;
    model.name = "Ghost";
    c.models = {model};
    return c;
}

class BodyElement : public GameElement
{
public:
    const char* GetClassName() const override { return "BodyElement"; }
    void Render() override {}
    void Update(float) override {}
    GrannyModel* GetModel() override { return model; }
    GrannyModel* model = nullptr;
};

class EnemyParticleEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Random::Seed(3);
        AssetManager::Instance().Init();
        disc.Put("Data/Common/Models/ghost.gr2", SpineModel());
        body.model = AssetManager::Instance().CreateGrannyModel("<CP>/Models/ghost.gr2", nullptr, 0);
        ASSERT_NE(body.model, nullptr);
        body.SetPosition(Vector3(10, 0, 0));
        if (CastManager::Instance().GetCast(String("Effects")) == nullptr)
        {
            CastManager::Instance().CreateCast(String("Effects"), String("effects.txt"),
                                               Cast::GROUP_PERSISTENT);
            ownCast = true;
        }
        effects.Init();
        for (unsigned i = 0; i < 3; ++i)
            systems[i] = Prepare(MPSE::EFFECT_ENEMY_NORMAL, i);
    }
    void TearDown() override
    {
        effects.Exit();
        if (ownCast)
            CastManager::Instance().DestroyCast(String("Effects"));
        delete body.model;
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
    }

    // A pool of long-lived particles emitted at 10 per second.
    static FastParticleSystem* Prepare(MPSE::Effects effect, unsigned i)
    {
        GeParticleSystem* element = MPSE::Instance().GetParticleSystem(effect, i);
        EXPECT_NE(element, nullptr);
        FastParticleSystem* system = element->GetParticleSystem();
        system->numParticles = 64;
        system->emitterSpeed = 10.0f;
        system->lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(10.0f));
        Color colors[4];
        system->Create(String(), colors, 0.1f, 0.1f);
        return system;
    }
    // The places of the live particles of a system.
    static std::vector<Vector3> Places(const FastParticleSystem* system)
    {
        std::vector<Vector3> places;
        for (unsigned i = 0; i < system->GetNumParticles(); ++i)
        {
            const FastParticle& p = system->GetParticles()[i];
            if (p.timer > 0.0f)
                places.emplace_back(p.positionX, p.positionY, p.positionZ);
        }
        return places;
    }

    AnimationDisc disc;
    BodyElement body;
    MPSE& effects = MPSE::Instance();
    FastParticleSystem* systems[3] = {};
    bool ownCast = false;
};

TEST_F(EnemyParticleEffectTest, AnActiveEffectEmitsAtEachValidBoneIntoItsSystem)
{
    const BoneEffectIndexMapping bones[] = {
        {"bjSpine1", 0}, {"bjTail", 2}, {"bjHead", 1}, {"", 0}, {"root", 2}};
    ScopedReportCapture reports;
    EnemyParticleEffect effect(MPSE::EFFECT_ENEMY_NORMAL, bones, &body);
    EXPECT_EQ(reports.Texts(ReportLevel::Error),
              std::vector<std::string>{"Enemy: Bone <bjTail> is not a valid bone in this model!\n"});
    ASSERT_EQ(effect.boneEmitInfos.size(), 2u); // the empty name ends the list

    effect.Update(1.0f);
    EXPECT_TRUE(Places(systems[0]).empty()); // not active yet
    effect.Activate();
    effect.Update(0.5f);
    const std::vector<Vector3> spine = Places(systems[0]);
    const std::vector<Vector3> head = Places(systems[1]);
    ASSERT_EQ(spine.size(), 5u);
    ASSERT_EQ(head.size(), 5u);
    EXPECT_TRUE(Places(systems[2]).empty());
    EXPECT_NEAR((spine[0] - Vector3(10, 1, 0)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((head[0] - Vector3(10, 2, 0)).Length(), 0.0f, 1e-4f);
}

TEST_F(EnemyParticleEffectTest, TheBonesEmitWhereTheMovedAndTurnedElementCarriesThem)
{
    const BoneEffectIndexMapping bones[] = {{"bjClaw", 2}, {"bjSpine1", 0}, {nullptr, 0}};
    const Quaternion turn(Vector3(0.6f, 0.8f, 0.0f), 0.9f);
    body.SetPosition(Vector3(-3, 4, 6));
    body.SetRotation(turn);
    EnemyParticleEffect effect(MPSE::EFFECT_ENEMY_NORMAL, bones, &body);
    effect.Activate();
    effect.Update(0.15f); // one particle each, half of the next carried
    const std::vector<Vector3> claw = Places(systems[2]);
    const std::vector<Vector3> spine = Places(systems[0]);
    ASSERT_EQ(claw.size(), 1u);
    ASSERT_EQ(spine.size(), 1u);
    EXPECT_EQ(systems[1]->CountLiveParticles(), 0u);
    for (const auto& [place, expected] : {std::make_pair(claw[0], Vector3(0.5f, 2.25f, -0.75f)),
                                          std::make_pair(spine[0], Vector3(0.0f, 1.0f, 0.0f))})
    {
        const Vector3 world = Vector3(-3, 4, 6) + turn.Rotate(expected);
        EXPECT_NEAR(place.x, world.x, 1e-4f);
        EXPECT_NEAR(place.y, world.y, 1e-4f);
        EXPECT_NEAR(place.z, world.z, 1e-4f);
    }
    for (const EnemyParticleEffect::BoneEmitInfo& info : effect.boneEmitInfos)
        EXPECT_NEAR(info.emitterTime, 0.05f, 1e-5f);
}

TEST_F(EnemyParticleEffectTest, ABoneListOfNoBonesOfTheModelEmitsNothing)
{
    const BoneEffectIndexMapping bones[] = {{"bjLeftHand", 0}, {"bjRightFoot", 1}, {nullptr, 0}};
    ScopedReportCapture reports;
    BodyElement bare; // and an element without a model
    for (GameElement* element : {static_cast<GameElement*>(&body), static_cast<GameElement*>(&bare)})
    {
        reports.Clear();
        EnemyParticleEffect effect(MPSE::EFFECT_ENEMY_NORMAL, bones, element);
        EXPECT_EQ(
            reports.Texts(ReportLevel::Error),
            (std::vector<std::string>{"Enemy: Bone <bjLeftHand> is not a valid bone in this model!\n",
                                      "Enemy: Bone <bjRightFoot> is not a valid bone in this model!\n"}));
        effect.Activate();
        effect.Update(2.0f);
    }
    for (const FastParticleSystem* system : systems)
        EXPECT_EQ(system->CountLiveParticles(), 0u);
}

TEST_F(EnemyParticleEffectTest, AnInactiveEffectKeepsItsCarriedTimes)
{
    const BoneEffectIndexMapping bones[] = {{"bjHead", 0}, {nullptr, 0}};
    EnemyParticleEffect effect(MPSE::EFFECT_ENEMY_NORMAL, bones, &body);
    effect.SetActive(true);
    effect.Update(0.06f); // 0.6 of a particle: carried
    EXPECT_EQ(systems[0]->CountLiveParticles(), 0u);
    EXPECT_NEAR(effect.boneEmitInfos[0].emitterTime, 0.06f, 1e-6f);
    effect.Deactivate();
    effect.Update(5.0f);
    EXPECT_NEAR(effect.boneEmitInfos[0].emitterTime, 0.06f, 1e-6f);
    effect.Activate();
    effect.Update(0.05f); // 0.6 + 0.5: the carried time completes one
    EXPECT_EQ(systems[0]->CountLiveParticles(), 1u);
    EXPECT_NEAR(effect.boneEmitInfos[0].emitterTime, 0.01f, 1e-5f);
}

TEST_F(EnemyParticleEffectTest, AMeshEmitterTakesThePlaceOfTheBones)
{
    const BoneEffectIndexMapping bones[] = {{"bjSpine1", 0}, {"bjHead", 1}, {nullptr, 0}};
    EnemyParticleEffect effect(MPSE::EFFECT_ENEMY_NORMAL, bones, &body);
    effect.SetMeshEmitter(VectorEmitterFactory::CreatePointEmitter(Vector3(0, 7, 0)), 2);
    effect.Activate();
    effect.Update(0.35f);
    EXPECT_EQ(systems[0]->CountLiveParticles(), 0u);
    EXPECT_EQ(systems[1]->CountLiveParticles(), 0u);
    const std::vector<Vector3> places = Places(systems[2]);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_NEAR(places[0].y, 7.0f, 1e-4f);
    EXPECT_NEAR(effect.meshEmitterTime, 0.05f, 1e-5f);
}

TEST_F(EnemyParticleEffectTest, GhostsAndType18GetBothLooksOthersNone)
{
    struct Case
    {
        unsigned type;
        bool made;
    };
    const Case cases[] = {{CHARACTER_ENEMY_FARMER1, true}, {CHARACTER_ENEMY_SEXTON, true},
                          {CHARACTER_SARVIK, true},        {CHARACTER_ENEMY_WALLBOSS, false},
                          {CHARACTER_DRAVIN, false},       {99, false}};
    ScopedReportCapture reports; // the spine model lacks most particle bones
    EnemyParticleEffect stale(MPSE::EFFECT_GUN, nullptr, nullptr);
    for (const Case& c : cases)
    {
        EnemyParticleEffect* normal = &stale;
        EnemyParticleEffect* sensing = &stale;
        CharacterManager::Instance().CreateEnemyParticleEffects(c.type, &body, normal, sensing);
        EXPECT_EQ(normal != nullptr, c.made) << c.type;
        EXPECT_EQ(sensing != nullptr, c.made) << c.type;
        if (c.made)
        {
            EXPECT_EQ(normal->effectId, MPSE::EFFECT_ENEMY_NORMAL);
            EXPECT_EQ(sensing->effectId, MPSE::EFFECT_ENEMY_SENSING);
            // Of the ten bones only the ghosts' head and spine are in the model.
            EXPECT_EQ(normal->boneEmitInfos.size(), c.type == CHARACTER_SARVIK ? 0u : 2u) << c.type;
        }
        delete normal;
        delete sensing;
    }
}

} // namespace

namespace ParticleTestingStateTests
{
using M = EnemyStateMachine;
using A = EnemyAnimationController;
using P = EnemyParticleTestingState;

// Keeps every animation request with its force flag.
class RecordingMonk : public Monk
{
public:
    bool RequestAnimation(AnimationId id, bool force) override
    {
        requests.emplace_back(id, force);
        return Monk::RequestAnimation(id, force);
    }
    std::vector<std::pair<AnimationId, bool>> requests;
};

class ParticleTestingTest : public EnemyArena
{
protected:
    ParticleTestingTest()
    {
        monk = SpawnFigure<RecordingMonk>(Vector3(0.0f, 0.0f, 5.0f));
        monk->SetName("PreviewedMonk");
        other = Spawn<Monk>(Vector3(4.0f, 0.0f, 5.0f));
        other->SetName("OtherMonk");
        monk->stateMachine->CreateState(M::STATE_PARTICLE_TESTING, monk);
        // Two systems on the previewed monk, one on the other monk, and a
        // jointer on the previewed monk whose system is not there.
        Join("PreviewSparks", "PreviewedMonk", sparks);
        Join("PreviewSmoke", "PreviewedMonk", smoke);
        Join("OtherSparks", "OtherMonk", otherSparks);
        auto lost = std::make_unique<ParticleBoneJointer>();
        lost->particleSystemElement = String("NoSuchSystem");
        lost->characterElement = String("PreviewedMonk");
        jointers.push_back(std::move(lost));
        for (GeParticleSystem* system : {&sparks, &smoke, &otherSparks})
            system->SetActive(false);
    }
    void Join(const char* system, const char* character, GeParticleSystem& element)
    {
        element.SetName(system);
        auto jointer = std::make_unique<ParticleBoneJointer>();
        jointer->particleSystemElement = String(system);
        jointer->characterElement = String(character);
        jointer->boneName = "bjHead";
        jointers.push_back(std::move(jointer));
    }
    P& Preview() { return *static_cast<P*>(monk->stateMachine->GetStateImplementation(M::STATE_PARTICLE_TESTING)); }
    // Starts the preview of the ghost state as a preview tool would.
    void StartPreview(P::State state)
    {
        Preview().state = state;
        monk->requests.clear();
        Preview().Init({});
        monk->stateMachine->overrideForParticleTesting = true;
    }
    // Frames of the preview with the animations running, for the seconds.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 0.5f * DT; t += DT)
        {
            monk->GetModel()->Update(DT);
            AnimationSystem::Instance().Update(DT);
            Frame(monk);
        }
    }
    bool On() const { return sparks.IsActive() && smoke.IsActive(); }
    bool Off() const { return !sparks.IsActive() && !smoke.IsActive(); }

    RecordingMonk* monk = nullptr;
    Monk* other = nullptr;
    GeParticleSystem sparks;
    GeParticleSystem smoke;
    GeParticleSystem otherSparks;
    std::vector<std::unique_ptr<ParticleBoneJointer>> jointers;
};

TEST_F(ParticleTestingTest, OnlyTheSystemsJoinedToThisEnemySwitchOnAndTheStatesAnimationIsForced)
{
    StartPreview(P::STATE_NORMAL);
    EXPECT_EQ(Preview().particleSystems, (std::vector<GameElement*>{&sparks, &smoke}));
    EXPECT_TRUE(On());
    EXPECT_FALSE(otherSparks.IsActive()) << "joined to another enemy";
    EXPECT_EQ(monk->requests, (std::vector<std::pair<A::AnimationId, bool>>{{A::ANIM_IDLE, true}}));
    EXPECT_STREQ(Preview().GetStateName(), "EnemyParticleTestingState");

    // A second start forgets the first one's systems before it looks again.
    StartPreview(P::STATE_NORMAL);
    EXPECT_EQ(Preview().particleSystems.size(), 2u);
}

// Each previewed state: the animation it plays, and whether the particles
// are still on once that animation (2 s death, 1 s teleports) is over.
TEST_F(ParticleTestingTest, TheOnceOnlyAnimationsSwitchTheParticlesOffWhenTheyEnd)
{
    struct Case
    {
        P::State state;
        A::AnimationId animation;
        float length; // of the animation; 0 for the looping idle
    };
    const Case cases[] = {
        {P::STATE_NORMAL, A::ANIM_IDLE, 0.0f},        {P::STATE_RIPPING, A::ANIM_IDLE, 0.0f},
        {P::STATE_WOUNDED_LOW, A::ANIM_IDLE, 0.0f},   {P::STATE_WOUNDED_HIGH, A::ANIM_IDLE, 0.0f},
        {P::STATE_DEATH, A::ANIM_DEATH, 2.0f},        {P::STATE_TELEPORT_IN, A::ANIM_TELEPORT_IN, 1.0f},
        {P::STATE_TELEPORT_OUT, A::ANIM_TELEPORT_OUT, 1.0f},
    };
    for (const Case& c : cases)
    {
        StartPreview(c.state);
        ASSERT_FALSE(monk->requests.empty()) << c.state;
        EXPECT_EQ(monk->requests.front(), std::make_pair(c.animation, true)) << c.state;
        EXPECT_TRUE(On()) << c.state;
        const float playing = c.length > 0.0f ? c.length - 0.3f : 2.5f;
        Run(playing);
        EXPECT_TRUE(On()) << c.state << " while its animation plays";
        EXPECT_NEAR(Preview().timePassed, playing, 0.5f * DT) << c.state;
        Run(0.6f);
        if (c.length > 0.0f)
        {
            EXPECT_TRUE(Off()) << c.state << " after its animation";
        }
        else
        {
            EXPECT_TRUE(On()) << c.state;
        }
        Preview().Exit({});
        monk->stateMachine->overrideForParticleTesting = false;
    }
}

// Only the death and teleport previews look at their animation: the others
// keep their particles on even on an enemy whose animation does not play.
TEST_F(ParticleTestingTest, OnlyTheOnceOnlyPreviewsWaitForTheirAnimation)
{
    other->stateMachine->CreateState(M::STATE_PARTICLE_TESTING, other);
    auto& preview = *static_cast<P*>(other->stateMachine->GetStateImplementation(M::STATE_PARTICLE_TESTING));
    for (const P::State state : {P::STATE_NORMAL, P::STATE_RIPPING, P::STATE_WOUNDED_LOW, P::STATE_DEATH})
    {
        preview.state = state;
        preview.Init({});
        ASSERT_EQ(preview.particleSystems, std::vector<GameElement*>{&otherSparks});
        EXPECT_TRUE(otherSparks.IsActive()) << state;
        preview.Update(DT);
        EXPECT_EQ(otherSparks.IsActive(), state != P::STATE_DEATH) << state;
        preview.Exit({});
    }
}

// A joined system deleted during the preview is dropped from it.
TEST_F(ParticleTestingTest, ASystemDeletedDuringThePreviewIsDropped)
{
    auto* extra = new GeParticleSystem;
    Join("PreviewExtra", "PreviewedMonk", *extra);
    extra->SetActive(false);
    StartPreview(P::STATE_NORMAL);
    ASSERT_EQ(Preview().particleSystems.size(), 3u);
    delete extra;
    EXPECT_EQ(Preview().particleSystems, (std::vector<GameElement*>{&sparks, &smoke}));
    Preview().Exit({});
    EXPECT_TRUE(Off());
}

TEST_F(ParticleTestingTest, LeavingThePreviewSwitchesTheParticlesOffAndForgetsThem)
{
    StartPreview(P::STATE_WOUNDED_HIGH);
    Run(0.5f);
    ASSERT_TRUE(On());
    Preview().Exit({});
    EXPECT_TRUE(Off());
    EXPECT_TRUE(Preview().particleSystems.empty());
    // Switched on by hand afterwards, they stay on: the state holds none of them.
    sparks.SetActive(true);
    Preview().ActivateParticles(false);
    EXPECT_TRUE(sparks.IsActive());
}

TEST_F(ParticleTestingTest, WithoutJoinedSystemsThePreviewOnlyPlaysTheAnimation)
{
    jointers.clear();
    StartPreview(P::STATE_TELEPORT_OUT);
    EXPECT_TRUE(Preview().particleSystems.empty());
    EXPECT_EQ(monk->requests, (std::vector<std::pair<A::AnimationId, bool>>{{A::ANIM_TELEPORT_OUT, true}}));
    EXPECT_TRUE(monk->animationController->IsAnimationPlaying(A::ANIM_TELEPORT_OUT));
    Run(1.5f);
    EXPECT_TRUE(Preview().particleSystems.empty());
    EXPECT_NEAR(Preview().timePassed, 1.5f, 0.5f * DT);
}

} // namespace ParticleTestingStateTests
