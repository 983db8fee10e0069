// The snow on the recording and software pipe: the fade table, flakes that
// fade in after a respawn and out after the switch-off, fall and drift with
// the wind, stay put in the world as the camera moves, the layers' share of a
// group's points, the point sizes limited to a byte, additive flakes, the
// settings' counts made safe, and the save data.
#include "Game/Gameplay/SnowManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <memory>
#include <string>

namespace
{

using namespace pixels;
using SerializationTest::StringFile;

// Holds a SnowManager and the active camera it follows. The wind is a shared singleton, so its
// state is saved in SetUp and put back in TearDown. A test adds groups with AddGroup, calls Build
// once, then steps with Frame and reads particles or recorded primitives.
class SnowManagerTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        // A fixed seed makes the random numbers drawn during a test repeat from run to run.
        Random::Seed(7);
        Matrix4 view;
        view.BuildLookAt(Vector3::ZERO, Vector3(0.0f, 0.0f, 1.0f), Vector3::Y_AXIS);
        Matrix4 projection;
        projection.BuildPerspective(Math::PI / 4.0f, static_cast<float>(WIDTH) / HEIGHT, 0.5f, 100.0f, true);
        SetCamera(Matrix4::IDENTITY, view, projection);
        WindSystem& wind = WindSystem::Instance();
        savedStrength = wind.currentWindStrength;
        savedDirection = wind.windDirectionAsVector3;
        savedBarrier = wind.windBarrierActive;
        // Calm air by default, so a flake moves by the settings' direction alone unless a test
        // raises the strength.
        wind.currentWindStrength = 0.0f;
        wind.windDirectionAsVector3 = Vector3::X_AXIS;
        wind.windBarrierActive = false;
        camera = std::make_unique<Camera>();
        CameraManager::Instance().AddCamera(camera.get(), String("SnowTestCamera"));
        CameraManager::Instance().PushCameraAndSetActive(camera.get(), false, 0.0f, 10, 0.0f);
        snow = std::make_unique<SnowManager>();
        snow->shadowGravity = 0.0f;
        snow->isActive = true;
    }
    void TearDown() override
    {
        // The snow goes first. The camera manager was given a raw pointer, so the camera is taken
        // out of it while the object is still alive.
        snow.reset();
        CameraManager::Instance().RemoveCamera(camera.get());
        CameraManager::Instance().Reset();
        WindSystem& wind = WindSystem::Instance();
        wind.currentWindStrength = savedStrength;
        wind.windDirectionAsVector3 = savedDirection;
        wind.windBarrierActive = savedBarrier;
        PixelFixture::TearDown();
    }

    // One group in a box around the camera.
    SnowManager::Group& AddGroup(int points, int buckets = 1, int layers = 1, float half = 100.0f)
    {
        SnowManager::Group group;
        // Serialize copies the settings' extents into the current ones, but these groups bypass
        // it, so both pairs are set here by hand.
        group.serExtentMin = group.currentExtendMin = Vector3(-half, -half, -half);
        group.serExtentMax = group.currentExtendMax = Vector3(half, half, half);
        group.pointSize = 2.0f;
        group.numPoints = points;
        group.numBuckets = buckets;
        group.numTwistLayers = layers;
        snow->groups.push_back(group);
        // The count is a member of its own beside the vector and has to be kept in step with it,
        // since Create is expected to go by it.
        snow->numGroups = static_cast<int>(snow->groups.size());
        // The reference points into the container, so treat it as valid only until the next
        // AddGroup. Tests that use it change the group before Build.
        return snow->groups.back();
    }
    void Build()
    {
        // Create makes the particles from the groups, so it comes after every AddGroup. The frame
        // of zero length then gives later camera moves a starting point, and the primitives it
        // recorded are thrown away so that a test counts only its own.
        snow->Create();
        snow->UpdateAndRender(0.0f); // takes the camera's place
        GXHostTakePrimitives();
    }
    // This member hides pixels::Frame inside the tests, so reading the picture back needs the
    // qualified name.
    void Frame(float dt = 0.1f) { snow->UpdateAndRender(dt); }
    // The colour word is RGBA with alpha in the low byte: 0xFFFFFF16 gives 22.
    uint8_t Alpha(int i) const { return static_cast<uint8_t>(snow->GetParticles()[i].color & 0xFF); }

    std::unique_ptr<SnowManager> snow;
    std::unique_ptr<Camera> camera;
    float savedStrength = 0.0f;
    Vector3 savedDirection;
    bool savedBarrier = false;
};

