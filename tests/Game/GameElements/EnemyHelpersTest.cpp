// The enemies' helper elements: walk-area boxes and rays, helpers in walk
// areas, influence fall-off, path points and enemy groups.
#include "Game/Enemy/EnemyParameters.h"
#include "Game/GameElements/EnemyGroup.h"
#include "Game/GameElements/EnemyHelper.h"
#include "Game/GameElements/EnemyInfluencePoint.h"
#include "Game/GameElements/EnemyPathPoint.h"
#include "Game/GameElements/EnemyWalkAreas.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Ray.h"
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "tests/Game/GameElements/TriggerTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The second AsciiSerializer argument picks the direction: true writes here, false reads in
// ReadElement. Both go through the element's one Serialize method, so text from here can be edited
// and read back.
template <class T> std::string WriteElement(T& element, const char* name)
{
    SerializationTest::StringFile file;
    AsciiSerializer writer(&file, true);
    element.Serialize(&writer, name);
    return file.text;
}

template <class T> void ReadElement(T& element, const std::string& text, const char* name)
{
    SerializationTest::StringFile input(text);
    AsciiSerializer reader(&input, false);
    element.Serialize(&reader, name);
}

// Extents are half sizes, so the first box spans x from 1 to 3, y from -1 to 1 and z from -3 to 3.
// The comparison is strict: a point exactly on a face counts as outside.
TEST(EnemyWalkAreasTest, APointOnABoxFaceIsOutsideAndJustWithinIsInside)
{
    EnemyWalkAreas areas;
    areas.subareas[0].position = Vector3(2, 0, 0);
    areas.subareas[0].extent = Vector3(1, 1, 3);
    EXPECT_FALSE(areas.IsInside(Vector3(3, 0, 0)));
    EXPECT_FALSE(areas.IsInside(Vector3(2, -1, 0)));
    EXPECT_FALSE(areas.IsInside(Vector3(2, 0, 3)));
    EXPECT_TRUE(areas.IsInside(Vector3(2.999f, 0.999f, -2.999f)));
    EXPECT_EQ(areas.GetPosition(), Vector3(2, 0, 0)) << "box 0's centre";

    // Turned a quarter about y, the long side lies along x.
    areas.subareas[0].rotation = Quaternion(Vector3::Y_AXIS, Math::HALF_PI);
    // The half size of 3 now runs along x, giving x from -1 to 5 and z from -1 to 1. That lets 4.9
    // in and leaves out z = 1.01, which was inside before the turn.
    EXPECT_TRUE(areas.IsInside(Vector3(4.9f, 0, 0)));
    EXPECT_FALSE(areas.IsInside(Vector3(2, 0, 1.01f)));
    EXPECT_FALSE(areas.IsInside(Vector3(5.01f, 0, 0)));
}

TEST(EnemyWalkAreasTest, ARayUpFromBelowHitsTheBottomFaceAboveItsOrigin)
{
    EnemyWalkAreas areas;
    areas.subareas[0].position = Vector3(0, 5, 0);
    areas.subareas[0].extent = Vector3(2, 1, 2);
    Vector3 hit;
    // The box spans y from 4 to 6, so a ray starting at y = 0 enters at 4. A length of 10 reaches
    // it, 3.9 ends 0.1 short, and x = 3 passes beside the half width of 2.
    EXPECT_TRUE(areas.IsInside(Ray(Vector3(0.5f, 0, -1), Vector3::Y_AXIS, 10.0f, false), hit));
    EXPECT_NEAR((hit - Vector3(0.5f, 4, -1)).Length(), 0.0f, 1e-5f);
    EXPECT_FALSE(areas.IsInside(Ray(Vector3(0.5f, 0, -1), Vector3::Y_AXIS, 3.9f, false), hit)) << "too short";
    EXPECT_FALSE(areas.IsInside(Ray(Vector3(3, 0, 0), Vector3::Y_AXIS, 10.0f, false), hit)) << "beside";

    // Turned a quarter about z, the box's long side stands upright.
    areas.subareas[0].extent = Vector3(3, 1, 1);
    areas.subareas[0].rotation = Quaternion(Vector3::Z_AXIS, Math::HALF_PI);
    // With the half size of 3 upright the box spans y from 2 to 8, hence the hit at 2. Ignoring
    // the rotation would give 4.
    EXPECT_TRUE(areas.IsInside(Ray(Vector3(0, 0, 0), Vector3::Y_AXIS, 10.0f, false), hit));
    EXPECT_NEAR((hit - Vector3(0, 2, 0)).Length(), 0.0f, 1e-4f);
}

