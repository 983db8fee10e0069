#include "Library/ParticleSystem/FastParticleSystem.h"

#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitter.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace
{

using SerializationTest::StringFile;

ParticleWind testWind;

void ReadTestWind(ParticleWind& wind)
{
    wind = testWind;
}

class FastParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Random::Seed(3);
        testWind = ParticleWind();
        FastParticleSystem::readWind = &ReadTestWind;
    }
    void TearDown() override { FastParticleSystem::readWind = nullptr; }

    // A pool of n particles living lifeTime seconds, at rest, without gravity.
    static void Build(FastParticleSystem& system, unsigned n, float lifeTime, float rate,
                      const Vector3& velocity = Vector3::ZERO)
    {
        system.numParticles = n;
        system.emitterSpeed = rate;
        system.gravity = Vector3::ZERO;
        system.lifeTimeEmitter.Set(FloatEmitterFactory::CreateConstantEmitter(lifeTime));
        system.velocityEmitter.Set(VectorEmitterFactory::CreatePointEmitter(velocity));
        Color colors[4] = {Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f),
                           Color(0.0f, 0.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 0.5f)};
        system.Create(String(), colors, 0.1f, 0.1f);
    }
};

// Lifetimes from a list, for passes that yield nothing.
class ListEmitter : public ConstantEmitter
{
public:
    ListEmitter() : ConstantEmitter(0.0f) {}
    float Create() override
    {
        const float v = values.front();
        values.pop_front();
        return v;
    }
    std::deque<float> values;
};

TEST_F(FastParticleSystemTest, MovingTheSystemMovesItsSplineEmittersOnly)
{
    FastParticleSystem system;
    system.positionEmitter.Set(VectorEmitterFactory::CreatePointEmitter(Vector3(1.0f, 2.0f, 3.0f)));
    system.positionEmitter.Add(VectorEmitterFactory::CreateSplineEmitter(Vector3::ZERO));
    system.positionEmitter.Add(VectorEmitterFactory::CreateBoxEmitter(Vector3(4.0f, 0.0f, 0.0f), Vector3::ZERO));
    system.positionEmitter.Add(VectorEmitterFactory::CreateSplineEmitter(Vector3(-1.0f, 0.0f, 0.0f)));
    system.SetPosition(Vector3(5.0f, 6.0f, 7.0f));
    const Vector3 want[] = {Vector3(1.0f, 2.0f, 3.0f), Vector3(5.0f, 6.0f, 7.0f), Vector3(4.0f, 0.0f, 0.0f),
                            Vector3(5.0f, 6.0f, 7.0f)};
    ASSERT_EQ(system.positionEmitter.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 at = system.positionEmitter.Get(i)->GetPosition();
        EXPECT_EQ(at.x, want[i].x) << i;
        EXPECT_EQ(at.y, want[i].y) << i;
        EXPECT_EQ(at.z, want[i].z) << i;
    }
}

TEST_F(FastParticleSystemTest, AHundredPerSecondAtThirtyFramesEmitsThreeThreeFour)
{
    FastParticleSystem system;
    Build(system, 1000, 100.0f, 100.0f);
    std::vector<unsigned> counts;
    unsigned before = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        system.Update(1.0f / 30.0f);
        counts.push_back(system.GetActiveParticles() - before);
        before = system.GetActiveParticles();
    }
    EXPECT_EQ(counts, (std::vector<unsigned>{3, 3, 4, 3, 3, 4}));
}

TEST_F(FastParticleSystemTest, AnEmptyFreeListStopsEmissionAndKeepsOnlyTheFraction)
{
    FastParticleSystem system;
    Build(system, 5, 100.0f, 100.0f);
    system.Update(1.0f / 30.0f);
    system.Update(1.0f / 30.0f);
    EXPECT_EQ(system.CountLiveParticles(), 5u);
    EXPECT_EQ(system.freeList, nullptr);
    EXPECT_GT(system.emitterTime, 0.0f);
    EXPECT_LT(system.emitterTime, 1.0f);
    // The particles of a frame without room are dropped, not saved up.
    system.Update(1.0f / 30.0f);
    EXPECT_LT(system.emitterTime, 1.0f);
}

TEST_F(FastParticleSystemTest, ALifetimeSampleOfZeroOrLessSpendsAPass)
{
    FastParticleSystem system;
    Build(system, 10, 1.0f, 0.0f);
    auto* list = new ListEmitter();
    list->values = {0.0f, 2.0f, -1.0f, 3.0f};
    system.lifeTimeEmitter.Set(list);
    FastParticle* last = system.EmitParticles(3, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->timer, 2.0f);
    EXPECT_EQ(system.CountLiveParticles(), 1u);
    EXPECT_EQ(system.GetActiveParticles(), 1u);
}