// The table maps a flake's alpha to its next one, with both directions in one array: even entries
// fade in and odd ones fade out. For example entry 2 holds 22, entry 242 holds 255 because 262 is
// capped, and entry 11 holds max(3, 1) - 1 = 2.
TEST_F(SnowManagerTest, TheFadeTableClimbsBy20OnEvenEntriesAndFallsBy8OnOddOnes)
{
    for (int i = 0; i < SnowManager::LUT_SIZE; ++i)
    {
        int expected = 0;
        // Entry 256 breaks the even rule, which would give 255. It holds 246, the same as entry
        // 255, so that a fully opaque flake can start to fade out.
        if (i == 256)
            expected = 246;
        else if (i >= 2 && i % 2 == 0)
            expected = std::min(i + 20, 255);
        else if (i >= 2)
            expected = std::max(i - 8, 1) - 1;
        EXPECT_EQ(snow->LutAlpha(i), expected) << i;
        // Shifting out the alpha leaves red, green and blue, which stay white at every step of the
        // fade.
        EXPECT_EQ(snow->colorLut[i] >> 8, 0xFFFFFFu) << "white " << i;
    }
    // The even rule would give 20 here. Zero keeps an invisible flake invisible until something
    // else sets its colour.
    EXPECT_EQ(snow->LutAlpha(0), 0);
    EXPECT_EQ(snow->LutAlpha(1), 0);
    // Nine is the highest odd entry that reaches the floor: max(1, 1) - 1 = 0.
    EXPECT_EQ(snow->LutAlpha(9), 0);
}

// Follows one flake through the table. Fading in, the alpha itself is the index: 2, 22, 42 up to
// 242, then 255. Fading out, the values match reading entry alpha + 1: 255 gives 246, 246 gives
// 238, and so on down to 6 and 0.
TEST_F(SnowManagerTest, ARespawnedFlakeFadesInOver13FramesAndOutBy8AFrameOnceTheSnowIsOff)
{
    snow->direction = Vector3::ZERO; // flakes stand still
    AddGroup(1, 1, 1, 1.0f);
    Build();
    // The box reaches only to 1 on each axis, so x = 5 forces a respawn in the next frame. With no
    // direction and no wind the flake then stays inside and is not respawned again.
    snow->particles[0].pos = Vector3(5.0f, 0.0f, 0.0f); // outside its box
    Frame();
    EXPECT_EQ(snow->GetParticles()[0].color, 2u) << "respawned with colour word 2";
    GXPrimitiveRecords drawn = GXHostTakePrimitives();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].type, GX_POINTS);
    // The respawn frame draws the starting value 2 without a fade step, so the climb is counted
    // from the frame after it.
    EXPECT_EQ(drawn[0].vertices[0].color[0], 2u) << "drawn as it respawned";
    for (int frame = 1; frame < 13; ++frame)
    {
        Frame();
        EXPECT_EQ(Alpha(0), 2 + 20 * frame) << frame;
    }
    Frame();
    EXPECT_EQ(Alpha(0), 255) << "opaque after 13 frames";
    // An opaque flake flickers while the snow is on: 255 is odd and steps down to 246, which is
    // even and climbs back to the cap. Four frames end on 255, which the switch-off below starts
    // from.
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame();
        EXPECT_EQ(Alpha(0), frame % 2 == 0 ? 246 : 255);
    }
    snow->isActive = false;
    int previous = Alpha(0);
    Frame();
    EXPECT_EQ(Alpha(0), 246) << "from 255 the table's last entry";
    previous = Alpha(0);
    // From 246 the steps of 8 reach 6 after 30 frames. The next entry read is 7, where max(-1, 1)
    // - 1 = 0 ends the fade without wrapping below zero.
    while (previous > 0)
    {
        Frame();
        EXPECT_EQ(Alpha(0), std::max(previous - 8, 0));
        previous = Alpha(0);
    }
}