TEST(EnemyWalkAreasTest, RaisingTheBoxCountPlacesNewBoxesBesideBoxZeroAndHugeCountsAreCapped)
{
    EnemyWalkAreas source;
    source.subareas[0].position = Vector3(1, 2, 3);
    const std::string oneBox = WriteElement(source, "Walk");
    EnemyWalkAreas areas;
    // The text describes one box but now claims three. The added boxes start at box 0's position
    // plus (1, 1, 1), so both land on (2, 3, 4) rather than stepping further away one after the
    // other.
    ReadElement(areas, TriggerTest::ReplaceKeyValues(oneBox, {{"numSubPositions", "3"}}), "Walk");
    ASSERT_EQ(areas.subareas.size(), 3u);
    EXPECT_EQ(areas.GetNumPositionableSubObjects(), 3u);
    EXPECT_EQ(areas.subareas[1].position, Vector3(2, 3, 4));
    EXPECT_EQ(areas.subareas[2].position, Vector3(2, 3, 4));

    EnemyWalkAreas huge;
    // The capture has to exist before the read, since the report is made while reading. It names
    // the count asked for, not the capped one.
    ScopedReportCapture reports;
    ReadElement(huge, TriggerTest::ReplaceKeyValues(oneBox, {{"numSubPositions", "2000000000"}}), "Walk");
    EXPECT_EQ(huge.subareas.size(), static_cast<size_t>(EnemyWalkAreas::MAX_SUB_POSITIONS));
    EXPECT_TRUE(reports.Contains("numSubPositions 2000000000"));
}

TEST(EnemyWalkAreasTest, SubObjectsAreTheBoxesAndBoxZeroCarriesTheElement)
{
    EnemyWalkAreas areas;
    // The box list and its count are separate fields, so a box added by hand needs both changed
    // together.
    areas.subareas.push_back(EnemyWalkAreas::SubArea());
    areas.numSubPositions = 2;
    areas.SetSubPosition(Vector3(5, 0, 0), 0);
    areas.SetSubPosition(Vector3(9, 0, 0), 1);
    // Naming the base class bypasses an override in EnemyWalkAreas, so this checks that moving box
    // 0 also moved the element itself.
    EXPECT_EQ(areas.GameElement::GetPosition(), Vector3(5, 0, 0));
    EXPECT_EQ(areas.GetSubPosition(1), Vector3(9, 0, 0));
    areas.SetSubScale(Vector3(2, 3, 0.5f), 1);
    EXPECT_EQ(areas.subareas[1].extent, Vector3(2, 3, 0.5f));
}

// The queries are static and take no helper list: they find the helpers that are alive. The
// fixture therefore owns them for the length of a test.
class EnemyHelperTest : public ::testing::Test
{
protected:
    // Each helper has its own allocation, so the returned reference stays valid when the vector
    // grows with later calls.
    EnemyHelper& Helper(const Vector3& at, TriggerShape::Type type, int helperType = EnemyHelper::TYPE_PORTAL)
    {
        helpers.push_back(std::make_unique<EnemyHelper>());
        EnemyHelper& helper = *helpers.back();
        helper.SetType(type);
        helper.SetPosition(at);
        helper.helperType = helperType;
        helper.UpdateShape();
        return helper;
    }

    EnemyWalkAreas areas; // a 20 m cube around the origin
    std::vector<std::unique_ptr<EnemyHelper>> helpers;

    EnemyHelperTest() { areas.subareas[0].extent = Vector3(10, 10, 10); }
};

TEST_F(EnemyHelperTest, ASphereHelperWinsTheNearestQueryWithAZeroClosestPoint)
{
    EnemyHelper& sphere = Helper(Vector3(3, 0, 0), TriggerShape::TYPE_SPHERE);
    EnemyHelper* found = nullptr;
    float distance = 0.0f;
    // Starting at (7, 7, 7) shows that the query does write the zero. It is no point on the
    // sphere, so it can't be used as one.
    Vector3 closest(7, 7, 7);
    ASSERT_TRUE(EnemyHelper::GetNearestHelperInWalkArea(&areas, Vector3::ZERO, found, distance, closest,
                                                        EnemyHelper::TYPE_PORTAL));
    EXPECT_EQ(found, &sphere);
    EXPECT_EQ(closest, Vector3::ZERO);
    const float radius = static_cast<TriggerShape::TriggerSphere*>(sphere.GetShape())->sphere.radius;
    // The distance is squared and measured to the surface, not the centre.
    EXPECT_NEAR(distance, (3.0f - radius) * (3.0f - radius), 1e-5f);
}

