// Prayer flags on the recording pipe: the flag bones of the pole and the
// shared key-frame sets, the per-frame random pattern fixed by the seed (the
// first flag taking the entry after the drawn start colour), the two
// distances, the settings' guards, one key frame blending with itself, the
// shared generator handed back, and the faults: flutter periods at or below
// zero and key-frame files that give no flags.
#include "Game/GameElements/PrayerFlags.h"

#include "Game/Assets/AssetManager.h"
#include "Game/Gameplay/WindSystem.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Graphics/Granny/Granny.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "tests/Game/GameElements/AmbientModels.h"
#include "tests/Library/Graphics/wii/PixelFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Prayer flags are built from small models on a made-up disc and drawn into a recording pipe, so
// the tests can read back both the sent primitives and the element's own list of drawn flags. Each
// element draws its pattern from its seed in a fixed order at every render; several tests repeat
// those draws and compare. The camera's distance decides whether flags animate and blend, and the
// wind shortens their period. The key-frame sets are shared between elements and live from level
// init to level exit, so elements have to be created and destroyed between those two calls.
class PrayerFlagsTest : public PixelFixture
{
protected:
    void SetUp() override
    {
        PixelFixture::SetUp();
        AssetManager::Instance().Init();
        // The poles come with and without flag bones, and the flag files with three, one and no
        // key frames.
        disc.Put("Data/Common/Props/Meshes/pole.gr2", AmbientModels::FlagPole());
        disc.Put("Data/Common/Props/Meshes/bare_pole.gr2", AmbientModels::FlagPole(false));
        disc.Put("Data/Common/Props/Meshes/flag.gr2", AmbientModels::FlagKeyFrames());
        disc.Put("Data/Common/Props/Meshes/still_flag.gr2", AmbientModels::FlagKeyFrames(1));
        AnimationFile::Content empty = AmbientModels::FlagKeyFrames(0);
        disc.Put("Data/Common/Props/Meshes/no_flag.gr2", empty);
        camera = std::make_unique<Camera>();
        CameraManager::Instance().AddCamera(camera.get(), String("FlagTestCamera"));
        // The element measures its distances from the active camera, so the test camera has to be
        // pushed and not merely added.
        CameraManager::Instance().PushCameraAndSetActive(camera.get(), false, 0.0f, 10, 0.0f);
        // About five units away: near enough to animate, which ends at 30, but too far to blend,
        // which needs less than 1.
        PlaceCamera(Vector3(0, 2, -5));
        savedWind = WindSystem::Instance().currentWindStrength;
        // Without wind the period is the full maximum animation time, so results do not depend on
        // what ran before.
        WindSystem::Instance().currentWindStrength = 0.0f;
        PrayerFlags::OnLevelInit();
        Random::Seed(1);
    }
    void TearDown() override
    {
        // The elements go first, while the shared key-frame sets and the models they point to
        // still exist. Level exit and the unloading of the models come after.
        elements.clear();
        PrayerFlags::OnLevelExit();
        WindSystem::Instance().currentWindStrength = savedWind;
        CameraManager::Instance().RemoveCamera(camera.get());
        CameraManager::Instance().Reset();
        Granny::Instance().UnloadAll();
        AssetManager::Instance().Exit();
        PixelFixture::TearDown();
    }
    void PlaceCamera(const Vector3& at)
    {
        Matrix4 view;
        view.BuildLookDir(at, Vector3::Z_AXIS, Vector3::Y_AXIS);
        camera->SetViewMatrix(view);
    }
    // An element on the pole with the flag file, seeded.
    PrayerFlags& Add(int seed, const char* pole = "pole.gr2", const char* flag = "flag.gr2")
    {
        // The vector holds pointers, so a reference returned earlier stays valid when a later call
        // makes the vector grow.
        elements.push_back(std::make_unique<PrayerFlags>());
        PrayerFlags& flags = *elements.back();
        // Seed and names have to be set before Create, which loads from the names and then clears
        // them.
        flags.randomSeed = seed;
        flags.modelName = String::Create("<CP>/Props/Meshes/%s", pole);
        flags.meshName = String::Create("<CP>/Props/Meshes/%s", flag);
        flags.Create();
        return flags;
    }
    static void Frame(PrayerFlags& flags, float dt = 0.1f)
    {
        flags.Update(dt);
        flags.Render();
        // The recorded primitives are taken and thrown away, so they do not pile up. A test that
        // wants to count them has to call Update and Render itself.
        GXHostTakePrimitives();
    }
    // The colours come in drawing order, one for each flag, so two lists are equal only when start
    // colour and order agree.
    static std::vector<int> Colours(const PrayerFlags& flags)
    {
        std::vector<int> colours;
        for (const PrayerFlags::DrawnFlag& flag : flags.GetDrawnFlags())
            colours.push_back(flag.colorIndex);
        return colours;
    }