// A flake at 255 needs 32 frames to reach alpha 0, so the fade is over well before drawing stops.
// The count is checked as a range, not as an exact frame.
TEST_F(SnowManagerTest, DrawingStopsAbout60FramesAfterTheSnowIsSwitchedOff)
{
    AddGroup(4);
    Build();
    Frame();
    EXPECT_EQ(snow->GetPointsDrawn(), 4);
    snow->isActive = false;
    int drawnFrames = 0;
    // A hundred frames run well past the limit, so drawing that never stopped would push the count
    // over 60.
    for (int frame = 0; frame < 100; ++frame)
    {
        Frame();
        if (snow->GetPointsDrawn() > 0)
            ++drawnFrames;
    }
    EXPECT_GE(drawnFrames, 55);
    EXPECT_LE(drawnFrames, 60);
    snow->isActive = true;
    Frame();
    EXPECT_EQ(snow->GetPointsDrawn(), 4) << "back on";
}

// The fixture sets neither the direction nor the wind factors here, so the expected steps rest on
// the manager's and the group's default values. In 0.1 s the calm fall is 0.1; in full wind it is
// 0.3 of that, 0.03, with 0.1 of drift along the wind's x axis.
TEST_F(SnowManagerTest, FlakesFallAlongTheSettingsYAndInFullWindAtThreeTenthsDriftingWithIt)
{
    AddGroup(1);
    Build();
    struct Case
    {
        float strength;
        Vector3 step;
    } const cases[] = {{0.0f, Vector3(0.0f, -0.1f, 0.0f)}, {1.0f, Vector3(0.1f, -0.03f, 0.0f)}};
    for (const Case& c : cases)
    {
        WindSystem::Instance().currentWindStrength = c.strength;
        // The origin is the middle of a box reaching 100 each way, so no respawn interferes and
        // the position after the frame is the step itself.
        snow->particles[0].pos = Vector3::ZERO;
        Frame(0.1f);
        const Vector3 p = snow->GetParticles()[0].pos;
        EXPECT_NEAR(p.x, c.step.x, 1e-5f) << c.strength;
        EXPECT_NEAR(p.y, c.step.y, 1e-5f) << c.strength;
        EXPECT_NEAR(p.z, c.step.z, 1e-5f) << c.strength;
    }
}

// A particle's place in the world is camera + R * pos * k. When the camera moves by m, R * pos
// changes by -m, so the world place changes by m - k * m = (1 - k) * m. That is nothing for k = 1
// and -m for k = 2.
TEST_F(SnowManagerTest, ACameraMoveLeavesBucket0InPlaceAndShiftsBucketBByOneMinusKOfIt)
{
    snow->direction = Vector3::ZERO;
    SnowManager::Group& group = AddGroup(2, 2, 1);
    group.bucketScale = 1.0f; // k = 2 in bucket 1
    Build();
    // The first particle is bucket 1's (yaw 0.1), the second bucket 0's.
    const Matrix3 r1 = Matrix3::CreateRotationY(0.1f);
    const auto world = [&](int i, float k, const Matrix3& r)
    { return camera->position + (r * snow->GetParticles()[i].pos) * k; };
    const Vector3 before1 = world(0, 2.0f, r1), before0 = world(1, 1.0f, Matrix3());
    const Vector3 move(3.0f, -1.0f, 2.0f);
    // The move is made after Build, which recorded the old camera place, so the next frame sees
    // exactly this difference.
    camera->position = camera->position + move;
    Frame();
    const Vector3 after1 = world(0, 2.0f, r1), after0 = world(1, 1.0f, Matrix3());
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR((&after0.x)[axis], (&before0.x)[axis], 1e-3f) << "bucket 0 stays, axis " << axis;
        // The move (3, -1, 2) should show up in bucket 1 as (-3, 1, -2).
        EXPECT_NEAR((&after1.x)[axis] - (&before1.x)[axis], -(&move.x)[axis], 1e-3f) << "(1 - k) = -1, axis " << axis;
    }
}

