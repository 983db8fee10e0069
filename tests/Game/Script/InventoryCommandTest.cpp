// The inventory command: items added one at a time with the pickup's effect,
// removed down to 0 at most, missions marked, and its script data.
#include "Game/Player/PlayerInventory.h"
#include "Game/Script/ScriptCommands/CommandSetInventoryItem.h"
#include "Library/Main/AsciiSerializer.h"
#include "tests/Game/Player/PlayerFixture.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Runs the inventory command against the shared PlayerInventory and a live player, and checks
// counts, missions and the player's own fields. The inventory outlives a test, so the fixture
// empties it before and after each one. A small helper fills in the action, the id and the count;
// tests set what else they need and call Execute. The last test instead sends a command through
// the serializer into a second one, then checks its copy and its validation.
class InventoryCommandTest : public PlayerTest
{
protected:
    InventoryCommandTest() { inventory.Reset(); }
    ~InventoryCommandTest() override { inventory.Reset(); }

    // The action is a plain int so that tests can pass values outside the enum. The command is
    // returned by value, so its remaining parameters can still be set before it runs.
    static CommandSetInventoryItem InventoryCommand(int action, int id, int count)
    {
        CommandSetInventoryItem command;
        command.action.SetInt(action, ScriptParameter::TYPE_ENUMERATION);
        command.item.SetInt(id);
        command.numItems.SetInt(count);
        return command;
    }

    PlayerInventory& inventory = PlayerInventory::Instance();
};

