#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Random.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using SerializationTest::StringFile;

namespace
{

struct ExpectedRow
{
    int slot;
    const char* key; // null: no key, not serialized
    Parameters::DataType type;
    float value;
};

TEST(EnemyClassParameters, TheTableHoldsSlotsZeroTo134ButTheHoldReloadTime)
{
    EnemyClassParameters table;
    const ExpectedRow rows[] = {
        {0, "Turn angle per second", Parameters::TYPE_FLOAT, 70.0f},
        {1, "Fade timer", Parameters::TYPE_FLOAT, 0.3f},
        {15, "spell interrupted time", Parameters::TYPE_FLOAT, 2.0f},
        {16, nullptr, Parameters::TYPE_FLOAT, 0.0f},
        {17, nullptr, Parameters::TYPE_FLOAT, 2.3f},
        {18, nullptr, Parameters::TYPE_FLOAT, 0.3f},
        {20, "life energy", Parameters::TYPE_FLOAT, 1.9f},
        {45, "hold powerbar(TM) start value", Parameters::TYPE_FLOAT, 0.5f},
        {47, "hold start distance", Parameters::TYPE_FLOAT, 1.9f},
        {49, "hold wiggle off time", Parameters::TYPE_FLOAT, 2.0f},
        {72, "appear wait timer inner", Parameters::TYPE_FLOAT, 2.0f},
        {73, nullptr, Parameters::TYPE_FLOAT, 0.0f},
        {74, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {75, nullptr, Parameters::TYPE_FLOAT, 0.5f},
        {76, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {77, "farmer melee attack count", Parameters::TYPE_INT, 2.0f},
        {80, "monk driveby attack count", Parameters::TYPE_INT, 1.0f},
        {97, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {111, "strafe speed for min distance to center", Parameters::TYPE_FLOAT, 2.0f},
        {130, "tilt player cam for enemy reset", Parameters::TYPE_BOOL, 0.0f},
        {132, "tilt player cam max angle", Parameters::TYPE_FLOAT, 20.0f},
        {133, "invisible enemy walkthrough damage", Parameters::TYPE_FLOAT, 0.05f},
        {134, "invisible enemy damage cooldown", Parameters::TYPE_FLOAT, 3.0f},
    };
    for (const ExpectedRow& row : rows)
    {
        SCOPED_TRACE(row.slot);
        ASSERT_EQ(table.GetDataType(row.slot), row.type);
        if (row.key == nullptr)
        {
            EXPECT_EQ(table.GetName(row.slot), nullptr);
            EXPECT_FALSE(table.IsSerializable(row.slot));
        }
        else
        {
            EXPECT_STREQ(table.GetName(row.slot), row.key);
            EXPECT_TRUE(table.IsSerializable(row.slot));
            // The key is the interned copy all tables share.
            EXPECT_EQ(table.GetName(row.slot), Parameters::CheckStringDatabase(row.key));
        }
        if (row.type == Parameters::TYPE_FLOAT)
            EXPECT_FLOAT_EQ(table.GetFloat(row.slot, -1.0f), row.value);
        else if (row.type == Parameters::TYPE_INT)
            EXPECT_EQ(table.GetInt(row.slot, -1), static_cast<int>(row.value));
        else
            EXPECT_EQ(table.GetBool(row.slot, true), row.value != 0.0f);
    }

    // Every slot up to 134 has an entry but 48; the nine unkeyed ones are the only nameless.
    std::set<int> unkeyed;
    std::set<std::string> keys;
    for (int slot = 0; slot < EnemyClassParameters::TABLE_SIZE; ++slot)
    {
        const bool used = slot < PARAM_CLASS_COUNT && slot != PARAM_HOLD_RELOAD_TIME;
        EXPECT_EQ(table.GetDataType(slot) != Parameters::TYPE_UNKNOWN, used) << slot;
        if (!used)
            continue;
        if (table.GetName(slot) == nullptr)
            unkeyed.insert(slot);
        else
            EXPECT_TRUE(keys.insert(table.GetName(slot)).second) << "key twice: " << table.GetName(slot);
    }
    EXPECT_EQ(unkeyed, (std::set<int>{16, 17, 18, 73, 74, 75, 76, 97}));
    EXPECT_EQ(keys.size(), 126u);
    EXPECT_EQ(table.numSymbols, 2);
    EXPECT_EQ(table.highestSymbol, 3);
    EXPECT_EQ(table.lastRandomSymbolStringIndex, -1);
}

TEST(EnemyClassParameters, TypesSetTheirOwnValues)
{
    auto make = [](int type)
    {
        auto* table = new EnemyClassParameters();
        table->InitializeValuesForType(type);
        return std::unique_ptr<EnemyClassParameters>(table);
    };
    for (int type = 0; type <= EnemySettings::ENEMY_UNKNOWN + 2; ++type)
    {
        SCOPED_TRACE(type);
        const auto table = make(type);
        EXPECT_FLOAT_EQ(table->GetFloat(PARAM_TELEPORT_START_Y_OFFSET),
                        type == EnemySettings::ENEMY_PASSBOSS ? -7.3f : 0.0f);
    }
    const auto monk = make(EnemySettings::ENEMY_MONK2);
    EXPECT_FLOAT_EQ(monk->GetFloat(PARAM_HOLD_START_DISTANCE), 4.0f);
    EXPECT_FLOAT_EQ(monk->GetFloat(PARAM_SENSE_CYLINDER_YOFFSET), 0.1f);
    EXPECT_FLOAT_EQ(make(EnemySettings::ENEMY_SEXTON)->GetFloat(PARAM_HOLD_START_DISTANCE), 4.0f);
    const auto climber = make(EnemySettings::ENEMY_CLIMBER3);
    EXPECT_FLOAT_EQ(climber->GetFloat(PARAM_SENSE_CYLINDER_HEIGHT), 2.4f);
    EXPECT_FLOAT_EQ(climber->GetFloat(PARAM_MOVE_IN_AIR_MAXTIME), 1.0f);
    EXPECT_TRUE(make(EnemySettings::ENEMY_FARMER4)->GetBool(PARAM_IS_PHYSICAL));
    EXPECT_FALSE(monk->GetBool(PARAM_IS_PHYSICAL));
    EXPECT_FLOAT_EQ(make(EnemySettings::ENEMY_SHADOWBOSS)->GetFloat(PARAM_TURN_ANGLE_PER_SECOND), 120.0f);

    const auto summit = make(EnemySettings::ENEMY_SUMMITBOSS);
    EXPECT_TRUE(summit->GetBool(PARAM_TILT_PLAYER_CAM));
    EXPECT_TRUE(summit->GetBool(PARAM_TILT_PLAYER_CAM_RESET));
    EXPECT_FLOAT_EQ(summit->GetFloat(PARAM_TILT_PLAYER_CAM_MAXANGLE), 20.0f);
    const auto camp = make(EnemySettings::ENEMY_CAMPBOSS);
    EXPECT_FALSE(camp->GetBool(PARAM_TILT_PLAYER_CAM));
    EXPECT_FLOAT_EQ(camp->GetFloat(PARAM_TILT_PLAYER_CAM_MAXANGLE), 10.0f);
    EXPECT_TRUE(make(EnemySettings::ENEMY_WALLBOSS2)->GetBool(PARAM_DRIVEBY_INVULNERABLE));

    // Types from ENEMY_COUNT on leave every slot as made.
    const auto fresh = make(-1);
    for (int type : {int(EnemySettings::ENEMY_COUNT), int(EnemySettings::ENEMY_UNKNOWN), 40})
    {
        const auto table = make(type);
        for (int slot = 0; slot < PARAM_CLASS_COUNT; ++slot)
        {
            EXPECT_EQ(table->GetFloat(slot), fresh->GetFloat(slot)) << type << " slot " << slot;
            EXPECT_EQ(table->GetInt(slot), fresh->GetInt(slot)) << type << " slot " << slot;
            EXPECT_EQ(table->GetBool(slot), fresh->GetBool(slot)) << type << " slot " << slot;
        }
    }
}

TEST(EnemyClassParameters, RandomSymbolStringsNeverRepeatTheLastIndex)
{
    Random::Seed(7);
    EnemyClassParameters table;
    for (int i = 0; i < EnemyClassParameters::SYMBOL_STRING_COUNT; ++i)
        table.symbolStrings[i] = String(std::string(1, static_cast<char>('a' + i)).c_str());
    std::string last;
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string drawn = table.GetRandomSymbolString();
        ASSERT_NE(drawn, last);
        EXPECT_EQ(std::string(1, static_cast<char>('a' + table.lastRandomSymbolStringIndex)), drawn);
        seen.insert(drawn);
        last = drawn;
    }
    EXPECT_EQ(seen.size(), 5u);

    EnemyClassParameters empty;
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(empty.GetRandomSymbolString(), "");
}

TEST(EnemyClassParameters, LayoutsOfTheFourObjects)
{
    {
        RecordingSerializer keys;
        EnemyClassParameters table;
        table.Serialize(&keys, "Farmer 1");
        ASSERT_GE(keys.calls.size(), 4u);
        EXPECT_EQ(keys.calls[0], "section EnemyClassParameters Farmer 1");
        EXPECT_EQ(keys.calls[1], "section Parameters Farmer 1");
        const std::vector<std::string> written = keys.Keys();
        ASSERT_EQ(written.size(), 126u + 7u);
        EXPECT_EQ(written.front(), "Turn angle per second");
        EXPECT_EQ(written[125], "invisible enemy damage cooldown");
        EXPECT_EQ(std::vector<std::string>(written.begin() + 126, written.end()),
                  (std::vector<std::string>{"SymbolCount", "Highest Symbol", "symbol0", "symbol1", "symbol2",
                                            "symbol3", "symbol4"}));
        EXPECT_EQ(keys.calls.back(), "end");
    }
    {
        RecordingSerializer keys;
        EnemyGlobalParameters global;
        global.Serialize(&keys, "Global Parameters");
        EXPECT_EQ(keys.calls, (std::vector<std::string>{
                                  "section EnemyGlobalParameters Global Parameters",
                                  "section Parameters Global Parameters", "key hit animation delay",
                                  "key symbols ripped animation delay", "key Minimum distance between enemies",
                                  "key Cos Angle of free path of active enemy", "key Evasion offset",
                                  "key finishing move freeze time", "end", "end"}));
        EXPECT_FLOAT_EQ(global.GetFloat(EnemyGlobalParameters::FINISHING_MOVE_FREEZE_TIME), 3.0f);
    }
    {
        RecordingSerializer keys;
        ClimberParameters climber;
        climber.Serialize(&keys, "Climber1 Params");
        EXPECT_EQ(keys.calls, (std::vector<std::string>{
                                  "section ClimberParameters Climber1 Params",
                                  "section Parameters Climber1 Params", "key Enemy1 do grabber chance",
                                  "key Enemy2 do grabber chance", "key Enemy3 do grabber chance",
                                  "key Enemy1 wait for attack time", "key Enemy2 wait for attack time",
                                  "key Enemy3 wait for attack time", "end", "end"}));
        EXPECT_FLOAT_EQ(climber.GetFloat(ClimberParameters::ENEMY3_WAIT_FOR_ATTACK_TIME), 1.5f);
    }
    {
        RecordingSerializer keys;
        EnemyDeathFxParameters death;
        death.Serialize(&keys, "Enemy Death");
        EXPECT_EQ(keys.calls,
                  (std::vector<std::string>{"section EnemyDeathFxParameters Enemy Death", "section Death Enemy Death",
                                            "key Gravity Max", "end", "section Redemption Enemy Death",
                                            "key crumble time", "key crumble gravity factor", "key disappear time",
                                            "key player attraction", "end", "end"}));
    }
}

TEST(EnemyClassParameters, DeathFxTimingsOutsideTheFileStayAsMade)
{
    EnemyDeathFxParameters death;
    StringFile file("[EnemyDeathFxParameters] \"Fx\"\n{\n[Death] \"Fx\"\n{\n\"Gravity Max\" 12.5\n}\n"
                    "[Redemption] \"Fx\"\n{\n\"crumble time\" 4\n\"player attraction\" 1\n}\n}\n\n");
    AsciiSerializer reader(&file, false);
    death.Serialize(&reader, "Fx");
    EXPECT_FLOAT_EQ(death.deathGravityMax, 12.5f);
    EXPECT_FLOAT_EQ(death.crumbleTime, 4.0f);
    EXPECT_FLOAT_EQ(death.playerAttraction, 1.0f);
    EXPECT_FLOAT_EQ(death.disappearTime, 2.0f);
    EXPECT_FLOAT_EQ(death.breachTime, 1.0f);
    EXPECT_FLOAT_EQ(death.glowTime, 0.5f);
    EXPECT_FLOAT_EQ(death.dissolveTime, 3.0f);
}

} // namespace
