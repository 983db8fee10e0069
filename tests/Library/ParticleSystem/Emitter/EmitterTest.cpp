#include "Library/Graphics/3d/Mesh.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitter.h"
#include "Library/ParticleSystem/Emitter/FloatEmitterFactory.h"
#include "Library/ParticleSystem/Emitter/GenericFloatEmitter.h"
#include "Library/ParticleSystem/Emitter/GenericVectorEmitter.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using SerializationTest::StringFile;

void Read(Object& object, const std::string& text, const char* key)
{
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    reader.Update(key, &object);
}

std::string Write(Object& object, const char* key)
{
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        writer.Update(key, &object);
    }
    return file.text;
}

TEST(FloatEmitter, ANegativeVarianceSpreadsTheSameIntervalWithItsMaximumBelowTheBase)
{
    Random::Seed(7);
    LinearEmitter emitter(10.0f, -2.0f);
    EXPECT_FLOAT_EQ(emitter.GetMaxValue(), 8.0f);
    float low = 100.0f;
    float high = -100.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const float v = emitter.Create();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 8.0f);
    EXPECT_LE(high, 12.0f);
    // Both ends are reached within a few hundredths over 2000 draws.
    EXPECT_LT(low, 8.05f);
    EXPECT_GT(high, 11.95f);
}

TEST(FloatEmitter, ReadingTypeOneOverAConstantLandsTheValuesInTheNewLinearEmitter)
{
    GenericFloatEmitter holder(FloatEmitterFactory::CreateConstantEmitter(3.0f));
    // Written by a linear holder: the type key comes before the nested values.
    GenericFloatEmitter source(FloatEmitterFactory::CreateLinearEmitter(4.0f, 1.5f));
    Read(holder, Write(source, "size"), "size");
    auto* linear = dynamic_cast<LinearEmitter*>(holder.Get());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->baseValue, 4.0f);
    EXPECT_EQ(linear->delta, 1.5f);
    EXPECT_EQ(holder->GetType(), FloatEmitter::FLOAT_EMITTER_LINEAR);
}

TEST(EmitterFactories, UnknownTypesAreReportedAndGiveTheDefaultKind)
{
    ScopedReportCapture reports;
    FloatEmitter* f = FloatEmitterFactory::CreateEmitter(5);
    EXPECT_NE(dynamic_cast<ConstantEmitter*>(f), nullptr);
    EXPECT_EQ(f->Create(), 0.0f);
    FloatEmitterFactory::Delete(f);
    VectorEmitter* v = VectorEmitterFactory::CreateEmitter(static_cast<VectorEmitter::Type>(9));
    EXPECT_EQ(VectorEmitter::GetType(v), VectorEmitter::VECTOR_EMITTER_POINT);
    VectorEmitterFactory::Delete(v);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "FloatEmitterFactory: illegale type (5)\n"));
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "VectorEmitterFactory: illegal type (9)\n"));
    // The custom type is a point emitter without a report.
    reports.Clear();
    v = VectorEmitterFactory::CreateEmitter(VectorEmitter::VECTOR_EMITTER_CUSTOM);
    EXPECT_EQ(VectorEmitter::GetType(v), VectorEmitter::VECTOR_EMITTER_POINT);
    VectorEmitterFactory::Delete(v);
    EXPECT_EQ(reports.Count(), 0);
}

// A class of its own below the spline emitter: it still counts as one.
class TracedSplineEmitter : public SplineEmitter
{
public:
    TracedSplineEmitter() : SplineEmitter(Vector3::ZERO) {}
};

TEST(EmitterFactories, EveryTypeTellsWhetherItIsASplineEmitterAsACastWould)
{
    std::vector<VectorEmitter*> emitters;
    for (int type = VectorEmitter::VECTOR_EMITTER_POINT; type <= VectorEmitter::VECTOR_EMITTER_SPLINE; ++type)
        emitters.push_back(VectorEmitterFactory::CreateEmitter(static_cast<VectorEmitter::Type>(type)));
    emitters.push_back(new TracedSplineEmitter());
    int splines = 0;
    for (VectorEmitter* emitter : emitters)
    {
        EXPECT_EQ(emitter->AsSpline(), dynamic_cast<SplineEmitter*>(emitter)) << emitter->GetClassName();
        splines += emitter->AsSpline() != nullptr;
    }
    EXPECT_EQ(splines, 2);
    for (VectorEmitter* emitter : emitters)
        VectorEmitterFactory::Delete(emitter);
}

float PlaneDistance(const Vector3& p)
{
    return std::sqrt(p.x * p.x + p.z * p.z);
}

