// Footprints and footfalls on small collision scenes whose corners carry
// ground bytes, with feet whose heights the test sets.
#include "Game/Player/Player.h"
#include "Game/Player/PlayerFootstep.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"

#include <cmath>

namespace
{

// A default-constructed model that the tests use only for its position; the feet come from
// TestFootstep instead of from bones.
class StubModel : public GrannyModel
{
public:
    StubModel() = default;
};

// Bone 0 is the left foot, bone 1 the right; their heights are the test's.
class TestFootstep : public PlayerFootstep
{
public:
    TestFootstep(GrannyModel* model, Player* owner) : PlayerFootstep(model, owner)
    {
        // Assigned after the base constructor has run, so these indices replace whatever it found
        // in the model. They also index heights, which is why they must be 0 and 1.
        leftFootIndex = 0;
        rightFootIndex = 1;
    }
    float heights[2] = {0.0f, 0.0f};

protected:
    // Replaces the bone lookup with a pure translation: no rotation, x and z at 0, and only the
    // height varying.
    void GetFootMatrix(int bone, Matrix4& matrix) const override
    {
        matrix = Matrix4::IDENTITY;
        matrix.SetTranslation(0.0f, heights[bone], 0.0f);
    }
};

class PlayerFootstepTest : public PhysicsTest::WorldFixture
{
protected:
    // The physics world comes first, then the player, then the footstep object that points to both
    // the player and the model. The movement mode is static and one test switches it to running,
    // so it is set again for each test.
    void SetUp() override
    {
        WorldFixture::SetUp();
        player = Player::CreatePlayer();
        footstep = std::make_unique<TestFootstep>(&model, player);
        PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_WALK_FAST;
    }
    void TearDown() override
    {
        // The footstep object holds a pointer to the player, so it is released first.
        footstep.reset();
        delete player;
        WorldFixture::TearDown();
    }
    // A floor around the origin, tilted about z by the angle, every corner
    // with the byte.
    void Floor(unsigned char ground, float degrees = 0.0f, float y = 0.0f)
    {
        // The rise over the 20 units from the origin to an edge: 45 degrees gives 20, 30 degrees
        // about 11.5. One edge drops by as much as the other climbs, so the height at the origin
        // stays y at any angle.
        const float rise = 20.0f * std::tan(degrees * Math::PI / 180.0f);
        ColbinMesh floor;
        floor.AddTriangle(floor.AddVertex(-20, y - rise, -20), floor.AddVertex(-20, y - rise, 20),
                          floor.AddVertex(20, y + rise, 20));
        // Reuses the two ends of the first triangle's diagonal, so both triangles together fill
        // the square from -20 to 20.
        floor.AddTriangle(0, 2, floor.AddVertex(20, y + rise, -20));
        // Has to follow the last AddVertex, as the count sets how many corners get a byte.
        floor.attributes.assign(floor.VertexCount(), ground);
        floor.models.push_back({"Floor", 0, 1});
        AddMesh(floor);
    }
    // One step of a foot: lifted (a print) or put down (a footfall).
    void Foot(int foot, float height)
    {
        footstep->heights[foot] = height;
        // A step of zero time runs the foot checks without advancing any print's fade.
        footstep->Update(0.0f);
    }
    // Detects a footfall by the timer the sound controller starts, and clears it, so each call
    // reports only what happened since the last one. Tests zero the timer beforehand to drop
    // anything left from setup.
    bool FootfallPlayed()
    {
        PlayerSoundController& sounds = *player->soundController;
        const bool played = sounds.playFootstepTimer > 0.0f;
        sounds.playFootstepTimer = 0.0f;
        return played;
    }