TEST_F(FastParticleSystemTest, APresetIsNeverUpdated)
{
    FastParticleSystem system;
    Build(system, 10, 1.0f, 100.0f);
    system.SetFlag(FastParticleSystem::FLAG_PRESET, true);
    system.Update(1.0f);
    EXPECT_EQ(system.CountLiveParticles(), 0u);
    EXPECT_EQ(system.emitterTime, 0.0f);
}

TEST_F(FastParticleSystemTest, StrengthOnlyWindMovesByVelocityTimesStrengthPerUpdateWhateverTheStep)
{
    FastParticleSystem system;
    Build(system, 4, 100.0f, 0.0f, Vector3(0.05f, 0.0f, 0.0f));
    system.SetFlag(FastParticleSystem::FLAG_WIND_SPEED | FastParticleSystem::FLAG_WIND_STRENGTH_ONLY, true);
    testWind.currentWindStrength = 1.0f;
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    float x = p->positionX;
    for (float dt : {1.0f / 30.0f, 0.5f, 1.0f / 60.0f})
    {
        system.Update(dt);
        EXPECT_NEAR(p->positionX - x, 0.05f, 1e-6f) << dt;
        x = p->positionX;
    }
}

TEST_F(FastParticleSystemTest, WindModesAddGravityScaledByOneMinusStrengthSquared)
{
    struct Case
    {
        unsigned flags;
        float strength;
        float expectedGravitySteps; // of gravity.y * dt
    };
    const unsigned strengthOnly = FastParticleSystem::FLAG_WIND_SPEED | FastParticleSystem::FLAG_WIND_STRENGTH_ONLY;
    const Case cases[] = {
        {strengthOnly, 1.0f, 1.0f},                          // full gravity, nothing extra at s = 1
        {strengthOnly, 0.5f, 1.75f},                         // plus 1 - 0.25
        {FastParticleSystem::FLAG_WIND_SPEED, 0.0f, 1.0f},   // plain drift: all of it at s = 0
        {FastParticleSystem::FLAG_WIND_SPEED, 1.0f, 0.0f},   // and none at s = 1
        {0, 0.3f, 1.0f},                                     // no wind: plain gravity
    };
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        Build(system, 4, 100.0f, 0.0f);
        system.gravity = Vector3(0.0f, -10.0f, 0.0f);
        system.SetFlag(c.flags, true);
        testWind.currentWindStrength = c.strength;
        FastParticle* p = system.EmitParticles(1, nullptr);
        ASSERT_NE(p, nullptr);
        system.Update(0.1f);
        EXPECT_NEAR(p->velocityY, -1.0f * c.expectedGravitySteps, 1e-5f) << c.flags << " " << c.strength;
    }
}

TEST_F(FastParticleSystemTest, TheEmitterFadeBaseValueStopsWindDrivenEmissionAtOrBelowIt)
{
    const float strengths[] = {0.25f, 0.5f, 0.75f, 1.0f};
    const unsigned expected[] = {0, 0, 30, 60};
    for (int i = 0; i < 4; ++i)
    {
        FastParticleSystem system;
        Build(system, 100, 100.0f, 60.0f);
        system.SetFlag(FastParticleSystem::FLAG_WIND_EMITTER_FADE, true);
        system.emitterFadeBaseValue = half::FromFloat(0.5f);
        testWind.currentWindStrength = strengths[i];
        system.Update(1.0f);
        EXPECT_EQ(system.CountLiveParticles(), expected[i]) << strengths[i];
    }
}

TEST_F(FastParticleSystemTest, TheColourTableGrowsWithTheLongestLifetime)
{
    struct Case
    {
        float maxLife;
        unsigned entries;
    };
    // A negative maximum is no longer taken as a huge unsigned count.
    const Case cases[] = {{0.0f, 2}, {2.5f, 40}, {6.0f, 96}, {50.0f, 96}, {-3.0f, 2}, {0.05f, 2}};
    for (const Case& c : cases)
    {
        FastParticleSystem system;
        Build(system, 4, c.maxLife, 0.0f);
        EXPECT_EQ(system.GetNumColorTabEntries(), c.entries) << c.maxLife;
    }
    FastParticleSystem empty;
    Color colors[4];
    empty.CreateColorTable(colors, 0.1f, 0.1f);
    EXPECT_EQ(empty.GetColorTab(), nullptr);
}

