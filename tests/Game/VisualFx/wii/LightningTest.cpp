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

// Builds bolts between two end points and checks first the vertices, segments and caps they are
// made of, then the primitives the host's graphics pipe records. Except for the save data case, a
// bolt is set up by Place, which generates the shape and then puts its vertices in the world; Draw
// queues it, flushes the queue and hands back what was sent. Cases that call MutateSegment
// themselves cut the arrays back to the bolt's four base vertices and one segment before each try.
// The queue and the random sequence are shared by all bolts, so each test starts with an empty
// queue and a known seed.
class LightningTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        Random::Seed(5);
        Matrix4 view;
        // The camera stands ten units back on -z and looks at the origin, so a bolt along x in the
        // plane z = 0 lies square to the view. Its ribbon then widens purely in y, which the width
        // checks further down rely on.
        view.BuildLookAt(Vector3(0.0f, 0.0f, -10.0f), Vector3::ZERO, Vector3::Y_AXIS);
        Matrix4 projection;
        projection.BuildPerspective(Math::PI / 4.0f, static_cast<float>(pixels::WIDTH) / pixels::HEIGHT, 0.5f,
                                    100.0f, true);
        SetCamera(Matrix4::IDENTITY, view, projection);
        // The queue is static and holds the addresses of bolts, while the bolts here are locals of
        // one test. An entry left over would be drawn by the next flush after its bolt is gone.
        Lightning::queue.clear();
    }
    void TearDown() override
    {
        Lightning::queue.clear();
        PixelFixture::TearDown();
    }

    // The order matters: Generate needs both ends to know the bolt's length and leaves the
    // vertices in working coordinates, and UpdateRealPositions then moves them to the world.
    // Parameters other than the iteration count are kept, so a test sets them before it calls
    // this.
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
        // Taking the records once and dropping them clears what earlier draws sent. Render only
        // queues the bolt, so without the flush the second take would come back empty.
        GXHostTakePrimitives();
        bolt.Render();
        Lightning::FlushQueue();
        return GXHostTakePrimitives();
    }
    // A bolt with one extra segment between two vertices at these lengths.
    static unsigned MidSegment(Lightning& bolt, float a, float b)
    {
        // Lengths along a bolt are shares of its whole length, so they are scaled to get
        // positions: on a bolt 10 long, 0.49 and 0.51 become x = 4.9 and 5.1, a segment 0.2 long.
        const float L = bolt.globalDiffLength;
        Lightning::Vertex va, vb;
        va.length = a;
        va.realPosition = Vector3(a * L, 0.0f, 0.0f);
        vb.length = b;
        vb.realPosition = Vector3(b * L, 0.0f, 0.0f);
        bolt.vertices.push_back(va);
        bolt.vertices.push_back(vb);
        // Index of the first of the two vertices just added. With the four base vertices in place
        // the size is now 6, so the new segment runs from vertex 4 to vertex 5, on fork level 0.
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
    // The count takes in ribbons only; the two caps drawn with them do not add to it.
    EXPECT_EQ(Lightning::GetSegmentsDrawn(), 1u);

    Place(bolt, Vector3(-2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), 5);
    const size_t vertices = bolt.vertices.size();
    bolt.parameters.numIterations = -1;
    // A negative count makes Generate return with the old shape in place, so the vertices of the
    // five iterations before must still be there.
    bolt.Generate();
    EXPECT_EQ(bolt.vertices.size(), vertices);

    // Parameters handed over whole are taken, and the bolt is made again by them.
    Lightning::Parameters straight;
    straight.numIterations = 0;
    // No call to Generate follows: SetParameters itself has to remake the bolt, which shows in the
    // segments dropping from those of five iterations to one.
    bolt.SetParameters(straight);
    EXPECT_EQ(bolt.parameters.numIterations, 0);
    EXPECT_EQ(bolt.segments.size(), 1u);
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
        // Together with the line above this pins the count to exactly 32. An iteration turns each
        // segment into two, either by cutting it or by leaving it whole and adding a fork, so one
        // segment becomes 2, 4, 8, 16 and 32.
        EXPECT_GE(bolt.segments.size(), 32u) << "each segment splits or forks once an iteration, seed " << seed;
        const Vector3 start(-3.0f, 1.0f, 0.0f), d = Vector3(6.0f, 1.0f, 1.0f);
        for (const Lightning::Vertex& v : bolt.vertices)
        {
            // A vertex's length is its share of the way from start to end, so with no radius it
            // must lie at that share of d. The same holds for the cap vertices, whose lengths of
            // -1 and 2 put them on the line beyond the ends.
            const Vector3 on = start + d * v.length;
            EXPECT_LT((v.realPosition - on).Length(), 1e-3f) << "straight, seed " << seed;
        }
    }
}

