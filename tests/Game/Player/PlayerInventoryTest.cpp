/*
 * Exercises the inventory through its one shared instance: the fixed item table and file tables,
 * the counts, flags and missions held at run time, what a pickup does to the player, and the two
 * serialized sections. SerializeSaveData carries held items and missions, while Serialize carries
 * the hovering and model settings. The fixture calls Init before a test body and Reset after it,
 * so held items do not pass from test to test. Tests that need a player point
 * Player::singletonPointer at a local Player; the others run without one. Settings changed through
 * Serialize live in the same shared instance.
 */
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Weapon/RangedWeapon.h"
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

// GoogleTest builds a new fixture for each test, but the inventory it refers to is the same object
// every time. The constructor and destructor therefore bracket the body with Init and Reset.
class PlayerInventoryTest : public ::testing::Test
{
protected:
    PlayerInventoryTest() { inventory.Init(); }
    ~PlayerInventoryTest() override
    {
        inventory.Reset();
        // The players are locals of the test bodies and are gone by the time this runs, so the
        // pointer must not carry over into the next test.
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
    // Wraps bare key lines in the section header that SerializeSaveData(&reader, "Inventory")
    // looks for. Each key line passed in must end with a newline, because the closing brace is
    // appended directly after it.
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
    // Spot checks at the places where the type changes or the table ends. Row 114 is the last real
    // item, and row 115 is the closing row with id 0 and the invisible type.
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
    // Summing the counts of the types has to give every row exactly once, the closing row
    // included: 115 items plus 1 make ITEM_COUNT 116. A row whose type lies outside the enum's
    // range would be missing from the sum.
    int rowsOfAllTypes = 0;
    for (int type = 0; type < Inventory::ITEM_TYPE_COUNT; ++type)
        rowsOfAllTypes += Inventory::GetItemIdCount(static_cast<Inventory::GameItemType>(type));
    EXPECT_EQ(rowsOfAllTypes, Inventory::ITEM_COUNT);
    for (int i = 0; i < Inventory::ITEM_COUNT - 1; ++i)
    {
        const Inventory::GameItemData& data = Inventory::gameItemData[i];
        // insert().second is false for an id already seen. Ids must be unique because lookup is by
        // id: the address comparison below would fail for a duplicate, as GetItemData can return
        // only one of the two rows.
        EXPECT_TRUE(ids.insert(data.nameId).second) << data.nameId;
        EXPECT_EQ(Inventory::GetItemData(data.nameId), &data);
        // The image index also selects the model file name, so it has to stay below MODEL_COUNT,
        // the length of both file tables.
        EXPECT_LT(data.imageId, Inventory::MODEL_COUNT);
    }

    std::vector<int> weapons;
    Inventory::GetItemIds(Inventory::ITEM_TYPE_WEAPON, weapons);
    // The ids come back in table order, not sorted: 111070 sits in row 10, 111850 in row 21, and
    // 1400, 1420 and 1440 in rows 22 to 24.
    EXPECT_EQ(weapons, (std::vector<int>{111070, 111850, 1400, 1420, 1440}));
    // Eight real items are invisible, and the closing row has that type too, which makes 9. Being
    // last in the table, it is also the last id collected, hence the 0 at the back.
    EXPECT_EQ(Inventory::GetItemIdCount(Inventory::ITEM_TYPE_INVISIBLE), 9);
    std::vector<int> invisible;
    Inventory::GetItemIds(Inventory::ITEM_TYPE_INVISIBLE, invisible);
    EXPECT_EQ(invisible.back(), 0);

    // An id the table lacks resolves to the closing row and is reported by the check.
    EXPECT_EQ(Inventory::GetItemData(123), &Inventory::gameItemData[115]);
    // Id 0 is the closing row's own id, so a lookup of 0 and a failed lookup give the same
    // address. Callers cannot tell the two apart by the result.
    EXPECT_EQ(Inventory::GetItemData(0), &Inventory::gameItemData[115]);
    // The name is found in two steps: the id gives the row, and the row's image index gives the
    // file. For 1400 that is index 24, Weapon_Pickup_02.gr2, with the mesh folder put in front.
    EXPECT_STREQ(Inventory::GetItemModelName(1400).c_str(), "<CP>\\Props\\Meshes\\Weapon_Pickup_02.gr2");
    EXPECT_STREQ(Inventory::GetItemModelName(111360).c_str(),
                 "<CP>\\Props\\Meshes\\OBJ_GEN_001_incense_sticks.gr2");
    // The capture must exist before the checks so that it sees their reports. A known id stays
    // silent, an unknown one names its user, and a null user name is printed as 'Unknown'.
    ScopedReportCapture reports;
    Inventory::CheckItemId(1400, "Door");
    EXPECT_EQ(reports.Count(), 0);
    Inventory::CheckItemId(123, "Door");
    Inventory::CheckItemId(124, nullptr);
    EXPECT_TRUE(reports.Contains("'Door': Item Data for 123 was not found!\n"));
    EXPECT_TRUE(reports.Contains("'Unknown': Item Data for 124 was not found!\n"));
}

// Pins the whole table, where the test above only samples it. Types are written as plain numbers,
// so reordering the enum fails here even if the table still compiles.
TEST_F(PlayerInventoryTest, EveryRowOfTheItemTableAndBothFileTablesHoldsItsValues)
{
    // id, type, picture and model index, in table order.
    const int rows[][3] = {
        {902000, 7, 30}, {902020, 7, 31}, {1460, 7, 27}, {1500, 7, 28}, {1540, 7, 29}, {1480, 7, 27}, {1520, 7, 28},
        {1560, 7, 29}, {1580, 0, 39}, {100030, 4, 19}, {111070, 1, 22}, {111090, 0, 4}, {111130, 2, 17},
        {111270, 2, 17}, {111300, 2, 17}, {111360, 0, 1}, {111400, 3, 18}, {111490, 3, 18}, {111530, 0, 7},
        {111550, 2, 17}, {111720, 3, 18}, {111850, 1, 23}, {1400, 1, 24}, {1420, 1, 25}, {1440, 1, 26},
        {112000, 4, 19}, {112170, 0, 3}, {112200, 4, 19}, {112230, 4, 19}, {112270, 4, 19}, {121380, 4, 19},
        {121420, 6, 21}, {121540, 4, 19}, {121600, 2, 17}, {121630, 2, 17}, {121660, 4, 19}, {122060, 5, 20},
        {122090, 0, 9}, {122110, 0, 10}, {122130, 0, 11}, {122150, 0, 8}, {131080, 2, 17}, {131150, 4, 19},
        {131280, 5, 20}, {131310, 5, 20}, {141080, 4, 19}, {141140, 0, 12}, {141160, 4, 19}, {141240, 4, 19},
        {141300, 0, 13}, {141370, 4, 19}, {141490, 5, 20}, {141550, 0, 7}, {151180, 0, 6}, {151230, 0, 34},
        {151270, 0, 7}, {151290, 2, 17}, {151330, 2, 17}, {151400, 0, 35}, {151490, 2, 17}, {151740, 2, 17},
        {151800, 0, 33}, {151820, 4, 19}, {151880, 2, 17}, {151980, 2, 17}, {152090, 4, 19}, {152210, 0, 32},
        {152300, 0, 36}, {160030, 2, 17}, {160190, 2, 17}, {160260, 2, 17}, {160300, 2, 17}, {160330, 2, 17},
        {170060, 5, 20}, {181070, 3, 18}, {181120, 2, 17}, {181170, 0, 14}, {181250, 3, 18}, {181310, 5, 20},
        {190040, 0, 15}, {190110, 2, 17}, {190510, 3, 18}, {190640, 5, 20}, {201040, 3, 18}, {201100, 0, 5},
        {201180, 3, 18}, {201210, 3, 18}, {201470, 4, 19}, {201570, 3, 18}, {201620, 3, 18}, {201710, 3, 18},
        {201780, 3, 18}, {201920, 0, 37}, {202000, 5, 20}, {211190, 0, 2}, {211090, 3, 18}, {211380, 3, 18},
        {211440, 3, 18}, {211470, 3, 18}, {211540, 0, 38}, {211560, 5, 20}, {221310, 0, 16}, {902040, 6, 21},
        {902070, 6, 21}, {902100, 6, 21}, {902130, 6, 21}, {902160, 6, 21}, {902190, 6, 21}, {902220, 6, 21},
        {902250, 6, 21}, {902280, 6, 21}, {902310, 6, 21}, {902340, 6, 21}, {902370, 6, 21}, {902400, 6, 21},
        {0, 7, 0}};
    // Stops the build when an item is added to or removed from the table without the same change
    // here. It also keeps the loop below from indexing past the end of rows.
    static_assert(sizeof(rows) / sizeof(rows[0]) == Inventory::ITEM_COUNT);
    for (int i = 0; i < Inventory::ITEM_COUNT; ++i)
    {
        const Inventory::GameItemData& data = Inventory::gameItemData[i];
        EXPECT_EQ(data.nameId, rows[i][0]) << "row " << i;
        EXPECT_EQ(static_cast<int>(data.type), rows[i][1]) << "row " << i;
        EXPECT_EQ(data.imageId, rows[i][2]) << "row " << i;
    }

    // Picture and model of each index; null: a statue's file, the implementer's.
    const struct
    {
        // An empty string is a value to be checked, as for the books and weapons, which have a
        // model but no picture. Only a null pointer skips the comparison: the models of indices 30
        // and 31 and the picture of index 36.
        const char* image;
        const char* model;
    } files[] = {
        {"", ""},
        {"item_01_ince_64.tga", "OBJ_GEN_001_incense_sticks.gr2"},
        {"item_02_oxyg_64.tga", "OBJ_1116_empty_oxygen_bottle.gr2"},
        {"item_03_prbl_64.tga", "PRP_Bell_L0.gr2"},
        {"item_04_key1_64.tga", "PRP_KeyA_L0.gr2"},
        {"item_05_key2_64.tga", "PRP_KeyB_L0.gr2"},
        {"item_06_key3_64.tga", "PRP_KeyC_L0.gr2"},
        {"item_07_key4_64.tga", "key.gr2"},
        {"item_08_sealc_64.tga", "OBJ_0232_seal_fragment_completed_inv.gr2"},
        {"item_09_seal1_64.tga", "seal_fragment_1.gr2"},
        {"item_10_seal2_64.tga", "seal_fragment_2.gr2"},
        {"item_11_seal3_64.tga", "seal_fragment_3.gr2"},
        {"item_12_rhammer_64.tga", "OBJ_0423_ritualhammer.gr2"},
        {"item_13_rdagger_64.tga", "Blade_02.gr2"},
        {"item_14_amulet_64.tga", "OBJ_0808_amulet.gr2"},
        {"item_15_walkietalkie_64.tga", "PRP_Walkietalkie_L0.gr2"},
        {"item_16_terma_64.tga", "OBJ_TERMABOX.gr2"},
        {"", "BOOKN001.gr2"},
        {"", "BOOKN001.gr2"},
        {"", "BOOKN001.gr2"},
        {"", "BOOKN001.gr2"},
        {"", "BOOKN001.gr2"},
        {"", "Weapon_Ice_Axe.gr2"},
        {"", "Weapon_Pickup_01.gr2"},
        {"", "Weapon_Pickup_02.gr2"},
        {"", "Weapon_Pickup_03.gr2"},
        {"", "Weapon_Pickup_04.gr2"},
        {"", "Weapon_Pickup_01_upgrade.gr2"},
        {"", "Weapon_Pickup_02_upgrade.gr2"},
        {"", "Weapon_Pickup_04_upgrade.gr2"},
        {"", nullptr},
        {"", nullptr},
        {"item_23_letterofintroduction_64.tga", "SCROLL_2.gr2"},
        {"item_06_key3_64.tga", "PRP_KeyA_L0.gr2"},
        {"item_18_monasteryfragment1_64.tga", "Monastery_Sealfragment2.gr2"},
        {"item_19_monasteryfragment2_64.tga", "Monastery_Sealfragment1.gr2"},
        {nullptr, "OBJ_0516_Unique_Small_Statue.gr2"},
        {"item_21_mountaingear_64.tga", "OBJ_1012_climberequipment.gr2"},
        {"item_22_tantricbreathing_64.tga", "Tibetan_Note.gr2"},
        {"item_17_taperec_64.tga", "PRP_Cassette_recorder_L0.gr2"},
    };
    // The index is the position in the list, so an entry inserted in the middle shifts all later
    // ones. The table has 40 entries, 0 to 39, with entry 0 left empty.
    static_assert(sizeof(files) / sizeof(files[0]) == Inventory::MODEL_COUNT);
    for (int i = 0; i < Inventory::MODEL_COUNT; ++i)
    {
        if (files[i].image)
        {
            EXPECT_STREQ(Inventory::ITEM_IMAGE_FILENAMES[i], files[i].image) << i;
        }
        if (files[i].model)
        {
            EXPECT_STREQ(Inventory::ITEM_MODEL_FILENAMES[i], files[i].model) << i;
        }
    }
    // Item 1420 has index 25, so it resolves to Weapon_Pickup_03.gr2, one entry after the 24 of
    // item 1400.
    EXPECT_STREQ(Inventory::GetItemModelName(1420).c_str(), "<CP>\\Props\\Meshes\\Weapon_Pickup_03.gr2");
}

// Goes through the pickups with special handling switched on and checks which weapon the player
// ends up holding.
TEST_F(PlayerInventoryTest, EachWeaponAndPowerUpPickupSelectsItsWeaponAndTheEmpoweredOnesNothing)
{
    Player player;
    Player::singletonPointer = &player;
    // All five weapons are put in the inventory first, because the player can switch only to a
    // weapon that is held. Passing false keeps this preparation from switching weapons itself.
    for (const int weapon : {111070, 111850, 1400, 1420, 1440})
        inventory.SetItemCount(weapon, 1, false);
    const struct
    {
        int item;
        // The weapon expected after the pickup. For the empowered items and the incense stick it
        // is the pick axe, which is the weapon set before each row and so means that nothing was
        // selected.
        Player::WeaponType weapon;
    } rows[] = {{Inventory::ITEM_ROCKET_LAUNCHER, Player::WEAPON_ROCKET_LAUNCHER},
                {Inventory::ITEM_ROCKET_LAUNCHER_POWERUP, Player::WEAPON_ROCKET_LAUNCHER},
                {Inventory::ITEM_SHOTGUN, Player::WEAPON_SHOTGUN},
                {Inventory::ITEM_SHOTGUN_POWERUP, Player::WEAPON_SHOTGUN},
                {Inventory::ITEM_GUN, Player::WEAPON_GUN},
                {Inventory::ITEM_GUN_POWERUP, Player::WEAPON_GUN},
                {Inventory::ITEM_GRABBER, Player::WEAPON_GRABBER},
                {Inventory::ITEM_ROCKET_LAUNCHER_EMPOWERED, Player::WEAPON_PICK_AXE},
                {Inventory::ITEM_GUN_EMPOWERED, Player::WEAPON_PICK_AXE},
                {Inventory::ITEM_SHOTGUN_EMPOWERED, Player::WEAPON_PICK_AXE},
                {Inventory::ITEM_INCENSE_STICK, Player::WEAPON_PICK_AXE}};
    for (const auto& row : rows)
    {
        // Starting each row from the pick axe keeps the result of the previous row from hiding a
        // pickup that failed to switch.
        player.SetCurrentWeaponType(Player::WEAPON_PICK_AXE);
        inventory.AddItem(row.item, 1, true);
        EXPECT_EQ(player.activeWeaponIndex, row.weapon) << row.item;
    }
    // The power-ups held, the weapons they belong to are empowered when chosen.
    for (const auto weapon : {Player::WEAPON_ROCKET_LAUNCHER, Player::WEAPON_SHOTGUN, Player::WEAPON_GUN})
    {
        // The loop above left the three power-ups in the inventory, so choosing the weapon again
        // is enough to make it empowered. No further pickup is involved.
        player.SetCurrentWeaponType(weapon);
        EXPECT_TRUE(player.GetCurrentRangedWeapon()->isEmpowered) << weapon;
    }
}

// Follows entries through their life: adding merges into an existing entry, removing lowers the
// count, and an entry at 0 stays in the list until it is removed once more.
TEST_F(PlayerInventoryTest, CountsGrowShrinkAndAnEmptyEntryGoesOnTheSecondRemoval)
{
    inventory.AddItem(Inventory::ITEM_INCENSE_STICK, 1, true);
    inventory.AddItem(Inventory::ITEM_INCENSE_STICK, 1, true);
    // Two additions of the same id share one entry with count 2; a second entry would make the
    // size 2.
    ASSERT_EQ(inventory.GetItems().size(), 1u);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_INCENSE_STICK), 2);

    inventory.AddItem(1580, 1, false);
    // The count falls from 1 to 0 but the entry remains. HasItem and GetAvailableItemIds ignore
    // it, while GetItemIdInInventoryCount still counts it, which gives 2 together with the incense
    // sticks.
    EXPECT_TRUE(inventory.RemoveItem(1580));
    EXPECT_FALSE(inventory.HasItem(1580));
    EXPECT_EQ(inventory.GetItemIdInInventoryCount(Inventory::ITEM_TYPE_DEFAULT), 2);
    std::vector<int> available;
    inventory.GetAvailableItemIds(Inventory::ITEM_TYPE_DEFAULT, available);
    EXPECT_EQ(available, std::vector<int>{Inventory::ITEM_INCENSE_STICK});
    // This removal finds the entry at 0, erases it and still returns true. Only the third call,
    // with no entry left, returns false.
    EXPECT_TRUE(inventory.RemoveItem(1580));
    EXPECT_EQ(inventory.GetItemIdInInventoryCount(Inventory::ITEM_TYPE_DEFAULT), 1);
    EXPECT_FALSE(inventory.RemoveItem(1580));

    ScopedReportCapture reports;
    // Setting a count of 0 for an item that is not held reports it and adds no entry, so the size
    // stays at 1.
    inventory.SetItemCount(Inventory::ITEM_GUN, 0, true);
    EXPECT_TRUE(reports.Contains("SetItemCount to count 0 and the item doesn't exist!\n"));
    EXPECT_EQ(inventory.GetItems().size(), 1u);
    inventory.SetItemCount(Inventory::ITEM_GUN, 3, false);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_GUN), 3);
    // Unlike RemoveItem, SetItemCount with 0 erases the entry at once: FindItemById gives null
    // without a second call.
    inventory.SetItemCount(Inventory::ITEM_GUN, 0, false);
    EXPECT_EQ(inventory.FindItemById(Inventory::ITEM_GUN), nullptr);

    // Flags and missions outside what is held or logged give defaults.
    EXPECT_FALSE(inventory.GetItemFlag(Inventory::ITEM_GUN));
    // A flag is stored in the item's entry, so setting one for an item that is not held has no
    // effect and does not create an entry.
    inventory.SetItemFlag(Inventory::ITEM_GUN, true);
    EXPECT_FALSE(inventory.GetItemFlag(Inventory::ITEM_GUN));
    inventory.SetItemFlag(Inventory::ITEM_INCENSE_STICK, true);
    EXPECT_TRUE(inventory.GetItemFlag(Inventory::ITEM_INCENSE_STICK));
    inventory.SetMission(5010, false);
    inventory.SetMission(5020, false);
    // A mission is identified by its text id. Logging 5010 again updates the first entry in place,
    // so three calls leave two missions and 5010 keeps index 0.
    inventory.SetMission(5010, true);
    EXPECT_EQ(inventory.GetMissionCount(), 2);
    EXPECT_TRUE(inventory.GetMission(0).isAchieved);
    // Valid indices are 0 and 1 here. An index past the end or below zero yields a default mission
    // with text id 0 instead of reading outside the list.
    EXPECT_EQ(inventory.GetMission(2).textId, 0);
    EXPECT_EQ(inventory.GetMission(-1).textId, 0);
    EXPECT_FALSE(inventory.HasWeapon());
    inventory.AddItem(Inventory::ITEM_PICK_AXE, 1, false);
    EXPECT_TRUE(inventory.HasWeapon());
}

