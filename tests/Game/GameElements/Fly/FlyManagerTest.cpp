// Flies: the count the active spaces ask for (capped), the 2-second steps
// that fade flies in and out, neighbouring spaces, fleeing from the player,
// zero-length headings, growth without later allocation, and the settings.
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "tests/Game/GameElements/Fly/FlyFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>

namespace
{

class FlyManagerTest : public FlyFixture, public ::testing::Test
{
};

TEST_F(FlyManagerTest, ASphereOfRadiusOneAndDensityOneAsksFor83Flies)
{
    FlySphere& sphere = AddSphere(Vector3(0, 0, 3), 1.0f);
    EXPECT_NEAR(sphere.GetVolume(), 4.0f / 3.0f * Math::PI, 1e-5f);
    Manager().Update(0.0f);
    EXPECT_EQ(Manager().GetNumActiveFlies(), 83);
    EXPECT_EQ(Manager().GetFlies().size(), 83u);
    for (const Fly* fly : Manager().GetFlies())
    {
        EXPECT_EQ(fly->fadeDirection, Fly::FD_IN);
        EXPECT_LE(sphere.GetDistance(fly->position), 1e-5f) << "started inside the sphere";
    }
}

TEST_F(FlyManagerTest, WithoutASpaceNearTheCameraOnlyFullyFadedInFliesFadeOutAtTheNextStep)
{
    AddSphere(Vector3(0, 0, 3), 1.0f);
    Manager().Update(0.0f);
    Manager().Update(1.0f); // fully faded in; the next step is a second away
    ASSERT_EQ(Manager().GetNumActiveFlies(), 83);

    PlaceCamera(Vector3(0, 0, -20), Vector3::Z_AXIS); // 22 away: beyond 10
    Manager().Update(0.5f);
    EXPECT_EQ(Manager().GetActiveSpaces().size(), 1u) << "no step yet";
    Fly& late = *Manager().GetFlies()[4]; // still fading in at the step
    late.fade = 0.2f;
    late.fadeDirection = Fly::FD_IN;
    Manager().Update(1.0f);
    EXPECT_TRUE(Manager().GetActiveSpaces().empty());
    EXPECT_EQ(Manager().GetNumActiveFlies(), 1) << "the flies faded out in the second";
    EXPECT_TRUE(late.IsActive());
    EXPECT_TRUE(late.IsFullyFadedIn());
    Manager().Update(2.0f);
    EXPECT_EQ(Manager().GetNumActiveFlies(), 0) << "faded out at the step after";
}

TEST_F(FlyManagerTest, OverlappingSpheresAreNeighboursAndAFlyInsideOnePicksTargetsInBoth)
{
    FlySphere& a = AddSphere(Vector3(0, 0, 3), 1.0f);
    FlySphere& b = AddSphere(Vector3(1.5f, 0, 3), 1.0f);
    FlySphere& far = AddSphere(Vector3(6, 0, 3), 1.0f);
    a.color = Color::RED;
    b.color = Color::BLUE;
    Manager().Update(0.0f);
    ASSERT_EQ(Manager().GetActiveSpaces().size(), 3u);
    const std::vector<FlySpace*>* neighbours = Manager().GetNeighbours(&a);
    ASSERT_NE(neighbours, nullptr);
    EXPECT_EQ(*neighbours, (std::vector<FlySpace*>{&a, &b}));
    EXPECT_EQ(*Manager().GetNeighbours(&far), std::vector<FlySpace*>{&far});

    Fly fly;
    fly.position = Vector3(-0.5f, 0, 3); // inside a only
    int inA = 0;
    int inB = 0;
    for (int i = 0; i < 200; ++i)
    {
        const Vector3 target = Manager().CalcRandomFlyTarget(&fly);
        if (fly.color == Color::RED)
            inA += a.GetDistance(target) <= 1e-5f ? 1 : 0;
        if (fly.color == Color::BLUE)
            inB += b.GetDistance(target) <= 1e-5f ? 1 : 0;
        EXPECT_GT(far.GetDistance(target), 0.0f);
    }
    EXPECT_GT(inA, 0);
    EXPECT_GT(inB, 0);
    EXPECT_EQ(inA + inB, 200);
}

TEST_F(FlyManagerTest, AFlyNearThePlayersBodyFleesAt1Point2AndFliesAt0Point6OnceClear)
{
    struct Case
    {
        Vector3 position;
        bool flees;
    };
    // The body runs from the feet at the origin up to 1.8.
    const Case cases[] = {{{0.3f, 1.0f, 0.0f}, true},  {{0.7f, 1.0f, 0.0f}, false}, {{0.6f, 1.0f, 0.0f}, false},
                          {{0.0f, 2.3f, 0.0f}, true},  {{0.0f, 2.5f, 0.0f}, false},
                          {{0.0f, -0.5f, 0.0f}, true}, {{0.0f, -0.7f, 0.0f}, false}};
    for (const Case& c : cases)
    {
        Fly fly;
        fly.state = Fly::STATE_MOVING_TO_TARGET;
        fly.currentSpeed = 0.6f;
        fly.position = c.position;
        fly.direction = Vector3::X_AXIS;
        fly.AvoidPlayer(Vector3::ZERO);
        EXPECT_EQ(fly.state == Fly::STATE_FLEE, c.flees) << c.position.x << " " << c.position.y;
        EXPECT_FLOAT_EQ(fly.currentSpeed, c.flees ? 1.2f : 0.6f);
        if (!c.flees)
            continue;
        const float step = (fly.target - fly.position).Length();
        EXPECT_GE(step, 0.1f - 1e-5f);
        EXPECT_LE(step, 0.4f + 1e-5f);
        fly.position = Vector3(3, 1, 0);
        fly.AvoidPlayer(Vector3::ZERO);
        EXPECT_EQ(fly.state, Fly::STATE_MOVING_TO_TARGET);
        EXPECT_FLOAT_EQ(fly.currentSpeed, 0.6f);
    }
}

// A fly fades by its times on the way, not only at the ends, heads along the
// old heading blended half-way with the way to its target and steps at its
// speed; once faded out it stays where it is.
TEST_F(FlyManagerTest, AFlyFadesAlongItsTimesAndStepsAtItsSpeedOnTheBlendedHeading)
{
    FlyManager::FlyProperties& p = Manager().properties;
    p.randomizeFactor = 0.0f;
    p.fadeOutTime = 2.0f;
    Fly fly;
    fly.state = Fly::STATE_MOVING_TO_TARGET;
    fly.fadeDirection = Fly::FD_IN;
    fly.fade = 0.25f; // already on its way: no new target
    fly.target = Vector3(10, 0, 0);
    fly.direction = Vector3::Z_AXIS;
    fly.currentSpeed = 0.6f;
    fly.Update(0.25f);
    EXPECT_FLOAT_EQ(fly.fade, 0.5f);
    EXPECT_EQ(fly.fadeDirection, Fly::FD_IN);
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR((fly.direction - Vector3(half, 0, half)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((fly.position - Vector3(half, 0, half) * 0.15f).Length(), 0.0f, 1e-5f);
    fly.Update(0.5f);
    EXPECT_FLOAT_EQ(fly.fade, 1.0f);
    EXPECT_EQ(fly.fadeDirection, Fly::FD_CONSTANT);

    fly.FadeOut();
    fly.Update(0.5f);
    EXPECT_FLOAT_EQ(fly.fade, 0.75f) << "a quarter of the 2 s fade-out";
    EXPECT_EQ(fly.state, Fly::STATE_MOVING_TO_TARGET);
    fly.Update(1.5f);
    EXPECT_FLOAT_EQ(fly.fade, 0.0f);
    EXPECT_EQ(fly.state, Fly::STATE_INACTIVE);
    const Vector3 resting = fly.position;
    fly.Update(1.0f);
    EXPECT_EQ(fly.position, resting);

    // Called back while still fading out, a fly turns round where it is;
    // only a fly that is out starts again at a start position.
    Fly leaving;
    leaving.state = Fly::STATE_MOVING_TO_TARGET;
    leaving.position = leaving.target = Vector3(4, 5, 6);
    leaving.fade = 0.5f;
    leaving.fadeDirection = Fly::FD_OUT;
    leaving.FadeIn();
    EXPECT_EQ(leaving.fadeDirection, Fly::FD_IN);
    EXPECT_EQ(leaving.position, Vector3(4, 5, 6));
    fly.FadeIn();
    EXPECT_EQ(fly.position, Vector3::ZERO) << "no space: the start is the origin";
}

// A heading is randomised by three draws taken for z, then y, then x, each
// in [-0.5, 0.5] and scaled by the randomise factor.
TEST_F(FlyManagerTest, ARandomisedHeadingTakesItsDrawsForZThenYThenX)
{
    Manager().properties.randomizeFactor = 0.6f;
    Random::Seed(17);
    const Vector3 heading = Fly::Randomize(Vector3::X_AXIS, Vector3::Y_AXIS);
    Random::Seed(17);
    const float rz = Random::Unit() - 0.5f;
    const float ry = Random::Unit() - 0.5f;
    const float rx = Random::Unit() - 0.5f;
    Vector3 expected = Vector3::X_AXIS + Vector3(rx, ry, rz) * 0.6f;
    expected.Normalize();
    EXPECT_NEAR((heading - expected).Length(), 0.0f, 1e-5f);
}

TEST_F(FlyManagerTest, ZeroLengthHeadingsKeepThePreviousDirection)
{
    Manager().properties.randomizeFactor = 0.0f; // the step follows the heading exactly
    Fly onAxis;
    onAxis.position = Vector3(0, 1, 0); // on the body's axis
    onAxis.direction = Vector3::X_AXIS;
    onAxis.AvoidPlayer(Vector3::ZERO);
    EXPECT_EQ(onAxis.state, Fly::STATE_FLEE);
    EXPECT_NEAR(onAxis.direction.x, 1.0f, 1e-5f);
    EXPECT_GT(onAxis.target.x, onAxis.position.x);

    Fly onTarget;
    onTarget.position = onTarget.target = Vector3(2, 2, 2);
    onTarget.direction = Vector3::Z_AXIS;
    onTarget.CalcDirectionToTarget();
    EXPECT_NEAR(onTarget.direction.z, 1.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(onTarget.direction.x));
}

TEST_F(FlyManagerTest, AHugeSphereIsCappedAt4096FliesReportedOnce)
{
    AddSphere(Vector3(0, 0, 3), 100.0f);
    ScopedReportCapture reports;
    Manager().Update(0.0f);
    EXPECT_EQ(Manager().GetNumActiveFlies(), FlyManager::MAX_FLIES);
    Manager().Update(2.0f);
    EXPECT_EQ(Manager().GetNumActiveFlies(), FlyManager::MAX_FLIES);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Contains("4096"));
}

TEST_F(FlyManagerTest, AfterTheSwarmHasGrownAnUpdateAllocatesNothing)
{
    AddSphere(Vector3(0, 0, 3), 1.0f);
    AddSphere(Vector3(1, 0, 3), 1.0f);
    Manager().Update(0.0f);
    const Fly* const* flies = Manager().GetFlies().data();
    const size_t capacity = Manager().GetFlies().capacity();
    const FlySpace* const* active = Manager().GetActiveSpaces().data();
    const FlySpace* const* neighbours = Manager().GetNeighbours(spheres[0].get())->data();
    for (int i = 0; i < 20; ++i)
        Manager().Update(0.5f); // five recomputations
    EXPECT_EQ(Manager().GetFlies().data(), flies);
    EXPECT_EQ(Manager().GetFlies().capacity(), capacity);
    EXPECT_EQ(Manager().GetActiveSpaces().data(), active);
    EXPECT_EQ(Manager().GetNeighbours(spheres[0].get())->data(), neighbours);
}

TEST_F(FlyManagerTest, TheSettingsReadTheFlyAndMovementSections)
{
    SerializationTest::StringFile file;
    {
        FlyManager::FlyProperties& p = Manager().properties;
        p.alphaTest = -1;
        p.maxSpeed = 0.9f;
        p.fliesPerCubicMeter = 3.0f;
        AsciiSerializer writer(&file, true);
        Manager().Serialize(&writer, "FlyManager");
    }
    EXPECT_NE(file.text.find("[Movement] \"Unknown\""), std::string::npos) << file.text;
    Manager().SetToDefaultProperties();
    SerializationTest::StringFile readFrom(file.text);
    AsciiSerializer reader(&readFrom, false);
    Manager().Serialize(&reader, "FlyManager");
    EXPECT_EQ(Manager().properties.alphaTest, -1);
    EXPECT_FLOAT_EQ(Manager().properties.maxSpeed, 0.9f);
    EXPECT_FLOAT_EQ(Manager().properties.fliesPerCubicMeter, 3.0f);
    EXPECT_EQ(Manager().GetTexture(), nullptr) << "no texture named";
}

TEST_F(FlyManagerTest, ASpaceRegistersWhileItLivesAndTheLevelsEndFreesTheFlies)
{
    {
        FlySphere sphere;
        sphere.SetPosition(Vector3(0, 0, 3));
        Manager().Update(0.0f);
        EXPECT_EQ(Manager().GetActiveSpaces().size(), 1u);
    }
    EXPECT_TRUE(Manager().GetActiveSpaces().empty()) << "a deleted space leaves the active list";
    Manager().OnLevelExit();
    EXPECT_TRUE(Manager().GetFlies().empty());
}

// The count is the truncated sum of volume x rate x density over the spaces
// within the active distance of the camera (the surface, not the centre).
TEST_F(FlyManagerTest, TheFlyCountIsTheTruncatedSumOverTheSpacesWithinTheActiveDistance)
{
    struct Case
    {
        float centreZ;
        float radius;
        float density;
        float perCubicMeter;
        float activeDistance;
        int flies;
    };
    const Case cases[] = {
        {3.0f, 1.0f, 0.5f, 20.0f, 10.0f, 41},   // 41.89
        {3.0f, 1.0f, 1.0f, 7.0f, 10.0f, 29},    // 29.32
        {3.0f, 0.5f, 3.0f, 20.0f, 10.0f, 31},   // 31.42
        {11.0f, 1.0f, 1.0f, 20.0f, 10.0f, 83},  // the surface exactly 10 away
        {11.1f, 1.0f, 1.0f, 20.0f, 10.0f, 0},   // just beyond
        {7.0f, 1.0f, 1.0f, 20.0f, 6.0f, 83},    // a nearer limit, met
        {7.0f, 1.0f, 1.0f, 20.0f, 5.5f, 0},     // and missed
    };
    for (const Case& c : cases)
    {
        Manager().Exit();
        Manager().Init();
        Manager().properties.fliesPerCubicMeter = c.perCubicMeter;
        Manager().properties.maxActiveSpaceDistance = c.activeDistance;
        spheres.clear();
        AddSphere(Vector3(0, 0, c.centreZ), c.radius, c.density);
        Manager().Update(0.0f);
        EXPECT_EQ(Manager().GetNumActiveFlies(), c.flies) << c.centreZ << " " << c.radius << " " << c.density;
    }
    // Two spaces add up: 83.78 + 20.94.
    Manager().Exit();
    Manager().Init();
    Manager().SetToDefaultProperties();
    spheres.clear();
    AddSphere(Vector3(-3, 0, 5), 1.0f);
    AddSphere(Vector3(3, 0, 5), 0.5f, 2.0f);
    Manager().Update(0.0f);
    EXPECT_EQ(Manager().GetNumActiveFlies(), 104);
}

// A fly outside every space heads for the nearest (the first on ties); one
// inside a lone space stays in it; without a space it takes a unit step
// along its heading and keeps its colour.
TEST_F(FlyManagerTest, AFlyOutsideEverySpaceHeadsForTheNearestAndTheFirstOnTies)
{
    FlySphere& a = AddSphere(Vector3(-3, 0, 5), 1.0f);
    FlySphere& b = AddSphere(Vector3(3, 0, 5), 1.0f);
    FlySphere& c = AddSphere(Vector3(0, 0, 9), 0.5f);
    a.color = Color(1.0f, 0.0f, 0.0f, 1.0f);
    b.color = Color(0.0f, 0.0f, 1.0f, 1.0f);
    c.color = Color(0.0f, 1.0f, 0.0f, 1.0f);
    Manager().Update(0.0f);
    ASSERT_EQ(Manager().GetActiveSpaces().size(), 3u);
    struct Case
    {
        Vector3 at;
        const FlySphere* space;
    };
    const Case cases[] = {
        {{-1.0f, 0.0f, 5.0f}, &a}, // 1 from a, 3 from b
        {{1.5f, 0.0f, 5.0f}, &b},  // 3.5 from a, 0.5 from b
        {{0.0f, 0.0f, 5.0f}, &a},  // 2 from both: the first
        {{0.0f, 0.0f, 7.5f}, &c},  // 1 from c, 2.9 from a and b
        {{0.1f, 0.0f, 9.0f}, &c},  // inside c, which has no neighbour
        {{3.2f, 0.3f, 5.0f}, &b},  // inside b
    };
    for (const Case& k : cases)
    {
        for (int i = 0; i < 5; ++i)
        {
            Fly fly;
            fly.position = k.at;
            fly.color = Color(0.5f, 0.5f, 0.5f, 1.0f);
            const Vector3 target = Manager().CalcRandomFlyTarget(&fly);
            EXPECT_LE(k.space->GetDistance(target), 1e-5f) << k.at.x << " " << k.at.z;
            EXPECT_EQ(fly.color, k.space->color) << k.at.x << " " << k.at.z;
        }
    }

    // No active space: one unit along the heading, the colour kept.
    spheres.clear();
    Manager().Update(2.0f);
    ASSERT_TRUE(Manager().GetActiveSpaces().empty());
    Manager().properties.randomizeFactor = 0.0f;
    Fly lost;
    lost.position = Vector3(1, 2, 3);
    lost.direction = Vector3(0, 0.6f, 0.8f);
    lost.color = Color(0.5f, 0.25f, 0.75f, 1.0f);
    const Vector3 target = Manager().CalcRandomFlyTarget(&lost);
    EXPECT_NEAR((target - Vector3(1, 2.6f, 3.8f)).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(lost.color, Color(0.5f, 0.25f, 0.75f, 1.0f));
}

// Among neighbours a space weighs volume x density, divided by the squared
// distance to the fly once that is beyond 1; a start position weighs volume
// x density alone. The draw is the first space whose running sum reaches
// it.
TEST_F(FlyManagerTest, TargetsAndStartsArePickedByVolumeDensityAndTheFlysDistance)
{
    FlySphere& a = AddSphere(Vector3(0, 0, 5), 2.0f, 1.0f);
    FlySphere& b = AddSphere(Vector3(2.5f, 0, 5), 1.0f, 40.0f);
    a.color = Color(1.0f, 0.0f, 0.0f, 1.0f);
    b.color = Color(0.0f, 0.0f, 1.0f, 1.0f);
    Manager().Update(0.0f);
    ASSERT_EQ(Manager().GetNeighbours(&a)->size(), 2u);
    const float volumeA = 4.0f / 3.0f * Math::PI * 8.0f;
    const float volumeB = 4.0f / 3.0f * Math::PI;
    const float weightA = volumeA;               // the fly is inside a
    const float weightB = volumeB * 40.0f / 9.0f; // 3 from b
    int pickedB = 0;
    for (int seed = 1; seed <= 60; ++seed)
    {
        Fly fly;
        fly.position = Vector3(-1.5f, 0, 5);
        Random::Seed(seed);
        const bool expectA = Random::Unit() * (weightA + weightB) <= weightA;
        Random::Seed(seed);
        Manager().CalcRandomFlyTarget(&fly);
        EXPECT_EQ(fly.color, expectA ? a.color : b.color) << seed;
        pickedB += expectA ? 0 : 1;
    }
    EXPECT_GT(pickedB, 5);
    EXPECT_LT(pickedB, 55);

    // Starts: two apart, no fly as reference.
    spheres.clear();
    FlySphere& big = AddSphere(Vector3(-3, 0, 5), 2.0f, 1.0f);
    FlySphere& dense = AddSphere(Vector3(3, 0, 5), 1.0f, 6.0f);
    Manager().Update(2.0f);
    ASSERT_EQ(Manager().GetActiveSpaces().size(), 2u);
    const float weightBig = volumeA;
    const float weightDense = volumeB * 6.0f;
    int inDense = 0;
    for (int seed = 1; seed <= 60; ++seed)
    {
        Random::Seed(seed);
        const bool expectBig = Random::Unit() * (weightBig + weightDense) <= weightBig;
        Random::Seed(seed);
        const Vector3 start = Manager().CalcInitPosition();
        EXPECT_LE((expectBig ? big : dense).GetDistance(start), 1e-5f) << seed;
        inDense += expectBig ? 0 : 1;
    }
    EXPECT_GT(inDense, 5);
    EXPECT_LT(inDense, 55);
}

// A target is reached at the reach distance exactly: the fly then picks a
// new one; just outside it keeps flying at the old.
TEST_F(FlyManagerTest, ATargetIsReachedAtTheReachDistanceAndNotBeyond)
{
    Manager().properties.randomizeFactor = 0.0f;
    Manager().properties.targetReachedDistance = 0.05f;
    struct Case
    {
        float offset;
        bool newTarget;
    };
    const Case cases[] = {{0.05f, true}, {0.03f, true}, {0.051f, false}};
    for (const Case& c : cases)
    {
        Fly fly;
        fly.state = Fly::STATE_MOVING_TO_TARGET;
        fly.fade = 1.0f;
        fly.position = Vector3::ZERO;
        fly.direction = Vector3::Y_AXIS;
        fly.target = Vector3(c.offset, 0, 0);
        fly.currentSpeed = 0.5f;
        fly.Update(0.0f);
        // With no space a new target is a unit step along the heading.
        EXPECT_EQ(fly.target == Vector3(c.offset, 0, 0), !c.newTarget) << c.offset;
        if (c.newTarget)
        {
            EXPECT_NEAR((fly.target - Vector3::Y_AXIS).Length(), 0.0f, 1e-5f) << c.offset;
        }
    }
}

// The first frame of a fade-in sends the fly off at its top speed towards a
// new target; fading takes the fade-in time.
TEST_F(FlyManagerTest, AFlyFadingInFromNothingSetsOffAtTheTopSpeedForANewTarget)
{
    FlySphere& sphere = AddSphere(Vector3(0, 0, 5), 0.5f);
    sphere.color = Color(0.25f, 0.5f, 0.75f, 1.0f);
    Manager().Update(0.0f);
    FlyManager::FlyProperties& p = Manager().properties;
    p.maxSpeed = 0.9f;
    p.fadeInTime = 4.0f;
    p.fadeOutTime = 0.5f;
    Fly fly;
    fly.FadeIn();
    ASSERT_LE(sphere.GetDistance(fly.position), 1e-5f) << "starts in the space";
    fly.Update(1.0f);
    EXPECT_EQ(fly.state, Fly::STATE_MOVING_TO_TARGET);
    EXPECT_FLOAT_EQ(fly.currentSpeed, 0.9f);
    EXPECT_FLOAT_EQ(fly.fade, 0.25f);
    EXPECT_EQ(fly.color, sphere.color) << "the target came from the space";
    fly.Update(1.0f);
    EXPECT_FLOAT_EQ(fly.fade, 0.5f);
    fly.FadeOut();
    fly.Update(0.125f);
    EXPECT_FLOAT_EQ(fly.fade, 0.25f);
    fly.Update(0.5f); // overshoots the end of the fade
    EXPECT_EQ(fly.fade, 0.0f);
    EXPECT_EQ(fly.state, Fly::STATE_INACTIVE);
}

// The avoid distance, the top speed and the flee factor each play their
// part: set apart from one another and from their defaults.
TEST_F(FlyManagerTest, TheAvoidDistanceTopSpeedAndFleeFactorEachTakeTheirPart)
{
    FlyManager::FlyProperties& p = Manager().properties;
    p.avoidPlayerDistance = 0.9f;
    p.maxSpeed = 0.5f;
    p.fleeSpeedFactor = 3.0f;
    struct Case
    {
        float x;
        bool flees;
    };
    const Case cases[] = {{0.85f, true}, {0.95f, false}};
    for (const Case& c : cases)
    {
        Fly fly;
        fly.state = Fly::STATE_FLEE;
        fly.currentSpeed = 7.0f;
        fly.position = Vector3(c.x, 1.0f, 0.0f);
        fly.direction = Vector3::X_AXIS;
        fly.AvoidPlayer(Vector3::ZERO);
        EXPECT_EQ(fly.state == Fly::STATE_FLEE, c.flees) << c.x;
        EXPECT_FLOAT_EQ(fly.currentSpeed, c.flees ? 1.5f : 0.5f) << c.x;
    }
}

// Every tuning value comes back in its own field.
TEST_F(FlyManagerTest, EverySettingReadsBackIntoItsOwnField)
{
    SerializationTest::StringFile file;
    {
        FlyManager::FlyProperties& p = Manager().properties;
        p.size = 0.07f;
        p.avoidPlayerDistance = 1.3f;
        p.maxSpeed = 0.8f;
        p.fleeSpeedFactor = 2.5f;
        p.smoothness = 0.35f;
        p.randomizeFactor = 0.45f;
        p.targetReachedDistance = 0.09f;
        p.fliesPerCubicMeter = 12.0f;
        p.maxActiveSpaceDistance = 14.0f;
        p.fadeInTime = 1.75f;
        p.fadeOutTime = 2.25f;
        p.alphaTest = 33;
        p.zWrite = false;
        p.zTest = false;
        AsciiSerializer writer(&file, true);
        Manager().Serialize(&writer, "FlyManager");
    }
    Manager().SetToDefaultProperties();
    SerializationTest::StringFile readFrom(file.text);
    AsciiSerializer reader(&readFrom, false);
    Manager().Serialize(&reader, "FlyManager");
    const FlyManager::FlyProperties& p = Manager().GetProperties();
    EXPECT_FLOAT_EQ(p.size, 0.07f);
    EXPECT_FLOAT_EQ(p.avoidPlayerDistance, 1.3f);
    EXPECT_FLOAT_EQ(p.maxSpeed, 0.8f);
    EXPECT_FLOAT_EQ(p.fleeSpeedFactor, 2.5f);
    EXPECT_FLOAT_EQ(p.smoothness, 0.35f);
    EXPECT_FLOAT_EQ(p.randomizeFactor, 0.45f);
    EXPECT_FLOAT_EQ(p.targetReachedDistance, 0.09f);
    EXPECT_FLOAT_EQ(p.fliesPerCubicMeter, 12.0f);
    EXPECT_FLOAT_EQ(p.maxActiveSpaceDistance, 14.0f);
    EXPECT_FLOAT_EQ(p.fadeInTime, 1.75f);
    EXPECT_FLOAT_EQ(p.fadeOutTime, 2.25f);
    EXPECT_EQ(p.alphaTest, 33);
    EXPECT_FALSE(p.zWrite);
    EXPECT_FALSE(p.zTest);
    for (const char* key : {"\"Size\"", "\"Avoid Player Distance\"", "\"Min Reach Distance To Target\"",
                            "\"Flies Per Cubic Meter\"", "\"Max Distance of Active Space\"", "\"Fade In Time\"",
                            "\"Fade Out Time\"", "\"Alpha Reference\"", "\"Z Write\"", "\"Z Test\"", "\"Max Speed\"",
                            "\"Flee Speed Factor\"", "\"Smoothness\"", "\"Randomized Move Factor\""})
        EXPECT_NE(file.text.find(key), std::string::npos) << key;
}

// A sphere's random point: angle round Y from the first draw, from the top
// from the second, the depth from the third (cubed, so most lie near the
// surface); sphere-to-sphere distance is between the surfaces.
TEST_F(FlyManagerTest, ASpheresRandomPointAndDistancesFollowItsDrawsAndSurfaces)
{
    FlySphere& a = AddSphere(Vector3(1, 2, 3), 1.5f);
    FlySphere& b = AddSphere(Vector3(1, 2, 8), 0.5f);
    for (int seed : {3, 8, 21})
    {
        Random::Seed(seed);
        const float theta = 2.0f * Math::PI * Random::Unit();
        const float phi = Math::PI * Random::Unit();
        const float u = Random::Unit();
        const float r = 1.5f * (1.0f - u * u * u);
        const Vector3 expected =
            Vector3(1, 2, 3) +
            Vector3(std::sin(theta) * std::sin(phi), std::cos(phi), std::cos(theta) * std::sin(phi)) * r;
        Random::Seed(seed);
        EXPECT_NEAR((a.GetRandomPosition() - expected).Length(), 0.0f, 1e-4f) << seed;
    }
    EXPECT_FLOAT_EQ(a.GetDistance(&b), 3.0f);
    EXPECT_FLOAT_EQ(b.GetDistance(&a), 3.0f);
    EXPECT_FLOAT_EQ(a.GetDistance(&a), 0.0f);
    EXPECT_FLOAT_EQ(a.GetDistance(Vector3(1, 5, 3)), 1.5f);
    EXPECT_FLOAT_EQ(a.GetDistance(Vector3(1, 2.5f, 3)), 0.0f);
    EXPECT_EQ(a.GetScale(), Vector3(1.5f, 1.5f, 1.5f));
}

// A sphere's level keys fill their own fields and put its sound at the centre.
TEST_F(FlyManagerTest, ASpheresKeysFillTheirFieldsAndPutTheSoundAtTheCentre)
{
    SerializationTest::StringFile file;
    {
        FlySphere source;
        source.density = 2.5f;
        source.SetPosition(Vector3(4, -2, 7));
        source.SetScale(Vector3(0.75f, 9, 9));
        source.color = Color(0.1f, 0.3f, 0.6f, 0.9f);
        source.flysound.SetPosition(Vector3(9, 9, 9)); // moved off the centre in the file
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Dung");
    }
    for (const char* key : {"[FlySphere]", "\"Density\"", "\"Position\"", "\"Radius\"", "\"Color\"", "\"FlySound\""})
        EXPECT_NE(file.text.find(key), std::string::npos) << key << "\n" << file.text;
    FlySphere read;
    SerializationTest::StringFile readFrom(file.text);
    AsciiSerializer reader(&readFrom, false);
    read.Serialize(&reader, "Dung");
    EXPECT_FLOAT_EQ(read.density, 2.5f);
    EXPECT_EQ(read.GetPosition(), Vector3(4, -2, 7));
    EXPECT_EQ(read.GetScale(), Vector3(0.75f, 0.75f, 0.75f));
    EXPECT_EQ(read.color, Color(0.1f, 0.3f, 0.6f, 0.9f));
    EXPECT_EQ(read.flysound.GetPosition(), Vector3(4, -2, 7));
    EXPECT_STREQ(read.flysound.eventName.c_str(), "ZAV_01/lvl_village/village_part_1/SFX_0117");
    EXPECT_FLOAT_EQ(read.flysound.minDistance, 1.0f);
    EXPECT_FLOAT_EQ(read.flysound.maxDistance, 5.0f);
}

} // namespace
