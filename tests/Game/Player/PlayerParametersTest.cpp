/*
 * Checks the player's parameter table in three steps: its built-in defaults, the keys it writes
 * and what reading a file does to it and to the player. The first tests use a table on its own,
 * with a recording serializer in place of a file. The later ones build a small text file in memory
 * and read it through a real player's parameters, because reading also reshapes the character
 * controller's capsule. That controller has to be in place, or be null, before the read, and the
 * fixture frees it before the physics world goes.
 */
#include "Game/Player/PlayerParameters.h"
#include "Game/Player/Player.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/Physics/PhysicsTestSupport.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <string>

using SerializationTest::StringFile;

namespace
{

// One slot of the table as it should be before any file is read. A bool's default is kept in the
// float as 0 or 1, so one row type serves both kinds.
struct ExpectedRow
{
    int slot;
    const char* key; // null: no key
    Parameters::DataType type;
    float value;
};

// Slots are addressed by number and files by key, so a moved slot or a changed key would break
// callers or existing files. The rows are written out by hand and not taken from the table's own
// constants, so such a change shows up here.
TEST(PlayerParameters, SlotsHoldTheirKeysTypesAndDefaults)
{
    PlayerParameters table;
    const ExpectedRow rows[] = {
        {0, "Height", Parameters::TYPE_FLOAT, 1.74f},
        {1, "Diameter", Parameters::TYPE_FLOAT, 0.35f},
        {2, "Max Slope", Parameters::TYPE_FLOAT, 0.87266f},
        {3, "Min X Stick Movement", Parameters::TYPE_FLOAT, 0.01f},
        {4, "Min Y Stick Movement", Parameters::TYPE_FLOAT, 0.2f},
        {5, "Rotation Speed", Parameters::TYPE_FLOAT, 6.5f},
        {6, "Decrease Energy Per Second Run", Parameters::TYPE_FLOAT, 0.000007f},
        {7, "Increase Energy Per Second Idle", Parameters::TYPE_FLOAT, 0.1f},
        {8, "Increase Energy Per Second Walk", Parameters::TYPE_FLOAT, 0.05f},
        {9, "Breathe Per Run Second", Parameters::TYPE_FLOAT, 0.5f},
        {10, "Minimum Energy to Run", Parameters::TYPE_FLOAT, 0.2f},
        {11, nullptr, Parameters::TYPE_FLOAT, 1.0f},
        {12, nullptr, Parameters::TYPE_FLOAT, 0.0f},
        {13, "Charge time", Parameters::TYPE_FLOAT, 0.6f},
        {14, "Increase Life Per Second not in combat", Parameters::TYPE_FLOAT, 0.01f},
        {15, "Increase Life Per Second in combat", Parameters::TYPE_FLOAT, 0.001f},
        {16, "Heartbeats Per Second", Parameters::TYPE_FLOAT, 0.0f},
        {17, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {18, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {19, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {20, "Rotation Speed run", Parameters::TYPE_FLOAT, 7.5f},
        {21, "HitHeight", Parameters::TYPE_FLOAT, 1.5f},
        {22, "Max Jumpdown Height", Parameters::TYPE_FLOAT, 1.0f},
        {23, "Stepheight Low", Parameters::TYPE_FLOAT, 0.313f},
        {24, "Stepheight High", Parameters::TYPE_FLOAT, 0.838f},
        {25, "Threshold for Hurt Animation", Parameters::TYPE_FLOAT, 0.205f},
        {26, "Minimum Life", Parameters::TYPE_FLOAT, 0.211f},
        {27, "Rip Speed", Parameters::TYPE_FLOAT, 1.0f},
        {28, "Can shake off attacks", Parameters::TYPE_BOOL, 0.0f},
        {29, "Can counterattack", Parameters::TYPE_BOOL, 0.0f},
        {30, "Full sensing mode enabled", Parameters::TYPE_BOOL, 0.0f},
        {31, "Rotation Speed Fix Cam", Parameters::TYPE_FLOAT, 80.0f},
        {32, "Steering Dir Switch Threshold", Parameters::TYPE_FLOAT, 0.9f},
        {33, "Walk fast min movement", Parameters::TYPE_FLOAT, 0.7f},
        {35, "Reduced Sensing delay", Parameters::TYPE_FLOAT, 1.0f},
        {36, "Reduced Sensing FoV", Parameters::TYPE_FLOAT, 0.5f},
        {37, "Sensing Camera locked interpolation", Parameters::TYPE_FLOAT, 3.0f},
        {38, "Sensing Camera locked vertical interpolation", Parameters::TYPE_FLOAT, 0.05f},
        {39, "Walk speed factor", Parameters::TYPE_FLOAT, 0.5f},
        {40, "Walk fast speed factor", Parameters::TYPE_FLOAT, 1.0f},
        {41, "Sprint speed factor", Parameters::TYPE_FLOAT, 1.0f},
        {42, "WR Rip accept percentage", Parameters::TYPE_FLOAT, 0.8f},
        {43, "WR Wiggle accept percentage", Parameters::TYPE_FLOAT, 0.8f},
        {44, "WR Wipe accept percentage", Parameters::TYPE_FLOAT, 0.8f},
        {45, "WR Push accept percentage", Parameters::TYPE_FLOAT, 0.8f},
        {46, "NC Wipe accept percentage", Parameters::TYPE_FLOAT, 0.8f},
        {47, "NC Push accept percentage", Parameters::TYPE_FLOAT, 0.8f},
        {48, "Icepick length", Parameters::TYPE_FLOAT, 1.5f},
        {49, nullptr, Parameters::TYPE_FLOAT, 0.25f},
        {50, nullptr, Parameters::TYPE_FLOAT, 0.29f},
        {51, "First melee time", Parameters::TYPE_FLOAT, 1.5f},
        {52, nullptr, Parameters::TYPE_FLOAT, 0.1f},
        {53, nullptr, Parameters::TYPE_FLOAT, 0.56f},
        {54, "Right melee time", Parameters::TYPE_FLOAT, 1.8f},
        {55, nullptr, Parameters::TYPE_FLOAT, 0.1f},
        {56, nullptr, Parameters::TYPE_FLOAT, 0.56f},
        {57, "Left melee time", Parameters::TYPE_FLOAT, 1.5f},
        {58, "Recoil time", Parameters::TYPE_FLOAT, 0.8f},
        {59, "Melee turn angle psec", Parameters::TYPE_FLOAT, 180.0f},
        {60, "Melee knockback first", Parameters::TYPE_FLOAT, 1.5f},
        {61, "Melee knockback second", Parameters::TYPE_FLOAT, 2.0f},
        {62, "Melee knockback third", Parameters::TYPE_FLOAT, 2.5f},
        {63, "Melee recoil test angle", Parameters::TYPE_FLOAT, 20.0f},
        {64, "Melee damage first", Parameters::TYPE_FLOAT, 0.3f},
        {65, "Melee damage second", Parameters::TYPE_FLOAT, 0.3f},
        {66, "Melee damage third", Parameters::TYPE_FLOAT, 0.3f},
        {67, nullptr, Parameters::TYPE_BOOL, 1.0f},
        {68, nullptr, Parameters::TYPE_BOOL, 1.0f},
        {69, nullptr, Parameters::TYPE_BOOL, 0.0f},
        {70, "Hold: Player Strength", Parameters::TYPE_FLOAT, 0.3f},
        {71, "enable running", Parameters::TYPE_BOOL, 1.0f},
        {72, "Wind: Maximum drag", Parameters::TYPE_FLOAT, 1.0f},
        {73, "Wind: Harmfull wind damage", Parameters::TYPE_FLOAT, 0.1f},
        {74, "enable movement", Parameters::TYPE_BOOL, 1.0f},
        {75, "aim game events enabled", Parameters::TYPE_BOOL, 0.0f},
        {76, "melee attack enabled", Parameters::TYPE_BOOL, 1.0f},
        {77, "damage powerup time", Parameters::TYPE_FLOAT, 25.0f},
        {78, "damage powerup factor", Parameters::TYPE_FLOAT, 3.0f},
        {79, "max rip range", Parameters::TYPE_FLOAT, 20.0f},
        {80, "can take damage", Parameters::TYPE_BOOL, 1.0f},
        {81, "show rip symbols always", Parameters::TYPE_BOOL, 0.0f},
    };
    for (const ExpectedRow& row : rows)
    {
        // Adds the slot number to every failure inside the loop, where the line alone would not
        // tell which row it was.
        SCOPED_TRACE(row.slot);
        ASSERT_EQ(table.GetDataType(row.slot), row.type);
        // A slot without a key takes no part in files: its name is null and it is not
        // serializable.
        if (row.key == nullptr)
        {
            EXPECT_EQ(table.GetName(row.slot), nullptr);
            EXPECT_FALSE(table.IsSerializable(row.slot));
        }
        else
        {
            EXPECT_STREQ(table.GetName(row.slot), row.key);
            EXPECT_TRUE(table.IsSerializable(row.slot));
        }
        // The second argument is the fallback, picked to differ from the expected value: -1 is no
        // row's default, and for a bool it is the opposite. A slot that could not be read would
        // therefore fail and not pass by chance.
        if (row.type == Parameters::TYPE_FLOAT)
            EXPECT_NEAR(table.GetFloat(row.slot, -1.0f), row.value, 1e-5f);
        else
            EXPECT_EQ(table.GetBool(row.slot, !row.value), row.value != 0.0f);
    }

    // All of 0 to 81 but 34 are filled; fourteen of them without a key.
    int filled = 0;
    int unnamed = 0;
    // Goes over the whole table and not just the rows, so a slot filled by mistake between 82 and
    // 95, or at 34, is found too.
    for (int slot = 0; slot < PlayerParameters::TABLE_SIZE; ++slot)
    {
        const bool used = slot <= 81 && slot != 34;
        EXPECT_EQ(table.GetDataType(slot) != Parameters::TYPE_UNKNOWN, used) << slot;
        // Adding a bool counts 1 for true: 82 slots from 0 to 81 less the gap at 34 give 81.
        filled += used;
        unnamed += used && table.GetName(slot) == nullptr;
    }
    EXPECT_EQ(filled, 81);
    EXPECT_EQ(unnamed, 14);
    EXPECT_EQ(table.GetSize(), 96);
}

// Writes the table into a serializer that records the calls, so the order of keys and the nesting
// can be compared as text.
TEST(PlayerParameters, TheFileHoldsTheNamedSlotsInSlotOrderOnly)
{
    PlayerParameters table;
    RecordingSerializer keys;
    table.Serialize(&keys, "Parameters", false);
    // The checks below index the first two and the last two calls, so fewer than four would read
    // outside the list.
    ASSERT_GE(keys.calls.size(), 4u);
    EXPECT_EQ(keys.calls[0], "section PlayerParameters Parameters");
    // The base table's section lies inside the player's own, under the same name, and so two ends
    // close the file.
    EXPECT_EQ(keys.calls[1], "section Parameters Parameters");
    EXPECT_EQ(keys.calls[keys.calls.size() - 2], "end");
    EXPECT_EQ(keys.calls.back(), "end");

    // The expected keys come from the table's names in slot order; comparing whole lists finds a
    // missing key, an extra one and a wrong order alike.
    std::vector<std::string> expected;
    for (int slot = 0; slot < PlayerParameters::TABLE_SIZE; ++slot)
        if (table.GetName(slot) != nullptr)
            expected.push_back(table.GetName(slot));
    EXPECT_EQ(keys.Keys(), expected);
    // The 81 filled slots less the 14 without a key.
    EXPECT_EQ(expected.size(), 67u);
    EXPECT_EQ(expected.front(), "Height");
    EXPECT_EQ(expected.back(), "show rip symbols always");
}

// Gives the reading tests a player in a physics world and lets them read keys as if from a
// parameter file.
class PlayerParametersReading : public PhysicsTest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The player is a plain member here, so the singleton is pointed at it for code that looks
        // the player up there.
        Player::singletonPointer = &player;
    }
    void TearDown() override
    {
        // The controller goes before the world it belongs to. The player, being a member, is
        // destroyed later still, so the pointer is cleared to keep it from being freed twice.
        // Deleting null does nothing, which suits the test that has no controller.
        delete player.characterController;
        player.characterController = nullptr;
        Player::singletonPointer = nullptr;
        WorldFixture::TearDown();
    }

    // Wraps the keys in the two nested sections the table writes. Each key must end with a line
    // break, since the closing brace follows directly.
    void Read(const std::string& keys)
    {
        StringFile file("[PlayerParameters] \"P\"\n{\n[Parameters] \"P\"\n{\n" + keys + "}\n}\n\n");
        AsciiSerializer reader(&file, false);
        player.parameters.Serialize(&reader, "P", false);
    }

    Player player;
};

// The file's values reach the controller converted: the diameter of 0.6 becomes a radius of 0.3,
// the slope of 0.5 its cosine, and the keep distance is 0.02 of the height, 0.04.
TEST_F(PlayerParametersReading, ReadingRebuildsTheCapsuleWhereThePlayerStands)
{
    delete player.characterController; // the player's own, not yet initialised
    player.characterController = new CharacterController(&player, true);
    // Set before reading and away from the origin, so a capsule rebuilt at zero would be noticed.
    player.position = Vector3(3.0f, 1.0f, -4.0f);
    Read("\"Height\" 2\n\"Diameter\" 0.6\n\"Max Slope\" 0.5\n");

    PlayerParameters& table = player.parameters;
    EXPECT_FLOAT_EQ(table.GetFloat(PlayerParameters::PARAM_HEIGHT), 2.0f);
    // Keys the file lacks keep their defaults.
    EXPECT_FLOAT_EQ(table.GetFloat(PlayerParameters::PARAM_STEPHEIGHT_LOW), 0.313f);
    EXPECT_FLOAT_EQ(table.GetFloat(PlayerParameters::PARAM_MINIMUM_LIFE), 0.211f);

    const CharacterController& controller = *player.characterController;
    const Capsule3d capsule = controller.GetCharacterCapsule();
    EXPECT_FLOAT_EQ(capsule.Radius(), 0.3f);
    EXPECT_FLOAT_EQ(capsule.Direction().y, 2.0f);
    EXPECT_FLOAT_EQ(controller.GetKeepDistance(), 0.04f);
    EXPECT_NEAR(controller.GetMinSlopeDot(), std::cos(0.5f), 1e-6f);
    EXPECT_NEAR((capsule.Origin() - player.position).Length(), 0.0f, 1e-5f);
}

// The two sizes are read into the table even though no capsule can be made of them; what must stay
// as it was is every other slot and the controller's shape.
TEST_F(PlayerParametersReading, AKeyNamedLikeNoSlotChangesNothingAndABadCapsuleKeepsTheDefaultShape)
{
    delete player.characterController; // the player's own, not yet initialised
    player.characterController = new CharacterController(&player, true);
    Read("\"Height\" 0.2\n\"Diameter\" 0.9\n\"Unknown Key\" 7\n");
    PlayerParameters fresh;
    // Starts at 2 because slots 0 and 1 hold the height and diameter just read. Each slot is asked
    // for as a float and as a bool, with the same fallbacks on both tables, so its type does not
    // matter here.
    for (int slot = 2; slot < PlayerParameters::TABLE_SIZE; ++slot)
    {
        EXPECT_EQ(player.parameters.GetFloat(slot, -1.0f), fresh.GetFloat(slot, -1.0f)) << slot;
        EXPECT_EQ(player.parameters.GetBool(slot, true), fresh.GetBool(slot, true)) << slot;
    }
    // Caps wider than the capsule is tall: the capsule keeps the default shape.
    const Capsule3d capsule = player.characterController->GetCharacterCapsule();
    // Half the default diameter of 0.35. The rejected file would have given 0.45, whose two caps
    // alone need 0.9 in a height of 0.2.
    EXPECT_FLOAT_EQ(capsule.Radius(), 0.175f);
    EXPECT_FLOAT_EQ(capsule.Direction().y, 1.74f);
    EXPECT_FLOAT_EQ(player.characterController->GetKeepDistance(), 0.02f * 1.74f);
}

// Reading must neither use a missing controller nor create one.
TEST_F(PlayerParametersReading, WithoutAControllerReadingOnlyFillsTheTable)
{
    delete player.characterController;
    player.characterController = nullptr;
    Read("\"Rip Speed\" 2.5\n\"can take damage\" 0\n");
    EXPECT_FLOAT_EQ(player.parameters.GetFloat(PlayerParameters::PARAM_RIP_SPEED), 2.5f);
    // Both the default and the fallback are true, so false can only have come from the file.
    EXPECT_FALSE(player.parameters.GetBool(PlayerParameters::PARAM_CAN_TAKE_DAMAGE, true));
    EXPECT_EQ(player.characterController, nullptr);
}

} // namespace
