// The lightning bolt: its generation (iterations, forks by iteration and
// place, straight without radius), the diamond when the ends meet, a shape
// that follows moving ends, the draw queue, 16-bit indices and meeting ends
// made safe, and the save data.
#include "Game/VisualFx/Lightning.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <string>

namespace
{

using SerializationTest::StringFile;

class LightningTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        Random::Seed(5);
        Matrix4 view;
        view.BuildLookAt(Vector3(0.0f, 0.0f, -10.0f), Vector3::ZERO, Vector3::Y_AXIS);
        Matrix4 projection;
        projection.BuildPerspective(Math::PI / 4.0f, static_cast<float>(pixels::WIDTH) / pixels::HEIGHT, 0.5f,
                                    100.0f, true);
        SetCamera(Matrix4::IDENTITY, view, projection);
        Lightning::queue.clear();
    }
    void TearDown() override
    {
        Lightning::queue.clear();
        PixelFixture::TearDown();
    }

    static void Place(Lightning& bolt, const Vector3& start, const Vector3& end, int iterations)
    {
        bolt.parameters.numIterations = iterations;
        bolt.SetSubPosition(start, 0);
        bolt.SetSubPosition(end, 1);
        bolt.Generate();
        bolt.UpdateRealPositions();
    }
    static GXPrimitiveRecords Draw(Lightning& bolt)
    {
        GXHostTakePrimitives();
        bolt.Render();
        Lightning::FlushQueue();
        return GXHostTakePrimitives();
    }
    // A bolt with one extra segment between two vertices at these lengths.
    static unsigned MidSegment(Lightning& bolt, float a, float b)
    {
        const float L = bolt.globalDiffLength;
        Lightning::Vertex va, vb;
        va.length = a;
        va.realPosition = Vector3(a * L, 0.0f, 0.0f);
        vb.length = b;
        vb.realPosition = Vector3(b * L, 0.0f, 0.0f);
        bolt.vertices.push_back(va);
        bolt.vertices.push_back(vb);
        const auto first = static_cast<uint16_t>(bolt.vertices.size() - 2);
        bolt.segments.push_back({first, static_cast<uint16_t>(first + 1), 0});
        return static_cast<unsigned>(bolt.segments.size() - 1);
    }
};

TEST_F(LightningTest, NoIterationsDrawOneRibbonAndTwoCapsAndANegativeCountKeepsTheShape)
{
    Lightning bolt;
    Place(bolt, Vector3(-2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(bolt.segments.size(), 1u);
    EXPECT_EQ(bolt.endSegments.size(), 2u);
    const GXPrimitiveRecords drawn = Draw(bolt);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].vertices.size(), 6u) << "the ribbon";
    EXPECT_EQ(drawn[1].vertices.size(), 12u) << "the caps";
    EXPECT_EQ(Lightning::GetSegmentsDrawn(), 1u);

    Place(bolt, Vector3(-2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), 5);
    const size_t vertices = bolt.vertices.size();
    bolt.parameters.numIterations = -1;
    bolt.Generate();
    EXPECT_EQ(bolt.vertices.size(), vertices);
}

TEST_F(LightningTest, FiveIterationsGiveAtMost32SegmentsAndMaxRadius0IsStraight)
{
    for (int seed = 1; seed <= 20; ++seed)
    {
        Random::Seed(seed);
        Lightning bolt;
        bolt.parameters.maxRadius = 0.0f;
        Place(bolt, Vector3(-3.0f, 1.0f, 0.0f), Vector3(3.0f, 2.0f, 1.0f), 5);
        EXPECT_LE(bolt.segments.size(), 32u) << seed;
        EXPECT_GE(bolt.segments.size(), 32u) << "each segment splits or forks once an iteration, seed " << seed;
        const Vector3 start(-3.0f, 1.0f, 0.0f), d = Vector3(6.0f, 1.0f, 1.0f);
        for (const Lightning::Vertex& v : bolt.vertices)
        {
            const Vector3 on = start + d * v.length;
            EXPECT_LT((v.realPosition - on).Length(), 1e-3f) << "straight, seed " << seed;
        }
    }
}

TEST_F(LightningTest, ForksNeverStartInTheFirstIterationAndMostlyAtMidBoltInTheLast)
{
    Lightning bolt;
    Place(bolt, Vector3::ZERO, Vector3(10.0f, 0.0f, 0.0f), 0);
    bolt.parameters.numIterations = 5;
    const auto forks = [&](unsigned iteration, float a, float b, bool origins)
    {
        int count = 0;
        for (int trial = 0; trial < 1000; ++trial)
        {
            bolt.vertices.resize(4);
            bolt.segments.resize(1);
            bolt.maxForkIndex = 0;
            const unsigned s = MidSegment(bolt, a, b);
            bolt.vertices[4].isForkOrigin = bolt.vertices[5].isForkOrigin = origins;
            bolt.MutateSegment(s, iteration);
            count += bolt.segments.back().forkIndex == 1;
        }
        return count;
    };
    EXPECT_EQ(forks(0, 0.49f, 0.51f, false), 0) << "iteration 0";
    const int last = forks(4, 0.49f, 0.51f, false);
    EXPECT_NEAR(last / 1000.0f, 0.8f, 0.04f) << last;
    EXPECT_LT(forks(4, 0.0f, 0.05f, false), last) << "less likely near the ends";
    EXPECT_EQ(forks(4, 0.49f, 0.51f, true), 0) << "between two fork origins";
}

