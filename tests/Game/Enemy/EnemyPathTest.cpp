/*
 * Exercises a patrol path from three sides: its text and binary forms, the walk from point to
 * point, and its points treated as movable sub-objects. Text cases go through Read, which loads
 * keys into a path that may already hold points, so one test can read several times and watch what
 * each pass changes. The walking cases pass index and direction in and take both back, so the
 * walker's progress stays with the caller. Several cases lean on a new path's defaults: one point
 * at the origin, ping-pong, and a check distance of 1.
 */
#include "Game/Enemy/EnemyPath.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "Library/Main/GenericFactory.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <string>

using SerializationTest::StringFile;

namespace
{

// Wraps loose keys in a section named Patrol, the name Serialize is then called with. Each key
// must bring its own newline, because the closing brace is appended straight after them.
void Read(EnemyPath& path, const std::string& keys)
{
    StringFile file("[EnemyPath] \"Patrol\"\n{\n" + keys + "}\n\n");
    AsciiSerializer reader(&file, false);
    path.Serialize(&reader, "Patrol");
}

TEST(EnemyPath, ANewPathIsOnePointAtTheOriginWalkedPingPong)
{
    // Created by its class name, so the factory registration is checked too; the test owns the
    // result and deletes it.
    GameElement* made = GenericFactory<GameElement>::Instance()->Create("EnemyPath", true);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassName(), "EnemyPath");
    delete made;

    EnemyPath path;
    ASSERT_EQ(path.points.size(), 1u);
    EXPECT_EQ(path.points[0].position, Vector3::ZERO);
    EXPECT_EQ(path.pathMode, EnemyPath::MODE_PINGPONG);
    EXPECT_FLOAT_EQ(path.pathNodeCheckDistance, 1.0f);
    EXPECT_EQ(path.GetNumPositionableSubObjects(), 1u);
}

TEST(EnemyPath, PointCountCopiesPointZeroBeforeThePositionsAreRead)
{
    EnemyPath path;
    path.points[0].position = Vector3(1, 2, 3);
    // The count grows the list from 1 to 3 with copies of point 0, then Position2 overwrites the
    // last copy. Position1 is left out, so that point still shows the copied (1, 2, 3).
    Read(path, "\"Point Count\" 3\n\"Position2\" 7 0 7\n");
    ASSERT_EQ(path.points.size(), 3u);
    EXPECT_EQ(path.points[1].position, Vector3(1, 2, 3));
    EXPECT_EQ(path.points[2].position, Vector3(7, 0, 7));
    EXPECT_EQ(path.GetPosition(), Vector3(1, 2, 3));

    // A count of 0 leaves the three points alone, and the keys after it are still read.
    Read(path, "\"Point Count\" 0\n\"node check distance\" 4\n\"Path Mode\" 0\n");
    EXPECT_EQ(path.points.size(), 3u);
    EXPECT_FLOAT_EQ(path.pathNodeCheckDistance, 4.0f);
    EXPECT_EQ(path.pathMode, EnemyPath::MODE_LOOP);

    // A smaller count that is not 0 does shrink the list.
    Read(path, "\"Point Count\" 2\n");
    EXPECT_EQ(path.points.size(), 2u);
}

TEST(EnemyPath, APointCountAboveTheLimitIsRefusedWithTheKey)
{
    EnemyPath path;
    Read(path, "\"Point Count\" 3\n");
    ScopedReportCapture reports;
    // The limit is inclusive: 4097 leaves the three points and reports the key with its value,
    // while 4096 below is accepted.
    Read(path, "\"Point Count\" 4097\n");
    EXPECT_EQ(path.points.size(), 3u);
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "\"Point Count\" 4097"));
    Read(path, "\"Point Count\" 4096\n");
    EXPECT_EQ(path.points.size(), 4096u);
}

TEST(EnemyPath, KeysInOrder)
{
    EnemyPath path;
    path.points.resize(2);
    RecordingSerializer keys;
    path.Serialize(&keys, "Patrol");
    const std::vector<std::string> written = keys.Keys();
    // Guards the end() - 5 below, which would be out of range with fewer keys. Comparing just the
    // tail leaves room for keys written ahead of these five.
    ASSERT_GE(written.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(written.end() - 5, written.end()),
              (std::vector<std::string>{"node check distance", "Path Mode", "Point Count", "Position0", "Position1"}));
    EXPECT_EQ(keys.calls.front(), "section EnemyPath Patrol");
    const auto hint = std::find(keys.calls.begin(), keys.calls.end(), "hint Path Mode");
    ASSERT_NE(hint, keys.calls.end());
    // The hint must come directly before the key it belongs to, with no other call between them.
    EXPECT_EQ(*(hint + 1), "key Path Mode");
}

TEST(EnemyPath, TheBinaryFormRoundTrips)
{
    EnemyPath path;
    path.points.resize(3);
    path.points[2].position = Vector3(4, 5, 6);
    path.pathMode = EnemyPath::MODE_LOOP;
    path.pathNodeCheckDistance = 2.5f;
    BinarySerializer writer(nullptr, true);
    path.Serialize(&writer, "Patrol");
    std::vector<unsigned char> bytes(writer.GetWrittenData(), writer.GetWrittenData() + writer.GetWrittenLength());

    // Starts from defaults that differ from every value written, so a field lost on the way would
    // show up.
    EnemyPath read;
    BinarySerializer reader(bytes.data(), static_cast<int>(bytes.size()));
    read.Serialize(&reader, "Patrol");
    EXPECT_FALSE(reader.HasFailed());
    ASSERT_EQ(read.points.size(), 3u);
    EXPECT_EQ(read.points[2].position, Vector3(4, 5, 6));
    EXPECT_EQ(read.pathMode, EnemyPath::MODE_LOOP);
    EXPECT_FLOAT_EQ(read.pathNodeCheckDistance, 2.5f);
}