// Ten points over three buckets give 10 / 3 = 3 each, so nine are used. The remainder, index 9,
// still takes up its slot, and the second group begins at index 10, counted from zero.
TEST_F(SnowManagerTest, TenPointsOverThreeBucketsUpdateNineAndTheNextGroupStartsAtTheTenth)
{
    AddGroup(10, 3, 1);
    AddGroup(1);
    Build();
    std::vector<Vector3> before(11);
    for (int i = 0; i < 11; ++i)
        before[static_cast<size_t>(i)] = snow->GetParticles()[i].pos;
    Frame();
    // Nine from the first group and one from the second.
    EXPECT_EQ(snow->GetPointsDrawn(), 10);
    for (int i = 0; i < 11; ++i)
    {
        // The default fall changes y in every updated flake, so an unchanged y marks a particle
        // that was skipped.
        const bool moved = snow->GetParticles()[i].pos.y != before[static_cast<size_t>(i)].y;
        EXPECT_EQ(moved, i != 9) << i;
    }
    EXPECT_EQ(GXHostTakePrimitives().size(), 4u) << "three buckets and the second group";
}

// With no groups the particle pointer stays null, and a frame must still run through without
// touching it.
TEST_F(SnowManagerTest, NoGroupsDrawAndAllocateNothing)
{
    snow->numGroups = 0;
    snow->Create();
    EXPECT_EQ(snow->GetParticles(), nullptr);
    EXPECT_EQ(snow->totalNumPoints, 0);
    Frame();
    EXPECT_EQ(snow->GetPointsDrawn(), 0);
    EXPECT_TRUE(GXHostTakePrimitives().empty());
}

// The size in pixels is scale * (size - decrease * bucket), and GX counts points in sixths of a
// pixel. The first case is 1 * (4 - 1 * 1) * 6 = 18, the second 0.5 * 4 * 6 = 12.
TEST_F(SnowManagerTest, PointSizesAreSixthsLimitedToAByteAndThePipeIsLeftAsFound)
{
    EXPECT_EQ(SnowManager::PointSizeSixths(1.0f, 4.0f, 1.0f, 1), 18);
    EXPECT_EQ(SnowManager::PointSizeSixths(0.5f, 4.0f, 0.0f, 0), 12);
    // 1 - 2 * 3 = -5, which must stop at 0, because a negative number put in a byte would wrap to
    // a large point.
    EXPECT_EQ(SnowManager::PointSizeSixths(1.0f, 1.0f, 2.0f, 3), 0) << "below nothing";
    EXPECT_EQ(SnowManager::PointSizeSixths(1.0f, 1000.0f, 0.0f, 0), 255) << "past a byte";
    // Converting NaN to an integer is undefined in C++, and NaN fails ordinary comparisons, so it
    // needs a defined result of its own.
    EXPECT_EQ(SnowManager::PointSizeSixths(1.0f, std::nanf(""), 0.0f, 0), 0);

    AddGroup(3);
    Build();
    Frame();
    // GX state persists between draws, so whatever the snow leaves set would carry over into the
    // next thing drawn.
    const GXState& s = GXHostGetState();
    EXPECT_EQ(s.vtxDesc[GX_VA_POS], GX_DIRECT);
    EXPECT_EQ(s.vtxDesc[GX_VA_CLR0], GX_DIRECT);
    EXPECT_EQ(s.vtxDesc[GX_VA_TEX0], GX_DIRECT);
    EXPECT_EQ(s.vtxFmt[GX_VTXFMT1][GX_VA_POS].type, GX_F32);
    EXPECT_EQ(s.vtxFmt[GX_VTXFMT1][GX_VA_CLR0].type, GX_RGBA8);
    EXPECT_EQ(s.vtxFmt[GX_VTXFMT1][GX_VA_TEX0].type, GX_U8);
    EXPECT_EQ(s.pointSize, 6) << "one pixel again";
    EXPECT_EQ(s.pointTexOffset, GX_TO_ONE);
    EXPECT_FALSE(s.pointTexOffsetEnabled[0]) << "offsets off after the snow";
}