    AnimationDisc disc;
    std::unique_ptr<Camera> camera;
    std::vector<std::unique_ptr<PrayerFlags>> elements;
    float savedWind = 0.0f;
};

TEST_F(PrayerFlagsTest, TheFlagBonesOfThePoleAndOneSharedKeyFrameSetPerFile)
{
    PrayerFlags& first = Add(3);
    ASSERT_NE(first.GetModel(), nullptr);
    EXPECT_EQ(first.GetFlagBones().size(), 4u);
    FlagMeshes* set = first.GetFlagMeshes();
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set->IsUsable());
    EXPECT_EQ(set->GetKeyFrameCount(), 3u);
    EXPECT_EQ(set->vertexCount, 3u);
    EXPECT_EQ(set->indexCount, 3u);
    EXPECT_EQ(set->transformBuffer[1].uv.x, 256);
    EXPECT_FLOAT_EQ(set->transformBuffer[1].positionX, 1.0f);
    EXPECT_TRUE(first.modelName.IsEmpty()) << "the names go once the element is built";
    PrayerFlags& second = Add(4);
    // The second element has another seed but the same file. The same pointer shows that the set
    // is found by its file and not made for each element.
    EXPECT_EQ(second.GetFlagMeshes(), set) << "two elements share one set per file";
    EXPECT_EQ(PrayerFlags::flagMeshCache.size(), 1u);
}

TEST_F(PrayerFlagsTest, EqualSeedsAndFlagCountsGiveEqualColoursStretchesAndYawsStartingAfterTheDrawnColour)
{
    PrayerFlags& a = Add(9);
    PrayerFlags& b = Add(9);
    // Without the turn no yaw is drawn and the equal matrices would say nothing about it.
    a.rotateY = b.rotateY = true;
    a.rotationYVariation = b.rotationYVariation = 1.0f;
    Frame(a);
    // The shared generator is moved on purpose between the two renders. Equal results then come
    // from the elements' own seeds and not from the state they found.
    Random::Seed(12345); // whatever others drew in between
    Frame(b);
    ASSERT_EQ(a.GetDrawnFlags().size(), 4u);
    ASSERT_EQ(b.GetDrawnFlags().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(a.GetDrawnFlags()[i].colorIndex, b.GetDrawnFlags()[i].colorIndex) << i;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(a.GetDrawnFlags()[i].world[r][c], b.GetDrawnFlags()[i].world[r][c]) << i;
    }
    // This repeats the first draw of the element. The colour index is raised before it is used, so
    // a drawn 4 in the table of five gives the first flag colour 0.
    Random::Seed(9);
    const int start = Random::Int(PrayerFlags::COLOR_TABLE_SIZE);
    EXPECT_EQ(a.GetDrawnFlags()[0].colorIndex, (start + 1) % PrayerFlags::COLOR_TABLE_SIZE);
}

TEST_F(PrayerFlagsTest, BeyondTheAnimationDistanceEveryFlagHangsOnKeyFrameZeroWithTheSameColours)
{
    PrayerFlags& flags = Add(5);
    Frame(flags, 0.37f);
    ASSERT_TRUE(flags.IsAnimating());
    const std::vector<int> near = Colours(flags);
    const std::vector<PrayerFlags::DrawnFlag> animated = flags.GetDrawnFlags();
    // One flag past key frame 0 is enough. A single flag may happen to stand at the start of its
    // period.
    bool moving = false;
    for (const PrayerFlags::DrawnFlag& flag : animated)
        moving = moving || flag.keyFrame > 0.0f;
    EXPECT_TRUE(moving);

    PlaceCamera(Vector3(0, 2, -60)); // beyond 30
    Frame(flags);
    EXPECT_FALSE(flags.IsAnimating());
    EXPECT_EQ(Colours(flags), near) << "the start colour is drawn before any timing";
    for (const PrayerFlags::DrawnFlag& flag : flags.GetDrawnFlags())
        EXPECT_FLOAT_EQ(flag.keyFrame, 0.0f);
    // Out of range the period and phase are not drawn, so the stretch takes earlier numbers of the
    // sequence. The colour was drawn before them and stays the same.
    EXPECT_NE(flags.GetDrawnFlags()[0].world[0][0], animated[0].world[0][0]) << "the stretch draws shift";
}

