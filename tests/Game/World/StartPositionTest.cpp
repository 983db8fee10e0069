/*
 * Checks how a level's start position is read from settings, written back as settings, and stored
 * in and restored from save data. Each test runs on a level that the fixture has just loaded and
 * reaches the object through level->startPosition, with an in-memory StringFile behind an
 * AsciiSerializer in place of a real file. The saving test also needs sectors, a collision mesh
 * and a player, because the stored values come from the player's place and the floor below it.
 */
#include "Game/World/StartPosition.h"

#include "Game/Player/Player.h"
#include "Game/World/Level.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tools/Builders/LevelSettingsWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using SerializationTest::StringFile;
using WorldTest::TestCollision;

class StartPositionTest : public WorldTest::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
    }
    void TearDown() override
    {
        // The player goes while the level and Physics still exist; LevelFixture::TearDown unloads
        // the one and exits the other.
        delete Player::singletonPointer;
        LevelFixture::TearDown();
    }

    std::string SaveData()
    {
        // A new file for each call, so that a test that saves several times searches only the
        // latest text.
        StringFile file;
        AsciiSerializer writer(&file, true);
        level->startPosition->SerializeSaveData(&writer, "Start Position");
        return file.text;
    }
};

TEST_F(StartPositionTest, AQuarterTurnReadFromTheSettingsComesBackAsTheHeading)
{
    LevelSettingsWriter writer;
    writer.StartPosition(Vector3(4, 1, -2), 1.5708f, "Hall");
    StringFile file(writer.Text());
    AsciiSerializer::ParseOpenFile(
        &file, "level.txt", CastManager::Instance().GetCast(String("LevelSettings")), nullptr, nullptr);
    StartPosition* start = level->startPosition;
    // 1.5708 is a quarter turn rounded to four places, about 4e-6 too large, so the look vector is
    // close to +X but not exactly on it; hence the tolerances.
    EXPECT_NEAR(start->GetRotationY(), 1.5708f, 1e-4f);
    EXPECT_NEAR(level->GetLevelStartRotation(), 1.5708f, 1e-4f);
    // A quarter turn about Y faces along +X.
    const Vector3 look = start->GetRotation().GetLookVector();
    EXPECT_NEAR(look.x, 1.0f, 1e-4f);
    EXPECT_NEAR(look.z, 0.0f, 1e-4f);
    EXPECT_EQ(level->GetLevelStartPosition(), Vector3(4, 1, -2));
    EXPECT_EQ(level->sectorIndicator, Vector3(4, 1, -2)); // the level follows the start
    EXPECT_STREQ(start->GetStartSector().c_str(), "Hall");

    StringFile again;
    AsciiSerializer out(&again, true);
    start->Serialize(&out, "Start Position");
    EXPECT_NE(again.text.find("\"Rotation Y\" 1.5708"), std::string::npos) << again.text;
    // The element's own keys come first, inside the start position's section.
    const size_t element = again.text.find("[GameElement] \"Start Position\"");
    ASSERT_NE(element, std::string::npos) << again.text;
    EXPECT_LT(again.text.find("[StartPosition] \"Start Position\""), element);
    // The quote before the P keeps the section name "Start Position" from matching, and rfind
    // takes the last key of that name.
    EXPECT_LT(element, again.text.rfind("\"Position\""));
}

TEST_F(StartPositionTest, SavingStoresThePlayersPlaceAndTheLod0SectorUnderIt)
{
    Sector* rock = AddSector("Rock_L0", AABB(Vector3(-5, -1, -5), Vector3(5, 0, 5)));
    // Both names shorten to the id "Rock_L", and FinishSettings links the variant to its level 0
    // sector. Only the variant gets the collision model, so finding "Rock_L0" in the save shows
    // the step from the sector that was hit to its lod0Sector.
    Sector* variant = AddSector("Rock_L1", AABB(Vector3(-5, -1, -5), Vector3(5, 0, 5)));
    variant->AddCollisionModelName("rock_far");
    FinishSettings();
    ASSERT_EQ(variant->lod0Sector, rock);
    TestCollision collision;
    collision.AddFloor("rock_far", AABB(Vector3(-5, -1, -5), Vector3(5, 0, 5)));
    GiveCollisionMesh(collision);
    Player* player = Player::CreatePlayer();
    player->position = Vector3(1, 0, 2);
    player->SetRotation(Quaternion(Matrix3::CreateRotationY(Math::HALF_PI)));

    const std::string text = SaveData();
    EXPECT_NE(text.find("\"Sector\" \"Rock_L0\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Position\" 1.000000 0.000000 2.000000"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Rotation Y\" 1.5707"), std::string::npos) << text;

    // Over no collision the sector stays what it was.
    player->position = Vector3(50, 0, 50);
    EXPECT_NE(SaveData().find("\"Sector\" \"Rock_L0\""), std::string::npos);

    // The ray starts 2 above the player and reaches 30 down.
    const struct
    {
        // The floor lies at height 0 and the ray runs from height + 2 down to height - 28. At 27.5
        // it ends at -0.5 and hits; at 28.5 it ends at 0.5, short of the floor. At -1.75 it starts
        // at 0.25 and hits; at -2.25 it starts at -0.25, already below.
        float height;
        const char* sector;
    } rows[] = {{27.5f, "Rock_L0"}, {28.5f, "Old"}, {-1.75f, "Rock_L0"}, {-2.25f, "Old"}};
    for (const auto& row : rows)
    {
        // Saving keeps the sector it found in the start position, so without this a hit in one row
        // would carry over into the next row's miss.
        level->startPosition->SetStartSector("Old");
        player->position = Vector3(1, row.height, 2);
        EXPECT_NE(SaveData().find("\"Sector\" \"" + std::string(row.sector) + "\""), std::string::npos)
            << row.height;
    }
}

TEST_F(StartPositionTest, ReadingSaveDataMovesTheStartAndTheIndicator)
{
    level->startPosition->SetStartSector("Old");
    StringFile file("[StartPosition] \"Start Position\"\n{\n\"Position\" 7 -1.5 3\n\"Rotation Y\" -1.25\n"
                    "\"Sector\" \"Cellar\"\n}\n");
    AsciiSerializer reader(&file, false);
    level->startPosition->SerializeSaveData(&reader, "Start Position");
    EXPECT_EQ(level->GetLevelStartPosition(), Vector3(7, -1.5f, 3));
    EXPECT_EQ(level->sectorIndicator, Vector3(7, -1.5f, 3));
    const Vector3 look = level->startPosition->GetRotation().GetLookVector();
    // A heading h looks along (sin h, 0, cos h), here about (-0.949, 0, 0.315). The negative angle
    // also checks the direction of the turn.
    EXPECT_NEAR(look.x, std::sin(-1.25f), 1e-5f);
    EXPECT_NEAR(look.z, std::cos(-1.25f), 1e-5f);
    EXPECT_STREQ(level->startPosition->GetStartSector().c_str(), "Cellar");
}

} // namespace