TEST_F(EnemyHelperTest, TheNearestBoxHelperInsideTheAreasOfTheMaskWins)
{
    Helper(Vector3(6, 0, 0), TriggerShape::TYPE_BOX);
    EnemyHelper& near = Helper(Vector3(0, 0, 4), TriggerShape::TYPE_BOX);
    Helper(Vector3(0, 0, 1), TriggerShape::TYPE_BOX, 2);    // another kind
    Helper(Vector3(0, 0, 30), TriggerShape::TYPE_BOX);     // outside the areas
    Helper(Vector3(0, 0, 2), TriggerShape::TYPE_CYLINDER); // measures nothing
    // The list already holds one helper. The three portals inside are the boxes at x = 6 and z = 4
    // and the cylinder; appending instead of emptying first would give four.
    std::vector<EnemyHelper*> inside{&near};
    EnemyHelper::GetHelpersInWalkArea(inside, &areas, EnemyHelper::TYPE_PORTAL);
    EXPECT_EQ(inside.size(), 3u) << "emptied first, then the portals inside";

    EnemyHelper* found = nullptr;
    float distance = 0.0f;
    Vector3 closest;
    ASSERT_TRUE(EnemyHelper::GetNearestHelperInWalkArea(&areas, Vector3::ZERO, found, distance, closest,
                                                        EnemyHelper::TYPE_PORTAL));
    // The helpers at z = 1 and z = 2 are closer but drop out, one by its kind and one by its
    // shape. That leaves the boxes at 4 and 6.
    EXPECT_EQ(found, &near);
    const float halfDepth = static_cast<TriggerShape::TriggerBox*>(near.GetShape())->box.extent.z;
    const Vector3 expected = near.GetPosition() - Vector3(0, 0, halfDepth);
    EXPECT_NEAR((closest - expected).Length(), 0.0f, 1e-4f) << "the box face toward the point";
    EXPECT_NEAR(distance, expected.SquaredLength(), 1e-4f);
}

TEST_F(EnemyHelperTest, WithoutWalkAreasThereIsNoHelper)
{
    Helper(Vector3(1, 0, 0), TriggerShape::TYPE_SPHERE);
    std::vector<EnemyHelper*> inside;
    EnemyHelper::GetHelpersInWalkArea(inside, nullptr, EnemyHelper::TYPE_ALL);
    EXPECT_TRUE(inside.empty());
    EnemyHelper* found = nullptr;
    // The odd starting values show that a failed query leaves distance and closest untouched, so
    // callers must look at the return value first.
    float distance = 5.0f;
    Vector3 closest(7, 7, 7);
    EXPECT_FALSE(EnemyHelper::GetNearestHelperInWalkArea(nullptr, Vector3::ZERO, found, distance, closest,
                                                         EnemyHelper::TYPE_ALL));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(distance, 5.0f);
    EXPECT_EQ(closest, Vector3(7, 7, 7));
}

TEST(EnemyInfluencePointTest, TheWeightFallsOffBetweenTheRadiiAndEqualRadiiWeighOneAtTheBoundary)
{
    EnemyInfluencePoint point;
    point.innerRadius = 1.0f;
    point.outerRadius = 3.0f;
    point.value = 0.4f;
    struct Case
    {
        float distanceSqr;
        float weight;
    };
    // Input is squared, but the fall-off is linear in the plain distance: 4 means 2 away, and (3 -
    // 2) / (3 - 1) = 0.5. Blending the squares would give (9 - 4) / (9 - 1) = 0.625.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{1.0f, 1.0f}, Case{4.0f, 0.5f}, Case{9.0f, 0.0f}, Case{9.01f, 0.0f}})
    {
        EXPECT_NEAR(point.GetInfluenceAmount(c.distanceSqr), c.weight, 1e-6f) << c.distanceSqr;
        EXPECT_NEAR(point.GetInfluenceValueAmount(c.distanceSqr), 0.4f * c.weight, 1e-6f) << c.distanceSqr;
    }
    // Equal radii leave a fall-off width of zero, which must not be divided by. The weight jumps
    // from 1 at distance 2 to 0 just beyond.
    point.innerRadius = 2.0f;
    point.outerRadius = 2.0f;
    EXPECT_EQ(point.GetInfluenceAmount(4.0f), 1.0f);
    EXPECT_EQ(point.GetInfluenceAmount(4.01f), 0.0f);
}