    StubModel model;
    Player* player = nullptr;
    std::unique_ptr<TestFootstep> footstep;
};

TEST_F(PlayerFootstepTest, GroundBytesNameTheEightGrounds)
{
    // Listed in the order of the ground enumeration, so a byte's position is its expected type:
    // 224 at index 4 is stone.
    const unsigned char bytes[] = {240, 128, 28, 252, 224, 3, 31, 255};
    for (int g = 0; g < GameSettings::GROUND_COUNT; ++g)
        EXPECT_EQ(PlayerFootstep::GroundTypeFromAttribute(bytes[g]), g) << int(bytes[g]);
    // 127, 225 and 254 lie one away from the known bytes 128, 224 and 255, which shows that a byte
    // must match exactly.
    for (unsigned char other : {0, 1, 127, 225, 254})
        EXPECT_EQ(PlayerFootstep::GroundTypeFromAttribute(other), GameSettings::GROUND_UNDEFINED) << int(other);
}

TEST_F(PlayerFootstepTest, LiftingLeavesAPrintLandingPlaysAFootfall)
{
    Floor(224);
    player->soundController->playFootstepTimer = 0.0f;
    Foot(0, 0.05f); // both feet count as down after construction: nothing to land
    EXPECT_FALSE(FootfallPlayed());
    Foot(0, 0.1f); // walking lifts at 0.1
    ASSERT_EQ(footstep->footsteps.size(), 1u);
    const PlayerFootstep::Footstep& print = footstep->footsteps.back();
    EXPECT_FALSE(print.isRightFoot);
    EXPECT_EQ(print.groundType, GameSettings::GROUND_STONE);
    EXPECT_FLOAT_EQ(print.uvs[0].x, 0.5f); // the left foot mirrors the right
    EXPECT_FLOAT_EQ(print.uvs[1].x, 0.0f);
    // A print 0.1 wide and 0.2 long, on the ground under the foot.
    EXPECT_NEAR((print.positions[0] - print.positions[1]).Length(), 0.1f, 1e-5f);
    EXPECT_NEAR((print.positions[1] - print.positions[2]).Length(), 0.2f, 1e-5f);
    EXPECT_NEAR(print.positions[0].y, 0.0f, 1e-5f);
    EXPECT_FALSE(FootfallPlayed());
    Foot(0, 0.11f);
    EXPECT_FALSE(FootfallPlayed()); // landing needs 0.1 or less
    // The same height of 0.1 lifted the foot above and lands it here. The foot's down flag decides
    // which of the two is looked for.
    Foot(0, 0.1f);
    EXPECT_TRUE(FootfallPlayed());
    EXPECT_EQ(footstep->footsteps.size(), 1u);

    // Running lifts at 0.12.
    PlayerBaseState::movementMode = PlayerBaseState::MOVEMENT_RUN;
    // 0.11 would be enough to lift when walking, so no new print here shows that the running limit
    // is in use.
    Foot(1, 0.11f);
    EXPECT_EQ(footstep->footsteps.size(), 1u);
    Foot(1, 0.12f);
    ASSERT_EQ(footstep->footsteps.size(), 2u);
    EXPECT_TRUE(footstep->footsteps.back().isRightFoot);
    EXPECT_FLOAT_EQ(footstep->footsteps.back().uvs[0].x, 0.0f);
}

TEST_F(PlayerFootstepTest, SteepSlopesLeaveNoPrintButStillSound)
{
    Floor(224, 50.0f);
    player->soundController->playFootstepTimer = 0.0f;
    // The lift leaves no print but still marks the foot as up; otherwise the landing below would
    // have nothing to report.
    Foot(0, 0.5f);
    EXPECT_TRUE(footstep->footsteps.empty());
    Foot(0, 0.05f);
    EXPECT_TRUE(FootfallPlayed());
}

TEST_F(PlayerFootstepTest, APrintNeedsGroundNoSteeperThanFortyFiveDegrees)
{
    struct Case
    {
        float degrees;
        bool print;
    };
    for (const Case& c : {Case{30.0f, true}, Case{44.0f, true}, Case{46.0f, false}})
    {
        Floor(224, c.degrees);
        footstep->footsteps.clear();
        Foot(0, 0.5f);
        EXPECT_EQ(footstep->footsteps.size(), c.print ? 1u : 0u) << c.degrees;
        // Puts the foot down again, so that the next case's lift is looked for.
        Foot(0, 0.05f);
        // The physics world is given a raw pointer, so the mesh is removed there before pop_back
        // frees it. Left in place, it would also lie under the next case's floor.
        Physics::Instance().RemoveStaticTriangleMesh(meshes.back().get());
        meshes.pop_back();
    }
}

TEST_F(PlayerFootstepTest, SnowAndIcePrintsUseTheRightHalfDeepSnowNone)
{
    struct Case
    {
        unsigned char ground;
        bool print;
        float u0;
    };
    // The left foot's first corner has u 0.5 in the left half of the atlas. Bytes 31 and 255 add
    // the half-width offset, giving 1.0, while 252 stays at 0.5.
    for (const Case& c : {Case{3, false, 0.0f}, Case{31, true, 1.0f}, Case{255, true, 1.0f}, Case{252, true, 0.5f}})
    {
        Floor(c.ground, 0.0f, -2.0f);
        // Model and floor go down by the same 2 units, which keeps them level with each other.
        model.SetPosition(Vector3(0.0f, -2.0f, 0.0f));
        footstep->footsteps.clear();
        Foot(0, 0.5f);
        ASSERT_EQ(footstep->footsteps.size(), c.print ? 1u : 0u) << int(c.ground);
        if (c.print)
        {
            EXPECT_FLOAT_EQ(footstep->footsteps.back().uvs[0].x, c.u0) << int(c.ground);
        }
        Foot(0, 0.05f);
        Physics::Instance().RemoveStaticTriangleMesh(meshes.back().get());
        meshes.pop_back();
    }
}

TEST_F(PlayerFootstepTest, EachFootsPrintTakesItsFourCornersOfTheAtlasHalfOfItsGround)
{
    // Corners (x along right, z along forward): the left foot mirrors the right.
    const Vector2 corners[2][4] = {{{0.5f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}},
                                   {{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}}};
    struct Case
    {
        unsigned char ground;
        float offset; // the snow and ice prints are the atlas's right half
    };
    // Only u takes the offset. The right foot's corner 1 on byte 31 is expected at 0.5 + 0.5 =
    // 1.0, with v unchanged at 1.0.
    for (const Case& c : {Case{252, 0.0f}, Case{31, 0.5f}})
        for (int foot = 0; foot < 2; ++foot)
        {
            Floor(c.ground, 0.0f, -2.0f);
            model.SetPosition(Vector3(0.0f, -2.0f, 0.0f));
            footstep->footsteps.clear();
            Foot(foot, 0.5f);
            ASSERT_EQ(footstep->footsteps.size(), 1u) << int(c.ground) << " foot " << foot;
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_FLOAT_EQ(footstep->footsteps.back().uvs[k].x, corners[foot][k].x + c.offset)
                    << int(c.ground) << " foot " << foot << " corner " << k;
                EXPECT_FLOAT_EQ(footstep->footsteps.back().uvs[k].y, corners[foot][k].y)
                    << int(c.ground) << " foot " << foot << " corner " << k;
            }
            Foot(foot, 0.05f);
            Physics::Instance().RemoveStaticTriangleMesh(meshes.back().get());
            meshes.pop_back();
        }
}

