/*
 * Checks how a level's settings move between serialized text and the running level, and where they
 * go from there. Most tests fill a LevelValues, which Read turns into text and parses into the
 * fixture's level; others spell the text out by hand to pin its layout, and Written goes the
 * opposite way. Results are looked for in the level's own fields and in the ShadowManager,
 * RenderQueue and Physics singletons that a read passes values to. Collision files have to be on
 * the disc before Read is called, because the mesh is loaded in the course of the read.
 */
#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/World/Level.h"
#include "Game/World/LevelDataPath.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Graphics/RenderQueue.h"
#include "Library/Graphics/RenderStates.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/World/WorldTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"
#include "tools/Builders/LevelSettingsWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using SerializationTest::StringFile;

class LevelSettingsTest : public WorldTest::LevelFixture
{
protected:
    // Starts the level on top of the base set-up, so each test body can use `level` straight away.
    void SetUp() override
    {
        LevelFixture::SetUp();
        StartLevel();
    }

    // Sends the values through real text instead of setting fields, so the key names of the
    // settings writer and of the level's reader have to agree. It can be called repeatedly in one
    // test; each call parses into the same level.
    void Read(const LevelSettingsWriter::LevelValues& values)
    {
        LevelSettingsWriter writer;
        writer.Level(values);
        StringFile file(writer.Text());
        AsciiSerializer::ParseOpenFile(&file, "level.txt", LevelCast(), nullptr, nullptr);
    }

    // The flag `true` opens the serializer for writing, where the save data test passes `false` to
    // read. The text is copied out while the serializer still exists, so everything must have
    // reached the file by the time Update returns.
    std::string Written()
    {
        StringFile file;
        AsciiSerializer writer(&file, true);
        writer.Update(level->GetName(), level);
        return file.text;
    }

    // The colbin and plain forms of the collision file, as asked.
    void PutCollisionFiles(bool colbin, bool platform)
    {
        // Only the colbin holds usable geometry: one box named "Courtyard" whose top lies at y =
        // 0. The plain form is just the three letters "col", enough for the file to exist but not
        // to be a mesh.
        if (colbin)
        {
            WorldTest::TestCollision floors;
            floors.AddFloor("Courtyard", AABB(Vector3(-5, -1, -5), Vector3(5, 0, 5)));
            PutOnDisc("Data/Wii/Level001/level.colbin", floors.File());
        }
        if (platform)
            PutOnDisc("Data/Wii/Level001/level.col", std::string("col"));
    }

    // The tests pass paths beginning with <CP>, which the level resolves itself:
    // "<CP>/Level001/level.col" becomes "Data/Wii/Level001/level.col", where PutCollisionFiles
    // puts its files.
    static LevelSettingsWriter::LevelValues WithCollision(const char* path)
    {
        LevelSettingsWriter::LevelValues values;
        values.collisionFile = path;
        return values;
    }
};

TEST_F(LevelSettingsTest, MemoryLimitsAreReadAndWrittenInWholeMebibytes)
{
    LevelSettingsWriter::LevelValues values;
    values.memoryLimitWiiMib = 24;
    values.memoryLimitPcMib = 3;
    Read(values);
    // The text holds mebibytes and the field holds bytes: 24 * 1048576 = 25165824.
    EXPECT_EQ(level->pvsMemoryLimitWii, 25165824);
    EXPECT_EQ(level->pvsMemoryLimitPC, 3 * 1048576);

    // 20971520 is exactly 20 MiB. The PC limit is one byte short of 21 MiB, so rounding to the
    // nearest would write 21 where 20 is expected.
    level->pvsMemoryLimitWii = 20971520;
    level->pvsMemoryLimitPC = 20971520 + 1048575; // rounded toward zero
    const std::string text = Written();
    // The newline belongs to the search text; without it a value such as 205 would match as well.
    EXPECT_NE(text.find("\"Memory Limit Wii\" 20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Memory Limit PC\" 20\n"), std::string::npos) << text;
}

