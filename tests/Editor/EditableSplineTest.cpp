#include "Editor/EditableSpline.h"

#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/GameElements/RecordingElement.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ElementTest::RecordingElement;
using SerializationTest::StringFile;

namespace
{

// A spline whose nodes' arc distances the test sets.
class ArcSpline : public EditableSpline
{
public:
    explicit ArcSpline(GameElement* owner_) : EditableSpline(owner_, false, Vector3::ZERO, Vector3::X_AXIS) {}
    void SetArcs(const std::vector<float>& arcs)
    {
        // Clear comes first because a test may set arcs twice on the same spline.
        Clear();
        for (float arc : arcs)
            AddNode(Vector3(arc, 0, 0));
        // A second pass, after the last AddNode, so that nothing AddNode does to the distances can
        // replace the test's values.
        for (size_t i = 0; i < arcs.size(); ++i)
            nodes[i].arcDistance = arcs[i];
    }
};

std::vector<int> NodesReached(const RecordingElement& owner)
{
    std::vector<int> values;
    for (const GameEvent& event : owner.events)
    {
        EXPECT_EQ(event.type, GameEvent::TYPE_PATH_NODE_REACHED);
        EXPECT_EQ(event.parameter.GetType(), ScriptParameter::TYPE_INT);
        values.push_back(event.parameter.GetInt());
    }
    return values;
}

void ExpectPoint(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The editor's property view.
class EditorSerializer : public RecordingSerializer
{
public:
    // Neither on disk nor writing: Serialize then treats the count that Update hands back as an
    // edit of the path and shows no keys for the points.
    bool IsSerializingToDisk() const override { return false; }
    bool IsWriting() override { return false; }
    // The key is recorded first, then the value is replaced as if typed in by the user. Overriding
    // this overload hides the others, hence the using-declaration below.
    void Update(const char* name, int* value) override
    {
        RecordingSerializer::Update(name, value);
        *value = count;
    }
    using RecordingSerializer::Update;
    int count = 0;
};

// The direction has length 2 yet the points lie 3 apart, so only its heading counts: x runs 1, 4,
// 7 from the owner's position, 6 in total.
TEST(EditableSpline, NewPointsContinueThePathThreeApart)
{
    RecordingElement owner("SplineOwner");
    owner.SetPosition(Vector3(1, 2, 3));
    EditableSpline spline(&owner, false, Vector3::ZERO, Vector3(2, 0, 0));
    spline.AddPoints(0);
    EXPECT_EQ(spline.GetNodeCount(), 0u);
    spline.AddPoints(3);
    ASSERT_EQ(spline.GetNodeCount(), 3u);
    ExpectPoint(spline.GetPoint(0), Vector3(1, 2, 3));
    ExpectPoint(spline.GetPoint(1), Vector3(4, 2, 3));
    ExpectPoint(spline.GetPoint(2), Vector3(7, 2, 3));
    EXPECT_NEAR(spline.GetTotalArcLength(), 6.0f, 1e-3f);

    // Along the end direction once there are two points.
    spline.SetPoint(2, Vector3(4, 2, 6));
    // The end direction is read before AddPoints, because the added point changes where the path
    // ends.
    Vector3 end;
    spline.GetPosition(1.0f, &end);
    spline.AddPoints(1);
    ASSERT_EQ(spline.GetNodeCount(), 4u);
    ExpectPoint(spline.GetPoint(3), Vector3(4, 2, 6) + end * 3.0f);
}

TEST(EditableSpline, ArcLengthsAndIndicesFollowTheNodes)
{
    ArcSpline spline(nullptr);
    spline.SetArcs({0.0f, 4.0f, 10.0f});
    // A distance exactly on a node belongs to the segment that starts there, so 4.0 gives 1.
    // Values outside the path are held to the first or last segment: 12.0 gives 1, not the last
    // node's index 2.
    const struct
    {
        float distance;
        int index;
    } cases[] = {{3.0f, 0}, {4.0f, 1}, {12.0f, 1}, {-1.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(spline.DetermineArcIndex(c.distance), c.index) << c.distance;
    EXPECT_EQ(spline.GetArcLength(0), 4.0f);
    EXPECT_EQ(spline.GetArcLength(1), 6.0f);
    // No segment follows the last node, so its length is 0.
    EXPECT_EQ(spline.GetArcLength(2), 0.0f);
    EXPECT_EQ(spline.GetTotalArcLength(), 10.0f);

    // One node makes no path: the total is 0 although the node's own arc distance is 5.
    spline.SetArcs({5.0f});
    EXPECT_EQ(spline.GetTotalArcLength(), 0.0f);
    EXPECT_EQ(spline.GetArcLength(0), 0.0f);
    EXPECT_EQ(spline.DetermineArcIndex(3.0f), 0);
}

TEST(EditableSpline, PassedPointsAreToldToTheOwnerNumberedFromOne)
{
    // A forward step tells the nodes after `from` up to and including `to`: 3.9 to 4.0 tells node
    // 2, and 4.0 to 9.0 does not tell it again. A step starting at 0, or going back, counts from
    // the first point inclusive, so 9.0 to 4.0 tells 1 and 2.
    const struct
    {
        float from;
        float to;
        std::vector<int> reached;
    } cases[] = {
        {3.0f, 11.0f, {2, 3}},
        {0.0f, 1.0f, {1}},
        {9.0f, 2.0f, {1}}, // jumped back: the first point
        {4.0f, 9.0f, {}},
        {3.9f, 4.0f, {2}},
        // A first step or a jump back that passes more points tells them too.
        {0.0f, 5.0f, {1, 2}},
        {-1.0f, 11.0f, {1, 2, 3}},
        {9.0f, 4.0f, {1, 2}},
    };
    for (const auto& c : cases)
    {
        // A new owner for each case, since recorded events add up.
        RecordingElement owner("PathOwner");
        ArcSpline spline(&owner);
        spline.SetArcs({0.0f, 4.0f, 10.0f});
        spline.TriggerPathNodeEvent(c.from, c.to);
        EXPECT_EQ(NodesReached(owner), c.reached) << c.from << " to " << c.to;
    }
    // Without an owner there is nobody to tell; the check is that the call returns.
    ArcSpline ownerless(nullptr);
    ownerless.SetArcs({0.0f, 4.0f});
    ownerless.TriggerPathNodeEvent(0.0f, 5.0f);
}

TEST(EditableSpline, SettingsNumberThePointsFromOne)
{
    // "Point 3" lies beyond the count of 2 and must stay unread. With linear forced, the length is
    // the straight distance of 5.
    StringFile file(
        "[Test] \"Path\"\n{\n\"Force Linear\" 1\n\"Spline Point Count\" 2\n\"Point 1\" 1.0 0.0 0.0\n"
        "\"Point 2\" 1.0 0.0 5.0\n\"Point 3\" 9.0 9.0 9.0\n}\n");
    EditableSpline spline(nullptr, false, Vector3::ZERO, Vector3::X_AXIS);
    {
        AsciiSerializer reader(&file, false);
        reader.Section("Test", "Path");
        spline.Serialize(&reader, "ignored");
        reader.SectionEnd();
    }
    EXPECT_TRUE(spline.forceLinear);
    ASSERT_EQ(spline.GetNodeCount(), 2u);
    ExpectPoint(spline.GetPoint(0), Vector3(1, 0, 0));
    ExpectPoint(spline.GetPoint(1), Vector3(1, 0, 5));
    EXPECT_NEAR(spline.GetTotalArcLength(), 5.0f, 1e-3f);

    RecordingSerializer writer;
    spline.Serialize(&writer, "ignored");
    EXPECT_EQ(writer.Keys(), (std::vector<std::string>{"Force Linear", "Spline Point Count", "Point 1", "Point 2"}));
}

TEST(EditableSpline, ACountOfZeroLeavesAnEmptySplineAndABadCountIsRefused)
{
    const char* texts[] = {"[Test] \"Path\"\n{\n\"Spline Point Count\" 0\n}\n",
                           "[Test] \"Path\"\n{\n\"Spline Point Count\" -4\n}\n",
                           "[Test] \"Path\"\n{\n\"Spline Point Count\" 100000000\n}\n"};
    for (const char* text : texts)
    {
        StringFile file(text);
        EditableSpline spline(nullptr, false, Vector3::ZERO, Vector3::X_AXIS);
        // Two points beforehand show that a zero or refused count also drops the nodes already
        // there.
        spline.AddPoints(2);
        ScopedReportCapture reports;
        AsciiSerializer reader(&file, false);
        reader.Section("Test", "Path");
        spline.Serialize(&reader, "ignored");
        reader.SectionEnd();
        EXPECT_EQ(spline.GetNodeCount(), 0u) << text;
        EXPECT_EQ(spline.GetTotalArcLength(), 0.0f);
    }
}

TEST(EditableSpline, TheEditorsCountGrowsAndShrinksThePath)
{
    EditableSpline spline(nullptr, false, Vector3::ZERO, Vector3::Z_AXIS);
    spline.splineName = "(Target Pos)";
    spline.AddPoints(4);
    EditorSerializer editor;
    editor.count = 2;
    spline.Serialize(&editor, "ignored");
    // The spline's name is appended to the count key; the name passed to Serialize appears in no
    // key.
    EXPECT_EQ(editor.Keys(), (std::vector<std::string>{"Force Linear", "Spline Point Count (Target Pos)"}));
    ASSERT_EQ(spline.GetNodeCount(), 2u);
    // Shrinking from 4 to 2 takes points off the end, so z = 3 stays; growing to 5 then continues
    // in steps of 3 up to z = 12.
    ExpectPoint(spline.GetPoint(1), Vector3(0, 0, 3));
    editor.count = 5;
    spline.Serialize(&editor, "ignored");
    ASSERT_EQ(spline.GetNodeCount(), 5u);
    ExpectPoint(spline.GetPoint(4), Vector3(0, 0, 12));
    // Asking for more than the 5 points there empties the path and stops.
    spline.RemovePoints(9);
    EXPECT_EQ(spline.GetNodeCount(), 0u);
}

TEST(EditableSpline, AnOwnerAnchoredEmptySplineIsItsOwner)
{
    RecordingElement owner("Anchor");
    owner.SetPosition(Vector3(5, 0, 0));
    EditableSpline spline(&owner, true, Vector3(1, 1, 1), Vector3::X_AXIS);
    // The owner's position stands in as the one point while there are no nodes, whatever index is
    // asked for.
    EXPECT_EQ(spline.GetPointCount(), 1u);
    EXPECT_EQ(spline.GetPoint(0), Vector3(5, 0, 0));
    EXPECT_EQ(spline.GetPoint(7), Vector3(5, 0, 0));
    spline.SetPoint(0, Vector3(2, 3, 4));
    EXPECT_EQ(owner.GetPosition(), Vector3(2, 3, 4));
    EXPECT_EQ(spline.GetNodeCount(), 0u);

    // With nodes the first point moves both; an index outside writes nothing.
    spline.AddPoints(2);
    ExpectPoint(spline.GetPoint(0), Vector3(3, 4, 5)); // the owner plus the offset
    // The owner takes the point's position as given, without the offset of (1, 1, 1) being
    // subtracted.
    spline.SetPoint(0, Vector3(0, 0, 0));
    EXPECT_EQ(owner.GetPosition(), Vector3(0, 0, 0));
    ExpectPoint(spline.GetPoint(0), Vector3(0, 0, 0));
    spline.SetPoint(9, Vector3(7, 7, 7));
    EXPECT_EQ(spline.GetNodeCount(), 2u);
    EXPECT_EQ(spline.GetPoint(9), Vector3::ZERO);
}

} // namespace