TEST_F(LightningTest, MeetingEndsDrawOnlyTheDiamondAndTheBoltIsWholeWhenTheyPart)
{
    Lightning bolt;
    Place(bolt, Vector3(1.0f, 1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), 5);
    EXPECT_EQ(bolt.segments.size(), 1u) << "nothing to split";
    for (const Lightning::Vertex& v : bolt.vertices)
        EXPECT_TRUE(std::isfinite(v.realPosition.x) && std::isfinite(v.realPosition.y));
    const GXPrimitiveRecords drawn = Draw(bolt);
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].vertices.size(), 6u);
    const float u[6] = {1.0f, 3.0f, 3.0f, 1.0f, 3.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(drawn[0].vertices[static_cast<size_t>(i)].texCoord[0][0], u[i]) << i;

    bolt.SetSubPosition(Vector3(4.0f, 1.0f, 1.0f), 1);
    bolt.UpdateRealPositions();
    EXPECT_LT((bolt.vertices[1].realPosition - Vector3(4.0f, 1.0f, 1.0f)).Length(), 1e-5f);
    EXPECT_EQ(Draw(bolt).size(), 2u);
}

TEST_F(LightningTest, WithoutAutoGenerateTheShapeStaysButFollowsMovingEnds)
{
    Lightning bolt;
    bolt.parameters.autoGenerate = false;
    Place(bolt, Vector3::ZERO, Vector3(4.0f, 0.0f, 0.0f), 3);
    const std::vector<Lightning::Vertex> shape = bolt.vertices;
    bolt.SetSubPosition(Vector3(0.0f, 4.0f, 0.0f), 1);
    bolt.Update(1.0f);
    ASSERT_EQ(bolt.vertices.size(), shape.size());
    for (size_t i = 0; i < shape.size(); ++i)
    {
        EXPECT_FLOAT_EQ(bolt.vertices[i].length, shape[i].length) << i;
        EXPECT_FLOAT_EQ(bolt.vertices[i].radius, shape[i].radius) << i;
    }
    EXPECT_LT((bolt.vertices[1].realPosition - Vector3(0.0f, 4.0f, 0.0f)).Length(), 1e-5f) << "the end followed";

    bolt.parameters.autoGenerate = true;
    bolt.Update(0.2f);
    EXPECT_NE(bolt.vertices[4].length, shape[4].length) << "a new shape";
}

TEST_F(LightningTest, TheQueueDrawsActiveBoltsInOrderAndEmpties)
{
    Lightning first, second, idle;
    Place(first, Vector3(-2.0f, 1.0f, 0.0f), Vector3(2.0f, 1.0f, 0.0f), 0);
    Place(second, Vector3(-2.0f, -1.0f, 0.0f), Vector3(2.0f, -1.0f, 0.0f), 0);
    Place(idle, Vector3(-2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), 0);
    idle.SetActive(false);
    GXHostTakePrimitives();
    first.Render();
    idle.Render();
    second.Render();
    EXPECT_EQ(Lightning::queue.size(), 2u) << "an inactive bolt is not queued";
    Lightning::FlushQueue();
    EXPECT_TRUE(Lightning::queue.empty());
    const GXPrimitiveRecords drawn = GXHostTakePrimitives();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_GT(drawn[0].vertices[0].position[1], 0.5f) << "the first bolt first";
    EXPECT_LT(drawn[2].vertices[0].position[1], -0.5f);
}

TEST_F(LightningTest, AGenerationStopsAt65535VerticesNamingTheElement)
{
    Lightning bolt;
    bolt.SetName("Storm");
    ScopedReportCapture reports;
    Place(bolt, Vector3::ZERO, Vector3(50.0f, 0.0f, 0.0f), 30);
    EXPECT_LE(bolt.vertices.size(), Lightning::MAX_VERTICES);
    EXPECT_GT(bolt.vertices.size(), 60000u);
    EXPECT_TRUE(reports.Contains("Storm"));
    for (const Lightning::Segment& s : bolt.segments)
        ASSERT_LT(s.index1, bolt.vertices.size());
}

TEST_F(LightningTest, SaveDataKeepsTheStatusWord)
{
    Lightning bolt;
    bolt.SetActive(false);
    StringFile file;
    AsciiSerializer writer(&file, true);
    bolt.SerializeSaveData(&writer, "Bolt");
    EXPECT_NE(file.text.find("\"statusFlags\""), std::string::npos) << file.text;
    Lightning loaded;
    StringFile in(file.text);
    AsciiSerializer reader(&in, false);
    loaded.SerializeSaveData(&reader, "Bolt");
    EXPECT_EQ(loaded.GetStatusFlags(), bolt.GetStatusFlags());
    EXPECT_FALSE(loaded.IsActive());
}

} // namespace
