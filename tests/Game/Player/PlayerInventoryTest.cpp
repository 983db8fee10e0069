#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Player.h"
#include "Library/Main/AsciiSerializer.h"
#include "Library/Main/BinarySerializer.h"
#include "tests/Library/Main/SerializationFixtures.h"
#include "tests/Support/RecordingSerializer.h"
#include "tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

using SerializationTest::StringFile;

namespace
{

using Inventory = PlayerInventory;

class PlayerInventoryTest : public ::testing::Test
{
protected:
    PlayerInventoryTest() { inventory.Init(); }
    ~PlayerInventoryTest() override
    {
        inventory.Reset();
        Player::singletonPointer = nullptr;
    }

    // The save section written as text, then read back.
    std::string SaveText()
    {
        StringFile file;
        AsciiSerializer writer(&file, true);
        inventory.SerializeSaveData(&writer, "Inventory");
        return file.text;
    }
    void LoadText(const std::string& keys)
    {
        StringFile file("[PlayerInventory] \"Inventory\"\n{\n" + keys + "}\n\n");
        AsciiSerializer reader(&file, false);
        inventory.SerializeSaveData(&reader, "Inventory");
    }

    Inventory& inventory = Inventory::Instance();
};

TEST_F(PlayerInventoryTest, TheItemTableHolds115ItemsAndAClosingRow)
{
    const struct
    {
        int row;
        int id;
        Inventory::GameItemType type;
        int image;
    } rows[] = {{0, 902000, Inventory::ITEM_TYPE_INVISIBLE, 30},
                {8, 1580, Inventory::ITEM_TYPE_DEFAULT, 39},
                {9, 100030, Inventory::ITEM_TYPE_BOOK_3_NOTE, 19},
                {10, 111070, Inventory::ITEM_TYPE_WEAPON, 22},
                {31, 121420, Inventory::ITEM_TYPE_BOOK_5_NOTE, 21},
                {36, 122060, Inventory::ITEM_TYPE_BOOK_4_NOTE, 20},
                {94, 211190, Inventory::ITEM_TYPE_DEFAULT, 2},
                {95, 211090, Inventory::ITEM_TYPE_BOOK_2_NOTE, 18},
                {114, 902400, Inventory::ITEM_TYPE_BOOK_5_NOTE, 21},
                {115, 0, Inventory::ITEM_TYPE_INVISIBLE, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.row);
        const Inventory::GameItemData& data = Inventory::gameItemData[row.row];
        EXPECT_EQ(data.nameId, row.id);
        EXPECT_EQ(data.type, row.type);
        EXPECT_EQ(data.imageId, row.image);
    }
    std::set<int> ids;
    int rowsOfAllTypes = 0;
    for (int type = 0; type < Inventory::ITEM_TYPE_COUNT; ++type)
        rowsOfAllTypes += Inventory::GetItemIdCount(static_cast<Inventory::GameItemType>(type));
    EXPECT_EQ(rowsOfAllTypes, Inventory::ITEM_COUNT);
    for (int i = 0; i < Inventory::ITEM_COUNT - 1; ++i)
    {
        const Inventory::GameItemData& data = Inventory::gameItemData[i];
        EXPECT_TRUE(ids.insert(data.nameId).second) << data.nameId;
        EXPECT_EQ(Inventory::GetItemData(data.nameId), &data);
        EXPECT_LT(data.imageId, Inventory::MODEL_COUNT);
    }

    std::vector<int> weapons;
    Inventory::GetItemIds(Inventory::ITEM_TYPE_WEAPON, weapons);
    EXPECT_EQ(weapons, (std::vector<int>{111070, 111850, 1400, 1420, 1440}));
    EXPECT_EQ(Inventory::GetItemIdCount(Inventory::ITEM_TYPE_INVISIBLE), 9);
    std::vector<int> invisible;
    Inventory::GetItemIds(Inventory::ITEM_TYPE_INVISIBLE, invisible);
    EXPECT_EQ(invisible.back(), 0);

    // An id the table lacks resolves to the closing row and is reported by the check.
    EXPECT_EQ(Inventory::GetItemData(123), &Inventory::gameItemData[115]);
    EXPECT_EQ(Inventory::GetItemData(0), &Inventory::gameItemData[115]);
    EXPECT_STREQ(Inventory::GetItemModelName(1400).c_str(), "<CP>\\Props\\Meshes\\Weapon_Pickup_02.gr2");
    EXPECT_STREQ(Inventory::GetItemModelName(111360).c_str(),
                 "<CP>\\Props\\Meshes\\OBJ_GEN_001_incense_sticks.gr2");
    ScopedReportCapture reports;
    Inventory::CheckItemId(1400, "Door");
    EXPECT_EQ(reports.Count(), 0);
    Inventory::CheckItemId(123, "Door");
    Inventory::CheckItemId(124, nullptr);
    EXPECT_TRUE(reports.Contains("'Door': Item Data for 123 was not found!\n"));
    EXPECT_TRUE(reports.Contains("'Unknown': Item Data for 124 was not found!\n"));
}

TEST_F(PlayerInventoryTest, CountsGrowShrinkAndAnEmptyEntryGoesOnTheSecondRemoval)
{
    inventory.AddItem(Inventory::ITEM_INCENSE_STICK, 1, true);
    inventory.AddItem(Inventory::ITEM_INCENSE_STICK, 1, true);
    ASSERT_EQ(inventory.GetItems().size(), 1u);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_INCENSE_STICK), 2);

    inventory.AddItem(1580, 1, false);
    EXPECT_TRUE(inventory.RemoveItem(1580));
    EXPECT_FALSE(inventory.HasItem(1580));
    EXPECT_EQ(inventory.GetItemIdInInventoryCount(Inventory::ITEM_TYPE_DEFAULT), 2);
    std::vector<int> available;
    inventory.GetAvailableItemIds(Inventory::ITEM_TYPE_DEFAULT, available);
    EXPECT_EQ(available, std::vector<int>{Inventory::ITEM_INCENSE_STICK});
    EXPECT_TRUE(inventory.RemoveItem(1580));
    EXPECT_EQ(inventory.GetItemIdInInventoryCount(Inventory::ITEM_TYPE_DEFAULT), 1);
    EXPECT_FALSE(inventory.RemoveItem(1580));

    ScopedReportCapture reports;
    inventory.SetItemCount(Inventory::ITEM_GUN, 0, true);
    EXPECT_TRUE(reports.Contains("SetItemCount to count 0 and the item doesn't exist!\n"));
    EXPECT_EQ(inventory.GetItems().size(), 1u);
    inventory.SetItemCount(Inventory::ITEM_GUN, 3, false);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_GUN), 3);
    inventory.SetItemCount(Inventory::ITEM_GUN, 0, false);
    EXPECT_EQ(inventory.FindItemById(Inventory::ITEM_GUN), nullptr);

    // Flags and missions outside what is held or logged give defaults.
    EXPECT_FALSE(inventory.GetItemFlag(Inventory::ITEM_GUN));
    inventory.SetItemFlag(Inventory::ITEM_GUN, true);
    EXPECT_FALSE(inventory.GetItemFlag(Inventory::ITEM_GUN));
    inventory.SetItemFlag(Inventory::ITEM_INCENSE_STICK, true);
    EXPECT_TRUE(inventory.GetItemFlag(Inventory::ITEM_INCENSE_STICK));
    inventory.SetMission(5010, false);
    inventory.SetMission(5020, false);
    inventory.SetMission(5010, true);
    EXPECT_EQ(inventory.GetMissionCount(), 2);
    EXPECT_TRUE(inventory.GetMission(0).isAchieved);
    EXPECT_EQ(inventory.GetMission(2).textId, 0);
    EXPECT_EQ(inventory.GetMission(-1).textId, 0);
    EXPECT_FALSE(inventory.HasWeapon());
    inventory.AddItem(Inventory::ITEM_PICK_AXE, 1, false);
    EXPECT_TRUE(inventory.HasWeapon());
}