// The level's groups open under the level's own name, as its class section
// does; a file laid out so is read whole.
TEST_F(LevelSettingsTest, TheGroupsUnderTheLevelsNameAreReadWhole)
{
    const std::string name = level->GetName();
    // Builds one nested section, for example [Fog] "name" { ... }, with the level's own name after
    // the heading.
    auto group = [&](const char* heading, const char* keys)
    { return "[" + std::string(heading) + "] \"" + name + "\"\n{\n" + keys + "}\n"; };
    // "Near Plane" stands between two groups on purpose: it is read correctly only if the reader
    // returns to the level's own section once the Fog group closes.
    StringFile file("OBJECT START\nclass type: \"Level\"\n[Level] \"" + name + "\"\n{\n" +
                    group("Fog", "\"Wii Fog End\" 340\n") + "\"Near Plane\" 0.5\n" +
                    group("PVS", "\"Memory Limit Wii\" 24\n") + group("PolyCount", "\"Limit Wii\" 1234\n") +
                    group("Default Shadow", "\"Blur Factor\" 2.5\n") +
                    group("Water Settings", "\"Calc Interval\" 7\n") + "}\n\n");
    // Opened before the parse, so that reports made during it are captured.
    ScopedReportCapture reports;
    AsciiSerializer::ParseOpenFile(&file, "level.txt", LevelCast(), nullptr, nullptr);
    EXPECT_FALSE(reports.Contains(ReportLevel::Warning, " reads no "));
    EXPECT_FLOAT_EQ(level->fogEndWii, 340.0f);
    EXPECT_FLOAT_EQ(level->nearPlane, 0.5f);
    EXPECT_EQ(level->pvsMemoryLimitWii, 24 * 1048576);
    EXPECT_EQ(level->polyLimitWii, 1234);
    EXPECT_FLOAT_EQ(level->defaultBlurFactor, 2.5f);
    EXPECT_EQ(level->waterParameters.calcInterval, 7);
}

// Matching settings get different values, such as fog end 340 for Wii and 640.75 for PC, so a key
// stored in its neighbour's field fails the test. Colours differ in every channel for the same
// reason, which also exposes swapped channels.
TEST_F(LevelSettingsTest, EveryKeyIsReadIntoItsOwnField)
{
    const std::string name = level->GetName();
    auto group = [&](const char* heading, const char* keys)
    { return "[" + std::string(heading) + "] \"" + name + "\"\n{\n" + keys + "}\n"; };
    StringFile file(
        "OBJECT START\nclass type: \"Level\"\n[Level] \"" + name + "\"\n{\n" +
        group("Fog", "\"Use fog\" 1\n\"Wii Fog Mode\" 2\n\"Wii Fog Start\" 12.5\n\"Wii Fog End\" 340\n"
                     "\"Wii Fog Color\" 0.125 0.25 0.375 0.5\n\"PC Fog Mode\" 3\n\"PC Fog Start\" 7.5\n"
                     "\"PC Fog End\" 640.75\n\"PC Fog Density\" 0.0625\n"
                     "\"PC Fog Color\" 0.625 0.75 0.875 0.25\n") +
        "\"Near Plane\" 0.75\n\"Far Plane\" 2500\n\"Background Color\" 0.5 0.25 0.125 0.75\n"
        "\"Default DepthBias Factor\" 3.5\n" +
        group("PVS", "\"Memory Limit PC\" 3\n\"Memory Limit Wii\" 24\n") +
        group("PolyCount", "\"Limit PC\" 4321\n\"Limit Wii\" 1234\n") +
        group("Default Shadow", "\"Light Direction\" 1 -2 3\n\"Shadow Color\" 0.25 0.125 0.0625 0.875\n"
                                "\"Filter Samples\" 5\n\"Blur Factor\" 2.5\n") +
        group("Water Settings", "\"Max VertexAlpha\" 150\n\"Calc Interval\" 7\n\"Fresnel Scale\" 1.25\n"
                                "\"Fresnel Bias\" 0.0625\n\"Wii Refract Texture\" \"refract.tga\"\n"
                                "\"Skydome available\" 0\n") +
        "\"Loading Screen Fading Time\" 1.75\n}\n\n");
    AsciiSerializer::ParseOpenFile(&file, "level.txt", LevelCast(), nullptr, nullptr);
    EXPECT_TRUE(level->useFog);
    EXPECT_EQ(level->fogModeWii, RenderStates::FOGMODE_EXP_SQR);
    // Exact comparison works here because the fractions used are sums of powers of two, such as
    // 12.5 or 0.0625, which a float holds without rounding.
    EXPECT_EQ(level->fogStartWii, 12.5f);
    EXPECT_EQ(level->fogEndWii, 340.0f);
    EXPECT_EQ(level->fogColorWii, Color(0.125f, 0.25f, 0.375f, 0.5f));
    EXPECT_EQ(level->fogModePc, RenderStates::FOGMODE_INV_EXP);
    EXPECT_EQ(level->fogStartPc, 7.5f);
    EXPECT_EQ(level->fogEndPc, 640.75f);
    EXPECT_EQ(level->fogDensityPc, 0.0625f);
    EXPECT_EQ(level->fogColorPc, Color(0.625f, 0.75f, 0.875f, 0.25f));
    EXPECT_EQ(level->nearPlane, 0.75f);
    EXPECT_EQ(level->farPlane, 2500.0f);
    EXPECT_EQ(level->backgroundColor, Color(0.5f, 0.25f, 0.125f, 0.75f));
    EXPECT_EQ(level->defaultDepthBiasFactor, 3.5f);
    EXPECT_EQ(level->pvsMemoryLimitPC, 3 * 1048576);
    EXPECT_EQ(level->pvsMemoryLimitWii, 24 * 1048576);
    EXPECT_EQ(level->polyLimitPC, 4321);
    EXPECT_EQ(level->polyLimitWii, 1234);
    EXPECT_EQ(level->defaultLightDirection, Vector3(1, -2, 3));
    EXPECT_EQ(level->defaultShadowColor, Color(0.25f, 0.125f, 0.0625f, 0.875f));
    EXPECT_EQ(level->defaultFilterSamples, 5);
    EXPECT_EQ(level->defaultBlurFactor, 2.5f);
    EXPECT_EQ(level->waterParameters.maxAlpha, 150);
    EXPECT_EQ(level->waterParameters.calcInterval, 7);
    EXPECT_EQ(level->waterParameters.fresnelScale, 1.25f);
    EXPECT_EQ(level->waterParameters.fresnelBias, 0.0625f);
    EXPECT_STREQ(level->waterParameters.waterRefractTexture.c_str(), "refract.tga");
    EXPECT_FALSE(level->waterParameters.skydomeAvailable);
    EXPECT_EQ(level->fadingTimeLoadingScreen, 1.75f);
}