// Checks the effects that AddItem and SetItemCount have beyond the count, and that the last
// argument decides whether they happen.
TEST_F(PlayerInventoryTest, PickupsActOnThePlayer)
{
    // Without the player nothing happens.
    inventory.AddItem(Inventory::ITEM_DAMAGE_POWERUP, 1, true);
    Player player;
    Player::singletonPointer = &player;
    // The duration comes from this player parameter, so a value of its own shows that the pickup
    // below reads it and does not use a constant.
    player.parameters.SetValue(PlayerParameters::PARAM_DAMAGE_POWERUP_TIME, 12.0f);
    inventory.AddItem(Inventory::ITEM_GUN, 1, true);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_GUN);
    inventory.SetItemCount(1440, 1, false); // the shotgun, which the switch to it needs
    inventory.AddItem(Inventory::ITEM_SHOTGUN_POWERUP, 1, true);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_SHOTGUN);
    inventory.AddItem(Inventory::ITEM_HEALTH_POWERUP, 1, true);
    // Still zero: neither the health power-up nor the damage power-up picked up before the player
    // existed has given the player any time.
    EXPECT_EQ(player.damagePowerUpTime, 0.0f);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_HEALTH_POWERUP), 1);
    inventory.AddItem(Inventory::ITEM_DAMAGE_POWERUP, 1, true);
    EXPECT_EQ(player.damagePowerUpTime, 12.0f);
    // The pickup only stores the 12 seconds. The effect stays inactive until it is started
    // separately.
    EXPECT_FALSE(player.isDamagePowerUpActive);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_SHOTGUN);
    // Without special handling only the count changes.
    inventory.SetItemCount(Inventory::ITEM_GRABBER, 1, false);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_SHOTGUN);
    // SetItemCount has the same special handling as AddItem when its last argument is true, so
    // this switches to the pick axe where the call for the grabber above did not.
    inventory.SetItemCount(Inventory::ITEM_PICK_AXE, 1, true);
    EXPECT_EQ(player.activeWeaponIndex, Player::WEAPON_PICK_AXE);
}

