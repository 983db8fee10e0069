// An enemy's own parameter table, the presets store and the link between
// them: which values an enemy reads, what reaches a file, how presets are
// named and how a renamed preset keeps its users.
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyParametersPresets.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Util/PresetParameters.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using SerializationTest::StringFile;

namespace
{

class EnemyParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.DeletePresets();
        store.presetInstances.clear();
    }
    void TearDown() override
    {
        store.DeletePresets();
        store.presetInstances.clear();
        store.currentPresets = "";
    }

    // A preset whose move distance and passive flag differ from the defaults.
    PresetParameters* AddPreset(const char* name, float maxMove)
    {
        EnemyParameters source(nullptr);
        source.SetValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, maxMove);
        source.CopyDynamicToStartValues();
        auto* preset = new PresetParameters(String(name), source);
        store.presets.push_back(preset);
        return preset;
    }

    template <class T> static std::string Write(T& object, const char* name)
    {
        StringFile file;
        AsciiSerializer writer(&file, true);
        object.Serialize(&writer, name);
        return file.text;
    }
    template <class T> static void Read(T& object, const char* name, const std::string& text)
    {
        StringFile file(text);
        AsciiSerializer reader(&file, false);
        object.Serialize(&reader, name);
    }

    EnemyParametersPresets& store = EnemyParametersPresets::Instance();
};

TEST_F(EnemyParametersTest, TheTableStartsWithItsDefaults)
{
    const EnemyParameters table(nullptr);
    EXPECT_TRUE(table.GetBool(ENEMY_PARAM_START_ON_ORIGIN));
    EXPECT_FALSE(table.GetBool(ENEMY_PARAM_PASSIVE_BEHAVIOUR));
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_RANDOM_APPEAR_DURATION), 2.0f);
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 9.0f);
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_AWARENESS_DISTANCE), 8.0f);
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_TELEPORT_MIN_DISTANCE), 4.5f);
    EXPECT_TRUE(table.GetBool(ENEMY_PARAM_ENABLE_MOVEMENT));
    EXPECT_FLOAT_EQ(table.GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR), 100000.0f);
    EXPECT_EQ(table.GetInt(ENEMY_PARAM_SUMMIT_STUCK_LOOP), 2);
    EXPECT_EQ(table.GetDataType(ENEMY_PARAM_TELEPORT_TO_ORIGIN), Parameters::TYPE_BOOL);
    EXPECT_EQ(table.FindParameterByName("pause enemy, no update, not rendered"), ENEMY_PARAM_PAUSE);
    EXPECT_EQ(table.GetDataType(29), Parameters::TYPE_UNKNOWN);
}

TEST_F(EnemyParametersTest, RuntimeSlotsNeverReachAFile)
{
    EnemyParametersWithPresets own(new EnemyParameters(nullptr), nullptr);
    // Values no named slot holds, so that the text shows whether they were written.
    for (int slot : {12, 21, 22, 23, 24, 25})
        own.parameters->SetValue(slot, 4321.0f + static_cast<float>(slot));
    own.parameters->SetValue(ENEMY_PARAM_TELEPORT_TO_ORIGIN, true);
    own.parameters->CopyDynamicToStartValues();
    store.presets.push_back(new PresetParameters(String("Copy"), *own.parameters));
    for (const std::string& text : {Write(own, "Enemy"), Write(store, "Enemyparameter Presets")})
    {
        SCOPED_TRACE(text);
        EXPECT_NE(text.find("\"Max move Distance\" 9"), std::string::npos);
        EXPECT_EQ(text.find("43"), std::string::npos);
    }
    RecordingSerializer keys;
    own.Serialize(&keys, "Enemy");
    const std::vector<std::string> written = keys.Keys();
    ASSERT_EQ(written.size(), 23u); // "Use Presets" and the 22 named slots
    EXPECT_EQ(written.front(), "Use Presets");
    EXPECT_EQ(written[1], "Start on origin");
    EXPECT_EQ(written.back(), "no teleport on first appear");
}

TEST_F(EnemyParametersTest, OnlyAnExistingPresetNameTakesThePresetsValues)
{
    AddPreset("Guard", 5.0f);
    struct Case
    {
        const char* use;
        float maxMove;
    };
    const Case cases[] = {{"", 3.0f}, {"none", 3.0f}, {"Missing", 3.0f}, {"Guard", 5.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.use);
        const std::string text =
            std::string("[ParameterPresets] \"Enemy\"\n{\n\"Use Presets\" \"") + c.use +
            "\"\n[EnemyParameters] \"EnemyParameters\"\n{\n[Parameters] \"EnemyParameters\"\n"
            "{\n\"Max move Distance\" 3\n}\n}\n}\n";
        EnemyParametersWithPresets instance(new EnemyParameters(nullptr), nullptr);
        Read(instance, "Enemy", text);
        EXPECT_FLOAT_EQ(instance.parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), c.maxMove);
        EXPECT_STREQ(instance.usePresetName.c_str(), c.use);
    }
}

