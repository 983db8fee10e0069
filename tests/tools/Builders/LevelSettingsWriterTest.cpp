/*
 * Checks the settings text that the writer builds up for a level, its sectors, portals, sector
 * geometry and start position. Each test makes a fresh writer, adds one or more blocks and then
 * searches the collected text for exact fragments, so key names, order, line breaks and number
 * format all count. Values a test leaves unset show the defaults.
 */
#include "tools/Builders/LevelSettingsWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(LevelSettingsWriterTest, TheLevelBlockIsAnObjectOfClassLevelWithItsSections)
{
    LevelSettingsWriter writer;
    LevelSettingsWriter::LevelValues values;
    values.collisionFile = "<CP>/Level001/level.col";
    values.memoryLimitWiiMib = 24;
    writer.Level(values);
    const std::string& text = writer.Text();
    // Both searches must give the same position, so the first object in the text has to open with
    // this whole run, without anything in between.
    EXPECT_EQ(text.find("OBJECT START\nclass type: \"Level\"\n[Level] \"Level Settings\"\n{\n"
                        "\"Collision File\" \"<CP>/Level001/level.col\"\n[Fog] \"Level Settings\"\n{\n"),
              text.find("OBJECT START"));
    // Only the Wii limit was set above; the 100 for the PC is the default.
    EXPECT_NE(text.find("[PVS] \"Level Settings\"\n{\n\"Memory Limit PC\" 100\n\"Memory Limit Wii\" 24\n}\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"Loading Screen Fading Time\" 1.000000\n}\n"), std::string::npos);
}

TEST(LevelSettingsWriterTest, SectorsWriteTheirCountPlusOneUnlessTold)
{
    LevelSettingsWriter writer;
    writer.Sector("Hall", {"floor", "walls"});
    writer.Sector("Cellar", {"a"}, 7);
    const std::string& text = writer.Text();
    // Two models give a count of 3, while the names are still numbered from 0 and only two are
    // written.
    EXPECT_NE(text.find("DYNAMIC OBJECT START\nclass type: \"Sector\"\n[Sector] \"Hall\"\n{\n"
                        "\"ColModelCount\" 3\n\"CollisionModelName 0\" \"floor\"\n"
                        "\"CollisionModelName 1\" \"walls\"\n}\n"),
              std::string::npos)
        << text;
    // A count passed in is written as it is, with nothing added.
    EXPECT_NE(text.find("\"ColModelCount\" 7\n"), std::string::npos);
}

TEST(LevelSettingsWriterTest, PortalsGeometryAndTheStartPositionHaveTheirKeys)
{
    LevelSettingsWriter writer;
    writer.Portal("Door", Vector3(1, 2, 3), Quaternion::IDENTITY, Vector3(4, 3, 1));
    writer.SectorGeometry("Hall|Geo", "<CP>/Hall.gmdl", "", false);
    writer.StartPosition(Vector3(0, 0, 0), 1.5708f, "Hall");
    const std::string& text = writer.Text();
    EXPECT_NE(text.find("\"Size\" 4.000000 3.000000 1.000000\n"), std::string::npos);
    EXPECT_NE(text.find("[SectorGeometry] \"Hall|Geo\"\n{\n\"Geometry File\" \"<CP>/Hall.gmdl\"\n"),
              std::string::npos);
    // The 'false' given to SectorGeometry comes out as 0.
    EXPECT_NE(text.find("\"Enabled\" 0\n"), std::string::npos);
    EXPECT_NE(text.find("OBJECT START\nclass type: \"StartPosition\"\n[StartPosition] \"Start Position\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"Rotation Y\" 1.570800\n\"Sector\" \"Hall\"\n"), std::string::npos);
}

} // namespace
