/*
 * Checks the emitters that supply start values for particles: plain numbers, points on shapes and
 * splines, the factories that build them, and the holder that keeps a main emitter with its
 * clones. Tests of random output fix the seed first, so their bounds and shares come out alike on
 * each run. Tests of the text format write an emitter, edit single values in that text and read it
 * back, so the keys are taken from real output. In a holder, index 0 is the main emitter and
 * clones follow it, each tied to its owner by an identifier pointer.
 */
#include "Library/GameElements/ElementSpline.h"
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

// Reads the object back from text. The key has to be the one the text was written under, as the
// serializer is asked for the object by that key.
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
        // The writer lives in its own block, so it is destroyed before the text is taken and
        // cannot still be holding output back.
        AsciiSerializer writer(&file, true);
        writer.Update(key, &object);
    }
    return file.text;
}

TEST(FloatEmitter, ANegativeVarianceSpreadsTheSameIntervalWithItsMaximumBelowTheBase)
{
    Random::Seed(7);
    // The maximum is base plus variance, 10 + (-2) = 8, which with a negative variance is the
    // lower end. Draws still cover 8 to 12, so the reported maximum is no upper bound here.
    LinearEmitter emitter(10.0f, -2.0f);
    EXPECT_FLOAT_EQ(emitter.GetMaxValue(), 8.0f);
    // Both start values lie outside the interval on the wrong side, so the first draw replaces
    // them.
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
    // The holder starts with the other kind, so reading has to swap the emitter before the nested
    // values arrive; otherwise they would have no linear emitter to land in.
    GenericFloatEmitter holder(FloatEmitterFactory::CreateConstantEmitter(3.0f));
    // Written by a linear holder: the type key comes before the nested values.
    GenericFloatEmitter source(FloatEmitterFactory::CreateLinearEmitter(4.0f, 1.5f));
    Read(holder, Write(source, "size"), "size");
    // The emitter is fetched only after the read, because a pointer taken earlier would refer to
    // the constant emitter that was replaced.
    auto* linear = dynamic_cast<LinearEmitter*>(holder.Get());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->baseValue, 4.0f);
    EXPECT_EQ(linear->delta, 1.5f);
    EXPECT_EQ(holder->GetType(), FloatEmitter::FLOAT_EMITTER_LINEAR);
}

TEST(EmitterFactories, UnknownTypesAreReportedAndGiveTheDefaultKind)
{
    ScopedReportCapture reports;
    // An unknown type still yields a usable object: a constant emitter of 0, which has to be
    // deleted through the factory like any other.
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
    // The loop counts through the enum from point to spline, so it depends on the values being
    // contiguous and on spline staying the last one to be checked.
    for (int type = VectorEmitter::VECTOR_EMITTER_POINT; type <= VectorEmitter::VECTOR_EMITTER_SPLINE; ++type)
        emitters.push_back(VectorEmitterFactory::CreateEmitter(static_cast<VectorEmitter::Type>(type)));
    emitters.push_back(new TracedSplineEmitter());
    int splines = 0;
    for (VectorEmitter* emitter : emitters)
    {
        // AsSpline must agree with the cast in both directions: the same pointer for spline
        // emitters, derived ones included, and null for other kinds. Two matches are expected, one
        // from the factory and one from the derived class.
        EXPECT_EQ(emitter->AsSpline(), dynamic_cast<SplineEmitter*>(emitter)) << emitter->GetClassName();
        splines += emitter->AsSpline() != nullptr;
    }
    EXPECT_EQ(splines, 2);
    for (VectorEmitter* emitter : emitters)
        VectorEmitterFactory::Delete(emitter);
}