TEST_F(PrayerFlagsTest, TheDefaultLodDistanceBlendsOnlyWithinOneUnit)
{
    PrayerFlags& flags = Add(2);
    // Distances count from the centre of the bounding sphere and not from the element's position
    // at the foot of the pole, so the camera is placed relative to that centre.
    const Vector3 centre = flags.GetPosition() + flags.GetBoundingSphere().position;
    PlaceCamera(centre + Vector3(0, 0, -0.5f));
    Frame(flags);
    EXPECT_TRUE(flags.IsBlending());
    PlaceCamera(centre + Vector3(0, 0, -2.0f));
    Frame(flags);
    EXPECT_FALSE(flags.IsBlending());
    EXPECT_TRUE(flags.IsAnimating());
}

TEST_F(PrayerFlagsTest, ABlendedFlagIsSentAsTrianglesAndOneKeyFrameBlendsWithItself)
{
    PrayerFlags& flags = Add(2, "pole.gr2", "still_flag.gr2");
    FlagMeshes* set = flags.GetFlagMeshes();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetKeyFrameCount(), 1u);
    // With one key frame the next one wraps round to the same frame, so half of each gives the
    // vertex back unchanged at 1.0.
    set->Blend(0, 0.5f);
    EXPECT_FLOAT_EQ(set->transformBuffer[1].positionX, 1.0f);
    const Vector3 centre = flags.GetPosition() + flags.GetBoundingSphere().position;
    PlaceCamera(centre + Vector3(0, 0, -0.5f));
    // Frame is not used here because it would throw the primitives away before they are counted.
    flags.Update(0.1f);
    flags.Render();
    int triangles = 0;
    // Only immediate triangles count, which leaves out whatever the pole itself sends in another
    // way.
    for (const GXPrimitiveRecord& primitive : GXHostTakePrimitives())
        if (primitive.immediate && primitive.type == GX_TRIANGLES)
            ++triangles;
    EXPECT_EQ(triangles, 4) << "one immediate triangle list a flag";
    EXPECT_EQ(GXHostGetErrorCount(), 0u);
}

TEST_F(PrayerFlagsTest, APoleWithoutFlagBonesDrawsOnlyThePole)
{
    PrayerFlags& flags = Add(2, "bare_pole.gr2");
    ASSERT_NE(flags.GetModel(), nullptr);
    EXPECT_TRUE(flags.GetFlagBones().empty());
    // With no flags to make room for, the sphere is that of the pole alone.
    EXPECT_FLOAT_EQ(flags.GetBoundingSphere().radius, flags.GetModel()->GetBoundingSphere().radius);
    Frame(flags);
    EXPECT_TRUE(flags.GetDrawnFlags().empty());
}

TEST_F(PrayerFlagsTest, TheSharedGeneratorIsSeededWithTheNumberDrawnBeforeTheFlags)
{
    PrayerFlags& flags = Add(8);
    flags.Update(0.1f);
    Random::Seed(77);
    // This is the number Render will draw first. The same seed is set again below, so Render
    // starts from the very same state.
    const int before = Random::Int();
    Random::Seed(77);
    flags.Render();
    const int after = Random::Int();
    // Render uses the generator for its own seed and then seeds it with the number drawn before.
    // Seeding with that number here must therefore give the same next draw as the one taken after
    // Render.
    Random::Seed(before);
    EXPECT_EQ(Random::Int(), after);
}