TEST_F(PlayerFootstepTest, TheDominantGroundOutweighsStoneAndIsAtLeastTheUndefinedWeight)
{
    // The model stands where the corners weigh 1/2, 1/4 and 1/4.
    struct Case
    {
        unsigned char a, b, c;
        GameSettings::GroundType expected;
    };
    const unsigned char wood = 28, gravel = 252, stone = 224, ice = 255, none = 0;
    // Byte 0 is none of the eight grounds and counts as undefined. In the third row undefined
    // weighs 1/2 against 1/4 each for wood and gravel, so neither reaches it and the answer falls
    // back to stone. In the sixth the two wood corners add up to 1/2, which equals the undefined
    // weight and is enough. In the fourth gravel and ice both have 1/2, and gravel comes earlier
    // in the enumeration.
    const Case cases[] = {
        {wood, none, none, GameSettings::GROUND_WOOD},       // as much as the undefined is enough
        {wood, stone, none, GameSettings::GROUND_WOOD},
        {none, wood, gravel, GameSettings::GROUND_STONE},    // mostly undefined
        {gravel, ice, ice, GameSettings::GROUND_GRAVEL},     // a tie: the first in order
        {stone, wood, wood, GameSettings::GROUND_STONE},     // a tie with stone keeps stone
        {none, wood, wood, GameSettings::GROUND_WOOD},
        {ice, none, none, GameSettings::GROUND_ICE},
    };
    // With legs of 8 along x and z, the point (2, 2) gives b a weight of 2/8, c 2/8 and a the
    // remaining 1/2.
    model.SetPosition(Vector3(2.0f, 0.0f, 2.0f));
    for (const Case& row : cases)
    {
        SCOPED_TRACE(testing::Message() << int(row.a) << " " << int(row.b) << " " << int(row.c));
        ColbinMesh ground;
        const uint32_t a = ground.AddVertex(0, 0, 0); // one statement each: the bytes follow this order
        const uint32_t b = ground.AddVertex(0, 0, 8);
        const uint32_t c = ground.AddVertex(8, 0, 0);
        ground.AddTriangle(a, b, c);
        ground.attributes = {row.a, row.b, row.c};
        ground.models.push_back({"Ground", 0, 0});
        AddMesh(ground);
        EXPECT_EQ(footstep->FindDominantGroundType(), row.expected);
        Physics::Instance().RemoveStaticTriangleMesh(meshes.back().get());
        meshes.pop_back();
    }
}

