/*
 * Tests the tuning tables EnemySettings holds: how they are made and released, how they are looked
 * up by enemy type, and how they pass through a serializer. The same Serialize call works both
 * ways, depending on what it is given: a RecordingSerializer keeps a list of the calls, an
 * AsciiSerializer built with true writes text, and one built with false reads it back.
 * DescribeChangedValues then lists the class values that differ from their type's defaults, which
 * lets a test check at once that nothing else moved.
 */
#include "tests/Game/Enemy/EnemyTestSupport.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <string>

using SerializationTest::StringFile;

namespace
{

class EnemySettingsTest : public ::testing::Test
{
protected:
    // The framework builds a new fixture for each test, so values changed in one test do not reach
    // the next.
    void SetUp() override { settings.OneTimeInit(); }

    // The text the settings write, with one value of one type's block replaced.
    static std::string Replace(std::string text, const std::string& block, const std::string& from,
                               const std::string& to)
    {
        // The quotes are part of the search, so "Wallboss" does not stop at "Wallboss 2". The
        // value is then looked for from the block's name onward, which passes over the same key in
        // earlier blocks. It is the first match after the name, so the block must really contain
        // it. If either search fails the text comes back unchanged, and the checks on the values
        // read from it will show that.
        const size_t start = text.find("\"" + block + "\"");
        const size_t at = text.find(from, start);
        if (start == std::string::npos || at == std::string::npos)
            return text;
        return text.replace(at, from.size(), to);
    }

    EnemySettings settings;
};

TEST_F(EnemySettingsTest, TheSettingsHoldEveryObjectAfterAPopupHint)
{
    RecordingSerializer keys;
    settings.Serialize(&keys, "Enemy|Enemy Settings");
    // The expected list is the section, a hint and a key for each of the 20 objects, and the end:
    // 1 + 40 + 1 = 42 calls. Order counts, since the whole vectors are compared.
    std::vector<std::string> expected = {"section EnemySettings Enemy|Enemy Settings"};
    for (const char* object : {"Global Parameters", "Farmer 1", "Farmer 2", "Farmer 3", "Farmer 4", "Monk 1",
                               "Monk 2", "Monk 3", "Climber 1", "Climber 2", "Climber 3", "Wallboss", "Wallboss 2",
                               "Shadowboss", "Passboss", "Campboss", "Summitboss", "Sexton", "Climber1 Params",
                               "Climber2 Params"})
    {
        expected.push_back("hint popup");
        expected.push_back(std::string("key ") + object);
    }
    expected.push_back("end");
    EXPECT_EQ(keys.calls, expected);
}

TEST_F(EnemySettingsTest, ClimberSetsAndTypesOfCharacters)
{
    EXPECT_NE(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER1), nullptr);
    EXPECT_NE(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER2), nullptr);
    EXPECT_NE(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER1),
              settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER2));
    // Only the first two climber types have a set of their own. A third climber or a farmer gets
    // null, so callers must check the result.
    EXPECT_EQ(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER3), nullptr);
    EXPECT_EQ(settings.GetClimberParameters(EnemySettings::ENEMY_FARMER1), nullptr);

    // Several character numbers can share one enemy type: 1 and 29 are both ENEMY_MONK1, while 4,
    // 9 and 28 are all ENEMY_FARMER1. Numbers without an enemy type, including negative ones, give
    // ENEMY_UNKNOWN and not an error.
    const std::pair<int, EnemySettings::EnemyType> cases[] = {
        {1, EnemySettings::ENEMY_MONK1},      {29, EnemySettings::ENEMY_MONK1},
        {2, EnemySettings::ENEMY_MONK2},      {3, EnemySettings::ENEMY_MONK3},
        {8, EnemySettings::ENEMY_CLIMBER2},   {10, EnemySettings::ENEMY_WALLBOSS},
        {13, EnemySettings::ENEMY_CAMPBOSS},  {14, EnemySettings::ENEMY_SUMMITBOSS},
        {23, EnemySettings::ENEMY_UNKNOWN},   {25, EnemySettings::ENEMY_UNKNOWN},
        {27, EnemySettings::ENEMY_UNKNOWN},
        {4, EnemySettings::ENEMY_FARMER1},    {9, EnemySettings::ENEMY_FARMER1},
        {28, EnemySettings::ENEMY_FARMER1},   {5, EnemySettings::ENEMY_FARMER2},
        {6, EnemySettings::ENEMY_FARMER3},    {7, EnemySettings::ENEMY_CLIMBER1},
        {24, EnemySettings::ENEMY_WALLBOSS2}, {11, EnemySettings::ENEMY_PASSBOSS},
        {12, EnemySettings::ENEMY_SHADOWBOSS}, {30, EnemySettings::ENEMY_SEXTON},
        {0, EnemySettings::ENEMY_UNKNOWN},    {-1, EnemySettings::ENEMY_UNKNOWN},
        {31, EnemySettings::ENEMY_UNKNOWN},   {15, EnemySettings::ENEMY_UNKNOWN},
    };
    for (const auto& [character, type] : cases)
        EXPECT_EQ(EnemySettings::GetEnemyTypeForCharacterType(character), type) << character;
}