TEST_F(PrayerFlagsTest, TheSettingsKeepBadPeriodsAndWrapTheYaw)
{
    PrayerFlags flags;
    // Both periods are above zero, but the minimum is larger than the maximum, so the pair is
    // refused and the defaults 0.3 and 0.5 stay.
    SerializationTest::StringFile file(
        "[PrayerFlags] \"Flags\"\n{\n\"MinAnimationTime\" 0.6\n\"MaxAnimationTime\" 0.4\n"
        "\"Rotation Y Base\" 4.0\n\"Rotation Y Variation\" -7.0\n}\n");
    AsciiSerializer reader(&file, false);
    flags.Serialize(&reader, "Flags");
    EXPECT_FLOAT_EQ(flags.minAnimationTime, 0.3f);
    EXPECT_FLOAT_EQ(flags.maxAnimationTime, 0.5f);
    // One full turn brings the angle back into half a turn either way: 4.0 becomes about -2.28,
    // and -7.0 becomes about -0.72.
    EXPECT_NEAR(flags.rotationYBase, 4.0f - Math::DOUBLE_PI, 1e-5f);
    EXPECT_NEAR(flags.rotationYVariation, -7.0f + Math::DOUBLE_PI, 1e-5f);
    EXPECT_EQ(flags.GetModel(), nullptr) << "no model named";
}

TEST_F(PrayerFlagsTest, APeriodAtOrBelowZeroKeepsTheFlagOnKeyFrameZeroReportedOnce)
{
    PrayerFlags& flags = Add(6);
    flags.minAnimationTime = flags.maxAnimationTime = 0.1f;
    // The base period is 0.1 and each flag's draw shifts it by up to 0.5 either way, so it can
    // fall to zero or below, where the division by the period would have no usable result.
    flags.animationTimeVariation = 0.5f; // periods from -0.4 to 0.6
    ScopedReportCapture reports;
    // Five frames of four flags give many draws, so one report shows that the element remembers
    // having reported.
    for (int i = 0; i < 5; ++i)
        Frame(flags, 0.23f);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_TRUE(reports.Contains("key frame 0"));
    // A remainder by zero would give a value that is not a number, and this check would find it.
    for (const PrayerFlags::DrawnFlag& flag : flags.GetDrawnFlags())
        EXPECT_TRUE(std::isfinite(flag.keyFrame));
}

TEST_F(PrayerFlagsTest, AKeyFrameFileWithoutMeshesGivesNoFlagsReportedOnce)
{
    // Opened before the elements are made, since the report comes when the file is loaded and not
    // when the flags are drawn.
    ScopedReportCapture reports;
    PrayerFlags& first = Add(1, "pole.gr2", "no_flag.gr2");
    PrayerFlags& second = Add(1, "pole.gr2", "no_flag.gr2");
    ASSERT_NE(first.GetFlagMeshes(), nullptr);
    // The set exists but is marked unusable. It is shared like a good one, so the second element
    // neither loads nor reports again.
    EXPECT_FALSE(first.GetFlagMeshes()->IsUsable());
    EXPECT_EQ(second.GetFlagMeshes(), first.GetFlagMeshes());
    EXPECT_EQ(reports.Count(), 1) << "one report for the file";
    Frame(first);
    EXPECT_TRUE(first.GetDrawnFlags().empty());
}