TEST(CircleEmitter, AFilledCircleCrowdsItsPointsTowardsTheCentre)
{
    Random::Seed(11);
    CircleEmitter circle(Vector3::ZERO, 2.0f);
    circle.filled = true;
    const int n = 4000;
    int inner = 0;
    float farthest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const Vector3 p = circle.Create();
        EXPECT_EQ(p.y, 0.0f);
        farthest = std::max(farthest, PlaneDistance(p));
        inner += PlaneDistance(p) <= 0.5f ? 1 : 0;
    }
    EXPECT_LE(farthest, 2.0f + 1e-5f);
    // radius * r^2 <= 0.5 for r <= 0.5: half the draws; 4000 seeded draws
    // stay within 3 % of it.
    EXPECT_NEAR(static_cast<float>(inner) / n, 0.5f, 0.03f);
}

TEST(CircleEmitter, ARingKeepsItsWidthAndItsHeightAlongThePlaneNormal)
{
    Random::Seed(12);
    for (int plane = 0; plane < 3; ++plane)
    {
        CircleEmitter ring(Vector3(1.0f, 2.0f, 3.0f), 5.0f);
        ring.plane = plane;
        ring.ringWidth = 1.0f;
        ring.height = 2.0f;
        for (int i = 0; i < 500; ++i)
        {
            const Vector3 d = ring.Create() - ring.position;
            const float along[3] = {d.x, d.y, d.z};
            const float normal = along[plane];
            float inPlane = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
                inPlane += axis == plane ? 0.0f : along[axis] * along[axis];
            inPlane = std::sqrt(inPlane);
            ASSERT_GE(inPlane, 4.5f - 1e-4f) << plane;
            ASSERT_LE(inPlane, 5.5f + 1e-4f) << plane;
            ASSERT_GE(normal, -1.0f) << plane;
            ASSERT_LE(normal, 1.0f) << plane;
        }
    }
}

TEST(GenericVectorEmitter, AClonesLifeEndsAfterItsFourthUpdateAndItGoesWithoutKeepEntries)
{
    for (bool keep : {false, true})
    {
        GenericVectorEmitter holder(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
        holder.MarkEmitterAsNotAlive(0);
        int id = 0;
        holder.CloneAndAddEmitter(&id);
        ASSERT_EQ(holder.GetCount(), 2);
        for (int update = 1; update <= 3; ++update)
            EXPECT_TRUE(holder.Update(0.5f, 2.0f, keep)) << update;
        EXPECT_FALSE(holder.Update(0.5f, 2.0f, keep));
        EXPECT_EQ(holder.GetCount(), keep ? 2 : 1);
        if (keep)
        {
            EXPECT_EQ(holder.GetInfo(1).aliveTimer, -1.0f);
        }
    }
}

TEST(GenericVectorEmitter, DeleteEmitterSparesTheMainEmitterAndTwoEntriesWithoutMainGiveOne)
{
    int id = 0;
    GenericVectorEmitter holder(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
    holder.Get(0)->identifier = &id;
    holder.DeleteEmitter(&id);
    EXPECT_EQ(holder.GetCount(), 1);
    holder.CloneAndAddEmitter(&id);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(holder.ChooseRandomEmitterIndex(true), 1);
    holder.DeleteEmitter(&id);
    EXPECT_EQ(holder.GetCount(), 1);
    EXPECT_EQ(holder.Get(0)->identifier, &id);
}

TEST(GenericVectorEmitter, ReadingRebuildsTheClonesFromTheNewMainSettings)
{
    GenericVectorEmitter holder(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
    int id = 0;
    holder.CloneAndAddEmitter(&id);
    GenericVectorEmitter source(VectorEmitterFactory::CreateSphereEmitter(Vector3(1, 2, 3), 4.0f));
    Read(holder, Write(source, "position"), "position");
    ASSERT_EQ(holder.GetCount(), 2);
    auto* clone = dynamic_cast<SphereEmitter*>(holder.Get(1));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->identifier, &id);
    EXPECT_EQ(clone->radius, 4.0f);
    EXPECT_EQ(clone->position, Vector3(1, 2, 3));
}

class ModelDouble : public GrannyModel
{
public:
    ModelDouble() = default;
};

TEST(MeshEmitter, WithoutAModelItYieldsTheOriginAndAMeshWithoutVerticesTheModelsPosition)
{
    MeshEmitter none(nullptr);
    EXPECT_EQ(none.Create(), Vector3::ZERO);
    ModelDouble model;
    MeshEmitter empty(&model);
    EXPECT_EQ(empty.Create(), Vector3::ZERO);
    // A mesh of no vertices would read vertex 0 of nothing.
    Model::MeshBinding binding;
    binding.mesh = new Mesh();
    model.meshes.push_back(binding);
    model.SetPosition(Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(empty.Create(), Vector3(4.0f, 5.0f, 6.0f));
}

} // namespace