TEST_F(EnemyParametersTest, AnInstanceLeavesTheStoreWhenDeleted)
{
    auto instance = std::make_unique<EnemyParametersWithPresets>(new EnemyParameters(nullptr), nullptr);
    EnemyParametersWithPresets other(new EnemyParameters(nullptr), nullptr);
    store.RegisterInstance(nullptr, instance.get());
    store.RegisterInstance(nullptr, &other);
    instance.reset();
    ASSERT_EQ(store.presetInstances.size(), 1u);
    EXPECT_EQ(store.presetInstances[0].second, &other);
}

TEST_F(EnemyParametersTest, RenamingAPresetKeepsItsUsersAndGivesThemItsValues)
{
    PresetParameters* preset = AddPreset("Guard", 5.0f);
    EnemyParametersWithPresets user(new EnemyParameters(nullptr), nullptr);
    EnemyParametersWithPresets stranger(new EnemyParameters(nullptr), nullptr);
    user.usePresetName = "Guard";
    stranger.usePresetName = "Other";
    store.RegisterInstance(nullptr, &user);
    store.RegisterInstance(nullptr, &stranger);

    StringFile file(
        "[Preset Parameters] \"Unknown\"\n{\n\"Preset Name\" \"Sentry\"\n\"Max move Distance\" 6\n}\n");
    AsciiSerializer reader(&file, false);
    preset->Serialize(&reader, "ignored", false);
    store.UpdatePresetInstances(preset, String("Guard"));

    EXPECT_STREQ(user.usePresetName.c_str(), "Sentry");
    float start = 0.0f;
    user.parameters->GetStartValue(ENEMY_PARAM_MAX_MOVE_DISTANCE, &start, sizeof(start));
    EXPECT_FLOAT_EQ(start, 6.0f);
    EXPECT_STREQ(stranger.usePresetName.c_str(), "Other");
    EXPECT_FLOAT_EQ(stranger.parameters->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 9.0f);
}

TEST_F(EnemyParametersTest, ANewSetTakesTheFirstNumberNoPresetHasInAnyCase)
{
    AddPreset("new set 1", 9.0f);
    AddPreset("NEW SET 3", 9.0f);
    EXPECT_TRUE(EnemyParametersPresets::OnCreateNewSet(&store, 0));
    EXPECT_TRUE(EnemyParametersPresets::OnCreateNewSet(&store, 0));
    ASSERT_EQ(store.GetPresetsCount(), 4);
    EXPECT_STREQ(store.GetPresets(2)->GetPresetName().c_str(), "New Set 2");
    EXPECT_STREQ(store.GetPresets(3)->GetPresetName().c_str(), "New Set 4");
    EXPECT_FLOAT_EQ(store.GetPresets(3)->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 9.0f);
    EXPECT_EQ(store.GetPresets(4), nullptr);
    EXPECT_EQ(store.GetPresets(-1), nullptr);
}

TEST_F(EnemyParametersTest, PresetsRoundTripAndEachSetIsReadAnew)
{
    AddPreset("Guard", 5.0f);
    AddPreset("Scout", 12.0f);
    const std::string text = Write(store, "Enemyparameter Presets");
    Read(store, "Enemyparameter Presets", text);
    ASSERT_EQ(store.GetPresetsCount(), 2);
    EXPECT_STREQ(store.GetPresets(0)->GetPresetName().c_str(), "Guard");
    EXPECT_FLOAT_EQ(store.GetPresets(String("Scout"))->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 12.0f);
    EXPECT_FLOAT_EQ(store.GetPresets(String("Guard"))->GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE), 5.0f);
    EXPECT_EQ(store.GetPresets(String("guard")), nullptr);
}

TEST_F(EnemyParametersTest, AnImpossiblePresetsCountIsRefusedAndThePresetsKept)
{
    AddPreset("Guard", 5.0f);
    for (const char* count : {"257", "-1", "2000000000"})
    {
        SCOPED_TRACE(count);
        ScopedReportCapture reports;
        Read(store, "P",
             std::string("[EnemyParametersPresets] \"P\"\n{\n\"Presets Count\" ") + count +
                 "\n[Preset Parameters] \"Unknown\"\n{\n\"Preset Name\" \"Intruder\"\n}\n}\n");
        EXPECT_TRUE(reports.Contains(ReportLevel::Error, "Presets Count"));
        ASSERT_EQ(store.GetPresetsCount(), 1);
        EXPECT_STREQ(store.GetPresets(0)->GetPresetName().c_str(), "Guard");
    }
    Read(store, "P", "[EnemyParametersPresets] \"P\"\n{\n\"Presets Count\" 256\n}\n");
    EXPECT_EQ(store.GetPresetsCount(), 256);
    EXPECT_STREQ(store.GetPresets(255)->GetPresetName().c_str(), "unnamed");
}

} // namespace