// Per flag, from the element's seed after the start colour: the period's
// change and the phase (only while animating), the yaw (only when turning),
// then the stretch. The period shortens with the wind. The fixture's flag
// bones stand upright (their axes are the model's), so each case's bone frame
// is written out by hand: a flip negates one axis, a yaw of a turns the X axis
// to (cos a, 0, -sin a) and the Z axis to (sin a, 0, cos a), the stretch f
// scales the first column; the flip comes before the turn, and both before
// the model's placement.
TEST_F(PrayerFlagsTest, EachFlagsKeyFrameYawStretchAndFlipsFollowItsDrawsAndTheWind)
{
    enum Axes
    {
        UPRIGHT,              // X (1, 0, 0), Z (0, 0, 1)
        FLIPPED_X,            // X (-1, 0, 0)
        FLIPPED_Z,            // Z (0, 0, -1)
        TURNED,               // X (c, 0, -s), Z (s, 0, c)
        FLIPPED_X_THEN_TURNED // X (-c, 0, -s), Z (-s, 0, c)
    };
    struct Case
    {
        bool flipX;
        bool flipZ;
        bool rotateY;
        float wind;
        Axes axes;
    };
    // Each case has a wind of its own, so the period changes along with the axes: 0.75 gives 0.4,
    // 0.5 gives 0.5, 0.25 gives 0.6 and 1.0 gives 0.3.
    const Case cases[] = {
        {false, false, false, 0.75f, UPRIGHT},
        {true, false, false, 0.5f, FLIPPED_X},
        {false, true, false, 0.25f, FLIPPED_Z},
        {false, false, true, 1.0f, TURNED},
        {true, false, true, 0.5f, FLIPPED_X_THEN_TURNED},
    };
    for (const Case& c : cases)
    {
        PrayerFlags& flags = Add(13);
        // The model is moved and turned so that its matrix is not the identity. A missing or
        // swapped multiplication then shows.
        flags.SetPosition(Vector3(0.5f, -0.25f, 1.5f));
        flags.SetRotation(Quaternion(Vector3::Y_AXIS, 0.7f));
        flags.minAnimationTime = 0.3f;
        flags.maxAnimationTime = 0.7f;
        flags.animationTimeVariation = 0.15f;
        flags.flipX = c.flipX;
        flags.flipZ = c.flipZ;
        flags.rotateY = c.rotateY;
        flags.rotationYBase = 0.5f;
        flags.rotationYVariation = 0.25f;
        WindSystem::Instance().currentWindStrength = c.wind;
        // Two uneven steps show that the clock adds up over frames: 0.37 and 0.26 make 0.63.
        Frame(flags, 0.37f);
        Frame(flags, 0.26f); // the clock at 0.63
        ASSERT_TRUE(flags.IsAnimating());
        const std::vector<PrayerFlags::DrawnFlag>& drawn = flags.GetDrawnFlags();
        ASSERT_EQ(drawn.size(), 4u);

        // The wind shortens only the part above the minimum, so a full wind leaves 0.3 and no wind
        // gives 0.7.
        const float period = 0.4f * (1.0f - c.wind) + 0.3f;
        const float frames = static_cast<float>(flags.GetFlagMeshes()->GetKeyFrameCount());
        Random::Seed(13);
        // The colour is the first draw of the sequence. Its value is not needed, but without the
        // call each later number would be off by one.
        Random::Int(PrayerFlags::COLOR_TABLE_SIZE);
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            // A unit draw is stretched to the range from -1 to 1, so the period moves by at most
            // 0.15 either way.
            const float flagPeriod = period + 0.15f * (2.0f * Random::Unit() - 1.0f);
            const float phase = Random::Unit();
            // The phase shifts the clock by a part of the flag's own period. With a period of 0.4
            // and a phase of 0.5 the time is 0.83, the remainder 0.03, and 0.03 / 0.4 of three key
            // frames is 0.225.
            const float t = std::fmod(0.63f + flagPeriod * phase, flagPeriod) / flagPeriod * frames;
            EXPECT_NEAR(drawn[i].keyFrame, t, 1e-3f) << i << " wind " << c.wind;
            // The draw happens only when the flags turn. Drawing it in every case would shift the
            // stretch that follows, and the numbers of the later flags.
            const float a = c.rotateY ? 0.5f + 0.25f * (2.0f * Random::Unit() - 1.0f) : 0.0f;
            // The stretch comes last for each flag and lies between 0.75 and 1.25.
            const float f = 1.0f + 0.25f * (2.0f * Random::Unit() - 1.0f);
            const float sine = std::sin(a);
            const float cosine = std::cos(a);
            Vector3 x(1, 0, 0);
            Vector3 z(0, 0, 1);
            switch (c.axes)
            {
            case UPRIGHT:
                break;
            case FLIPPED_X:
                x = Vector3(-1, 0, 0);
                break;
            case FLIPPED_Z:
                z = Vector3(0, 0, -1);
                break;
            case TURNED:
                x = Vector3(cosine, 0, -sine);
                z = Vector3(sine, 0, cosine);
                break;
            case FLIPPED_X_THEN_TURNED:
                // Flip and turn together negate the first column of the turned frame: X (c, 0, -s)
                // becomes (-c, 0, -s), and Z (s, 0, c) becomes (-s, 0, c).
                x = Vector3(-cosine, 0, -sine);
                z = Vector3(-sine, 0, cosine);
                break;
            }
            // Flag bone i hangs at (0.5, i + 1, 0) on the pole.
            const float bone[4][4] = {{x.x * f, x.y, x.z, 0.0f},
                                      {0.0f, 1.0f, 0.0f, 0.0f},
                                      {z.x * f, z.y, z.z, 0.0f},
                                      {0.5f, static_cast<float>(i + 1), 0.0f, 1.0f}};
            // The stretch is already in the rows above, on the x parts of the two axes. The bone's
            // offset of 0.5 is left alone, so a flag changes its width but not the place it hangs
            // from.
            Matrix4 expected;
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    expected[r][k] = bone[r][k];
            // The rows are the axes, so the bone's frame stands on the left and the model's
            // placement on the right.
            const Matrix4 world = expected * flags.GetModel()->GetMatrix();
            // The turn takes the fast sine, a few thousandths off.
            const float tolerance = c.rotateY ? 4e-3f : 1e-5f;
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(drawn[i].world[r][k], world[r][k], tolerance)
                        << "case " << c.axes << " flag " << i << " row " << r << " column " << k << " f "
                        << f;
        }
        // The element goes before the next case, which builds a new one whose clock starts at
        // zero. The references taken above end with it.
        elements.clear();
    }
}