TEST_F(PlayerInventoryTest, PickupsActOnThePlayer)
{
    // Without the player nothing happens.
    inventory.AddItem(Inventory::ITEM_DAMAGE_POWERUP, 1, true);
    Player player;
    Player::singletonPointer = &player;
    player.parameters.SetValue(PlayerParameters::PARAM_DAMAGE_POWERUP_TIME, 12.0f);
    inventory.AddItem(Inventory::ITEM_GUN, 1, true);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_GUN);
    inventory.SetItemCount(1440, 1, false); // the shotgun, which the switch to it needs
    inventory.AddItem(Inventory::ITEM_SHOTGUN_POWERUP, 1, true);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_SHOTGUN);
    inventory.AddItem(Inventory::ITEM_HEALTH_POWERUP, 1, true);
    EXPECT_EQ(player.damagePowerUpTime, 0.0f);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_HEALTH_POWERUP), 1);
    inventory.AddItem(Inventory::ITEM_DAMAGE_POWERUP, 1, true);
    EXPECT_EQ(player.damagePowerUpTime, 12.0f);
    EXPECT_FALSE(player.isDamagePowerUpActive);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_SHOTGUN);
    // Without special handling only the count changes.
    inventory.SetItemCount(Inventory::ITEM_GRABBER, 1, false);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_SHOTGUN);
    inventory.SetItemCount(Inventory::ITEM_PICK_AXE, 1, true);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_PICK_AXE);
}

