/*
 * Checks the enemy parameter tables from three sides: the values they hold when built, the values
 * a given enemy type puts on top, and the text form they take when saved or loaded. The expected
 * numbers are written out in the tests, so changing a default, a slot or a key means changing the
 * matching row here. Type values are compared both with fixed numbers and with an untouched table,
 * which also catches a type that alters a slot it should leave alone. Layouts are read from a
 * recording serializer as a list of calls, and loading is tried with small settings texts. Each
 * test builds its own tables, and the random draw is seeded.
 */
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Math/Random.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <set>
#include <string>

using SerializationTest::StringFile;

namespace
{

// One expected slot of a freshly built table. Rows are filled by position, so the order of the
// four members has to match the braces in the list below.
struct ExpectedRow
{
    int slot;
    const char* key; // null: no key, not serialized
    Parameters::DataType type;
    // A single float stands in for all three data types: an int slot is compared after a cast, so
    // 2.0f means 2, and a bool slot counts as true when the number is not zero.
    float value;
};

// Goes through the table twice: first row by row against the written list, then slot by slot over
// the whole table size. The second pass finds entries that the list does not mention, which the
// first pass could not notice.
TEST(EnemyClassParameters, TheTableHoldsSlotsZeroTo134ButTheHoldReloadTime)
{
    EnemyClassParameters table;
    // The keys are compared letter for letter, odd spellings and capitals included, because the
    // same strings are the names under which the values are serialized. Slot 48 is skipped between
    // 47 and 49.
    const ExpectedRow rows[] = {
        {0, "Turn angle per second", Parameters::TYPE_FLOAT, 70.0f},
        {1, "Fade timer", Parameters::TYPE_FLOAT, 0.3f},
        {2, "stuntime onHit", Parameters::TYPE_FLOAT, 2.0f},
        {3, "stuntime on melee hit", Parameters::TYPE_FLOAT, 0.7f},
        {4, "stuntime on ranged hit", Parameters::TYPE_FLOAT, 0.7f},
        {5, "teleport in time", Parameters::TYPE_FLOAT, 0.7f},
        {6, "teleport out time", Parameters::TYPE_FLOAT, 0.7f},
        {7, "teleport rapid in time", Parameters::TYPE_FLOAT, 0.3f},
        {8, "teleport rapid out time", Parameters::TYPE_FLOAT, 0.3f},
        {9, "teleport wall in time", Parameters::TYPE_FLOAT, 0.7f},
        {10, "teleport wall out time", Parameters::TYPE_FLOAT, 0.7f},
        {11, "on destroyed retreat time", Parameters::TYPE_FLOAT, 2.0f},
        {12, "hook free triumph time", Parameters::TYPE_FLOAT, 2.0f},
        {13, "rip fail triumph time", Parameters::TYPE_FLOAT, 2.0f},
        {14, "head height", Parameters::TYPE_FLOAT, 1.7f},
        {15, "spell interrupted time", Parameters::TYPE_FLOAT, 2.0f},
        {16, nullptr, Parameters::TYPE_FLOAT, 0.0f},
        {17, nullptr, Parameters::TYPE_FLOAT, 2.3f},
        {18, nullptr, Parameters::TYPE_FLOAT, 0.3f},
        {19, "solid distance", Parameters::TYPE_FLOAT, 5.0f},
        {20, "life energy", Parameters::TYPE_FLOAT, 1.9f},
        {21, "symbol appear threshold", Parameters::TYPE_FLOAT, 1.0f},
        {22, "Teleport stay hidden min Time", Parameters::TYPE_FLOAT, 0.0f},
        {23, "Teleport stay hidden max Time", Parameters::TYPE_FLOAT, 0.0f},
        {24, "Teleport Enemy min Distance", Parameters::TYPE_FLOAT, 2.0f},
        {25, "Teleport Enemy max Distance", Parameters::TYPE_FLOAT, 5.0f},
        {26, "Passive teleport dist", Parameters::TYPE_FLOAT, 4.0f},
        {27, "attack zone min distance", Parameters::TYPE_FLOAT, 1.5f},
        {28, "attack zone max distance", Parameters::TYPE_FLOAT, 3.5f},
        {29, "attack zone min pause time", Parameters::TYPE_FLOAT, 1.5f},
        {30, "attack zone max pause time", Parameters::TYPE_FLOAT, 2.0f},
        {31, "attack zone chance to strafe", Parameters::TYPE_FLOAT, 0.3f},
        {32, "attack zone strafe time", Parameters::TYPE_FLOAT, 1.0f},
        {33, "animation speed", Parameters::TYPE_FLOAT, 1.0f},
        {34, "anim speed passive", Parameters::TYPE_FLOAT, 0.8f},
        {35, "speed while grabbed", Parameters::TYPE_FLOAT, 0.7f},
        {36, "speed change time", Parameters::TYPE_FLOAT, 0.5f},
        {37, "Player Move distance", Parameters::TYPE_FLOAT, 5.0f},
        {38, "Player Moveto action distance", Parameters::TYPE_FLOAT, 2.5f},
        {39, "Player Moveaway action distance", Parameters::TYPE_FLOAT, 4.5f},
        {40, "Damage taken to flee", Parameters::TYPE_FLOAT, 0.3f},
        {41, "Player damage until disappear", Parameters::TYPE_FLOAT, 0.5f},
        {42, "walk direct max offset angle", Parameters::TYPE_FLOAT, 20.0f},
        {43, "walk direct arcs per sec", Parameters::TYPE_FLOAT, 1.0f},
        {44, "hold prepare time", Parameters::TYPE_FLOAT, 1.5f},
        {45, "hold powerbar(TM) start value", Parameters::TYPE_FLOAT, 0.5f},
        {46, "hold strength", Parameters::TYPE_FLOAT, 0.2f},
        {47, "hold start distance", Parameters::TYPE_FLOAT, 1.9f},
        {49, "hold wiggle off time", Parameters::TYPE_FLOAT, 2.0f},
        {50, "hold damage", Parameters::TYPE_FLOAT, 0.25f},
        {51, "hold hit frequency", Parameters::TYPE_FLOAT, 1.0f},
        {52, "hold necessary distance", Parameters::TYPE_FLOAT, 0.8f},
        {53, "quickmelee range", Parameters::TYPE_FLOAT, 1.0f},
        {54, "quickmelee damage", Parameters::TYPE_FLOAT, 0.1f},
        {55, "quickmelee prehit time", Parameters::TYPE_FLOAT, 0.2f},
        {56, "quickmelee hit time", Parameters::TYPE_FLOAT, 0.4f},
        {57, "pl penetration hit distance", Parameters::TYPE_FLOAT, 0.4f},
        {58, "pl penetration damage", Parameters::TYPE_FLOAT, 0.3f},
        {59, "melee range", Parameters::TYPE_FLOAT, 2.0f},
        {60, "melee hit range", Parameters::TYPE_FLOAT, 1.5f},
        {61, "melee damage", Parameters::TYPE_FLOAT, 0.3f},
        {62, "melee prehit time", Parameters::TYPE_FLOAT, 1.0f},
        {63, "melee hit time", Parameters::TYPE_FLOAT, 0.5f},
        {64, "melee post time", Parameters::TYPE_FLOAT, 0.5f},
        {65, "melee missed time", Parameters::TYPE_FLOAT, 1.0f},
        {66, "melee damage from behind", Parameters::TYPE_FLOAT, 0.15f},
        {67, "melee necessary player distance", Parameters::TYPE_FLOAT, 0.8f},
        {68, "teleport attack distance", Parameters::TYPE_FLOAT, 2.5f},
        {69, "teleport attack stay hidden", Parameters::TYPE_FLOAT, 0.5f},
        {70, "appear wait radius inner", Parameters::TYPE_FLOAT, 1.0f},
        {71, "appear wait radius outer", Parameters::TYPE_FLOAT, 10.0f},
        {72, "appear wait timer inner", Parameters::TYPE_FLOAT, 2.0f},
        {73, nullptr, Parameters::TYPE_FLOAT, 0.0f},
        {74, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {75, nullptr, Parameters::TYPE_FLOAT, 0.5f},
        {76, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {77, "farmer melee attack count", Parameters::TYPE_INT, 2.0f},
        {78, "farmer hold attack count", Parameters::TYPE_INT, 1.0f},
        {79, "monk ranged attack count", Parameters::TYPE_INT, 1.0f},
        {80, "monk driveby attack count", Parameters::TYPE_INT, 1.0f},
        {81, "knockback gun", Parameters::TYPE_FLOAT, 1.0f},
        {82, "knockback rocket", Parameters::TYPE_FLOAT, 1.5f},
        {83, "knockback shotgun", Parameters::TYPE_FLOAT, 1.5f},
        {84, "ranged attack damage", Parameters::TYPE_FLOAT, 0.3f},
        {85, "ranged attack prepare time", Parameters::TYPE_FLOAT, 1.0f},
        {86, "ranged attack launch time", Parameters::TYPE_FLOAT, 1.0f},
        {87, "grabber damage", Parameters::TYPE_FLOAT, 0.3f},
        {88, "grabber prepare time", Parameters::TYPE_FLOAT, 0.5f},
        {89, "grabber launch distance", Parameters::TYPE_FLOAT, 10.0f},
        {90, "grabber pull time", Parameters::TYPE_FLOAT, 1.0f},
        {91, "grabber return time", Parameters::TYPE_FLOAT, 0.7f},
        {92, "driveby damage", Parameters::TYPE_FLOAT, 0.3f},
        {93, "driveby hit range", Parameters::TYPE_FLOAT, 0.7f},
        {94, "driveby prepare time", Parameters::TYPE_FLOAT, 1.0f},
        {95, "driveby over target distance", Parameters::TYPE_FLOAT, 3.0f},
        {96, "driveby finish time", Parameters::TYPE_FLOAT, 2.0f},
        {97, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {98, "push attack range", Parameters::TYPE_FLOAT, 5.0f},
        {99, "push attack damage", Parameters::TYPE_FLOAT, 0.2f},
        {100, "move ambience time", Parameters::TYPE_FLOAT, 3.0f},
        {101, "fly y velocity per second", Parameters::TYPE_FLOAT, 0.7f},
        {102, "fly y offset timer", Parameters::TYPE_FLOAT, 0.2f},
        {103, "strafe speed factor", Parameters::TYPE_FLOAT, 2.0f},
        {104, "strafe speed factor when far", Parameters::TYPE_FLOAT, 3.0f},
        {105, "strafe speed far distance", Parameters::TYPE_FLOAT, 30.0f},
        {106, "strafe min radius", Parameters::TYPE_FLOAT, 20.0f},
        {107, "strafe max radius", Parameters::TYPE_FLOAT, 25.0f},
        {108, "strafe min movement", Parameters::TYPE_FLOAT, 24.0f},
        {109, "strafe max movement", Parameters::TYPE_FLOAT, 50.0f},
        {110, "strafe min distance to center", Parameters::TYPE_FLOAT, 0.0f},
        {111, "strafe speed for min distance to center", Parameters::TYPE_FLOAT, 2.0f},
        {112, "strafe base height to center", Parameters::TYPE_FLOAT, 2.0f},
        {113, "strafe height variance to center", Parameters::TYPE_FLOAT, 1.5f},
        {114, "strafe movement when ending animation", Parameters::TYPE_FLOAT, 12.0f},
        {115, "strafe radius offset through points", Parameters::TYPE_FLOAT, 2.0f},
        {116, "swoop rotate speed factor", Parameters::TYPE_FLOAT, 3.0f},
        {117, "swoop rotation adjust begin time", Parameters::TYPE_FLOAT, 1.8f},
        {118, "swoop rotation adjust end time", Parameters::TYPE_FLOAT, 5.0f},
        {119, "swoop move adjust begin time", Parameters::TYPE_FLOAT, 2.7f},
        {120, "swoop move adjust end time", Parameters::TYPE_FLOAT, 5.0f},
        {121, "swoop total move distance in ani", Parameters::TYPE_FLOAT, 18.0f},
        {122, "swoop height adjust begin time", Parameters::TYPE_FLOAT, 3.5f},
        {123, "swoop height adjust end time", Parameters::TYPE_FLOAT, 5.0f},
        {124, "swoop target safe offset", Parameters::TYPE_FLOAT, 2.0f},
        {125, "windattack base time", Parameters::TYPE_FLOAT, 5.0f},
        {126, "windattack time variance", Parameters::TYPE_FLOAT, 2.0f},
        {127, "lightning attack hitradius", Parameters::TYPE_FLOAT, 2.0f},
        {128, "timeout for final kill", Parameters::TYPE_FLOAT, 15.0f},
        {129, "blades damage", Parameters::TYPE_FLOAT, 0.2f},
        {130, "tilt player cam for enemy reset", Parameters::TYPE_BOOL, 0.0f},
        {131, "tilt player cam for enemy", Parameters::TYPE_BOOL, 0.0f},
        {132, "tilt player cam max angle", Parameters::TYPE_FLOAT, 20.0f},
        {133, "invisible enemy walkthrough damage", Parameters::TYPE_FLOAT, 0.05f},
        {134, "invisible enemy damage cooldown", Parameters::TYPE_FLOAT, 3.0f},
    };
    // The loop body is shared by 134 rows, so a failure would not tell which slot it belongs to
    // without the trace set at its start.
    for (const ExpectedRow& row : rows)
    {
        SCOPED_TRACE(row.slot);
        // This has to stop the test rather than just record a failure, because the type decides
        // further down which getter is used to read the value.
        ASSERT_EQ(table.GetDataType(row.slot), row.type);
        if (row.key == nullptr)
        {
            // Having no name and not being serializable go together: a slot without a key has
            // nothing to be stored under, so both are checked for the same row.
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
        // The second argument of each getter differs from what the rows expect: -1 is no listed
        // float or int, and the listed bools are all false while true is passed. A getter that
        // merely handed that argument back would therefore fail.
        if (row.type == Parameters::TYPE_FLOAT)
            EXPECT_FLOAT_EQ(table.GetFloat(row.slot, -1.0f), row.value);
        else if (row.type == Parameters::TYPE_INT)
            EXPECT_EQ(table.GetInt(row.slot, -1), static_cast<int>(row.value));
        else
            EXPECT_EQ(table.GetBool(row.slot, true), row.value != 0.0f);
    }

    // Every slot up to 134 has an entry but 48; the nine unkeyed ones are the only nameless.
    std::set<int> unkeyed;
    // Collects the names as text, not as pointers, so two slots with equally spelled keys collide
    // even if their pointers were to differ. Two such slots would share one name in a settings
    // file.
    std::set<std::string> keys;
    for (int slot = 0; slot < EnemyClassParameters::TABLE_SIZE; ++slot)
    {
        // A slot counts as used when it lies below the class count and is not the hold reload
        // time. The comparison that follows works in both directions: a used slot must have a
        // type, and an unused one, up to the end of the table, must report the unknown type.
        const bool used = slot < PARAM_CLASS_COUNT && slot != PARAM_HOLD_RELOAD_TIME;
        EXPECT_EQ(table.GetDataType(slot) != Parameters::TYPE_UNKNOWN, used) << slot;
        if (!used)
            continue;
        // The set's insert reports false in its second member when the key was already there,
        // which is how a repeated key is caught and printed.
        if (table.GetName(slot) == nullptr)
            unkeyed.insert(slot);
        else
            EXPECT_TRUE(keys.insert(table.GetName(slot)).second) << "key twice: " << table.GetName(slot);
    }
    EXPECT_EQ(unkeyed, (std::set<int>{16, 17, 18, 73, 74, 75, 76, 97}));
    // The total follows from the rows: slots 0 to 134 are 135, less slot 48 makes 134, less the 8
    // without a key makes 126. The layout test further down counts on the same number.
    EXPECT_EQ(keys.size(), 126u);
    EXPECT_EQ(table.numSymbols, 2);
    EXPECT_EQ(table.highestSymbol, 3);
    // Here -1 means that no symbol string has been drawn yet, as it is not an index into the
    // array.
    EXPECT_EQ(table.lastRandomSymbolStringIndex, -1);
}

// Spot checks for single types, together with the edges of the type range. The test after it
// covers the named types completely, so a new type value belongs there first.
TEST(EnemyClassParameters, TypesSetTheirOwnValues)
{
    // Builds a table with its defaults and then applies the type on top, in that order. The
    // unique_ptr takes over the new table, so one made inside an expression, as in some checks
    // below, lives until that full expression ends and is then deleted.
    auto make = [](int type)
    {
        auto* table = new EnemyClassParameters();
        table->InitializeValuesForType(type);
        return std::unique_ptr<EnemyClassParameters>(table);
    };
    // Runs two numbers beyond the unknown type on purpose: InitializeValuesForType has to accept a
    // number that names no enemy and leave the teleport offset at 0. Of all the numbers tried,
    // just the pass boss gets -7.3.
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

    // The tilt flags and the tilt angle are independent values. The summit boss switches both
    // flags on and keeps the default angle of 20, while the camp boss lowers the angle to 10 and
    // leaves the tilt off.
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
    // The table to compare with was itself made with type -1, so this shows that -1 and the three
    // numbers here all give the same result. The int casts give the braced list one element type,
    // which the loop needs to deduce it.
    for (int type : {int(EnemySettings::ENEMY_COUNT), int(EnemySettings::ENEMY_UNKNOWN), 40})
    {
        const auto table = make(type);
        for (int slot = 0; slot < PARAM_CLASS_COUNT; ++slot)
        {
            // Each slot is read through all three getters whatever its type, so the loop needs no
            // knowledge of which slot holds what. The comparison is exact because both sides
            // should come from the same defaults without any arithmetic between them.
            EXPECT_EQ(table->GetFloat(slot), fresh->GetFloat(slot)) << type << " slot " << slot;
            EXPECT_EQ(table->GetInt(slot), fresh->GetInt(slot)) << type << " slot " << slot;
            EXPECT_EQ(table->GetBool(slot), fresh->GetBool(slot)) << type << " slot " << slot;
        }
    }
}

// Every type's own values, one row a type: the sense cylinder, the hold
// start, the flags and the camera tilt; a value a type does not name stays
// as made.
TEST(EnemyClassParameters, EachTypeSetsExactlyItsValues)
{
    using S = EnemySettings;
    // One enemy type with the thirteen values a type may change. Rows are filled by position, so a
    // new member must be added at the same place in every row, and its slot in the list of named
    // slots as well.
    struct Row
    {
        int type;
        // Eight floats, listed even where the type keeps the default. In the farmer rows, for
        // example, the hold start of 1.9, the turn of 70 and the tilt angle of 20 are simply what
        // a new table holds.
        float yOffset, height, radius, holdStart, turn, inAir, tiltAngle, startY;
        // The flags in the order of the last five columns. The two wall boss rows have all five
        // set, while the shadow and pass bosses leave out just the third, invulnerable.
        bool physical, alwaysActive, invulnerable, tiltReset, tilt;
    };
    // Types of one family share their numbers: the monks differ from the farmers by the offset of
    // 0.1, the hold start of 4 and not being physical, and the sexton has the same values as a
    // monk. The climbers stand out by a height of 2.4 and an air time of 1.
    const Row rows[] = {
        {S::ENEMY_FARMER1, 0, 2.3f, 0.3f, 1.9f, 70, 0.5f, 20, 0, true, false, false, false, false},
        {S::ENEMY_FARMER2, 0, 2.3f, 0.3f, 1.9f, 70, 0.5f, 20, 0, true, false, false, false, false},
        {S::ENEMY_FARMER3, 0, 2.3f, 0.3f, 1.9f, 70, 0.5f, 20, 0, true, false, false, false, false},
        {S::ENEMY_FARMER4, 0, 2.3f, 0.3f, 1.9f, 70, 0.5f, 20, 0, true, false, false, false, false},
        {S::ENEMY_MONK1, 0.1f, 2.3f, 0.3f, 4, 70, 0.5f, 20, 0, false, false, false, false, false},
        {S::ENEMY_MONK2, 0.1f, 2.3f, 0.3f, 4, 70, 0.5f, 20, 0, false, false, false, false, false},
        {S::ENEMY_MONK3, 0.1f, 2.3f, 0.3f, 4, 70, 0.5f, 20, 0, false, false, false, false, false},
        {S::ENEMY_CLIMBER1, 0, 2.4f, 0.3f, 1.9f, 70, 1, 20, 0, false, false, false, false, false},
        {S::ENEMY_CLIMBER2, 0, 2.4f, 0.3f, 1.9f, 70, 1, 20, 0, false, false, false, false, false},
        {S::ENEMY_CLIMBER3, 0, 2.4f, 0.3f, 1.9f, 70, 1, 20, 0, false, false, false, false, false},
        {S::ENEMY_WALLBOSS, 0.5f, 5, 1, 1.9f, 70, 0.5f, 15, 0, true, true, true, true, true},
        {S::ENEMY_WALLBOSS2, 0.5f, 5, 1, 1.9f, 70, 0.5f, 15, 0, true, true, true, true, true},
        {S::ENEMY_SHADOWBOSS, 0, 3, 1, 1.9f, 120, 0.5f, 15, 0, true, true, false, true, true},
        {S::ENEMY_PASSBOSS, 0, 4, 1.5f, 1.9f, 70, 0.5f, 15, -7.3f, true, true, false, true, true},
        {S::ENEMY_CAMPBOSS, 0, 2.3f, 0.3f, 1.9f, 70, 0.5f, 10, 0, true, true, false, false, false},
        {S::ENEMY_SUMMITBOSS, 0, 2.3f, 0.3f, 1.9f, 70, 0.5f, 20, 0, false, true, false, true, true},
        {S::ENEMY_SEXTON, 0.1f, 2.3f, 0.3f, 4, 70, 0.5f, 20, 0, false, false, false, false, false},
    };
    // The slots that the columns of Row cover, eight floats and five flags. The loop at the end
    // skips them and demands the default everywhere else, so a slot listed here without a check of
    // its own would go untested, and a changed slot missing here would fail.
    const int named[] = {PARAM_SENSE_CYLINDER_YOFFSET, PARAM_SENSE_CYLINDER_HEIGHT, PARAM_SENSE_CYLINDER_RADIUS,
                         PARAM_HOLD_START_DISTANCE, PARAM_TURN_ANGLE_PER_SECOND, PARAM_MOVE_IN_AIR_MAXTIME,
                         PARAM_TILT_PLAYER_CAM_MAXANGLE, PARAM_TELEPORT_START_Y_OFFSET, PARAM_IS_PHYSICAL,
                         PARAM_ALWAYS_ACTIVE_BEHAVIOUR, PARAM_DRIVEBY_INVULNERABLE, PARAM_TILT_PLAYER_CAM_RESET,
                         PARAM_TILT_PLAYER_CAM};
    // Built without a call to InitializeValuesForType, so it holds the bare defaults that the
    // slots outside the named ones are measured against.
    const EnemyClassParameters fresh;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        EnemyClassParameters table;
        // A new table is used for each row. With a shared one, values set by an earlier type would
        // remain and could hide a value that the current type fails to set.
        table.InitializeValuesForType(row.type);
        EXPECT_FLOAT_EQ(table.GetFloat(PARAM_SENSE_CYLINDER_YOFFSET), row.yOffset);
        EXPECT_FLOAT_EQ(table.GetFloat(PARAM_SENSE_CYLINDER_HEIGHT), row.height);
        EXPECT_FLOAT_EQ(table.GetFloat(PARAM_SENSE_CYLINDER_RADIUS), row.radius);
        EXPECT_FLOAT_EQ(table.GetFloat(PARAM_HOLD_START_DISTANCE), row.holdStart);
        EXPECT_FLOAT_EQ(table.GetFloat(PARAM_TURN_ANGLE_PER_SECOND), row.turn);
        EXPECT_FLOAT_EQ(table.GetFloat(PARAM_MOVE_IN_AIR_MAXTIME), row.inAir);
        EXPECT_FLOAT_EQ(table.GetFloat(PARAM_TILT_PLAYER_CAM_MAXANGLE), row.tiltAngle);
        EXPECT_FLOAT_EQ(table.GetFloat(PARAM_TELEPORT_START_Y_OFFSET), row.startY);
        EXPECT_EQ(table.GetBool(PARAM_IS_PHYSICAL), row.physical);
        EXPECT_EQ(table.GetBool(PARAM_ALWAYS_ACTIVE_BEHAVIOUR), row.alwaysActive);
        EXPECT_EQ(table.GetBool(PARAM_DRIVEBY_INVULNERABLE), row.invulnerable);
        EXPECT_EQ(table.GetBool(PARAM_TILT_PLAYER_CAM_RESET), row.tiltReset);
        EXPECT_EQ(table.GetBool(PARAM_TILT_PLAYER_CAM), row.tilt);
        // The values are the table's start values too: what the settings file writes.
        float start = -1.0f;
        // The variable starts at -1, which is no row's height, so a call that wrote nothing into
        // it would fail the next check. The value comes back through a pointer with its size, not
        // as a return value.
        table.GetStartValue(PARAM_SENSE_CYLINDER_HEIGHT, &start, sizeof(start));
        EXPECT_FLOAT_EQ(start, row.height);
        for (int slot = 0; slot < PARAM_CLASS_COUNT; ++slot)
        {
            // A named slot may rightly differ from the default and has been compared with its row
            // above, so it is passed over here.
            if (std::find(std::begin(named), std::end(named), slot) != std::end(named))
                continue;
            EXPECT_EQ(table.GetFloat(slot), fresh.GetFloat(slot)) << "slot " << slot;
            EXPECT_EQ(table.GetInt(slot), fresh.GetInt(slot)) << "slot " << slot;
            EXPECT_EQ(table.GetBool(slot), fresh.GetBool(slot)) << "slot " << slot;
        }
    }
}

// Both small tables have six slots, numbered from 0, and slot 6 must be of unknown type, which
// pins down where they end. Adding a parameter means extending the array, the loop bound and that
// last check together, and the key lists in the layout test too.
TEST(EnemyClassParameters, TheGlobalAndClimberTablesHoldTheirDefaults)
{
    const EnemyGlobalParameters global;
    const float globals[] = {0.3f, 0.3f, 4.0f, 0.2f, 0.8f, 3.0f};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_FLOAT_EQ(global.GetFloat(slot, -1.0f), globals[slot]) << slot;
    const ClimberParameters climber;
    const float climbers[] = {0.4f, 0.2f, 0.1f, 0.5f, 1.0f, 1.5f};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_FLOAT_EQ(climber.GetFloat(slot, -1.0f), climbers[slot]) << slot;
    EXPECT_EQ(global.GetDataType(6), Parameters::TYPE_UNKNOWN);
    EXPECT_EQ(climber.GetDataType(6), Parameters::TYPE_UNKNOWN);
}

// Two draws in a row must not give the same string, but a string may come back later. The test
// also checks that the table remembers the index it has just drawn, and that all strings can be
// reached.
TEST(EnemyClassParameters, RandomSymbolStringsNeverRepeatTheLastIndex)
{
    // A fixed seed gives the same draws on each run, so the check that all five strings turn up
    // cannot fail by chance now and then.
    Random::Seed(7);
    EnemyClassParameters table;
    // Gives each index its own letter, 0 becoming "a" and 4 becoming "e", so that a drawn string
    // tells which index it came from.
    for (int i = 0; i < EnemyClassParameters::SYMBOL_STRING_COUNT; ++i)
        table.symbolStrings[i] = String(std::string(1, static_cast<char>('a' + i)).c_str());
    std::string last;
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string drawn = table.GetRandomSymbolString();
        // The first round compares with an empty string, which no index holds here, so it passes
        // without a special case.
        ASSERT_NE(drawn, last);
        // The remembered index must already be that of the string just returned, not of the one
        // before: when "d" is drawn, it has to read 3.
        EXPECT_EQ(std::string(1, static_cast<char>('a' + table.lastRandomSymbolStringIndex)), drawn);
        seen.insert(drawn);
        last = drawn;
    }
    // All five letters appeared, so avoiding the last index does not shut any string out for good.
    EXPECT_EQ(seen.size(), 5u);

    // With nothing but empty strings, each draw equals the one before as text. The call must still
    // return, and with an empty string instead of null, since EXPECT_STREQ tells the two apart.
    EnemyClassParameters empty;
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(empty.GetRandomSymbolString(), "");
}

// The recorder notes each call as text: "section" with class and instance name, "key" with the
// key, and "end". Comparing these lists fixes the names, their order and the nesting of the
// sections, so reordering members in a Serialize method shows up here.
TEST(EnemyClassParameters, LayoutsOfTheFourObjects)
{
    {
        RecordingSerializer keys;
        EnemyClassParameters table;
        table.Serialize(&keys, "Farmer 1");
        // Stops the test before the fixed indices below could reach past the end of a list that
        // came out too short.
        ASSERT_GE(keys.calls.size(), 4u);
        EXPECT_EQ(keys.calls[0], "section EnemyClassParameters Farmer 1");
        // The base class opens a section of its own inside that of the derived class and under the
        // same instance name. The parameter values lie in the inner one.
        EXPECT_EQ(keys.calls[1], "section Parameters Farmer 1");
        const std::vector<std::string> written = keys.Keys();
        // The 126 keyed slots come first and the seven symbol settings after them. This too must
        // stop the test on failure, as index 125 and the iterator begin() + 126 rely on the
        // length.
        ASSERT_EQ(written.size(), 126u + 7u);
        EXPECT_EQ(written.front(), "Turn angle per second");
        // Index 125 is the last of the 126 parameter keys and belongs to slot 134, the highest
        // slot in the table.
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
        // The two closing entries end the inner Parameters section and then the outer one. The
        // symbol settings are missing here because they belong to the class table alone.
        EXPECT_EQ(keys.calls, (std::vector<std::string>{
                                  "section EnemyGlobalParameters Global Parameters",
                                  "section Parameters Global Parameters", "key hit animation delay",
                                  "key symbols ripped animation delay", "key Minimum distance between enemies",
                                  "key Cos Angle of free path of active enemy", "key Evasion offset",
                                  "key finishing move freeze time", "end", "end"}));
        // Ties the named constant to its place: 3.0 occurs once among the six global defaults, at
        // slot 5.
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
        // This object has no Parameters section. Its two groups lie side by side, the first closed
        // before the second opens, and the third "end" closes the object. Just five keys appear,
        // so its other timings cannot come from a file.
        EXPECT_EQ(keys.calls,
                  (std::vector<std::string>{"section EnemyDeathFxParameters Enemy Death", "section Death Enemy Death",
                                            "key Gravity Max", "end", "section Redemption Enemy Death",
                                            "key crumble time", "key crumble gravity factor", "key disappear time",
                                            "key player attraction", "end", "end"}));
    }
}

// Loads a text that gives three of the five keys. The two left out keep their defaults of 2, and
// so do the breach, glow and dissolve times, for which the layout has no key at all.
TEST(EnemyClassParameters, DeathFxTimingsOutsideTheFileStayAsMade)
{
    EnemyDeathFxParameters death;
    StringFile file("[EnemyDeathFxParameters] \"Fx\"\n{\n[Death] \"Fx\"\n{\n\"Gravity Max\" 12.5\n}\n"
                    "[Redemption] \"Fx\"\n{\n\"crumble time\" 4\n\"player attraction\" 1\n}\n}\n\n");
    // Passing false sets the serializer to reading, so the same Serialize method that lists the
    // keys in the layout test now fills the members from the text.
    AsciiSerializer reader(&file, false);
    death.Serialize(&reader, "Fx");
    EXPECT_FLOAT_EQ(death.deathGravityMax, 12.5f);
    EXPECT_FLOAT_EQ(death.crumbleTime, 4.0f);
    EXPECT_FLOAT_EQ(death.playerAttraction, 1.0f);
    EXPECT_FLOAT_EQ(death.disappearTime, 2.0f);
    EXPECT_FLOAT_EQ(death.crumbleGravityFactor, 2.0f);
    EXPECT_FLOAT_EQ(death.breachTime, 1.0f);
    EXPECT_FLOAT_EQ(death.glowTime, 0.5f);
    EXPECT_FLOAT_EQ(death.dissolveTime, 3.0f);
}

// Every key gets a different number, so two keys that were swapped or bound to the same member
// would show up as a wrong value in at least one check.
TEST(EnemyClassParameters, EveryDeathFxKeyLandsInItsOwnMember)
{
    EnemyDeathFxParameters death;
    StringFile file("[EnemyDeathFxParameters] \"Fx\"\n{\n[Death] \"Fx\"\n{\n\"Gravity Max\" 31\n}\n"
                    "[Redemption] \"Fx\"\n{\n\"crumble time\" 3.5\n\"crumble gravity factor\" 4.25\n"
                    "\"disappear time\" 5.75\n\"player attraction\" 6.5\n}\n}\n\n");
    AsciiSerializer reader(&file, false);
    death.Serialize(&reader, "Fx");
    EXPECT_FLOAT_EQ(death.deathGravityMax, 31.0f);
    EXPECT_FLOAT_EQ(death.crumbleTime, 3.5f);
    EXPECT_FLOAT_EQ(death.crumbleGravityFactor, 4.25f);
    EXPECT_FLOAT_EQ(death.disappearTime, 5.75f);
    EXPECT_FLOAT_EQ(death.playerAttraction, 6.5f);
}

// The text holds both levels: a parameter in the inner section and the symbol settings after it in
// the outer one. The numbers differ from the defaults, life 2.75 against 1.9, count 4 against 2
// and highest 2 against 3, so a value that was not read would be noticed.
TEST(EnemyClassParameters, TheSymbolSettingsOfAFileLandInTheirOwnFields)
{
    EnemyClassParameters table;
    StringFile file("[EnemyClassParameters] \"Monk 1\"\n{\n[Parameters] \"Monk 1\"\n{\n\"life energy\" 2.75\n}\n"
                    "\"SymbolCount\" 4\n\"Highest Symbol\" 2\n\"symbol0\" \"ab\"\n\"symbol2\" \"cab\"\n"
                    "\"symbol4\" \"dcba\"\n}\n\n");
    AsciiSerializer reader(&file, false);
    table.Serialize(&reader, "Monk 1");
    EXPECT_FLOAT_EQ(table.GetFloat(PARAM_LIFE), 2.75f);
    EXPECT_EQ(table.numSymbols, 4);
    EXPECT_EQ(table.highestSymbol, 2);
    // The text leaves out symbol1 and symbol3. These stay empty and the later strings do not move
    // up: "cab" must be at index 2, not 1, because the number in the key decides the place.
    const char* const expected[] = {"ab", "", "cab", "", "dcba"};
    for (int i = 0; i < EnemyClassParameters::SYMBOL_STRING_COUNT; ++i)
        EXPECT_STREQ(table.symbolStrings[i].c_str(), expected[i]) << i;
}

} // namespace