// Distance from the Y axis, leaving height out. It fits circles in their default plane, whose
// normal is Y.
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
        // With no height set the points lie exactly in the plane, so the comparison needs no
        // tolerance.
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
        // The plane number is the index of the normal's axis: 0 for X, 1 for Y, 2 for Z. That lets
        // the checks below use it directly as an index into the offset.
        ring.plane = plane;
        ring.ringWidth = 1.0f;
        ring.height = 2.0f;
        for (int i = 0; i < 500; ++i)
        {
            const Vector3 d = ring.Create() - ring.position;
            const float along[3] = {d.x, d.y, d.z};
            const float normal = along[plane];
            float inPlane = 0.0f;
            // Adds the squares of the two axes that span the plane and leaves the normal out, so
            // the root is the distance from the ring's axis.
            for (int axis = 0; axis < 3; ++axis)
                inPlane += axis == plane ? 0.0f : along[axis] * along[axis];
            inPlane = std::sqrt(inPlane);
            // The width is centred on the radius: 5 - 0.5 = 4.5 to 5 + 0.5 = 5.5. The height is
            // centred on the plane in the same way, so 2 gives -1 to 1 along the normal. The small
            // slack covers rounding in the root.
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
        // With the main emitter dead, the result of Update depends on the clone alone.
        holder.MarkEmitterAsNotAlive(0);
        int id = 0;
        holder.CloneAndAddEmitter(&id);
        ASSERT_EQ(holder.GetCount(), 2);
        // At 0.5 per update the clone's timer reads 0.5, 1.0 and 1.5, still below the lifetime of
        // 2. The fourth update reaches 2.0, which already counts as expired, and nothing is left
        // that may emit.
        for (int update = 1; update <= 3; ++update)
            EXPECT_TRUE(holder.Update(0.5f, 2.0f, keep)) << update;
        EXPECT_FALSE(holder.Update(0.5f, 2.0f, keep));
        EXPECT_EQ(holder.GetCount(), keep ? 2 : 1);
        if (keep)
        {
            // A kept entry stays in the list with a timer of -1, the mark of an entry that is not
            // alive, so the indices of other entries do not shift.
            EXPECT_EQ(holder.GetInfo(1).aliveTimer, -1.0f);
        }
    }
}

TEST(GenericVectorEmitter, DeleteEmitterSparesTheMainEmitterAndTwoEntriesWithoutMainGiveOne)
{
    int id = 0;
    GenericVectorEmitter holder(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
    // The main emitter gets the same identifier that the clone will carry. Deleting by identifier
    // must pass over index 0, or the holder would lose its main emitter.
    holder.Get(0)->identifier = &id;
    holder.DeleteEmitter(&id);
    EXPECT_EQ(holder.GetCount(), 1);
    holder.CloneAndAddEmitter(&id);
    // With two entries and the main one excluded, index 1 is the only valid answer, so each draw
    // has to give it.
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
    // The main emitter changes from a point to a sphere. A clone has to match the main emitter's
    // kind, so it is built anew as a sphere with the settings read, yet keeps the identifier that
    // ties it to its owner.
    Read(holder, Write(source, "position"), "position");
    ASSERT_EQ(holder.GetCount(), 2);
    auto* clone = dynamic_cast<SphereEmitter*>(holder.Get(1));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->identifier, &id);
    EXPECT_EQ(clone->radius, 4.0f);
    EXPECT_EQ(clone->position, Vector3(1, 2, 3));
}