TEST_F(PlayerInventoryTest, TheSaveSectionRoundTripsAndDropsEmptyEntries)
{
    inventory.AddItem(Inventory::ITEM_PICK_AXE, 1, false);
    inventory.AddItem(Inventory::ITEM_OXYGENBOTTLE, 3, false);
    inventory.AddItem(1580, 1, false);
    inventory.RemoveItem(1580);
    inventory.SetItemFlag(Inventory::ITEM_OXYGENBOTTLE, true);
    inventory.SetMission(5010, true);
    inventory.SetMission(5020, false);

    {
        RecordingSerializer keys;
        inventory.SerializeSaveData(&keys, "Inventory");
        EXPECT_EQ(keys.calls.front(), "section PlayerInventory Inventory");
        EXPECT_EQ(keys.Keys(), (std::vector<std::string>{"ItemCount", "Id 0", "Count 0", "Flag 0", "Id 1",
                                                         "Count 1", "Flag 1", "Id 2", "Count 2", "Flag 2",
                                                         "MissionCount", "M 0", "A 0", "M 1", "A 1"}));
    }

    const std::string text = SaveText();
    BinarySerializer writer(nullptr, true);
    inventory.SerializeSaveData(&writer, "Inventory");
    const std::vector<unsigned char> bytes(writer.GetWrittenData(),
                                           writer.GetWrittenData() + writer.GetWrittenLength());

    auto check = [this]()
    {
        ASSERT_EQ(inventory.GetItems().size(), 2u);
        EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_PICK_AXE), 1);
        EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_OXYGENBOTTLE), 3);
        EXPECT_TRUE(inventory.GetItemFlag(Inventory::ITEM_OXYGENBOTTLE));
        EXPECT_FALSE(inventory.GetItemFlag(Inventory::ITEM_PICK_AXE));
        EXPECT_EQ(inventory.FindItemById(1580), nullptr);
        ASSERT_EQ(inventory.GetMissionCount(), 2);
        EXPECT_EQ(inventory.GetMission(0).textId, 5010);
        EXPECT_TRUE(inventory.GetMission(0).isAchieved);
        EXPECT_FALSE(inventory.GetMission(1).isAchieved);
    };
    inventory.Reset();
    StringFile file(text);
    AsciiSerializer reader(&file, false);
    inventory.SerializeSaveData(&reader, "Inventory");
    check();

    inventory.Reset();
    BinarySerializer binary(bytes.data(), static_cast<int>(bytes.size()));
    inventory.SerializeSaveData(&binary, "Inventory");
    EXPECT_FALSE(binary.HasFailed());
    check();

    LoadText("\"ItemCount\" 0\n\"MissionCount\" 0\n");
    EXPECT_TRUE(inventory.GetItems().empty());
    EXPECT_EQ(inventory.GetMissionCount(), 0);
}