TEST_F(EnemySettingsTest, ASecondInitKeepsTheTablesAndTheExitLetsGoOfEveryOne)
{
    // The addresses are kept to show that a second init leaves the same objects in place, so
    // pointers taken earlier remain good.
    const EnemyGlobalParameters* global = settings.GetGlobalParameters();
    const EnemyClassParameters* monk = settings.GetClassParameters(EnemySettings::ENEMY_MONK2);
    const ClimberParameters* climber = settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER1);
    // A value unlike the default tells a kept table from one refilled in place, which would have
    // the same address but lose the 4.25.
    settings.GetClassParameters(EnemySettings::ENEMY_MONK2)->SetValue(PARAM_LIFE, 4.25f);
    settings.OneTimeInit();
    EXPECT_EQ(settings.GetGlobalParameters(), global);
    EXPECT_EQ(settings.GetClassParameters(EnemySettings::ENEMY_MONK2), monk);
    EXPECT_EQ(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER1), climber);
    EXPECT_FLOAT_EQ(monk->GetFloat(PARAM_LIFE), 4.25f) << "kept, not made anew";

    settings.OneTimeExit();
    EXPECT_EQ(settings.GetGlobalParameters(), nullptr);
    EXPECT_EQ(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER1), nullptr);
    EXPECT_EQ(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER2), nullptr);
    // The loop includes ENEMY_UNKNOWN itself, because that type has a table too, and it must go
    // with the others.
    for (int type = 0; type <= EnemySettings::ENEMY_UNKNOWN; ++type)
        EXPECT_EQ(settings.GetClassParameters(static_cast<EnemySettings::EnemyType>(type)), nullptr) << type;
    // Nothing to write without the tables: the section stays empty.
    RecordingSerializer keys;
    settings.Serialize(&keys, "Enemy|Enemy Settings");
    EXPECT_EQ(keys.calls, (std::vector<std::string>{"section EnemySettings Enemy|Enemy Settings", "end"}));

    settings.OneTimeInit();
    ASSERT_NE(settings.GetClassParameters(EnemySettings::ENEMY_MONK2), nullptr);
    // A table filled directly for the type supplies the expected default. The 4.25 set before the
    // exit must not come back with the new tables.
    EnemyClassParameters fresh;
    fresh.InitializeValuesForType(EnemySettings::ENEMY_MONK2);
    EXPECT_FLOAT_EQ(settings.GetClassParameters(EnemySettings::ENEMY_MONK2)->GetFloat(PARAM_LIFE),
                    fresh.GetFloat(PARAM_LIFE));
    EXPECT_NE(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER1), nullptr);
}