// Writes one state as text and as binary, and reads each back into an emptied inventory.
TEST_F(PlayerInventoryTest, TheSaveSectionRoundTripsAndDropsEmptyEntries)
{
    inventory.AddItem(Inventory::ITEM_PICK_AXE, 1, false);
    inventory.AddItem(Inventory::ITEM_OXYGENBOTTLE, 3, false);
    inventory.AddItem(1580, 1, false);
    // Leaves an entry with count 0 in the list, the case that must not come back after loading.
    inventory.RemoveItem(1580);
    inventory.SetItemFlag(Inventory::ITEM_OXYGENBOTTLE, true);
    inventory.SetMission(5010, true);
    inventory.SetMission(5020, false);

    {
        RecordingSerializer keys;
        inventory.SerializeSaveData(&keys, "Inventory");
        EXPECT_EQ(keys.calls.front(), "section PlayerInventory Inventory");
        // The emptied item is still written, as Id 2, so dropping it is the reader's work. Indices
        // start at 0 and the count precedes its entries, since the reader needs it to know how
        // many to ask for.
        EXPECT_EQ(keys.Keys(), (std::vector<std::string>{"ItemCount", "Id 0", "Count 0", "Flag 0", "Id 1",
                                                         "Count 1", "Flag 1", "Id 2", "Count 2", "Flag 2",
                                                         "MissionCount", "M 0", "A 0", "M 1", "A 1"}));
    }

    const std::string text = SaveText();
    BinarySerializer writer(nullptr, true);
    inventory.SerializeSaveData(&writer, "Inventory");
    // Both saves have to be taken before the Reset below, which clears the state they are made
    // from.
    const std::vector<unsigned char> bytes(writer.GetWrittenData(),
                                           writer.GetWrittenData() + writer.GetWrittenLength());

    // One check serves both formats, which must restore the same state. An ASSERT that fails in
    // here leaves only the lambda, not the whole test.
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

    // Without this second Reset the binary read could pass on what the text read had left behind.
    inventory.Reset();
    BinarySerializer binary(bytes.data(), static_cast<int>(bytes.size()));
    inventory.SerializeSaveData(&binary, "Inventory");
    EXPECT_FALSE(binary.HasFailed());
    check();

    // Loading replaces what is held instead of adding to it: the two items and two missions from
    // the last read are gone after a section with zero counts.
    LoadText("\"ItemCount\" 0\n\"MissionCount\" 0\n");
    EXPECT_TRUE(inventory.GetItems().empty());
    EXPECT_EQ(inventory.GetMissionCount(), 0);
}