// 5000 MiB would be 5242880000 bytes, more than a signed 32-bit integer can hold. The limit
// becomes 2047 MiB, or 2146435072 bytes, because 2048 MiB is already 2^31. A negative limit
// becomes 0.
TEST_F(LevelSettingsTest, AMemoryLimitTooLargeForBytesIsClampedNotOverflowed)
{
    LevelSettingsWriter::LevelValues values;
    values.memoryLimitWiiMib = 5000;
    values.memoryLimitPcMib = -7;
    ScopedReportCapture reports;
    Read(values);
    EXPECT_EQ(level->pvsMemoryLimitWii, 2047 * 1048576);
    EXPECT_EQ(level->pvsMemoryLimitPC, 0);
    // One warning for each of the two limits that had to be changed.
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 2);
}

TEST_F(LevelSettingsTest, FogModesAreReadAsIndicesIntoTheModeTable)
{
    // The first number is the index in the text, the second the mode expected in the field.
    // Indices outside 0 to 4, here 7 and -1, give linear fog. The 7 follows index 4, so the field
    // holds FOGMODE_INV_EXP_SQR beforehand and linear has to come from the read itself.
    const std::vector<std::pair<int, int>> cases = {
        {0, RenderStates::FOGMODE_LINEAR},  {1, RenderStates::FOGMODE_EXP},         {2, RenderStates::FOGMODE_EXP_SQR},
        {3, RenderStates::FOGMODE_INV_EXP}, {4, RenderStates::FOGMODE_INV_EXP_SQR}, {7, RenderStates::FOGMODE_LINEAR},
        {-1, RenderStates::FOGMODE_LINEAR},
    };
    for (const auto& [index, mode] : cases)
    {
        LevelSettingsWriter::LevelValues values;
        values.wiiFogMode = index;
        values.pcFogMode = index;
        Read(values);
        EXPECT_EQ(level->fogModeWii, mode) << index;
        EXPECT_EQ(level->fogModePc, mode) << index;
    }
    // As -1 reads back as linear, a level saved with such a mode returns with linear fog.
    level->fogModeWii = 99; // not in the table: written as -1
    EXPECT_NE(Written().find("\"Wii Fog Mode\" -1\n"), std::string::npos);
}