// No radius is set here, so the positions of 2.5 and 2.4 depend on the default outer radius.
// Changing that default means moving these points.
TEST(EnemyInfluencePointTest, ActivePointsNearerThanTheirOuterRadiusAreAppended)
{
    EnemyInfluencePoint atEdge;
    atEdge.SetPosition(Vector3(2.5f, 0, 0)); // exactly R away
    EnemyInfluencePoint inside;
    inside.SetPosition(Vector3(0, 2.4f, 0));
    EnemyInfluencePoint disabled;
    EnemyInfluencePoint otherKind;
    for (EnemyInfluencePoint* p : {&atEdge, &inside, &disabled})
        p->parameters.SetValue(EnemyInfluencePoint::INFLUENCE_SLOWDOWN, true);
    otherKind.parameters.SetValue(EnemyInfluencePoint::INFLUENCE_MAKE_ENEMIESVISIBLE, true);
    disabled.SetEnabled(false);
    // The entry of another kind must survive, because this query appends, unlike
    // GetHelpersInWalkArea, which empties its list.
    std::vector<EnemyInfluencePoint*> found{&otherKind};
    EnemyInfluencePoint::GetActiveInfluences(Vector3::ZERO, EnemyInfluencePoint::INFLUENCE_SLOWDOWN, found);
    EXPECT_EQ(found, (std::vector<EnemyInfluencePoint*>{&otherKind, &inside}));
}

TEST(EnemyPathPointTest, PointsStrictlyWithinTheRadiusAreAppendedInListOrder)
{
    EnemyPathPoint a;
    a.SetPosition(Vector3(1, 0, 0));
    EnemyPathPoint onRadius;
    onRadius.SetPosition(Vector3(0, 0, 2));
    EnemyPathPoint b;
    b.SetPosition(Vector3(0, 1.9f, 0));
    // The point exactly 2 away is put in beforehand; if the radius were inclusive it would show up
    // twice.
    std::vector<EnemyPathPoint*> found{&onRadius};
    EnemyPathPoint::GetPathPoints(Vector3::ZERO, 2.0f, found);
    EXPECT_EQ(found, (std::vector<EnemyPathPoint*>{&onRadius, &a, &b}));
}

class EnemyGroupTest : public ::testing::Test
{
protected:
    // Awareness is steered through the squared player distance alone: 1 lies within the group's
    // awareness distance of 4 (16 squared), 1000 lies far outside.
    static void SetAware(Enemy& enemy, bool aware)
    {
        enemy.parameters->SetValue(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR, aware ? 1.0f : 1000.0f);
    }
};

// Members are named by string and looked up in Update. Slots keep their index, so the unused slot
// 1 doesn't shift the second enemy from slot 2.
TEST_F(EnemyGroupTest, MembersGetTheRadiiAndTheGroupIsActiveWhileOneIsAware)
{
    SphereEnemy first;
    first.SetName("First");
    // Held by pointer so that it can be destroyed halfway through the test while the group still
    // refers to it.
    auto second = std::make_unique<SphereEnemy>();
    second->SetName("Second");
    EnemyGroup group;
    group.SetPosition(Vector3(3, 0, 4));
    group.SetName("Pack");
    group.gameElementPointers[0] = String("First");
    group.gameElementPointers[2] = String("Second");
    group.gameElementPointers[3] = String("Pack"); // not an enemy
    SetAware(first, false);
    SetAware(*second, false);
    group.Update(0.1f);
    EXPECT_EQ(group.GetMember(0), &first);
    EXPECT_EQ(group.GetMember(2), second.get());
    EXPECT_EQ(group.GetMember(3), nullptr);
    EXPECT_FLOAT_EQ(first.parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 5.0f);
    EXPECT_FLOAT_EQ(first.parameters->GetFloat(ENEMY_PARAM_AWARENESS_DISTANCE), 4.0f);
    EXPECT_TRUE(first.isInGroup);
    EXPECT_FALSE(group.isGroupActive);

    SetAware(*second, true);
    group.Update(0.1f);
    EXPECT_TRUE(group.isGroupActive);
    second.reset();
    // The slot is already empty before the next Update, so no dangling pointer can be read in
    // between. The active flag, in contrast, is checked only after Update has run again.
    EXPECT_EQ(group.GetMember(2), nullptr) << "a deleted enemy leaves the group";
    group.Update(0.1f);
    EXPECT_FALSE(group.isGroupActive) << "no member aware";
}

} // namespace
