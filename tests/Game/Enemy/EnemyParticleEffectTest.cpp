// Particle effects glued to an element's bones: where they emit, what a bone
// list without the model's bones gives, the carried emission time of an
// inactive effect, and a mesh emitter that takes the bones' place.
#include "Game/Enemy/EnemyParticleEffect.h"
#include "Game/Assets/AssetManager.h"
#include "Game/Character/CharacterManager.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/CastManager.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "tests/Support/AnimationDisc.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using MPSE = MultiParticleSystemEffects;

// A skeleton of a root, a spine bone one unit up and a head another unit up.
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
    s.bones = {root, spine, head};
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