TEST_F(PlayerFootstepTest, AFootOverAHoleKeepsItsFlag)
{
    Floor(224, 0.0f, -10.5f); // beyond the ray's 10 units
    player->soundController->playFootstepTimer = 0.0f;
    // The floor is 11 below the foot here and 10.55 below it at the later height of 0.05, so it is
    // out of reach both times.
    Foot(0, 0.5f);
    EXPECT_TRUE(footstep->footsteps.empty());
    EXPECT_TRUE(footstep->leftFootDown);
    // Cleared by hand, because a lift over the hole cannot clear it; the next step then tries the
    // landing side.
    footstep->leftFootDown = false;
    Foot(0, 0.05f);
    EXPECT_FALSE(FootfallPlayed());
    EXPECT_FALSE(footstep->leftFootDown);
}

TEST_F(PlayerFootstepTest, ResetErasesPrintsAndPutsBothFeetDown)
{
    Floor(224);
    Foot(0, 0.5f);
    // With one print made, the left foot up and both switches off, Reset has something to restore
    // in each of the checks below.
    footstep->EnableFootsteps(false, false);
    footstep->Reset();
    EXPECT_TRUE(footstep->footsteps.empty());
    EXPECT_TRUE(footstep->leftFootDown && footstep->rightFootDown);
    EXPECT_TRUE(footstep->shouldMakeFootsteps && footstep->shouldPlayFootstepSounds);
    player->soundController->playFootstepTimer = 0.0f;
    Foot(0, 0.05f); // down already: only lifting is looked for
    EXPECT_FALSE(FootfallPlayed());
}

TEST_F(PlayerFootstepTest, TheThirtiethPrintStartsTheOldestOnesFade)
{
    Floor(224);
    // Each landing readies the foot for the next lift, so 29 rounds make 29 prints, all on the
    // same spot.
    for (int i = 0; i < 29; ++i)
    {
        Foot(0, 0.5f);
        Foot(0, 0.05f);
    }
    ASSERT_EQ(footstep->footsteps.size(), 29u);
    EXPECT_FALSE(footstep->footsteps.front().fader.IsFading());
    // The foot stays up from here on, so the two timed updates below add no print and the count
    // changes only through the fade.
    Foot(0, 0.5f);
    ASSERT_EQ(footstep->footsteps.size(), 30u);
    EXPECT_TRUE(footstep->footsteps.front().fader.IsFading());
    EXPECT_FALSE(std::next(footstep->footsteps.begin())->fader.IsFading());
    footstep->Update(0.5f);
    EXPECT_EQ(footstep->footsteps.size(), 30u);
    // 1.01 seconds in total: the faded print is erased somewhere after 0.5 seconds and by this
    // time.
    footstep->Update(0.51f);
    EXPECT_EQ(footstep->footsteps.size(), 29u);
}

TEST_F(PlayerFootstepTest, PrintsOffFootfallsOn)
{
    Floor(224);
    // The first switch is for prints, the second for sounds. With prints off a lift must still
    // mark the foot as up, or the landing would stay silent.
    footstep->EnableFootsteps(false, true);
    player->soundController->playFootstepTimer = 0.0f;
    Foot(0, 0.5f);
    Foot(0, 0.05f);
    EXPECT_TRUE(footstep->footsteps.empty());
    EXPECT_TRUE(FootfallPlayed());
    // The check above has cleared the timer, so the last one sees only this second round.
    footstep->EnableFootsteps(true, false);
    Foot(0, 0.5f);
    Foot(0, 0.05f);
    EXPECT_EQ(footstep->footsteps.size(), 1u);
    EXPECT_FALSE(FootfallPlayed());
}

TEST_F(PlayerFootstepTest, TheSettingsReadEachKeyIntoItsOwnValueAndSquareTheThreshold)
{
    // The keys have to match the serializer's letter for letter, "Foot lenght" included. Each
    // value is different, so one read into the wrong field would show.
    SerializationTest::StringFile file("[Player Footsteps] \"Footsteps\"\n{\n\"Foot lenght\" 0.25\n\"Foot width\" 0.12\n"
                                       "\"Threshold between footsteps\" 0.6\n\"Depthbias\" -0.0002\n}\n");
    AsciiSerializer reader(&file, false);
    footstep->Serialize(&reader, "Footsteps");
    EXPECT_FLOAT_EQ(footstep->footLength, 0.25f);
    EXPECT_FLOAT_EQ(footstep->footWidth, 0.12f);
    EXPECT_FLOAT_EQ(footstep->threshold, 0.6f);
    EXPECT_FLOAT_EQ(footstep->depthbias, -0.0002f);
    // Derived from the threshold rather than read from the file: 0.6 * 0.6 = 0.36.
    EXPECT_FLOAT_EQ(footstep->squaredThreshold, 0.36f);
}

} // namespace