TEST_F(LightningTest, ForksNeverStartInTheFirstIterationAndMostlyAtMidBoltInTheLast)
{
    Lightning bolt;
    Place(bolt, Vector3::ZERO, Vector3(10.0f, 0.0f, 0.0f), 0);
    // Raised only after Place, so the bolt still has just its base vertices, while MutateSegment
    // measures an iteration against a count of 5. Iteration 4 of 5 gives the 0.8 expected below,
    // and iteration 0 gives no chance at all.
    bolt.parameters.numIterations = 5;
    const auto forks = [&](unsigned iteration, float a, float b, bool originA, bool originB)
    {
        int count = 0;
        for (int trial = 0; trial < 1000; ++trial)
        {
            // Every trial starts from the same four vertices and one segment, or the arrays would
            // grow over a thousand trials and the fixed indices 4 and 5 below would name other
            // vertices.
            bolt.vertices.resize(4);
            bolt.segments.resize(1);
            bolt.maxForkIndex = 0;
            const unsigned s = MidSegment(bolt, a, b);
            bolt.vertices[4].isForkOrigin = originA;
            bolt.vertices[5].isForkOrigin = originB;
            bolt.MutateSegment(s, iteration);
            // Either outcome appends a segment last. The second half of a cut keeps the parent's
            // level 0, while a fork is one level deeper, so a 1 here tells a fork from a cut.
            count += bolt.segments.back().forkIndex == 1;
        }
        return count;
    };
    EXPECT_EQ(forks(0, 0.49f, 0.51f, false, false), 0) << "iteration 0";
    const int last = forks(4, 0.49f, 0.51f, false, false);
    // For 1000 trials at a chance of 0.8 the standard deviation of the share is about 0.013, so
    // the tolerance of 0.04 is some three of them wide.
    EXPECT_NEAR(last / 1000.0f, 0.8f, 0.04f) << last;
    // By the weight 1 - (length - 0.5)^2 these two ends come to 0.75 and 0.7975, against 0.9999
    // for ends at 0.49 and 0.51, so forks must be rarer here.
    EXPECT_LT(forks(4, 0.0f, 0.05f, false, false), last) << "less likely near the ends";
    // A vertex that already started a fork cannot start another. With both ends marked there is
    // nowhere left to fork from, so the segment is cut every time.
    EXPECT_EQ(forks(4, 0.49f, 0.51f, true, true), 0) << "between two fork origins";
    for (const bool startIsOrigin : {true, false})
    {
        const int oneOrigin = forks(4, 0.49f, 0.51f, startIsOrigin, !startIsOrigin);
        EXPECT_NEAR(oneOrigin / 1000.0f, 0.8f, 0.04f) << "one origin: the other end forks as often " << oneOrigin;
    }
}