// Channel by channel within 1: the table truncates 255 times the blend.
::testing::AssertionResult NearWord(uint32_t actual, uint32_t expected)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > 1 || e - a > 1)
            return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(FastParticleSystemTest, ANewbornShowsTheFirstColourAndADyingOneTheLast)
{
    FastParticleSystem system;
    Build(system, 4, 1.0f, 0.0f);
    FastParticle* p = system.EmitParticles(1, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(NearWord(system.GetParticleColor(*p), 0xFF0000FFu)); // "Color 1"
    system.Update(0.99f);
    EXPECT_TRUE(NearWord(system.GetParticleColor(*p), 0xFFFFFF7Fu)); // "Color 4"
    // A timer set past the lifetime stays within the table.
    p->timer = 50.0f;
    EXPECT_TRUE(NearWord(system.GetParticleColor(*p), 0xFF0000FFu));
}

TEST_F(FastParticleSystemTest, ColourChannelsAreClampedInsteadOfSpillingIntoTheirNeighbours)
{
    EXPECT_EQ(FastParticleSystem::PackColor(Color(2.0f, -1.0f, 0.5f, 1.0f)), 0xFF007FFFu);
    EXPECT_EQ(FastParticleSystem::PackColor(Color(1.5f, 1.5f, 1.5f, -0.5f)), 0xFFFFFF00u);
}

TEST_F(FastParticleSystemTest, BlendFileCodes)
{
    EXPECT_EQ(FastParticleSystem::BlendFromFileCode(4), RenderStates::BLEND_SOURCECOLOR);
    EXPECT_EQ(FastParticleSystem::BlendToFileCode(FastParticleSystem::BlendFromFileCode(4)), 2);
    EXPECT_EQ(FastParticleSystem::BlendFromFileCode(5), RenderStates::BLEND_INVSOURCECOLOR);
    EXPECT_EQ(FastParticleSystem::BlendFromFileCode(11), RenderStates::BLEND_ONE);
    EXPECT_EQ(FastParticleSystem::BlendFromFileCode(-1), RenderStates::BLEND_ONE);
    for (int code : {0, 1, 2, 3, 6, 7, 8, 9})
        EXPECT_EQ(FastParticleSystem::BlendToFileCode(FastParticleSystem::BlendFromFileCode(code)), code);
    EXPECT_EQ(FastParticleSystem::BlendToFileCode(42), -1);
}

std::string WriteText(FastParticleSystem& system)
{
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        writer.Update("particle system", &system);
    }
    return file.text;
}

void ReadText(FastParticleSystem& system, const std::string& text)
{
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    reader.Update("particle system", &system);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(FastParticleSystemTest, ReadingBuildsThePoolTableAndBlendsFromTheKeys)
{
    FastParticleSystem source;
    Build(source, 12, 2.5f, 40.0f);
    const std::string text = WriteText(source);
    FastParticleSystem read;
    const std::string red = "\"Color 1\" 1.000000 0.000000 0.000000 1.000000";
    ReadText(read, Replace(Replace(text, "\"Blend Src\" 6", "\"Blend Src\" 4"),
                           "\"Color 1\" 1.000000 1.000000 1.000000 1.000000", red));
    EXPECT_TRUE(read.HasPool());
    EXPECT_EQ(read.GetNumParticles(), 12u);
    EXPECT_EQ(read.GetNumColorTabEntries(), 40u);
    EXPECT_EQ(read.emitterSpeed, 40.0f);
    EXPECT_EQ(read.blendSrc, RenderStates::BLEND_SOURCECOLOR);
    EXPECT_NE(WriteText(read).find("\"Blend Src\" 2"), std::string::npos);
    // The look written is the look read.
    ASSERT_NE(read.GetPresetInfo(), nullptr);
    EXPECT_EQ(read.GetPresetInfo()->colors[0], Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NE(WriteText(read).find(red), std::string::npos);
}

TEST_F(FastParticleSystemTest, APoolAboveTheLimitIsRefusedNamingTheSystem)
{
    FastParticleSystem source;
    Build(source, 12, 1.0f, 40.0f);
    const std::string text = WriteText(source);
    ScopedReportCapture reports;
    FastParticleSystem read;
    read.SetName("Effects|Huge");
    ReadText(read, Replace(text, "\"numParticles\" 12", "\"numParticles\" 536870911"));
    EXPECT_FALSE(read.HasPool());
    EXPECT_EQ(read.GetNumParticles(), 0u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Effects|Huge"));
    read.Update(1.0f);
    EXPECT_EQ(read.CountLiveParticles(), 0u);
}

TEST_F(FastParticleSystemTest, AClonesPoolIsFreeAndItsTableACopy)
{
    FastParticleSystem source;
    Build(source, 6, 2.5f, 40.0f);
    source.EmitParticles(3, nullptr);
    std::unique_ptr<FastParticleSystem> clone(source.Clone());
    EXPECT_EQ(clone->GetNumParticles(), 6u);
    EXPECT_EQ(clone->CountLiveParticles(), 0u);
    ASSERT_EQ(clone->GetNumColorTabEntries(), 40u);
    EXPECT_NE(clone->GetColorTab(), source.GetColorTab());
    EXPECT_EQ(std::vector<uint32_t>(clone->GetColorTab(), clone->GetColorTab() + 40),
              std::vector<uint32_t>(source.GetColorTab(), source.GetColorTab() + 40));
    EXPECT_EQ(clone->EmitParticles(10, nullptr) != nullptr, true);
    EXPECT_EQ(clone->CountLiveParticles(), 6u);
}

} // namespace