TEST_F(PlayerInventoryTest, SaveCountsBeyondTheKeysOrTheTableAreNotTrusted)
{
    // The count claims more entries than the section holds: reading stops at the first missing key.
    LoadText("\"ItemCount\" 2000000000\n\"Id 0\" 1400\n\"Count 0\" 2\n\"Flag 0\" 1\n"
             "\"MissionCount\" 2000000000\n\"M 0\" 7\n\"A 0\" 1\n");
    ASSERT_EQ(inventory.GetItems().size(), 1u);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_GUN), 2);
    EXPECT_EQ(inventory.GetMissionCount(), 1);

    // At most one entry per item of the table.
    std::string keys = "\"ItemCount\" 130\n";
    for (int i = 0; i < 130; ++i)
        keys += "\"Id " + std::to_string(i) + "\" " +
                std::to_string(Inventory::gameItemData[i % 115].nameId) + "\n\"Count " + std::to_string(i) +
                "\" 1\n";
    ScopedReportCapture reports;
    LoadText(keys);
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 1);
    EXPECT_EQ(inventory.GetItems().size(), 115u);
    EXPECT_EQ(inventory.GetItemCount(Inventory::gameItemData[0].nameId), 1);
}

TEST_F(PlayerInventoryTest, AnItemSavedTwiceWithHugeCountsAddsUpToTheLargestCount)
{
    LoadText("\"ItemCount\" 2\n\"Id 0\" 1400\n\"Count 0\" 1515870810\n\"Id 1\" 1400\n"
             "\"Count 1\" 1515870810\n\"MissionCount\" 0\n");
    ASSERT_EQ(inventory.GetItems().size(), 1u);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_GUN), std::numeric_limits<int>::max());
}

TEST_F(PlayerInventoryTest, TheSettingsHoldTheHoveringAndTheModelsFromIndexOne)
{
    RecordingSerializer keys;
    inventory.Serialize(&keys, "Inventory|Player Inventory");
    ASSERT_GE(keys.calls.size(), 8u);
    EXPECT_EQ(keys.calls[0], "section PlayerInventory Inventory|Player Inventory");
    EXPECT_EQ(keys.calls[1], "section Hovering Unknown");
    EXPECT_EQ(keys.calls[7], "section ItemConfig 1 Unknown");
    int configs = 0;
    for (const std::string& call : keys.calls)
        configs += call.rfind("section ItemConfig ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(configs, 39);

    StringFile file("[PlayerInventory] \"P\"\n{\n[Hovering] \"Unknown\"\n{\n\"Y Rot Ampl\" 0.5\n}\n"
                    "[ItemConfig 22] \"Unknown\"\n{\n\"Scale\" 2 3 4\n}\n}\n\n");
    AsciiSerializer reader(&file, false);
    inventory.Serialize(&reader, "P");
    float xs, xa, ys, ya;
    inventory.GetHoveringConfig(xs, xa, ys, ya);
    EXPECT_FLOAT_EQ(xs, 2.0f);
    EXPECT_FLOAT_EQ(ya, 0.5f);
    EXPECT_FLOAT_EQ(inventory.GetItemConfig(22).scale.z, 4.0f);
    EXPECT_FLOAT_EQ(inventory.GetItemConfig(21).scale.z, 0.0f);
    EXPECT_FLOAT_EQ(inventory.GetItemConfig(99).scale.x, 0.0f);
}

} // namespace