TEST_F(LightningTest, ASplitOrAForkTipLiesInItsBandToTheRightOfTheSegment)
{
    // Along +x the side direction (d.y, -d.x) / l is -y: a split point sits
    // 0.059..0.061 of the segment to that side, a fork tip twice as far.
    Lightning bolt;
    Place(bolt, Vector3::ZERO, Vector3(10.0f, 0.0f, 0.0f), 0);
    bolt.parameters.numIterations = 5;
    for (int seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        Random::Seed(seed);
        bolt.vertices.resize(4);
        bolt.segments.resize(1);
        // A cut shortens the segment it works on by pointing its end at the new vertex, so segment
        // 0 has to be set back to the whole bolt before each seed.
        bolt.segments[0] = {0, 1, 0};
        // Iteration 0 rules out a fork, which makes the cut certain and lets the counts below be
        // exact.
        bolt.MutateSegment(0, 0);
        ASSERT_EQ(bolt.vertices.size(), 5u);
        const Lightning::Vertex& m = bolt.vertices[4];
        EXPECT_GE(m.length, 0.35f - 1e-5f) << "split within the middle 0.3";
        EXPECT_LE(m.length, 0.65f + 1e-5f);
        EXPECT_GE(m.radius, -0.061f - 1e-5f);
        EXPECT_LE(m.radius, -0.059f + 1e-5f);
        EXPECT_NEAR(m.realPosition.y, m.radius * 10.0f, 1e-5f);
        ASSERT_EQ(bolt.segments.size(), 2u);
        EXPECT_EQ(bolt.segments[0].index1, 4u);
        EXPECT_EQ(bolt.segments[1].index0, 4u);
        EXPECT_EQ(bolt.segments[1].index1, 1u);
    }
    int forked = 0;
    for (int trial = 0; trial < 50; ++trial)
    {
        bolt.vertices.resize(4);
        bolt.segments.resize(1);
        const unsigned s = MidSegment(bolt, 0.49f, 0.51f);
        bolt.MutateSegment(s, 4);
        if (bolt.segments.back().forkIndex != 1)
            continue;
        ++forked;
        // Level weights: the fork grows from the end vertex; its tip is the
        // second new vertex, 2 x 0.059..0.061 of the 0.2 long segment aside.
        ASSERT_EQ(bolt.vertices.size(), 10u);
        // Vertices 0 to 3 are the bolt's base and 4 and 5 the segment's ends. The fork adds 6, a
        // copy of its origin, then 7, the tip, then 8 and 9 for its two caps.
        const Lightning::Vertex& tip = bolt.vertices[7];
        EXPECT_GE(tip.realPosition.y, -2.0f * 0.061f * 0.2f - 1e-5f) << trial;
        EXPECT_LE(tip.realPosition.y, -2.0f * 0.059f * 0.2f + 1e-5f) << trial;
        // The tip's distance along x from the end vertex at 5.1, in lengths of the 0.2 long
        // segment. It may lie on either side of that vertex but stays a quarter to three quarters
        // of a length away, so a fork never starts and ends at nearly the same place.
        const float step = std::fabs(tip.realPosition.x - 5.1f) / 0.2f;
        EXPECT_GE(step, 0.25f - 1e-4f) << trial;
        EXPECT_LE(step, 0.75f + 1e-4f) << trial;
        EXPECT_TRUE(bolt.vertices[5].isForkOrigin);
        EXPECT_NEAR(tip.length, tip.realPosition.x / 10.0f, 1e-6f);
        EXPECT_NEAR(tip.radius, tip.realPosition.y / 10.0f, 1e-6f);
    }
    // Trials that cut the segment were skipped, so without this check the loop could pass having
    // looked at no fork at all.
    EXPECT_GT(forked, 0);

    // A tilted segment off the axis, (2, 1) to (6, 3): the split point lies
    // 0.35..0.65 of the way along it and 0.059..0.061 of its length to its
    // right, (d.y, -d.x) / l.
    for (int seed = 1; seed <= 10; ++seed)
    {
        SCOPED_TRACE(seed);
        Random::Seed(seed);
        bolt.vertices.resize(4);
        bolt.segments.resize(1);
        Lightning::Vertex a, b;
        // The ends get positions only, no lengths or radii. The checks on vertex 6 therefore hold
        // only if the new point's length and radius are worked out from its own position in the
        // bolt's frame, x and y over 10, not blended from the ends.
        a.realPosition = Vector3(2.0f, 1.0f, 0.0f);
        b.realPosition = Vector3(6.0f, 3.0f, 0.0f);
        bolt.vertices.push_back(a);
        bolt.vertices.push_back(b);
        bolt.segments.push_back({4, 5, 0});
        bolt.MutateSegment(1, 0);
        ASSERT_EQ(bolt.vertices.size(), 7u);
        const Vector3 m = bolt.vertices[6].realPosition - a.realPosition;
        const float l = std::sqrt(20.0f);
        // The point is split into its parts along the segment and to its right by dot products
        // with d = (4, 2) and (2, -4), both over the length of about 4.47. The offset must then
        // lie between about 0.264 and 0.273.
        const float along = (m.x * 4.0f + m.y * 2.0f) / l;
        const float aside = (m.x * 2.0f - m.y * 4.0f) / l;
        EXPECT_GE(along, 0.35f * l - 1e-4f);
        EXPECT_LE(along, 0.65f * l + 1e-4f);
        EXPECT_GE(aside, 0.059f * l - 1e-4f);
        EXPECT_LE(aside, 0.061f * l + 1e-4f);
        EXPECT_NEAR(bolt.vertices[6].length, bolt.vertices[6].realPosition.x / 10.0f, 1e-6f);
        EXPECT_NEAR(bolt.vertices[6].radius, bolt.vertices[6].realPosition.y / 10.0f, 1e-6f);
    }

    // One iteration of a bolt 10 long, in working coordinates: the draws come
    // as t (the angle's blend), q (the offset), the fork's r (no fork in the
    // first iteration) and the cut's r.
    for (int seed = 1; seed <= 10; ++seed)
    {
        SCOPED_TRACE(seed);
        Random::Seed(seed);
        const float t = Random::Unit();
        const float q = 2.0f * Random::Unit() - 1.0f;
        // The fork's draw is taken from the sequence even where no fork is possible. Leaving it
        // out here would hand its value to the cut and shift the expected position.
        Random::Unit();
        const float cut = 0.35f + 0.3f * Random::Unit();
        const float h = 10.0f * (0.06f + q * 0.001f);
        // The same seed again, so that Generate takes exactly the draws that were just read off.
        Random::Seed(seed);
        bolt.parameters.numIterations = 1;
        bolt.Generate();
        ASSERT_EQ(bolt.vertices.size(), 5u);
        const Lightning::Vertex& m = bolt.vertices[4];
        EXPECT_NEAR(m.realPosition.x, 10.0f * cut, 1e-4f);
        EXPECT_NEAR(m.realPosition.y, -h, 1e-4f);
        EXPECT_NEAR(m.length, cut, 1e-5f);
        EXPECT_NEAR(m.radius, -h / 10.0f, 1e-5f);
        EXPECT_NEAR(m.angle, 2.0f * Math::PI * (1.0f - t), 1e-4f) << "the end's 2 pi weighted by 1 - t";
        EXPECT_FALSE(m.isForkOrigin);
    }
}