TEST_F(EnemySettingsTest, AnEnemyOfNoEnemyTypeGetsATableOfTheDefaults)
{
    for (EnemySettings::EnemyType type : {EnemySettings::ENEMY_COUNT, EnemySettings::ENEMY_UNKNOWN})
    {
        // After init, even these two values yield a table and not null, and it is never one that
        // belongs to a real enemy type, so changing it cannot alter theirs.
        const EnemyClassParameters* table = settings.GetClassParameters(type);
        ASSERT_NE(table, nullptr);
        EXPECT_FLOAT_EQ(table->GetFloat(PARAM_LIFE), 1.9f);
        EXPECT_FLOAT_EQ(table->GetFloat(PARAM_SENSE_CYLINDER_HEIGHT), 2.3f);
        for (int other = 0; other < EnemySettings::ENEMY_COUNT; ++other)
            EXPECT_NE(table, settings.GetClassParameters(static_cast<EnemySettings::EnemyType>(other)));
    }
    SphereEnemy enemy; // character type 0: the player's, no enemy
    enemy.type = EnemySettings::GetEnemyTypeForCharacterType(0);
    // The overload taking an enemy goes by the enemy's type field, so changing that field is
    // enough to change the table it gets.
    EXPECT_EQ(settings.GetClassParameters(&enemy), settings.GetClassParameters(EnemySettings::ENEMY_UNKNOWN));
    enemy.type = EnemySettings::ENEMY_MONK3;
    EXPECT_EQ(settings.GetClassParameters(&enemy), settings.GetClassParameters(EnemySettings::ENEMY_MONK3));
}

TEST_F(EnemySettingsTest, AFileChangesKeyedValuesOnlyAndKeepsWhatItLacks)
{
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        settings.Serialize(&writer, "Enemy|Enemy Settings");
    }
    // Nothing differs from the defaults before the file is read, so whatever is listed at the end
    // came from the edited text.
    EXPECT_EQ(settings.DescribeChangedValues(), "");

    // The search text includes the old value as written, with six decimals. If that default
    // changes, this string must change with it, or the replacement does nothing.
    std::string text = Replace(written.text, "Monk 1", "\"life energy\" 1.900000", "\"life energy\" 2.500000");
    text = Replace(text, "Climber2 Params", "\"Enemy1 do grabber chance\" 0.400000",
                   "\"Enemy1 do grabber chance\" 0.900000");
    // Keys a file cannot have: the unkeyed slots of the passboss.
    text = Replace(text, "Passboss", "\"Turn angle per second\"", "\"teleport start y offset\" 3\n\"Turn angle per second\"");
    // A block without most of its keys: the rest stays.
    const size_t sexton = text.find("\"Sexton\"");
    // Finds the block's name, then its parameter section, then the opening brace. The first
    // closing brace after that ends the section, which holds as long as no braces are nested
    // inside.
    const size_t parameters = text.find("{", text.find("[Parameters]", sexton));
    const size_t end = text.find("}", parameters);
    // Both braces stay. With the opening one at 100 and the closing one at 130, the 29 characters
    // from 101 to 129 are replaced.
    text.replace(parameters + 1, end - parameters - 1, "\n\"hold damage\" 0.75\n");

    StringFile file(text);
    AsciiSerializer reader(&file, false);
    // Reads into the same object that wrote the text, so a key missing from the file leaves the
    // value already there.
    settings.Serialize(&reader, "Enemy|Enemy Settings");

    EXPECT_FLOAT_EQ(settings.GetClassParameters(EnemySettings::ENEMY_MONK1)->GetFloat(PARAM_LIFE), 2.5f);
    EXPECT_FLOAT_EQ(settings.GetClassParameters(EnemySettings::ENEMY_MONK2)->GetFloat(PARAM_LIFE), 1.9f);
    // Slot 0 is the grabber chance edited above. The other climber's set still has 0.4, so the two
    // do not share values.
    EXPECT_FLOAT_EQ(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER2)->GetFloat(0), 0.9f);
    EXPECT_FLOAT_EQ(settings.GetClimberParameters(EnemySettings::ENEMY_CLIMBER1)->GetFloat(0), 0.4f);
    const EnemyClassParameters* pass = settings.GetClassParameters(EnemySettings::ENEMY_PASSBOSS);
    // The 3 given in the file is ignored, because this slot has no key to be read by. It keeps its
    // -7.3.
    EXPECT_FLOAT_EQ(pass->GetFloat(PARAM_TELEPORT_START_Y_OFFSET), -7.3f);
    EXPECT_FLOAT_EQ(pass->GetFloat(PARAM_SENSE_CYLINDER_RADIUS), 1.5f);
    const EnemyClassParameters* sextonTable = settings.GetClassParameters(EnemySettings::ENEMY_SEXTON);
    EXPECT_FLOAT_EQ(sextonTable->GetFloat(PARAM_HOLD_DAMAGE), 0.75f);
    EXPECT_FLOAT_EQ(sextonTable->GetFloat(PARAM_HOLD_START_DISTANCE), 4.0f);
    EXPECT_FLOAT_EQ(sextonTable->GetFloat(PARAM_SENSE_CYLINDER_YOFFSET), 0.1f);

    // The climber's 0.9 is not listed although it was read, so the description covers the class
    // tables and not the climber sets. Values appear in short form, 2.5 and not 2.500000.
    EXPECT_EQ(settings.DescribeChangedValues(), "Monk 1: \"life energy\" 2.5\nSexton: \"hold damage\" 0.75\n");
}