// The five cloth colours, and the same colours turned for the pipe's
// constant register.
TEST_F(PrayerFlagsTest, TheFiveClothColoursAndTheirPipeOrder)
{
    PrayerFlags flags;
    const uint32_t argb[] = {0xFFA62D25u, 0xFF395835u, 0xFF1D3079u, 0xFFCDCCCEu, 0xFFC0B72Fu};
    // Each value is the one above turned left by eight bits, so the alpha moves from the top byte
    // to the bottom: 0xFFA62D25 becomes 0xA62D25FF.
    const uint32_t rgba[] = {0xA62D25FFu, 0x395835FFu, 0x1D3079FFu, 0xCDCCCEFFu, 0xC0B72FFFu};
    for (int i = 0; i < PrayerFlags::COLOR_TABLE_SIZE; ++i)
    {
        EXPECT_EQ(PrayerFlags::COLOR_TABLE[i], argb[i]) << i;
        EXPECT_EQ(PrayerFlags::COLOR_TABLE_INV[i], rgba[i]) << i;
    }
}

// Every level key comes back in its own field.
TEST_F(PrayerFlagsTest, EveryLevelKeyReadsBackIntoItsOwnField)
{
    SerializationTest::StringFile file;
    {
        // The numbers differ from one another, so two keys that share or swap a field would show.
        // The periods are in order and the angles within half a turn, so the guards on reading
        // leave them as written.
        PrayerFlags source;
        source.color = Color(0.2f, 0.4f, 0.6f, 0.8f);
        source.randomSeed = 42;
        source.minAnimationTime = 0.35f;
        source.maxAnimationTime = 0.85f;
        source.animationTimeVariation = 0.05f;
        source.smoothAnimationDistance = 3.5f;
        source.animationDistance = 22.0f;
        source.flipX = true;
        source.flipZ = true;
        source.useColors = false;
        source.rotateY = true;
        source.rotationYBase = 1.25f;
        source.rotationYVariation = -0.75f;
        source.SetPosition(Vector3(3, 4, 5));
        // The writer and its source end with this block, so what is read back below can come only
        // from the text.
        AsciiSerializer writer(&file, true);
        source.Serialize(&writer, "Flags");
    }
    PrayerFlags read;
    SerializationTest::StringFile readFrom(file.text);
    AsciiSerializer reader(&readFrom, false);
    read.Serialize(&reader, "Flags");
    EXPECT_EQ(read.color, Color(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(read.randomSeed, 42);
    EXPECT_FLOAT_EQ(read.minAnimationTime, 0.35f);
    EXPECT_FLOAT_EQ(read.maxAnimationTime, 0.85f);
    EXPECT_FLOAT_EQ(read.animationTimeVariation, 0.05f);
    EXPECT_FLOAT_EQ(read.smoothAnimationDistance, 3.5f);
    EXPECT_FLOAT_EQ(read.animationDistance, 22.0f);
    EXPECT_TRUE(read.flipX);
    EXPECT_TRUE(read.flipZ);
    EXPECT_FALSE(read.useColors);
    EXPECT_TRUE(read.rotateY);
    EXPECT_FLOAT_EQ(read.rotationYBase, 1.25f);
    EXPECT_FLOAT_EQ(read.rotationYVariation, -0.75f);
    EXPECT_EQ(read.GetPosition(), Vector3(3, 4, 5));
    // Writing and reading through the same wrong key would still agree, so the spelling of the
    // keys is checked in the text itself. The mesh key is written even though the source names no
    // mesh.
    for (const char* key : {"\"Flip X\"", "\"Flip Z\"", "\"Use Colors\"", "\"Rotate Y\"", "\"LOD Distance\"",
                            "\"Ani LOD Distance\"", "\"AnimationTimeVariation\"", "\"RandomSeed\"", "\"FlagMesh\""})
        EXPECT_NE(file.text.find(key), std::string::npos) << key;
}

// The blend target starts as a copy of the first key frame; blending mixes
// key frame k with the next (the last with the first) by the fraction, and
// keeps the texture coordinates as copied.
TEST_F(PrayerFlagsTest, BlendingMixesAKeyFrameWithTheNextAndTheLastWithTheFirst)
{
    PrayerFlags& flags = Add(3);
    FlagMeshes* set = flags.GetFlagMeshes();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetKeyFrameCount(), 3u);
    // This points into the live buffer, so after each Blend the same pointer shows the new values.
    const FlagVertex* v = set->transformBuffer;
    EXPECT_FLOAT_EQ(v[0].positionX, 0.0f);
    EXPECT_FLOAT_EQ(v[0].normalZ, 1.0f);
    EXPECT_FLOAT_EQ(v[2].positionY, -1.0f);
    EXPECT_EQ(v[2].uv.y, 256);
    EXPECT_EQ(v[0].uv.x, 0);
    struct Case
    {
        uint32_t k;
        float f;
        float x; // the first vertex's x: key frame k lies k tenths along
    };
    // Key frame 1 at 0.1 mixed a quarter of the way to 0.2 gives 0.125. The last frame, at 0.2,
    // goes half way back to the first at 0 and gives 0.1, and a fraction of 0 gives the frame
    // itself.
    const Case cases[] = {{1, 0.25f, 0.125f}, {0, 0.75f, 0.075f}, {2, 0.5f, 0.1f}, {2, 0.0f, 0.2f}};
    for (const Case& c : cases)
    {
        set->Blend(c.k, c.f);
        EXPECT_NEAR(v[0].positionX, c.x, 1e-6f) << c.k << " " << c.f;
        EXPECT_NEAR(v[1].positionX, 1.0f + c.x, 1e-6f) << c.k << " " << c.f;
        // The height and the normal are the same in the key frames, so the mix must not change
        // them whatever the fraction.
        EXPECT_FLOAT_EQ(v[2].positionY, -1.0f);
        EXPECT_FLOAT_EQ(v[1].normalZ, 1.0f);
        EXPECT_EQ(v[1].uv.x, 256);
        EXPECT_EQ(v[2].uv.y, 256);
    }
}

// Without either name nothing is built; a period read at or below the
// smallest number keeps its old value while the other is taken.
TEST_F(PrayerFlagsTest, EachNameIsNeededAndEachPeriodIsGuardedOnItsOwn)
{
    // Each pass gives one name and leaves the other empty, so neither the model nor the key frames
    // may be loaded on their own.
    for (const bool withModel : {false, true})
    {
        PrayerFlags flags;
        if (withModel)
            flags.modelName = String("<CP>/Props/Meshes/pole.gr2");
        else
            flags.meshName = String("<CP>/Props/Meshes/flag.gr2");
        flags.Create();
        EXPECT_EQ(flags.GetModel(), nullptr) << withModel;
        EXPECT_EQ(flags.GetFlagMeshes(), nullptr) << withModel;
    }

    struct Case
    {
        const char* min;
        const char* max;
        float readMin;
        float readMax;
    };
    // With 0.0 and 0.6 the minimum keeps its default of 0.3 and the maximum is taken. With both
    // below zero the two defaults stay, though the pair is in order.
    const Case cases[] = {{"0.0", "0.6", 0.3f, 0.6f}, {"0.2", "0.7", 0.2f, 0.7f}, {"-0.2", "-0.1", 0.3f, 0.5f}};
    for (const Case& c : cases)
    {
        // A new element for each case, so the value that is kept is the default and not one from
        // the case before.
        PrayerFlags flags;
        const std::string text = std::string("[PrayerFlags] \"Flags\"\n{\n\"MinAnimationTime\" ") + c.min +
                                 "\n\"MaxAnimationTime\" " + c.max + "\n}\n";
        SerializationTest::StringFile file(text.c_str());
        AsciiSerializer reader(&file, false);
        flags.Serialize(&reader, "Flags");
        EXPECT_FLOAT_EQ(flags.minAnimationTime, c.readMin) << c.min << " " << c.max;
        EXPECT_FLOAT_EQ(flags.maxAnimationTime, c.readMax) << c.min << " " << c.max;
    }
}

} // namespace