TEST_F(SnowManagerTest, AdditiveFlakesOnlyBrightenTheFrameAndShadowFlakesDarkenIt)
{
    snow->direction = Vector3::ZERO;
    SnowManager::Group& group = AddGroup(64, 1, 1, 3.0f);
    // Replaces the box from AddGroup with one wholly in front of the camera, which looks along +z
    // from the origin, and nearer than the depth cue's start at 50.
    group.serExtentMin = group.currentExtendMin = Vector3(-2.0f, -2.0f, 4.0f);
    group.serExtentMax = group.currentExtendMax = Vector3(2.0f, 2.0f, 8.0f);
    group.pointSize = 4.0f;
    snow->depthCue = Vector2(50.0f, 100.0f);
    Build();
    const GXColor grey{100, 100, 100, 255};
    // Mid grey leaves room to get both brighter and darker. The depth is the largest 24-bit value,
    // the far end, so the background does not hide the flakes.
    GXHostFillEfb(grey, 0xFFFFFF);
    Frame(0.0f);
    const std::vector<GXColor> lit = pixels::Frame();
    int brighter = 0;
    for (const GXColor& c : lit)
    {
        // Additive blending can only raise a channel, so no pixel may fall below the grey.
        EXPECT_GE(c.r, grey.r);
        brighter += c.r > grey.r;
    }
    EXPECT_GT(brighter, 0) << "the flakes show";

    // Filled again so that the second pass is compared with plain grey and not with the picture
    // already brightened.
    GXHostFillEfb(grey, 0xFFFFFF);
    snow->shadowIntensity = 1.0f;
    Frame(0.0f);
    int darker = 0;
    for (const GXColor& c : pixels::Frame())
        darker += c.r < grey.r;
    EXPECT_GT(darker, 0) << "shadow flakes are drawn dark over the frame";
}

// Group 0 is sound, group 1 has no buckets to divide its points over, and group 2 has a negative
// layer count and more points than the limit. The bad groups must be reported and left undrawn
// without harming the good one.
TEST_F(SnowManagerTest, SettingsBuildTheSnowAndBadCountsDrawNothing)
{
    const std::string text = "[SnowManager] \"SnowManager\"\n{\n\"IsActive\" 1\n\"Wind direction\" 0 -2 0\n"
                             "\"Depth cue [min, max]\" 1 30\n\"Num. groups\" 3\n"
                             "[Group 0] \"Unknown\"\n{\n\"Extent min\" -1 -1 -1\n\"Extent max\" 1 1 1\n"
                             "\"Point size\" 2\n\"Num. buckets\" 2\n\"Num. twist layers\" 2\n\"Num. points\" 8\n}\n"
                             "[Group 1] \"Unknown\"\n{\n\"Num. buckets\" 0\n\"Num. points\" 5\n}\n"
                             "[Group 2] \"Unknown\"\n{\n\"Num. twist layers\" -3\n\"Num. points\" 70000\n}\n"
                             "}\n";
    // Must exist before Serialize runs, because the reports are made while reading.
    ScopedReportCapture reports;
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    snow->Serialize(&reader, "SnowManager");
    EXPECT_TRUE(snow->isActiveAtStart);
    EXPECT_TRUE(snow->isActive);
    EXPECT_FLOAT_EQ(snow->direction.y, -2.0f);
    EXPECT_FLOAT_EQ(snow->depthCue.y, 30.0f);
    ASSERT_EQ(snow->groups.size(), 3u);
    // One twister for each bucket and layer: 2 * 2 = 4. There is no Create call here, so reading
    // the settings also builds the snow.
    EXPECT_EQ(snow->groups[0].twisters.size(), 4u);
    // The file asks for 8 + 5 + 70000 = 70013 points, and the total stops at the limit.
    EXPECT_EQ(snow->totalNumPoints, SnowManager::MAX_POINTS) << "ours: at most 65536 points";
    EXPECT_TRUE(reports.Contains("draws nothing"));
    EXPECT_TRUE(reports.Contains("limit"));
    Frame();
    EXPECT_EQ(snow->GetPointsDrawn(), 8) << "only the sound group";

    // Read into the manager that already holds three groups: the count of -4 becomes 0, and the
    // old groups and particles must go too.
    StringFile negative("[SnowManager] \"SnowManager\"\n{\n\"Num. groups\" -4\n}\n");
    AsciiSerializer again(&negative, false);
    snow->Serialize(&again, "SnowManager");
    EXPECT_EQ(snow->numGroups, 0);
    EXPECT_TRUE(snow->groups.empty());
    EXPECT_EQ(snow->GetParticles(), nullptr);
}

