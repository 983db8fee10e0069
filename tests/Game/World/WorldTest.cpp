/*
 * Checks the world's naming rules for levels and level-of-detail sectors, and its life around one
 * loaded level. The name tests call World directly and load nothing. The level tests go through
 * Init, StartLevel, the checks, RemoveCastMembers, UnloadLevel and Exit, in that order. The
 * fixture's TearDown then repeats the two removal calls, so both must also work when no level is
 * loaded.
 */
#include "Game/World/World.h"

#include "Game/GameElements/SkyDome.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/World/Level.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Text/TextManager.h"
#include "tests/Game/World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(WorldNamesTest, LevelNumbersHaveAtLeastThreeDigits)
{
    const std::vector<std::pair<unsigned, std::string>> cases = {
        {0, "000"},  {7, "007"},  {9, "009"},   {10, "010"},
        {42, "042"}, {99, "099"}, {100, "100"}, {1234, "1234"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(std::string(World::Instance().ConvertLevelNr(number).c_str()), text) << number;
}

TEST(WorldNamesTest, TheLevelTextComesFromTheTextTableBelowOneThousand)
{
    // A level's text has the id 60000 plus its number, so level 999 reads 60999. Level 1000 would
    // reach 61000, which the table does hold; the empty result therefore comes from the limit on
    // the number and not from a missing entry.
    const std::string table = "60999;Summit\r\n61000;Beyond\r\n";
    TextManager::Instance().AddTextData(table.data(), static_cast<unsigned>(table.size()));
    EXPECT_STREQ(World::Instance().GetLevelText(999).c_str(), "Summit");
    EXPECT_STREQ(World::Instance().GetLevelText(1000).c_str(), "");
    EXPECT_STREQ(World::Instance().GetLevelText(5000).c_str(), "");
    TextManager::Instance().Exit();
}

TEST(WorldNamesTest, LevelOfDetailNamesEndInADigitAfterLOrAfterUnderscoreLod)
{
    // The last character must be a digit, with an L of either case or "_LOD" right before it;
    // "RoomLOD2" lacks the underscore. "AB_L1" has the right ending but only five characters, one
    // fewer than "RoomL3", the shortest name accepted here.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Room_L1", true},  {"RoomL3", true},     {"Room_LOD2", true}, {"room_lod0", true},
        {"Hall_l7", true},  {"RoomLOD2", false},  {"AB_L1", false},    {"Room_L", false},
        {"Room_X1", false}, {"Room_LOX2", false}, {"", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(World::IsLodName(name), expected) << name;
    EXPECT_FALSE(World::IsLodName(nullptr));
}

TEST(WorldNamesTest, TheLodIdIsTheNameWithoutItsFinalDigit)
{
    bool isLod = false;
    EXPECT_STREQ(World::GetLodId("Tower_L1", isLod).c_str(), "Tower_L");
    EXPECT_TRUE(isLod);
    EXPECT_STREQ(World::GetLodId("Tower_LOD3", isLod).c_str(), "Tower_LOD");
    // A name without a level of detail gives an empty id and also sets the flag back to false,
    // over the true left by the calls before.
    EXPECT_TRUE(World::GetLodId("Tower", isLod).IsEmpty());
    EXPECT_FALSE(isLod);
}

TEST(WorldNamesTest, LodIdsOfNamesWithBarsKeepTheFrontAndTheLastPart)
{
    bool isLod = false;
    // The first bar at index 5: four characters of the front, then the last part.
    EXPECT_STREQ(World::GetLodId("Level|Room|Wall_L2", isLod).c_str(), "LeveWall_L");
    // A bar only before index 2: the text after the last bar.
    EXPECT_STREQ(World::GetLodId("L|Wall_L2", isLod).c_str(), "Wall_L");
}

class WorldLevelTest : public WorldTest::LevelFixture
{
};

TEST_F(WorldLevelTest, LoadingALevelNamesItAndPutsItAndTheSkyDomeInTheirCasts)
{
    World& world = World::Instance();
    world.Init();
    StartLevel();
    EXPECT_EQ(world.currentLevelId, 1u);
    EXPECT_STREQ(world.currentLevelName.c_str(), "Level001");
    ASSERT_NE(level, nullptr);
    // The path keeps the shortcut <CP> as written, not the folder it stands for.
    EXPECT_STREQ(level->defaultTexturePath.c_str(), "<CP>\\Level001\\Textures\\");
    EXPECT_NE(LevelCast()->FindMember(level), nullptr);
    EXPECT_TRUE(level->HasName("Level Settings"));
    Cast* settings = CastManager::Instance().GetCast(String("LevelSettings"));
    ASSERT_NE(settings->FindMember("Sky dome", 0), nullptr);
    EXPECT_NE(settings->FindMember("Start Position", 0), nullptr);
    EXPECT_NE(settings->FindMember("Fog Profiles", 0), nullptr);

    // The removal only empties the casts of the world's objects. The level itself still exists
    // until UnloadLevel, and the casts belong to the fixture, so both pointers can still be used
    // for the look-ups below.
    world.RemoveCastMembers();
    EXPECT_EQ(LevelCast()->FindMember(level), nullptr);
    EXPECT_EQ(settings->FindMember("Sky dome", 0), nullptr);
    world.UnloadLevel();
    EXPECT_EQ(world.activeLevel, nullptr);
    EXPECT_EQ(world.currentLevelId, World::emptyLevelId);
    EXPECT_TRUE(world.currentLevelName.IsEmpty());
    world.Exit();
}

TEST_F(WorldLevelTest, TheWorldTurnsTheSkyInItsUpdateAndTheLevelsEndEmptiesIt)
{
    World& world = World::Instance();
    world.Init();
    StartLevel();
    SkyDome* sky = world.GetSkyDome();
    ASSERT_NE(sky, nullptr);
    // A speed of 0.2 over an update of 0.5 gives the turn of 0.1 checked below.
    sky->rotationSpeed = Vector3(0.2f, 0.0f, 0.0f);
    sky->outerMeshName = "Sky_Outer";
    world.Update(0.5f);
    EXPECT_FLOAT_EQ(sky->rotation.x, 0.1f);
    world.RemoveCastMembers();
    world.UnloadLevel();
    // The dome outlives the level, so its pointer is still good here: unloading clears the mesh
    // name but leaves the rotation alone.
    EXPECT_TRUE(sky->outerMeshName.IsEmpty());
    EXPECT_FLOAT_EQ(sky->rotation.x, 0.1f) << "the turn goes on across levels";
    world.Exit();
}

TEST_F(WorldLevelTest, RenderingDrawsTheSkyBeforeTheLevelAndFlushesTheOpaqueQueue)
{
    World& world = World::Instance();
    world.Init();
    StartLevel();
    RenderQueue& queue = RenderQueue::Instance();
    // The counters sit in singletons that other tests use as well, so the checks compare with the
    // values from before the frame instead of with fixed numbers.
    const int opaque = queue.opaqueFlushes;
    const int transparent = queue.transparentFlushes;
    const int background = VisualFxImageSpace::Instance().backgroundRenderedCount;
    world.Render();
    world.RenderTransparent();
    EXPECT_EQ(VisualFxImageSpace::Instance().backgroundRenderedCount, background + 1);
    EXPECT_EQ(queue.opaqueFlushes, opaque + 1);
    EXPECT_EQ(queue.transparentFlushes, transparent + 1);
    world.RemoveCastMembers();
    world.UnloadLevel();
    world.Exit();
}

} // namespace