TEST_F(LevelSettingsTest, AFinishedReadHandsTheValuesToShadowsFogFadersAndTheRenderQueue)
{
    LevelSettingsWriter::LevelValues values;
    values.wiiFogStart = 12.0f;
    values.wiiFogEnd = 340.0f;
    values.lightDirection = Vector3(1.0f, -1.0f, 0.0f);
    values.filterSamples = 5;
    values.blurFactor = 2.5f;
    values.depthBiasFactor = 3.0f;
    values.backgroundColor = Color(0.5f, 0.25f, 0.0f, 1.0f);
    Read(values);
    // Nothing updates the level between the read and this check, so the faders must take the new
    // values at once instead of fading towards them.
    EXPECT_FLOAT_EQ(level->fogStartFader.GetValue(), 12.0f);
    EXPECT_FLOAT_EQ(level->fogEndFader.GetValue(), 340.0f);
    // The direction arrives as written, not normalised: (1, -1, 0) has a length of about 1.41.
    EXPECT_EQ(ShadowManager::Instance().defaultLightDirection, Vector3(1.0f, -1.0f, 0.0f));
    EXPECT_EQ(ShadowManager::Instance().defaultFilterSamples, 5u);
    EXPECT_FLOAT_EQ(ShadowManager::Instance().defaultBlurFactor, 2.5f);
    EXPECT_FLOAT_EQ(RenderQueue::Instance().globalDepthBiasFactor, 3.0f);
    EXPECT_EQ(level->backgroundColor, Color(0.5f, 0.25f, 0.0f, 1.0f));
}

TEST_F(LevelSettingsTest, TheBinaryCollisionFormIsPreferredAndLoadedOnTheFirstReadOnly)
{
    // With both forms present, the name "Courtyard" below shows which one was opened, since only
    // the colbin contains it. The setting itself names the .col file; the level derives the
    // .colbin name from it.
    PutCollisionFiles(true, true);
    Read(WithCollision("<CP>/Level001/level.col"));
    // ASSERT stops the test here, as the lines below dereference the mesh and index its first
    // model.
    ASSERT_NE(level->collisionMesh, nullptr);
    ASSERT_EQ(level->collisionMesh->GetModelInfos().size(), 1u);
    EXPECT_STREQ(level->collisionMesh->GetModelInfos()[0].name.c_str(), "Courtyard");
    EXPECT_TRUE(Physics::Instance().HasStaticTriangleMesh(level->collisionMesh));
    RaycastResult hit;
    // The ray drops from y = 5 to y = -5 at x = z = 1, inside the floor's -5 to 5 extent, so it
    // must hit. This shows that the mesh takes part in physics queries and is not merely stored in
    // the level.
    ASSERT_TRUE(Physics::Instance().FindFirstIntersection(Vector3(1, 5, 1), Vector3(1, -5, 1), hit,
                                                          Physics::COLLISION_FILTER_STATIC));
    EXPECT_EQ(hit.mesh, level->collisionMesh);
    // Keeps the resolved .col name even though the colbin was the file loaded.
    EXPECT_STREQ(level->platformFile.c_str(), "Data/Wii/Level001/level.col");

    const StaticTriangleMesh* first = level->collisionMesh;
    Read(WithCollision("<CP>/Level001/level.col"));
    EXPECT_EQ(level->collisionMesh, first); // the name was not empty before this read
}

TEST_F(LevelSettingsTest, ARefusedCollisionFileRegistersNoMesh)
{
    PutCollisionFiles(false, true);
    // This colbin exists but contains only the word "colbin", so loading it fails. The plain form
    // beside it is not used as a fallback.
    PutOnDisc("Data/Wii/Level001/level.colbin", std::string("colbin"));
    ScopedReportCapture reports;
    Read(WithCollision("<CP>/Level001/level.col"));
    EXPECT_EQ(level->collisionMesh, nullptr);
    EXPECT_TRUE(Physics::Instance().GetCollisionObjects().empty());
    EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Data/Wii/Level001/level.colbin"));
}

TEST_F(LevelSettingsTest, OnlyTheBinaryFormIsLoaded)
{
    PutCollisionFiles(false, true);
    ScopedReportCapture reports;
    Read(WithCollision("<CP>/Level001/level.col"));
    EXPECT_EQ(level->collisionMesh, nullptr);
    // Not even a warning is expected: the plain file exists, so this is not the case of a missing
    // collision file, although no mesh results.
    EXPECT_EQ(reports.Count(), 0);
}

TEST_F(LevelSettingsTest, MissingOrEmptyCollisionFilesAreReported)
{
    {
        // Each block has its own capture, so the second check cannot be met by a report from the
        // first.
        ScopedReportCapture reports;
        Read(WithCollision("<CP>/Level001/none.col"));
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Can't find any valid collision file for level"));
        // Each name looked for, the binary form first.
        for (const char* name : {"/Level001/none.colbin'", "/Level001/none.col'"})
            EXPECT_TRUE(reports.Contains(ReportLevel::Error, name)) << name;
        EXPECT_EQ(level->collisionMesh, nullptr);
    }
    {
        // With the name emptied, LoadCollision is called directly to reach the case where no file
        // is specified, which gives a warning and not an error.
        level->commonFile = String();
        ScopedReportCapture reports;
        level->LoadCollision();
        EXPECT_TRUE(reports.Contains(ReportLevel::Warning, "No collision file for level specified"));
    }
}