// Replaces the first occurrence only. If the text is not found the test is marked as failed and
// the text comes back unchanged, so a renamed key or a changed default shows up here with the
// whole text printed.
std::string WithValue(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << "\n" << text;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The serializer writes floats with six decimals, so the searched text must have them too, while
// the values put in may be shorter.
const std::string ZERO_VECTOR = "0.000000 0.000000 0.000000";

TEST(VectorEmitters, ABoxReadsItsKeysAndSpreadsEachAxisByItsOwnHalfExtent)
{
    Random::Seed(21);
    BoxEmitter box(Vector3::ZERO, Vector3::ZERO);
    std::string text = Write(box, "e");
    text = WithValue(text, "\"Position\" " + ZERO_VECTOR, "\"Position\" 1 2 3");
    text = WithValue(text, "\"Size\" " + ZERO_VECTOR, "\"Size\" 0.5 4 0");
    Read(box, text, "e");
    EXPECT_EQ(box.position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(box.size, Vector3(0.5f, 4.0f, 0.0f));
    Vector3 low(100.0f, 100.0f, 100.0f);
    Vector3 high(-100.0f, -100.0f, -100.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const Vector3 p = box.Create();
        low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    // Size is a half extent around the position: X runs over 1 ± 0.5 = 0.5 to 1.5, Y over 2 ± 4 =
    // -2 to 6, and Z over 3 ± 0, so it is exactly 3. The second bound on each end shows that the
    // draws come close to the edge and do not merely stay inside.
    EXPECT_GE(low.x, 0.5f);
    EXPECT_LT(low.x, 0.52f);
    EXPECT_LE(high.x, 1.5f);
    EXPECT_GT(high.x, 1.48f);
    EXPECT_GE(low.y, -2.0f);
    EXPECT_LT(low.y, -1.9f);
    EXPECT_LE(high.y, 6.0f);
    EXPECT_GT(high.y, 5.9f);
    EXPECT_EQ(low.z, 3.0f);
    EXPECT_EQ(high.z, 3.0f);
}

TEST(VectorEmitters, ASphereReadsItsKeysAndEmitsOnItsSurfaceAllRound)
{
    Random::Seed(22);
    SphereEmitter sphere(Vector3::ZERO, 0.0f);
    std::string text = Write(sphere, "e");
    text = WithValue(text, "\"Position\" " + ZERO_VECTOR, "\"Position\" 1 -2 3");
    text = WithValue(text, "\"radius\" 0.000000", "\"radius\" 2.5");
    Read(sphere, text, "e");
    EXPECT_EQ(sphere.position, Vector3(1.0f, -2.0f, 3.0f));
    EXPECT_EQ(sphere.radius, 2.5f);
    Vector3 low(100.0f, 100.0f, 100.0f);
    Vector3 high(-100.0f, -100.0f, -100.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const Vector3 d = sphere.Create() - sphere.position;
        // The fast sine is good to about a thousandth.
        ASSERT_NEAR(std::sqrt(d.DotProduct(d)), 2.5f, 0.01f);
        low = Vector3(std::min(low.x, d.x), std::min(low.y, d.y), std::min(low.z, d.z));
        high = Vector3(std::max(high.x, d.x), std::max(high.y, d.y), std::max(high.z, d.z));
    }
    // Points near -2.5 and 2.5 on all three axes show that the whole surface is covered and not
    // just one half of it.
    for (float extreme : {low.x, low.y, low.z})
        EXPECT_LT(extreme, -2.3f);
    for (float extreme : {high.x, high.y, high.z})
        EXPECT_GT(extreme, 2.3f);
}

TEST(VectorEmitters, ACircleReadsEachOfItsKeysAndItsClonesCopyAllSix)
{
    CircleEmitter circle(Vector3::ZERO, 0.0f);
    std::string text = Write(circle, "e");
    text = WithValue(text, "\"Position\" " + ZERO_VECTOR, "\"Position\" 1 2 3");
    text = WithValue(text, "\"radius\" 0.000000", "\"radius\" 5");
    text = WithValue(text, "\"plane\" 1", "\"plane\" 2");
    text = WithValue(text, "\"filled\" 0", "\"filled\" 1");
    text = WithValue(text, "\"ringWidth\" 0.000000", "\"ringWidth\" 0.75");
    text = WithValue(text, "\"height\" 0.000000", "\"height\" 1.5");
    Read(circle, text, "e");
    GenericVectorEmitter holder(new CircleEmitter(Vector3::ZERO, 0.0f));
    // The settings go from the circle that was read to the holder's main emitter, and from there
    // to the clone. Checking all three objects alike covers reading, refreshing and cloning, and a
    // field left out of any of these steps fails below.
    holder.Get(0)->Refresh(&circle);
    int id = 0;
    auto* clone = dynamic_cast<CircleEmitter*>(holder.CloneAndAddEmitter(&id));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->identifier, &id);
    for (const CircleEmitter* c :
         {static_cast<const CircleEmitter*>(&circle), static_cast<const CircleEmitter*>(holder.Get(0)),
          static_cast<const CircleEmitter*>(clone)})
    {
        EXPECT_EQ(c->position, Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(c->radius, 5.0f);
        EXPECT_EQ(c->plane, 2);
        EXPECT_TRUE(c->filled);
        EXPECT_EQ(c->ringWidth, 0.75f);
        EXPECT_EQ(c->height, 1.5f);
    }
}

TEST(VectorEmitters, APointReadsItsPosition)
{
    PointEmitter point(Vector3::ZERO);
    // A point emitter returns its position unchanged, so Create shows directly what was read.
    Read(point, WithValue(Write(point, "e"), "\"Position\" " + ZERO_VECTOR, "\"Position\" 4 -5 6"), "e");
    EXPECT_EQ(point.Create(), Vector3(4.0f, -5.0f, 6.0f));
}

TEST(VectorEmitters, ASplineEmitsAlongItsSplinesByTheirLengthPlusItsOffset)
{
    Random::Seed(24);
    ElementSpline shortOne(nullptr, false, Vector3::ZERO, Vector3(0.0f, 0.0f, 1.0f));
    shortOne.AddPoints(2);
    shortOne.SetPoint(0, Vector3(0.0f, 0.0f, 0.0f));
    shortOne.SetPoint(1, Vector3(10.0f, 0.0f, 0.0f));
    ElementSpline longOne(nullptr, false, Vector3::ZERO, Vector3(0.0f, 0.0f, 1.0f));
    longOne.AddPoints(2);
    longOne.SetPoint(0, Vector3(100.0f, 5.0f, 0.0f));
    longOne.SetPoint(1, Vector3(100.0f, 5.0f, 30.0f));
    // Guards the test's own setup, because the expected share below is worked out from this
    // length.
    ASSERT_GT(shortOne.GetTotalArcLength(), 9.0f);

    SplineEmitter spline(Vector3(1.0f, 2.0f, 3.0f));
    spline.offset = Vector3(0.5f, 0.25f, -0.75f);
    EXPECT_FALSE(spline.CanEmit());
    EXPECT_EQ(spline.Create(), spline.offset) << "no spline: the offset";
    spline.AddSpline(&shortOne);
    spline.AddSpline(&longOne);
    spline.AddSpline(&longOne); // once only
    EXPECT_TRUE(spline.CanEmit());
    // An emitted point is the spline point minus the emitter's position plus its offset. Here that
    // shift is (-0.5, -1.75, -3.75), and subtracting it gives back the point on the spline.
    const Vector3 shift = spline.offset - spline.position;
    // The two lie far apart; each is chosen by its share of the length.
    int onShort = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i)
    {
        const Vector3 p = spline.Create() - shift;
        ASSERT_TRUE(p.x > -20.0f && p.x < 120.0f) << p.x;
        // One spline lies near X 0 to 10 and the other near 100, so 50 separates them. If the
        // lengths were exactly 10 and 30, the short one would get 10 / 40 = 0.25 of the draws; the
        // test uses the measured arc lengths.
        onShort += p.x < 50.0f ? 1 : 0;
    }
    const float share =
        shortOne.GetTotalArcLength() / (shortOne.GetTotalArcLength() + longOne.GetTotalArcLength());
    EXPECT_NEAR(static_cast<float>(onShort) / n, share, 0.03f);
    spline.RemoveSpline(&longOne);
    for (int i = 0; i < 50; ++i)
        ASSERT_LT((spline.Create() - shift).x, 50.0f);
    // The point at a second random fraction, less the emitter's place, plus its offset.
    Random::Seed(25);
    const Vector3 p = spline.Create();
    Random::Seed(25);
    // The first draw goes to choosing the spline and is spent even with only one left, so it has
    // to be skipped here to line up with the draw that places the point.
    Random::Unit();
    const Vector3 expected = shortOne.GetPosition(Random::Unit()) - spline.position + spline.offset;
    EXPECT_NEAR(p.x, expected.x, 1e-5f);
    EXPECT_NEAR(p.y, expected.y, 1e-5f);
    EXPECT_NEAR(p.z, expected.z, 1e-5f);
}

TEST(GenericVectorEmitter, IndicesOutsideTheEntriesGiveNothingAndDeletingAMiddleCloneKeepsTheOthers)
{
    int ids[3] = {};
    GenericVectorEmitter holder(VectorEmitterFactory::CreatePointEmitter(Vector3(1.0f, 2.0f, 3.0f)));
    for (int& id : ids)
        holder.CloneAndAddEmitter(&id);
    // The main emitter and three clones fill indices 0 to 3, so 4 is the first index past the end.
    EXPECT_EQ(holder.Get(4), nullptr);
    EXPECT_EQ(holder.Get(-1), nullptr);
    EXPECT_EQ(holder.Create(9), Vector3::ZERO);
    holder.MarkEmitterAsNotAlive(4);
    holder.MarkEmitterAsNotAlive(-1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(holder.GetInfo(i).aliveTimer, 0.0f) << i;
    // Entries behind the removed one move down: the clone of ids[2] goes from index 3 to index 2.
    // An index kept across a deletion may therefore point at another clone, while the identifier
    // stays valid.
    holder.DeleteEmitter(&ids[1]);
    ASSERT_EQ(holder.GetCount(), 3);
    EXPECT_EQ(holder.Get(1)->identifier, &ids[0]);
    EXPECT_EQ(holder.Get(2)->identifier, &ids[2]);
    holder.DeleteEmitter(&ids[2]);
    ASSERT_EQ(holder.GetCount(), 2);
    EXPECT_EQ(holder.Get(1)->identifier, &ids[0]);
}

TEST(GenericVectorEmitter, WithoutALifetimeALivingMainOrAnyLivingCloneMayEmit)
{
    int id = 0;
    GenericVectorEmitter holder(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
    holder.GetInfo(0).aliveTimer = 0.75f;
    EXPECT_TRUE(holder.Update(0.5f, 0.0f, false));
    EXPECT_EQ(holder.GetInfo(0).aliveTimer, 0.0f) << "the main emitter starts over";
    holder.MarkEmitterAsNotAlive(0);
    // A lifetime of 0 switches ageing off, so the result depends only on whether a living entry
    // exists that can emit.
    EXPECT_FALSE(holder.Update(0.5f, 0.0f, false)) << "nothing alive";
    holder.CloneAndAddEmitter(&id);
    EXPECT_TRUE(holder.Update(0.5f, 0.0f, false));
    EXPECT_EQ(holder.GetInfo(1).aliveTimer, 0.0f) << "not aged without a lifetime";
    // A clone that cannot emit (a spline without length) does not count.
    GenericVectorEmitter splines(VectorEmitterFactory::CreateSplineEmitter(Vector3::ZERO));
    splines.MarkEmitterAsNotAlive(0);
    splines.CloneAndAddEmitter(&id);
    EXPECT_FALSE(splines.Update(0.5f, 0.0f, false));
    EXPECT_FALSE(splines.Update(0.5f, 2.0f, false));
}

TEST(GenericVectorEmitter, TheChoicesSkipTheMainWhenAskedOrDeadAndSkipDisabledEntries)
{
    Random::Seed(23);
    int ids[3] = {};
    GenericVectorEmitter holder(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
    for (int& id : ids)
        holder.CloneAndAddEmitter(&id);
    // Collects which indices a choice ever gives over 400 draws, in ascending order. An index
    // outside 0 to 3 ends the run and comes back alone, so a result of -1 fails the comparison
    // instead of being used as an index.
    const auto seen = [&](auto choose)
    {
        std::vector<int> counts(4, 0);
        for (int i = 0; i < 400; ++i)
        {
            const int index = choose();
            if (index < 0 || index > 3)
                return std::vector<int>{index};
            ++counts[static_cast<size_t>(index)];
        }
        std::vector<int> picked;
        for (int i = 0; i < 4; ++i)
            if (counts[static_cast<size_t>(i)] > 0)
                picked.push_back(i);
        return picked;
    };
    EXPECT_EQ(seen([&] { return holder.ChooseRandomEmitterIndex(false); }), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(seen([&] { return holder.ChooseRandomEmitterIndex(true); }), (std::vector<int>{1, 2, 3}));
    holder.GetInfo(2).enabled = false;
    EXPECT_EQ(seen([&] { return holder.ChooseRandomEnabledEmitterIndex(false); }),
              (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(seen([&] { return holder.ChooseRandomEnabledEmitterIndex(true); }), (std::vector<int>{1, 3}));
    // Once dead, the main emitter is skipped even when the caller does not ask for that.
    holder.MarkEmitterAsNotAlive(0);
    EXPECT_EQ(seen([&] { return holder.ChooseRandomEmitterIndex(false); }), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seen([&] { return holder.ChooseRandomEnabledEmitterIndex(false); }), (std::vector<int>{1, 3}));
    holder.GetInfo(1).enabled = false;
    holder.GetInfo(3).enabled = false;
    // The main emitter is dead and the three clones are disabled, so there is nothing to choose
    // and the answer is -1.
    EXPECT_EQ(holder.ChooseRandomEnabledEmitterIndex(false), -1);
}

TEST(GenericVectorEmitter, RefreshTakesTheSourcesEntriesAndTimersButNotTheirEnabledFlags)
{
    int id = 0;
    GenericVectorEmitter source(VectorEmitterFactory::CreateBoxEmitter(Vector3(1, 2, 3), Vector3(4, 5, 6)));
    source.CloneAndAddEmitter(&id);
    source.GetInfo(0).aliveTimer = 0.25f;
    source.GetInfo(1).aliveTimer = 0.75f;
    // The disabled flag is set in the source only. Expecting the target's entry to be enabled
    // shows that the flag is not part of a refresh, unlike the timers.
    source.GetInfo(1).enabled = false;
    GenericVectorEmitter target(VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO));
    // The target starts with one point emitter, so the refresh has to change the kind of its main
    // entry and also add the clone with its identifier.
    target.Refresh(source);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetInfo(0).aliveTimer, 0.25f);
    EXPECT_EQ(target.GetInfo(1).aliveTimer, 0.75f);
    EXPECT_TRUE(target.GetInfo(1).enabled);
    for (int i = 0; i < 2; ++i)
    {
        auto* box = dynamic_cast<BoxEmitter*>(target.Get(i));
        ASSERT_NE(box, nullptr) << i;
        EXPECT_EQ(box->position, Vector3(1, 2, 3)) << i;
        EXPECT_EQ(box->size, Vector3(4, 5, 6)) << i;
    }
    EXPECT_EQ(target.Get(1)->identifier, &id);
    // A shorter source shrinks the list.
    GenericVectorEmitter single(VectorEmitterFactory::CreatePointEmitter(Vector3(7, 8, 9)));
    target.Refresh(single);
    ASSERT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.Get(0)->GetPosition(), Vector3(7, 8, 9));
}

// A model built by hand, so that the test decides which meshes it has.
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
    // A model without meshes gives the origin, just as no model does.
    EXPECT_EQ(empty.Create(), Vector3::ZERO);
    // A mesh of no vertices would read vertex 0 of nothing.
    Model::MeshBinding binding;
    binding.mesh = new Mesh();
    model.meshes.push_back(binding);
    // The position is set after the emitter was made, so the result also shows that it is looked
    // up when a point is created.
    model.SetPosition(Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(empty.Create(), Vector3(4.0f, 5.0f, 6.0f));
}

} // namespace