TEST_F(PlayerInventoryTest, SaveCountsBeyondTheKeysOrTheTableAreNotTrusted)
{
    // The count claims more entries than the section holds: reading stops at the first missing key.
    LoadText("\"ItemCount\" 2000000000\n\"Id 0\" 1400\n\"Count 0\" 2\n\"Flag 0\" 1\n"
             "\"MissionCount\" 2000000000\n\"M 0\" 7\n\"A 0\" 1\n");
    // Only Id 0 and M 0 exist, so each list ends up with one entry although 2000000000 were
    // announced.
    ASSERT_EQ(inventory.GetItems().size(), 1u);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_GUN), 2);
    EXPECT_EQ(inventory.GetMissionCount(), 1);

    // At most one entry per item of the table.
    std::string keys = "\"ItemCount\" 130\n";
    // 130 entries over 115 ids: entries 0 to 114 are all different, and 115 to 129 repeat the
    // first 15. No flags are given, which does not end the reading.
    for (int i = 0; i < 130; ++i)
        keys += "\"Id " + std::to_string(i) + "\" " +
                std::to_string(Inventory::gameItemData[i % 115].nameId) + "\n\"Count " + std::to_string(i) +
                "\" 1\n";
    ScopedReportCapture reports;
    LoadText(keys);
    // One warning covers the whole load, not one for each of the 15 surplus entries.
    EXPECT_EQ(reports.Count(ReportLevel::Warning), 1);
    EXPECT_EQ(inventory.GetItems().size(), 115u);
    // Entry 115 repeats the id of row 0. Had it been read, the counts would have been added up to
    // 2, so a 1 shows that reading stopped after 115 entries.
    EXPECT_EQ(inventory.GetItemCount(Inventory::gameItemData[0].nameId), 1);
}