TEST_F(LevelSettingsTest, ACollisionFileOutsideTheDataRootIsRefused)
{
    PutCollisionFiles(true, true);
    // Covers parent parts at the start, an absolute path, parent parts after the <CP> prefix and a
    // drive letter.
    const std::vector<const char*> paths = {"../../etc/level.col", "/etc/level.col", "<CP>/../../x/level.col",
                                            "C:\\level.col"};
    for (const char* path : paths)
    {
        SCOPED_TRACE(path);
        // A collision file is taken up only when the name was empty before the read, so it is
        // emptied for each path to make every pass count as a first read.
        level->commonFile = String();
        ScopedReportCapture reports;
        Read(WithCollision(path));
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "leaves the data root"));
        // The refused path is not kept, so a later read with a valid path still counts as the
        // first.
        EXPECT_TRUE(level->commonFile.IsEmpty());
        EXPECT_EQ(level->collisionMesh, nullptr);
    }
}

// Needs no level or fixture, because the check works on the path string alone.
TEST(LevelDataPathTest, OnlyRelativePathsWithoutParentPartsStayInside)
{
    EXPECT_TRUE(LevelDataPath::IsInsideDataRoot("Data/Wii/level.col"));
    // Only a whole part equal to ".." counts as a parent part. "..x" is an ordinary name, so a
    // plain search for two dots would refuse too much.
    EXPECT_TRUE(LevelDataPath::IsInsideDataRoot("Data/..x/level.col"));
    EXPECT_TRUE(LevelDataPath::IsInsideDataRoot(""));
    EXPECT_FALSE(LevelDataPath::IsInsideDataRoot("Data/../../level.col"));
    EXPECT_FALSE(LevelDataPath::IsInsideDataRoot(".."));
    // A leading backslash counts as absolute just as a slash does, and below, a device prefix with
    // a colon is refused like a drive letter.
    EXPECT_FALSE(LevelDataPath::IsInsideDataRoot("\\level.col"));
    EXPECT_FALSE(LevelDataPath::IsInsideDataRoot("dvd:level.col"));
}

TEST_F(LevelSettingsTest, SaveDataKeepTheSectorIndicatorAndTheFog)
{
    level->SetSectorIndicator(Vector3(3.0f, 4.0f, 5.0f));
    level->useFog = true;
    level->fogModeWii = RenderStates::FOGMODE_EXP;
    level->fogEndFader.FadeTo(100.0f, 2.0f);
    level->fogColorWii = Color(0.25f, 0.5f, 0.75f, 0.125f);
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        level->SerializeSaveData(&writer, level->GetName());
    }
    // Writing also copies the current sector indicator into the save game field.
    EXPECT_EQ(level->saveGameSectorIndicator, Vector3(3.0f, 4.0f, 5.0f));
    // The save file's layout: the fog in its own group named "Unknown".
    EXPECT_NE(file.text.find("[Fog] \"Unknown\"\n{\n\"Use fog\" "), std::string::npos) << file.text;
    EXPECT_NE(file.text.find("\"SectorIndicator\" 3.000000 4.000000 5.000000\n"), std::string::npos)
        << file.text;

    // These four values are changed after saving, so the checks on them below pass only if the
    // read restores them.
    level->SetSectorIndicator(Vector3::ZERO);
    level->useFog = false;
    level->fogModeWii = RenderStates::FOGMODE_LINEAR;
    level->fogColorWii = Color::WHITE;
    // The same file object is read back, so its position returns to the start of the text.
    file.pos = 0;
    {
        // SerializeSaveData serves both directions; the serializer's flag decides whether it
        // writes the fields or fills them.
        AsciiSerializer reader(&file, false);
        level->SerializeSaveData(&reader, level->GetName());
    }
    EXPECT_EQ(level->sectorIndicator, Vector3(3.0f, 4.0f, 5.0f));
    EXPECT_TRUE(level->positionChanged);
    EXPECT_TRUE(level->useFog);
    EXPECT_EQ(level->fogModeWii, RenderStates::FOGMODE_EXP);
    EXPECT_FLOAT_EQ(level->fogEndFader.GetRequestedValue(), 100.0f);
    EXPECT_EQ(level->fogColorWii, Color(0.25f, 0.5f, 0.75f, 0.125f));
}

} // namespace
