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

} // namespace