// The values within each block differ from one another, so two keys swapped in Serialize would
// fail here. When a setting is added, give it a value not yet used in its block.
TEST_F(SnowManagerTest, EachSettingsKeyReadsIntoItsOwnMember)
{
    const std::string text =
        "[SnowManager] \"SnowManager\"\n{\n\"IsActive\" 0\n\"Wind direction\" 0.25 -1.5 0.75\n"
        "\"Wind strength\" 1.25\n\"Wind effect on down movement\" 0.375\n"
        "\"Shadow Gravity\" 0.625\n\"Shadow Scale\" 1.75\n\"Depth cue [min, max]\" 2.5 35\n"
        "\"Depth cue color\" 0.1 0.2 0.3 0.4\n\"Num. groups\" 2\n"
        "[Group 0] \"Unknown\"\n{\n\"Extent min\" -1 -2 -3\n\"Extent max\" 4 5 6\n"
        "\"Wind factor\" 0.875\n\"Point size\" 3.5\n\"Size decrease\" 0.5\n\"Num. buckets\" 3\n"
        "\"Bucket scale\" 0.125\n\"Num. twist layers\" 2\n\"Num. points\" 12\n}\n"
        "[Group 1] \"Unknown\"\n{\n\"Extent min\" -7 -8 -9\n\"Extent max\" 10 11 12\n"
        "\"Wind factor\" 1.5\n\"Point size\" 2.25\n\"Size decrease\" 0.25\n\"Num. buckets\" 1\n"
        "\"Bucket scale\" 0.0625\n\"Num. twist layers\" 4\n\"Num. points\" 8\n}\n"
        "}\n";
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    snow->Serialize(&reader, "SnowManager");
    EXPECT_FALSE(snow->isActiveAtStart);
    // The fixture had switched the snow on, so false here shows that reading the settings
    // overwrites the running state as well.
    EXPECT_FALSE(snow->isActive) << "rebuilt: the start value";
    EXPECT_EQ(snow->direction, Vector3(0.25f, -1.5f, 0.75f));
    EXPECT_FLOAT_EQ(snow->windStrength, 1.25f);
    EXPECT_FLOAT_EQ(snow->windAffectedDownMovement, 0.375f);
    EXPECT_FLOAT_EQ(snow->shadowGravity, 0.625f);
    EXPECT_FLOAT_EQ(snow->shadowScale, 1.75f);
    EXPECT_FLOAT_EQ(snow->depthCue.x, 2.5f);
    EXPECT_FLOAT_EQ(snow->depthCue.y, 35.0f);
    EXPECT_EQ(snow->depthCueColor, Color(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_EQ(snow->groups.size(), 2u);
    const SnowManager::Group& a = snow->groups[0];
    EXPECT_EQ(a.serExtentMin, Vector3(-1.0f, -2.0f, -3.0f));
    EXPECT_EQ(a.serExtentMax, Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(a.currentExtendMin, a.serExtentMin);
    EXPECT_EQ(a.currentExtendMax, a.serExtentMax);
    EXPECT_FLOAT_EQ(a.windFactor, 0.875f);
    EXPECT_FLOAT_EQ(a.pointSize, 3.5f);
    EXPECT_FLOAT_EQ(a.sizeDecrease, 0.5f);
    EXPECT_EQ(a.numBuckets, 3);
    EXPECT_FLOAT_EQ(a.bucketScale, 0.125f);
    EXPECT_EQ(a.numTwistLayers, 2);
    EXPECT_EQ(a.numPoints, 12);
    // 3 buckets * 2 layers.
    EXPECT_EQ(a.twisters.size(), 6u);
    const SnowManager::Group& b = snow->groups[1];
    EXPECT_EQ(b.serExtentMin, Vector3(-7.0f, -8.0f, -9.0f));
    EXPECT_EQ(b.serExtentMax, Vector3(10.0f, 11.0f, 12.0f));
    EXPECT_FLOAT_EQ(b.windFactor, 1.5f);
    EXPECT_FLOAT_EQ(b.pointSize, 2.25f);
    EXPECT_FLOAT_EQ(b.sizeDecrease, 0.25f);
    EXPECT_EQ(b.numBuckets, 1);
    EXPECT_FLOAT_EQ(b.bucketScale, 0.0625f);
    EXPECT_EQ(b.numTwistLayers, 4);
    EXPECT_EQ(b.numPoints, 8);
    EXPECT_EQ(snow->totalNumPoints, 20);

    // A depth cue that is not a number keeps the one there was.
    StringFile odd("[SnowManager] \"SnowManager\"\n{\n\"Depth cue [min, max]\" nan 40\n}\n");
    AsciiSerializer oddReader(&odd, false);
    snow->Serialize(&oddReader, "SnowManager");
    EXPECT_FLOAT_EQ(snow->depthCue.x, 2.5f);
    // The 40 beside the nan is refused as well: the pair is taken or kept as a whole.
    EXPECT_FLOAT_EQ(snow->depthCue.y, 35.0f);

    // A level starts with the snow the settings ask for.
    snow->isActiveAtStart = true;
    snow->isActive = false;
    // The running flag was cleared just above, so only a copy from the start value can make it
    // true.
    snow->OnLevelInit();
    EXPECT_TRUE(snow->isActive);
    snow->OnLevelExit();
}

// Only the on or off state is expected to survive a load. Shadow blend, sense mode and the
// switch-off counters describe a moment in play, so loading resets them.
TEST_F(SnowManagerTest, SaveDataKeepsIsActiveAndClearsTheShadowBlend)
{
    snow->isActive = true;
    StringFile file;
    AsciiSerializer writer(&file, true);
    snow->SerializeSaveData(&writer, "SnowManager");
    EXPECT_NE(file.text.find("\"IsActive\" 1"), std::string::npos) << file.text;

    SnowManager loaded;
    // Values other than the expected ones, so that the checks below show a reset by the load and
    // not just untouched defaults.
    loaded.shadowIntensity = 0.7f;
    loaded.isInSenseMode = true;
    loaded.deactivateFrames = 12;
    // A new file made from the written text, so that reading does not depend on where the writer
    // left off.
    StringFile in(file.text);
    AsciiSerializer reader(&in, false);
    loaded.SerializeSaveData(&reader, "SnowManager");
    EXPECT_TRUE(loaded.isActive);
    EXPECT_FLOAT_EQ(loaded.shadowIntensity, 0.0f);
    EXPECT_FALSE(loaded.isInSenseMode);
    EXPECT_EQ(loaded.deactivateFrames, 0);
    EXPECT_EQ(loaded.deactivateShadowFrames, 0);
}

} // namespace