TEST_F(EnemySettingsTest, TheListOfChangesNamesEveryKindOfValueFromTheFirstTypeOn)
{
    settings.GetClassParameters(EnemySettings::ENEMY_FARMER1)->SetValue(PARAM_TILT_PLAYER_CAM, true);
    // Set after the tilt flag but listed before it: the list follows the order of the table, not
    // the order of the changes. The three calls cover a bool, an int and a float.
    settings.GetClassParameters(EnemySettings::ENEMY_FARMER1)->SetValue(PARAM_FARMER_MELEE_ATTACK_COUNT, 5);
    settings.GetClassParameters(EnemySettings::ENEMY_CAMPBOSS)->SetValue(PARAM_SOLID_DISTANCE, 6.75f);
    EXPECT_EQ(settings.DescribeChangedValues(),
              "Farmer 1: \"farmer melee attack count\" 5\nFarmer 1: \"tilt player cam for enemy\" true\n"
              "Campboss: \"solid distance\" 6.75\n");
}

TEST_F(EnemySettingsTest, AWrittenFileReadBackKeepsTheValuesOfEachType)
{
    StringFile file;
    {
        AsciiSerializer writer(&file, true);
        settings.Serialize(&writer, "Enemy|Enemy Settings");
    }
    EnemySettings read;
    read.OneTimeInit();
    // The same file object was just written to, so its position goes back to the start before
    // reading.
    file.pos = 0;
    AsciiSerializer reader(&file, false);
    read.Serialize(&reader, "Enemy|Enemy Settings");
    EXPECT_FLOAT_EQ(read.GetClassParameters(EnemySettings::ENEMY_MONK1)->GetFloat(PARAM_HOLD_START_DISTANCE), 4.0f);
    EXPECT_FLOAT_EQ(read.GetClassParameters(EnemySettings::ENEMY_SHADOWBOSS)->GetFloat(PARAM_TURN_ANGLE_PER_SECOND),
                    120.0f);
    EXPECT_TRUE(read.GetClassParameters(EnemySettings::ENEMY_SUMMITBOSS)->GetBool(PARAM_TILT_PLAYER_CAM));
    EXPECT_FLOAT_EQ(read.GetClassParameters(EnemySettings::ENEMY_CAMPBOSS)->GetFloat(PARAM_TILT_PLAYER_CAM_MAXANGLE),
                    10.0f);
    // The values have been through decimal text and must still count as equal to the defaults,
    // without rounding showing up as a change.
    EXPECT_EQ(read.DescribeChangedValues(), "");
}

} // namespace