// Entries with the same id are merged on loading. Here 1515870810 twice makes 3031741620, more
// than an int can hold, so the sum has to stop at the largest int instead of wrapping to a
// negative count.
TEST_F(PlayerInventoryTest, AnItemSavedTwiceWithHugeCountsAddsUpToTheLargestCount)
{
    LoadText("\"ItemCount\" 2\n\"Id 0\" 1400\n\"Count 0\" 1515870810\n\"Id 1\" 1400\n"
             "\"Count 1\" 1515870810\n\"MissionCount\" 0\n");
    ASSERT_EQ(inventory.GetItems().size(), 1u);
    EXPECT_EQ(inventory.GetItemCount(Inventory::ITEM_GUN), std::numeric_limits<int>::max());
}

TEST_F(PlayerInventoryTest, EachHoveringKeyAndEachModelKeyReadsIntoItsOwnValue)
{
    // All values differ, so two keys that were swapped or read into the same field would show.
    StringFile file("[PlayerInventory] \"P\"\n{\n[Hovering] \"Unknown\"\n{\n\"X Rot Speed\" 2.5\n\"X Rot Ampl\" 0.15\n"
                    "\"Y Rot Speed\" 1.25\n\"Y Rot Ampl\" 0.35\n}\n"
                    "[ItemConfig 7] \"Unknown\"\n{\n\"Offset\" 0.1 0.2 0.3\n\"Scale\" 1.5 2.5 3.5\n}\n}\n\n");
    {
        AsciiSerializer reader(&file, false);
        inventory.Serialize(&reader, "P");
    }
    float xs = 0.0f, xa = 0.0f, ys = 0.0f, ya = 0.0f;
    // The order of the results is X speed, X amplitude, Y speed, Y amplitude, the same as that of
    // the keys.
    inventory.GetHoveringConfig(xs, xa, ys, ya);
    EXPECT_FLOAT_EQ(xs, 2.5f);
    EXPECT_FLOAT_EQ(xa, 0.15f);
    EXPECT_FLOAT_EQ(ys, 1.25f);
    EXPECT_FLOAT_EQ(ya, 0.35f);
    EXPECT_EQ(inventory.GetItemConfig(7).offset, Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(inventory.GetItemConfig(7).scale, Vector3(1.5f, 2.5f, 3.5f));

    // The turn travels with them, under its own key.
    const Quaternion turn(Vector3::Y_AXIS, 0.75f);
    inventory.itemConfigs[7].rotation = turn;
    StringFile written;
    {
        AsciiSerializer writer(&written, true);
        inventory.Serialize(&writer, "P");
    }
    // Clears the entry so that the values checked below can only come from the written text.
    inventory.itemConfigs[7] = PlayerInventory::ItemConfig();
    // Rewinds the string file, so that the reader starts at the beginning of what was just
    // written.
    written.pos = 0;
    {
        AsciiSerializer reader(&written, false);
        inventory.Serialize(&reader, "P");
    }
    const Quaternion read = inventory.GetItemConfig(7).rotation;
    // The rotation has been through decimal text, so its components are compared with a tolerance.
    EXPECT_NEAR(read.x, turn.x, 1e-5f);
    EXPECT_NEAR(read.y, turn.y, 1e-5f);
    EXPECT_NEAR(read.z, turn.z, 1e-5f);
    EXPECT_NEAR(read.w, turn.w, 1e-5f);
    EXPECT_EQ(inventory.GetItemConfig(7).offset, Vector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(inventory.GetItemConfig(7).scale, Vector3(1.5f, 2.5f, 3.5f));
    // The settings belong to the shared instance, so they are put back by hand. The next test
    // relies on it when it expects an X speed of 2.0 from a file that does not mention that key.
    inventory.itemConfigs[7] = PlayerInventory::ItemConfig();
    inventory.modelRotXSpeed = 2.0f;
    inventory.modelRotXAmp = 0.1f;
    inventory.modelRotYSpeed = 1.6f;
    inventory.modelRotYAmp = 0.1f;
}

TEST_F(PlayerInventoryTest, TheSettingsHoldTheHoveringAndTheModelsFromIndexOne)
{
    RecordingSerializer keys;
    inventory.Serialize(&keys, "Inventory|Player Inventory");
    // Guards the fixed indices below, the highest of which is 7.
    ASSERT_GE(keys.calls.size(), 8u);
    EXPECT_EQ(keys.calls[0], "section PlayerInventory Inventory|Player Inventory");
    EXPECT_EQ(keys.calls[1], "section Hovering Unknown");
    EXPECT_EQ(keys.calls[7], "section ItemConfig 1 Unknown");
    int configs = 0;
    // rfind with position 0 matches only at the start of the string, so this counts the calls that
    // open an ItemConfig section. There are 39, for indices 1 to 39 of the 40 models; index 0 is
    // the empty entry.
    for (const std::string& call : keys.calls)
        configs += call.rfind("section ItemConfig ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(configs, 39);

    // A partial file: one hovering key and one model. Keys that are absent must leave their values
    // alone, so the X speed stays at 2.0 while the Y amplitude becomes 0.5.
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
    // Index 99 lies beyond the 40 models and gives a configuration with zero scale, not a read
    // outside the array.
    EXPECT_FLOAT_EQ(inventory.GetItemConfig(99).scale.x, 0.0f);
}

} // namespace