TEST(EnemyPath, NextPointsOfPingPongAndLoop)
{
    EnemyPath path;
    path.points.resize(3);
    bool forward = true;
    int index = 0;
    const std::pair<int, bool> walk[] = {{1, true}, {2, true}, {1, false}, {0, false}, {1, true}};
    for (const auto& [next, direction] : walk)
    {
        // The returned point and direction feed the next step: 0, 1, 2, then the turn back to 1
        // and 0, then forward again.
        index = path.GetNextPathPoint(index, forward, forward);
        EXPECT_EQ(index, next);
        EXPECT_EQ(forward, direction) << next;
    }
    path.pathMode = EnemyPath::MODE_LOOP;
    forward = false;
    // The loop wraps from the last point to 0 and reports forward, although backward was passed
    // in.
    EXPECT_EQ(path.GetNextPathPoint(2, false, forward), 0);
    EXPECT_TRUE(forward);
    // A mode outside the enum falls back to point 0, here from point 1.
    path.pathMode = static_cast<EnemyPath::EnemyPathMode>(5);
    EXPECT_EQ(path.GetNextPathPoint(1, true, forward), 0);

    // Two points: the walk turns at either end, forwards or not.
    EnemyPath pair;
    pair.points.resize(2);
    struct Step
    {
        EnemyPath::EnemyPathMode mode;
        int from;
        bool forwardIn;
        int next;
        bool forwardOut;
    };
    // Ping-pong at point 1 going forward has nowhere further to go, so it returns 0 and flips the
    // direction; at point 0 going backward it returns 1 and flips again. Loop gives the other
    // point and forward whatever came in.
    const Step steps[] = {
        {EnemyPath::MODE_PINGPONG, 0, true, 1, true},  {EnemyPath::MODE_PINGPONG, 1, true, 0, false},
        {EnemyPath::MODE_PINGPONG, 1, false, 0, false}, {EnemyPath::MODE_PINGPONG, 0, false, 1, true},
        {EnemyPath::MODE_LOOP, 1, false, 0, true},      {EnemyPath::MODE_LOOP, 0, false, 1, true},
    };
    for (const Step& s : steps)
    {
        pair.pathMode = s.mode;
        forward = s.forwardIn;
        EXPECT_EQ(pair.GetNextPathPoint(s.from, s.forwardIn, forward), s.next) << s.mode << " from " << s.from;
        EXPECT_EQ(forward, s.forwardOut) << s.mode << " from " << s.from;
    }

    // One point: the walk stays on it.
    EnemyPath single;
    forward = false;
    EXPECT_EQ(single.GetNextPathPoint(0, false, forward), 0);
    EXPECT_EQ(single.GetNextPathPoint(0, true, forward), 0);
}

TEST(EnemyPath, ReachIgnoresHeightAndNearestTiesGoLow)
{
    EnemyPath path;
    path.points.resize(3);
    path.points[0].position = Vector3(0, 3, 0);
    path.points[1].position = Vector3(-2, 0, 0);
    path.points[2].position = Vector3(2, 0, 0);
    EXPECT_TRUE(path.PathPointReached(0, Vector3::ZERO));
    EXPECT_FALSE(path.PathPointReached(1, Vector3::ZERO));
    // The check distance is compared with the squared flat distance: 2 away gives 4, which is not
    // below 4, while 1.9 away gives 3.61 and counts as reached despite the height of 9.
    path.pathNodeCheckDistance = 4.0f;
    EXPECT_FALSE(path.PathPointReached(1, Vector3::ZERO)); // exactly the radius: not below
    EXPECT_TRUE(path.PathPointReached(1, Vector3(-0.1f, 9, 0)));
    // No point past either end is ever reached.
    EXPECT_FALSE(path.PathPointReached(3, Vector3(2, 0, 0)));
    EXPECT_FALSE(path.PathPointReached(-1, Vector3(0, 3, 0)));
    // Unlike reaching, the nearest search counts height: point 0 is 3 away, points 1 and 2 tie at
    // 2, and the lower index wins.
    EXPECT_EQ(path.GetNearestPathPoint(Vector3(0, 0, 0)), 1);
    EXPECT_EQ(path.GetNearestPathPoint(Vector3(0, 2.9f, 0)), 0);
    EXPECT_EQ(path.GetNearestPathPoint(Vector3(1.5f, 0, 0)), 2);
}

TEST(EnemyPath, SubObjectsAreThePointsAndOutsideIndicesTouchNothing)
{
    EnemyPath path;
    path.points.resize(2);
    path.SetSubPosition(Vector3(1, 1, 1), 1);
    // Index 2 is one past the end: the write neither grows the list nor changes a point, and
    // reading it back gives zero.
    path.SetSubPosition(Vector3(9, 9, 9), 2);
    EXPECT_EQ(path.GetSubPosition(1), Vector3(1, 1, 1));
    EXPECT_EQ(path.GetSubPosition(2), Vector3::ZERO);
    EXPECT_EQ(path.points.size(), 2u);
    const Quaternion turn(Vector3::Y_AXIS, 1.0f);
    // Rotation belongs to the whole path and ignores the index, so setting it through 7 shows at
    // index 0 and on the path itself.
    path.SetSubRotation(turn, 7);
    EXPECT_EQ(path.GetSubRotation(0), turn);
    EXPECT_EQ(path.GetRotation(), turn);
}

} // namespace