TEST_F(InventoryCommandTest, InventoryAddGivesOneAtATimeWithThePickupEffect)
{
    // Starts with the gun in hand, so the change of weapon has to come from the pickup.
    player->activeWeaponIndex = Player::WEAPON_GUN;
    CommandSetInventoryItem pick =
        InventoryCommand(CommandSetInventoryItem::ACTION_ADD, PlayerInventory::ITEM_PICK_AXE, 1);
    EXPECT_EQ(pick.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(inventory.GetItemCount(PlayerInventory::ITEM_PICK_AXE), 1);
    EXPECT_EQ(player->activeWeaponIndex, Player::WEAPON_PICK_AXE)
        << "the pickup's effect: the ice pick in hand";

    player->damagePowerUpTime = 0.0f;
    CommandSetInventoryItem powerUps =
        InventoryCommand(CommandSetInventoryItem::ACTION_ADD, PlayerInventory::ITEM_DAMAGE_POWERUP, 3);
    EXPECT_EQ(powerUps.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(inventory.GetItemCount(PlayerInventory::ITEM_DAMAGE_POWERUP), 3);
    // Three pickups in a row still end at 25: the time is set anew by each and not summed up.
    EXPECT_FLOAT_EQ(player->damagePowerUpTime, 25.0f) << "each power-up starts its time";

    for (int count : {0, -2})
    {
        CommandSetInventoryItem none =
            InventoryCommand(CommandSetInventoryItem::ACTION_ADD, PlayerInventory::ITEM_INCENSE_STICK, count);
        EXPECT_EQ(none.Execute(), ScriptCommand::COMMAND_FINISHED);
        EXPECT_FALSE(inventory.HasItem(PlayerInventory::ITEM_INCENSE_STICK)) << count;
        // Removing can leave an entry with a count of 0, so the null result is what proves that no
        // entry was created at all.
        EXPECT_EQ(inventory.FindItemById(PlayerInventory::ITEM_INCENSE_STICK), nullptr) << count;
    }

    // A count no level needs would stall the frame: capped and reported.
    ScopedReportCapture reports;
    CommandSetInventoryItem many =
        InventoryCommand(CommandSetInventoryItem::ACTION_ADD, PlayerInventory::ITEM_INCENSE_STICK, 5000);
    EXPECT_EQ(many.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_EQ(inventory.GetItemCount(PlayerInventory::ITEM_INCENSE_STICK),
              CommandSetInventoryItem::MAX_ADDED_ITEMS);
    // Both counts are spelled out in the expected text, so a change of MAX_ADDED_ITEMS needs a
    // change here as well.
    EXPECT_TRUE(reports.Contains("CommandSetInventoryItem: 5000 items of 111360 asked for, 1024 added"));
}

TEST_F(InventoryCommandTest, InventoryRemoveTakesAtMostTheHeldCountAndKeepsTheEntry)
{
    // The count held before, the count asked for, and the count expected afterwards.
    struct Case
    {
        int held, numItems, left;
    };
    const Case cases[] = {
        {3, 0, 0},             // 0 means all
        {3, 5, 0},             // stops at 0
        {3, 2, 1}, {3, -1, 3}, // the editor forbids it; nothing happens
        {0, 0, 0},
    };
    const int id = PlayerInventory::ITEM_INCENSE_STICK;
    for (const Case& c : cases)
    {
        // The cases share one inventory; without the reset the items left by one case would add to
        // the next.
        inventory.Reset();
        if (c.held > 0)
            inventory.AddItem(id, c.held, false);
        CommandSetInventoryItem command =
            InventoryCommand(CommandSetInventoryItem::ACTION_REMOVE, id, c.numItems);
        EXPECT_EQ(command.Execute(), ScriptCommand::COMMAND_FINISHED);
        EXPECT_EQ(inventory.GetItemCount(id), c.left) << c.held << " less " << c.numItems;
        // An entry taken down to 0 stays in the list, and removing from nothing creates none: {3,
        // 5, 0} ends with an entry of count 0, {0, 0, 0} with null.
        EXPECT_EQ(inventory.FindItemById(id) != nullptr, c.held > 0) << "the entry stays";
    }
}

TEST_F(InventoryCommandTest, InventorySetMissionMarksTheMissionAndOtherChoicesDoNothing)
{
    // For this action the item field carries the mission's text id instead of an item id, and the
    // achieved flag gives its state.
    CommandSetInventoryItem mission = InventoryCommand(CommandSetInventoryItem::ACTION_SET_MISSION, 5150, 1);
    mission.achieved.SetBool(true);
    EXPECT_EQ(mission.Execute(), ScriptCommand::COMMAND_FINISHED);
    ASSERT_EQ(inventory.GetMissionCount(), 1);
    EXPECT_EQ(inventory.GetMission(0).textId, 5150);
    EXPECT_TRUE(inventory.GetMission(0).isAchieved);
    EXPECT_TRUE(inventory.GetItems().empty()) << "a mission id is no item";

    // The id is a real item and the count is 1, so an unknown choice that fell through to adding
    // would fill the list.
    CommandSetInventoryItem other = InventoryCommand(3, PlayerInventory::ITEM_INCENSE_STICK, 1);
    EXPECT_EQ(other.Execute(), ScriptCommand::COMMAND_FINISHED);
    EXPECT_TRUE(inventory.GetItems().empty());
    EXPECT_EQ(inventory.GetMissionCount(), 1);
    EXPECT_TRUE(other.GetItemString().IsEmpty()) << "no text, not even the tick box";
}

TEST_F(InventoryCommandTest, InventoryCommandReadsBackAndWarnsOfAnUnknownItem)
{
    // No item data exists for 4242, so one round trip covers both the stored values and the
    // warning.
    CommandSetInventoryItem written = InventoryCommand(CommandSetInventoryItem::ACTION_REMOVE, 4242, 2);
    written.achieved.SetBool(true);
    written.SetActive(false);
    SerializationTest::StringFile file;
    {
        // The inner scope destroys the serializer before the text is looked at.
        AsciiSerializer writer(&file, true);
        written.Serialize(&writer, "Give");
    }
    // Pins the key under which the id is stored; data saved under it could not be read back after
    // a rename.
    EXPECT_NE(file.text.find("\"Item Id\""), std::string::npos) << file.text;

    // The capture starts after the writing, so the warning found below can only come from reading.
    ScopedReportCapture reports;
    CommandSetInventoryItem read;
    {
        SerializationTest::StringFile in(file.text);
        AsciiSerializer reader(&in, false);
        read.Serialize(&reader, "Give");
    }
    EXPECT_TRUE(reports.Contains("'Give': Item Data for 4242 was not found!")) << "named by its key";
    EXPECT_EQ(read.action.GetInt(), CommandSetInventoryItem::ACTION_REMOVE);
    EXPECT_EQ(read.item.GetInt(), 4242) << "kept as read";
    EXPECT_EQ(read.numItems.GetInt(), 2);
    EXPECT_TRUE(read.achieved.GetBool());
    EXPECT_FALSE(read.IsActive());

    std::unique_ptr<ScriptCommand> copy(read.Copy());
    // The cast proves that the copy has the command's own class and is not just some
    // ScriptCommand.
    auto* same = dynamic_cast<CommandSetInventoryItem*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->item.GetInt(), 4242);
    EXPECT_FALSE(same->IsActive());

    int field = 0;
    // The unknown id 4242 does not fail validation; it was reported on reading and kept.
    EXPECT_EQ(read.Validate(nullptr, field), String());
    // Zero stays legal because it means "all" when removing; a negative count is refused here,
    // while Execute merely does nothing with it.
    read.numItems.SetInt(-1);
    EXPECT_EQ(read.Validate(nullptr, field), String("CL2|number of items has to be zero or more"));

    // The warning for 4242 would otherwise still be there and spoil the search at the end.
    reports.Clear();
    written.item.SetInt(PlayerInventory::ITEM_PICK_AXE);
    SerializationTest::StringFile known;
    {
        AsciiSerializer writer(&known, true);
        written.Serialize(&writer, "Give");
    }
    {
        SerializationTest::StringFile in(known.text);
        AsciiSerializer reader(&in, false);
        // Reads into the same object as before, so the new id has to replace 4242.
        read.Serialize(&reader, "Give");
    }
    EXPECT_EQ(read.item.GetInt(), PlayerInventory::ITEM_PICK_AXE);
    EXPECT_FALSE(reports.Contains("was not found")) << "the ice pick has item data";
}

} // namespace