// A fork from the end with the larger weight 1 - (length - 0.5)^2: one fork
// segment from a copy of the origin to the tip P, caps from P on to
// P + (P - O) and from the copy back to O - (P - O), a level deeper.
TEST_F(LightningTest, AForkAddsItsSegmentItsTwoCapsAndFourVerticesALevelDeeper)
{
    Lightning bolt;
    Place(bolt, Vector3::ZERO, Vector3(10.0f, 0.0f, 0.0f), 0);
    bolt.parameters.numIterations = 5;
    bolt.parameters.forkProbability = 2.0f; // k = 1.6 in the last iteration: always a fork
    // The weight picks the end the fork grows from. In the first row A at 0.45 weighs 0.9975 and B
    // at 0.6 weighs 0.99, so A wins; in the second A at 0.4 weighs 0.99 and B at 0.55 weighs
    // 0.9975, so B does.
    const struct
    {
        Vector3 a, b;
        bool fromA;
    } rows[] = {{Vector3(4.5f, -0.2f, 0.0f), Vector3(6.0f, 0.3f, 0.0f), true},
                {Vector3(4.0f, -0.2f, 0.0f), Vector3(5.5f, 0.3f, 0.0f), false}};
    for (const auto& row : rows)
        for (int seed = 1; seed <= 8; ++seed)
        {
            SCOPED_TRACE(testing::Message() << (row.fromA ? "from A" : "from B") << ", seed " << seed);
            bolt.vertices.resize(4);
            bolt.segments.resize(1);
            // A fork also appends two caps, so the caps are cut back along with the vertices and
            // segments; the checks on caps 2 and 3 count on it.
            bolt.endSegments.resize(2);
            bolt.maxForkIndex = 1;
            Lightning::Vertex a, b;
            a.realPosition = row.a;
            a.length = row.a.x / 10.0f;
            a.radius = row.a.y / 10.0f;
            a.angle = 1.0f;
            b.realPosition = row.b;
            b.length = row.b.x / 10.0f;
            b.radius = row.b.y / 10.0f;
            b.angle = 3.0f;
            bolt.vertices.push_back(a);
            bolt.vertices.push_back(b);
            bolt.segments.push_back({4, 5, 1});

            Random::Seed(seed);
            const float t = Random::Unit();
            const float q = 2.0f * Random::Unit() - 1.0f;
            Random::Unit();
            const float e = 2.0f * Random::Unit() - 1.0f;
            // Maps the draw from -1..1 onto steps of 0.25 to 0.75 either way, leaving out the
            // middle: 0.6 gives 0.55 and -0.6 gives -0.55.
            const float g = e > 0.0f ? 0.5f * e + 0.25f : 0.5f * e - 0.25f;
            const Vector3 d = row.b - row.a;
            const float l = d.Length();
            const Vector3 side(d.y / l, -d.x / l, 0.0f);
            const float h = l * 2.0f * (0.06f + q * 0.001f);
            const Vector3 o = row.fromA ? row.a : row.b;
            // From B the step is turned round, so a positive g leads back into the segment from
            // either end. The sideways offset h keeps its direction and is twice that of a cut.
            const Vector3 p = o + d * (row.fromA ? g : -g) + side * h;
            const float angle = 1.0f * t + 3.0f * (1.0f - t);

            Random::Seed(seed);
            bolt.MutateSegment(1, 4);
            ASSERT_EQ(bolt.vertices.size(), 10u);
            EXPECT_TRUE(bolt.vertices[row.fromA ? 4 : 5].isForkOrigin);
            EXPECT_FALSE(bolt.vertices[row.fromA ? 5 : 4].isForkOrigin);
            const Vector3 expected[4] = {o, p, p + (p - o), o - (p - o)};
            // The copy and the cap behind it keep the origin's angle, while the tip and the cap
            // beyond it take the blend of both ends. Ends of 1 and 3 make the two cases easy to
            // tell apart.
            const float angles[4] = {row.fromA ? 1.0f : 3.0f, angle, angle, row.fromA ? 1.0f : 3.0f};
            for (size_t i = 0; i < 4; ++i)
            {
                const Lightning::Vertex& v = bolt.vertices[6 + i];
                EXPECT_NEAR((v.realPosition - expected[i]).Length(), 0.0f, 1e-4f) << i;
                EXPECT_NEAR(v.length, expected[i].x / 10.0f, 1e-5f) << i;
                EXPECT_NEAR(v.radius, expected[i].y / 10.0f, 1e-5f) << i;
                EXPECT_NEAR(v.angle, angles[i], 1e-5f) << i;
            }
            ASSERT_EQ(bolt.segments.size(), 3u);
            EXPECT_EQ(bolt.segments[1].index1, 5u) << "the segment itself is not split";
            const Lightning::Segment fork = bolt.segments[2];
            EXPECT_EQ(fork.index0, 6u);
            EXPECT_EQ(fork.index1, 7u);
            EXPECT_EQ(fork.forkIndex, 2u);
            EXPECT_EQ(bolt.maxForkIndex, 2u);
            ASSERT_EQ(bolt.endSegments.size(), 4u);
            EXPECT_EQ(bolt.endSegments[2].index0, 7u);
            EXPECT_EQ(bolt.endSegments[2].index1, 8u);
            EXPECT_EQ(bolt.endSegments[3].index0, 6u);
            EXPECT_EQ(bolt.endSegments[3].index1, 9u);
            EXPECT_EQ(bolt.endSegments[2].forkIndex, 2u);
            EXPECT_EQ(bolt.endSegments[3].forkIndex, 2u);
        }
}

TEST_F(LightningTest, AGenerationStartsFromTheBoltAndItsTwoCapsAndEveryTenthOfASecondMakesANewOne)
{
    Lightning bolt;
    Place(bolt, Vector3::ZERO, Vector3(4.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(bolt.vertices.size(), 4u);
    // The two ends, then the far points of their caps, which lie a whole bolt length outside at -1
    // and 2 and carry the angle of the end they belong to.
    const struct
    {
        float length, angle;
    } rows[] = {{0.0f, 0.0f}, {1.0f, 2.0f * Math::PI}, {-1.0f, 0.0f}, {2.0f, 2.0f * Math::PI}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(bolt.vertices[i].length, rows[i].length) << i;
        EXPECT_FLOAT_EQ(bolt.vertices[i].angle, rows[i].angle) << i;
        EXPECT_FLOAT_EQ(bolt.vertices[i].radius, 0.0f) << i;
        EXPECT_FALSE(bolt.vertices[i].isForkOrigin) << i;
    }
    ASSERT_EQ(bolt.segments.size(), 1u);
    EXPECT_EQ(bolt.segments[0].index0, 0u);
    EXPECT_EQ(bolt.segments[0].index1, 1u);
    EXPECT_EQ(bolt.segments[0].forkIndex, 0u) << "the main bolt";
    ASSERT_EQ(bolt.endSegments.size(), 2u);
    EXPECT_EQ(bolt.endSegments[0].index0, 0u);
    EXPECT_EQ(bolt.endSegments[0].index1, 2u);
    EXPECT_EQ(bolt.endSegments[1].index0, 1u);
    EXPECT_EQ(bolt.endSegments[1].index1, 3u);
    EXPECT_FLOAT_EQ(bolt.globalDiffLength, 4.0f);
    EXPECT_FLOAT_EQ(bolt.globalDenom, 16.0f);

    // Auto generation: after more than 0.1 s, not at exactly 0.1 s.
    bolt.parameters.numIterations = 2;
    // The timer has to pass 0.1 s, not reach it. This step stops just on it and changes nothing;
    // the next takes it to 0.11, which makes a new shape and sets the timer back to zero.
    bolt.Update(0.1f);
    EXPECT_EQ(bolt.vertices.size(), 4u);
    bolt.Update(0.01f);
    EXPECT_GT(bolt.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(bolt.nextAutoGenTime, 0.0f);
}

TEST_F(LightningTest, AVertexSitsAlongTheBoltAndAsideByItsRadiusTurnedByItsAngle)
{
    Lightning bolt;
    bolt.parameters.autoGenerate = false;
    bolt.parameters.maxRadius = 0.5f;
    Place(bolt, Vector3(1.0f, 0.0f, 0.0f), Vector3(5.0f, 0.0f, 0.0f), 0);
    Lightning::Vertex v;
    v.length = 0.25f;
    v.radius = 0.1f;
    v.angle = 0.0f;
    bolt.vertices.push_back(v);
    v.angle = Math::PI;
    bolt.vertices.push_back(v);
    // Neither end has moved since Place, so without the flag UpdateRealPositions would leave the
    // two added vertices where they are.
    bolt.isDirty = true;
    bolt.UpdateRealPositions();
    // Along x the side is x cross y = z; 0.1 x 4 long x 0.5 aside.
    const Vector3 at0 = bolt.vertices[4].realPosition, atPi = bolt.vertices[5].realPosition;
    EXPECT_NEAR((at0 - Vector3(2.0f, 0.0f, 0.2f)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((atPi - Vector3(2.0f, 0.0f, -0.2f)).Length(), 0.0f, 1e-5f);
    const Sphere sphere = bolt.GetBoundingSphere();
    EXPECT_NEAR((sphere.position - Vector3(2.0f, 0.0f, 0.0f)).Length(), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(sphere.radius, 2.0f);

    // An end moved by less than the root of 0.02 leaves the positions.
    bolt.SetSubPosition(Vector3(5.1f, 0.0f, 0.0f), 1);
    // Clearing the flag leaves the distance moved as the only reason to update. Here 0.1 squared
    // is 0.01, which is below 0.02.
    bolt.isDirty = false;
    bolt.UpdateRealPositions();
    EXPECT_NEAR(bolt.vertices[1].realPosition.x, 5.0f, 1e-5f);
    // The distance counts from the end last used for the positions, 5.0, and not from the 5.1 that
    // was passed over: 0.15 squared is 0.0225 and updates, while a step of 0.05 would not. Small
    // moves therefore add up instead of being lost.
    bolt.SetSubPosition(Vector3(5.15f, 0.0f, 0.0f), 1);
    bolt.isDirty = false;
    bolt.UpdateRealPositions();
    EXPECT_NEAR(bolt.vertices[1].realPosition.x, 5.15f, 1e-5f);

    // Upright, the side is y cross x = -z.
    Place(bolt, Vector3::ZERO, Vector3(0.0f, 4.0f, 0.0f), 0);
    v.angle = 0.0f;
    bolt.vertices.push_back(v);
    bolt.isDirty = true;
    bolt.UpdateRealPositions();
    EXPECT_NEAR((bolt.vertices.back().realPosition - Vector3(0.0f, 1.0f, -0.2f)).Length(), 0.0f, 1e-5f);
}

TEST_F(LightningTest, TheRibbonIsTwiceTheRenderSizeWideAndEachCapHalfAUnitLong)
{
    Lightning bolt;
    bolt.parameters.renderSize = 0.25f;
    Place(bolt, Vector3(-2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), 0);
    const GXPrimitiveRecords drawn = Draw(bolt);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].vertices.size(), 6u);
    // Corners a, b, c, b, c, e: a and c on one side, b and e on the other.
    const float u[6] = {0, 0, 1, 0, 1, 1}, v[6] = {0, 1, 0, 1, 0, 1}, x[6] = {-2, -2, 2, -2, 2, 2};
    for (size_t i = 0; i < 6; ++i)
    {
        const auto& vertex = drawn[0].vertices[i];
        EXPECT_FLOAT_EQ(vertex.texCoord[0][0], u[i]) << i;
        EXPECT_FLOAT_EQ(vertex.texCoord[0][1], v[i]) << i;
        EXPECT_NEAR(vertex.position[0], x[i], 1e-4f) << i;
        // Only the distance from the axis is fixed here, not which side comes first; the check
        // after the loop sees to it that the first two corners lie on opposite sides.
        EXPECT_NEAR(std::fabs(vertex.position[1]), 0.25f, 1e-4f) << i;
    }
    EXPECT_NEAR(drawn[0].vertices[0].position[1], -drawn[0].vertices[1].position[1], 1e-5f);
    ASSERT_EQ(drawn[1].vertices.size(), 12u);
    float farthest = 0.0f;
    for (const auto& vertex : drawn[1].vertices)
        farthest = std::max(farthest, std::fabs(vertex.position[0]));
    EXPECT_NEAR(farthest, 2.5f, 1e-4f);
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
    // Two triangles over four corners, in the order 0, 1, 2, 0, 2, 3. Records 0, 1, 2 and 5 are
    // thus the four different corners, which the position checks below pick out.
    const float u[6] = {1.0f, 3.0f, 3.0f, 1.0f, 3.0f, 1.0f}, v[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(drawn[0].vertices[static_cast<size_t>(i)].texCoord[0][0], u[i]) << i;
        EXPECT_FLOAT_EQ(drawn[0].vertices[static_cast<size_t>(i)].texCoord[0][1], v[i]) << i;
    }

    // Seen along x, the diamond stands across it: P + R and P - R a tenth
    // to either side along z, P + U and P - U a tenth above and below.
    Matrix4 side;
    side.BuildLookAt(Vector3(-9.0f, 1.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f), Vector3::Y_AXIS);
    GraphicsManager::Instance().SetMatrix(side, MATRIXSTACK_VIEW);
    const GXPrimitiveRecords across = Draw(bolt);
    ASSERT_EQ(across.size(), 1u);
    ASSERT_EQ(across[0].vertices.size(), 6u);
    const auto at = [&](size_t i)
    {
        const auto& p = across[0].vertices[i].position;
        return Vector3(p[0], p[1], p[2]);
    };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(at(i).x, 1.0f, 1e-5f) << i;
    EXPECT_NEAR(std::fabs(at(0).z - 1.0f), 0.1f, 1e-5f);
    EXPECT_NEAR(at(0).y, 1.0f, 1e-5f);
    EXPECT_NEAR((at(0) + at(2)).z, 2.0f, 1e-5f) << "P - R opposite P + R";
    EXPECT_NEAR(at(1).y, 1.1f, 1e-5f) << "P + U";
    EXPECT_NEAR(at(5).y, 0.9f, 1e-5f) << "P - U";
    EXPECT_NEAR(at(1).z, 1.0f, 1e-5f);

    bolt.SetSubPosition(Vector3(4.0f, 1.0f, 1.0f), 1);
    // No Generate is called: the single segment left from the meeting ends is enough, and once its
    // positions are updated the ribbon and the caps are drawn again in place of the diamond.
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
    // One second is far beyond the 0.1 s of auto generation, so the shape can only survive because
    // that is turned off. The positions still have to follow the moved end.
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
    // Vertex 4 is the first one made by a cut or a fork. The four before it have the same lengths
    // in every shape and would not show a change.
    EXPECT_NE(bolt.vertices[4].length, shape[4].length) << "a new shape";
    EXPECT_LT((bolt.vertices[1].realPosition - Vector3(0.0f, 4.0f, 0.0f)).Length(), 1e-5f)
        << "placed in the world at once, though neither end moved";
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
    // Each bolt sends its ribbon and then its caps, so the second bolt begins at record 2.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_GT(drawn[0].vertices[0].position[1], 0.5f) << "the first bolt first";
    EXPECT_LT(drawn[2].vertices[0].position[1], -0.5f);

    // A bolt deleted between its queueing and the draw leaves the queue.
    first.Render();
    {
        Lightning gone;
        gone.Render();
        second.Render();
    }
    ASSERT_EQ(Lightning::queue.size(), 2u);
    EXPECT_EQ(Lightning::queue[0], &first);
    EXPECT_EQ(Lightning::queue[1], &second);
    Lightning::queue.clear();
}

// Ribbons narrow with their fork's depth, by 0.5 (maxForkIndex - forkIndex) /
// maxForkIndex + 0.5: the main bolt at the render size, the deepest fork at
// half of it; a cap is half that factor long.
TEST_F(LightningTest, ForkRibbonsNarrowToHalfTheRenderSizeAtTheDeepestFork)
{
    Lightning bolt;
    bolt.parameters.renderSize = 0.2f;
    Place(bolt, Vector3(-2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), 0);
    for (const float y : {1.0f, 2.0f})
        for (const float x : {-2.0f, 2.0f})
        {
            Lightning::Vertex v;
            v.realPosition = Vector3(x, y, 0.0f);
            bolt.vertices.push_back(v);
        }
    Lightning::Vertex far;
    far.realPosition = Vector3(6.0f, 2.0f, 0.0f);
    bolt.vertices.push_back(far);
    // The generated shape is replaced by three ribbons on levels 0, 1 and 2, at y = 0, 1 and 2.
    // Vertices 4 to 7 were added left end before right end, and 8 is the far point of the one cap.
    bolt.segments = {{0, 1, 0}, {4, 5, 1}, {6, 7, 2}};
    bolt.endSegments = {{7, 8, 2}};
    bolt.maxForkIndex = 2;
    const GXPrimitiveRecords drawn = Draw(bolt);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(drawn[0].vertices.size(), 18u);
    // Twice the render size of 0.2 times the level's factor: 0.5 x 2/2 + 0.5 = 1 gives 0.4, 0.5 x
    // 1/2 + 0.5 = 0.75 gives 0.3, and 0.5 gives 0.2.
    const float widths[3] = {0.4f, 0.3f, 0.2f};
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& a = drawn[0].vertices[6 * i];
        const auto& b = drawn[0].vertices[6 * i + 1];
        EXPECT_NEAR(std::fabs(a.position[1] - b.position[1]), widths[i], 1e-4f) << i;
    }
    ASSERT_EQ(drawn[1].vertices.size(), 6u);
    float end = 0.0f;
    for (const auto& vertex : drawn[1].vertices)
        end = std::max(end, vertex.position[0]);
    // The cap's vertex lies at x = 6, yet the cap ends at 2 + 0.5 x 0.5 = 2.25: the far vertex
    // gives only the direction, and the level gives the length.
    EXPECT_NEAR(end, 2.25f, 1e-4f) << "the deepest fork's cap a quarter long";
}

TEST_F(LightningTest, AGenerationStopsAt65535VerticesNamingTheElement)
{
    Lightning bolt;
    bolt.SetName("Storm");
    ScopedReportCapture reports;
    Place(bolt, Vector3::ZERO, Vector3(50.0f, 0.0f, 0.0f), 30);
    EXPECT_LE(bolt.vertices.size(), Lightning::MAX_VERTICES);
    // Thirty doublings would go far past the limit. The lower bound shows that the bolt fills up
    // close to it and does not give up early.
    EXPECT_GT(bolt.vertices.size(), 60000u);
    EXPECT_TRUE(reports.Contains("Storm"));
    EXPECT_EQ(reports.Count(), 1) << "said once";
    for (const Lightning::Segment& s : bolt.segments)
        ASSERT_LT(s.index1, bolt.vertices.size());

    // A primitive holds at most 65535 vertices: the ribbons go in as few
    // draws as fit, each the most whole segments of six, 10922 of them.
    const size_t ribbons = bolt.segments.size(), caps = bolt.endSegments.size();
    ASSERT_GT(ribbons, 10922u);
    // (Draws this large are counted, not kept, by the pipe's record.)
    const uint64_t before = GXHostGetPrimitiveCount();
    Draw(bolt);
    // Adding 10921 before the division rounds up, so 10922 segments make one draw and 10923 make
    // two. The pipe's count runs on between draws, hence the difference.
    EXPECT_EQ(GXHostGetPrimitiveCount() - before, (ribbons + 10921) / 10922 + (caps + 10921) / 10922)
        << ribbons << " ribbons, " << caps << " caps";
}

TEST_F(LightningTest, SaveDataKeepsTheStatusWord)
{
    Lightning bolt;
    // A new bolt is active, so the inactive state found in the second bolt can only have come from
    // the file.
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
