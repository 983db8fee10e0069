/*
 * Keeps the held items and the mission log, and looks up each item's type, picture and model in
 * one fixed table. A held entry points at its table row, so its id, type and image index are read
 * through that pointer. Adding an item or setting its count can pass the id on to a step that acts
 * on the oxygen or the player's weapon. Loading refills both lists through the same add and set
 * methods with that step turned off, then sets the player's weapon once at the end.
 */
#include "Game/Player/PlayerInventory.h"

#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Library/Debug/Debug.h"
#include "Library/Main/Serializer.h"
#include "Library/Menu/MenuManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>

namespace PlayerInventoryTable
{

// Room for more than the 115 real rows of the item table, so a list that holds each id once grows
// without moving its entries.
constexpr int ITEM_RESERVE = 128;
// Only the room set aside at first, not a limit: loading accepts up to MAX_SAVED_MISSIONS entries.
constexpr int MISSION_RESERVE = 50;
// Stands for a key the save data lacks.
constexpr int MISSING = INT_MIN;

} // namespace PlayerInventoryTable

// Rows are not sorted by id, so lookups scan from the top, and GetItemIds returns ids in this
// order. The row with id 0 must stay last: it ends the scan and is the answer for an unknown id. A
// new row also needs ITEM_COUNT raised by one; a count larger than the rows given would leave
// zero-filled rows at the end, which read as ITEM_TYPE_DEFAULT.
const PlayerInventory::GameItemData PlayerInventory::gameItemData[ITEM_COUNT] = {
    {902000, ITEM_TYPE_INVISIBLE, 30},   {902020, ITEM_TYPE_INVISIBLE, 31},
    {1460, ITEM_TYPE_INVISIBLE, 27},     {1500, ITEM_TYPE_INVISIBLE, 28},
    {1540, ITEM_TYPE_INVISIBLE, 29},     {1480, ITEM_TYPE_INVISIBLE, 27},
    {1520, ITEM_TYPE_INVISIBLE, 28},     {1560, ITEM_TYPE_INVISIBLE, 29},
    {1580, ITEM_TYPE_DEFAULT, 39},       {100030, ITEM_TYPE_BOOK_3_NOTE, 19},
    {111070, ITEM_TYPE_WEAPON, 22},      {111090, ITEM_TYPE_DEFAULT, 4},
    {111130, ITEM_TYPE_BOOK_1_NOTE, 17}, {111270, ITEM_TYPE_BOOK_1_NOTE, 17},
    {111300, ITEM_TYPE_BOOK_1_NOTE, 17}, {111360, ITEM_TYPE_DEFAULT, 1},
    {111400, ITEM_TYPE_BOOK_2_NOTE, 18}, {111490, ITEM_TYPE_BOOK_2_NOTE, 18},
    {111530, ITEM_TYPE_DEFAULT, 7},      {111550, ITEM_TYPE_BOOK_1_NOTE, 17},
    {111720, ITEM_TYPE_BOOK_2_NOTE, 18}, {111850, ITEM_TYPE_WEAPON, 23},
    {1400, ITEM_TYPE_WEAPON, 24},        {1420, ITEM_TYPE_WEAPON, 25},
    {1440, ITEM_TYPE_WEAPON, 26},        {112000, ITEM_TYPE_BOOK_3_NOTE, 19},
    {112170, ITEM_TYPE_DEFAULT, 3},      {112200, ITEM_TYPE_BOOK_3_NOTE, 19},
    {112230, ITEM_TYPE_BOOK_3_NOTE, 19}, {112270, ITEM_TYPE_BOOK_3_NOTE, 19},
    {121380, ITEM_TYPE_BOOK_3_NOTE, 19}, {121420, ITEM_TYPE_BOOK_5_NOTE, 21},
    {121540, ITEM_TYPE_BOOK_3_NOTE, 19}, {121600, ITEM_TYPE_BOOK_1_NOTE, 17},
    {121630, ITEM_TYPE_BOOK_1_NOTE, 17}, {121660, ITEM_TYPE_BOOK_3_NOTE, 19},
    {122060, ITEM_TYPE_BOOK_4_NOTE, 20}, {122090, ITEM_TYPE_DEFAULT, 9},
    {122110, ITEM_TYPE_DEFAULT, 10},     {122130, ITEM_TYPE_DEFAULT, 11},
    {122150, ITEM_TYPE_DEFAULT, 8},      {131080, ITEM_TYPE_BOOK_1_NOTE, 17},
    {131150, ITEM_TYPE_BOOK_3_NOTE, 19}, {131280, ITEM_TYPE_BOOK_4_NOTE, 20},
    {131310, ITEM_TYPE_BOOK_4_NOTE, 20}, {141080, ITEM_TYPE_BOOK_3_NOTE, 19},
    {141140, ITEM_TYPE_DEFAULT, 12},     {141160, ITEM_TYPE_BOOK_3_NOTE, 19},
    {141240, ITEM_TYPE_BOOK_3_NOTE, 19}, {141300, ITEM_TYPE_DEFAULT, 13},
    {141370, ITEM_TYPE_BOOK_3_NOTE, 19}, {141490, ITEM_TYPE_BOOK_4_NOTE, 20},
    {141550, ITEM_TYPE_DEFAULT, 7},      {151180, ITEM_TYPE_DEFAULT, 6},
    {151230, ITEM_TYPE_DEFAULT, 34},     {151270, ITEM_TYPE_DEFAULT, 7},
    {151290, ITEM_TYPE_BOOK_1_NOTE, 17}, {151330, ITEM_TYPE_BOOK_1_NOTE, 17},
    {151400, ITEM_TYPE_DEFAULT, 35},     {151490, ITEM_TYPE_BOOK_1_NOTE, 17},
    {151740, ITEM_TYPE_BOOK_1_NOTE, 17}, {151800, ITEM_TYPE_DEFAULT, 33},
    {151820, ITEM_TYPE_BOOK_3_NOTE, 19}, {151880, ITEM_TYPE_BOOK_1_NOTE, 17},
    {151980, ITEM_TYPE_BOOK_1_NOTE, 17}, {152090, ITEM_TYPE_BOOK_3_NOTE, 19},
    {152210, ITEM_TYPE_DEFAULT, 32},     {152300, ITEM_TYPE_DEFAULT, 36},
    {160030, ITEM_TYPE_BOOK_1_NOTE, 17}, {160190, ITEM_TYPE_BOOK_1_NOTE, 17},
    {160260, ITEM_TYPE_BOOK_1_NOTE, 17}, {160300, ITEM_TYPE_BOOK_1_NOTE, 17},
    {160330, ITEM_TYPE_BOOK_1_NOTE, 17}, {170060, ITEM_TYPE_BOOK_4_NOTE, 20},
    {181070, ITEM_TYPE_BOOK_2_NOTE, 18}, {181120, ITEM_TYPE_BOOK_1_NOTE, 17},
    {181170, ITEM_TYPE_DEFAULT, 14},     {181250, ITEM_TYPE_BOOK_2_NOTE, 18},
    {181310, ITEM_TYPE_BOOK_4_NOTE, 20}, {190040, ITEM_TYPE_DEFAULT, 15},
    {190110, ITEM_TYPE_BOOK_1_NOTE, 17}, {190510, ITEM_TYPE_BOOK_2_NOTE, 18},
    {190640, ITEM_TYPE_BOOK_4_NOTE, 20}, {201040, ITEM_TYPE_BOOK_2_NOTE, 18},
    {201100, ITEM_TYPE_DEFAULT, 5},      {201180, ITEM_TYPE_BOOK_2_NOTE, 18},
    {201210, ITEM_TYPE_BOOK_2_NOTE, 18}, {201470, ITEM_TYPE_BOOK_3_NOTE, 19},
    {201570, ITEM_TYPE_BOOK_2_NOTE, 18}, {201620, ITEM_TYPE_BOOK_2_NOTE, 18},
    {201710, ITEM_TYPE_BOOK_2_NOTE, 18}, {201780, ITEM_TYPE_BOOK_2_NOTE, 18},
    {201920, ITEM_TYPE_DEFAULT, 37},     {202000, ITEM_TYPE_BOOK_4_NOTE, 20},
    {211190, ITEM_TYPE_DEFAULT, 2},      {211090, ITEM_TYPE_BOOK_2_NOTE, 18},
    {211380, ITEM_TYPE_BOOK_2_NOTE, 18}, {211440, ITEM_TYPE_BOOK_2_NOTE, 18},
    {211470, ITEM_TYPE_BOOK_2_NOTE, 18}, {211540, ITEM_TYPE_DEFAULT, 38},
    {211560, ITEM_TYPE_BOOK_4_NOTE, 20}, {221310, ITEM_TYPE_DEFAULT, 16},
    {902040, ITEM_TYPE_BOOK_5_NOTE, 21}, {902070, ITEM_TYPE_BOOK_5_NOTE, 21},
    {902100, ITEM_TYPE_BOOK_5_NOTE, 21}, {902130, ITEM_TYPE_BOOK_5_NOTE, 21},
    {902160, ITEM_TYPE_BOOK_5_NOTE, 21}, {902190, ITEM_TYPE_BOOK_5_NOTE, 21},
    {902220, ITEM_TYPE_BOOK_5_NOTE, 21}, {902250, ITEM_TYPE_BOOK_5_NOTE, 21},
    {902280, ITEM_TYPE_BOOK_5_NOTE, 21}, {902310, ITEM_TYPE_BOOK_5_NOTE, 21},
    {902340, ITEM_TYPE_BOOK_5_NOTE, 21}, {902370, ITEM_TYPE_BOOK_5_NOTE, 21},
    {902400, ITEM_TYPE_BOOK_5_NOTE, 21}, {0, ITEM_TYPE_INVISIBLE, 0},
};

// The index is a row's imageId, the same one that ITEM_MODEL_FILENAMES uses, so both arrays must
// keep the same order and a slot put in the middle shifts every imageId after it. Item 111360 has
// imageId 1 and so gets item_01_ince_64.tga here and OBJ_GEN_001_incense_sticks.gr2 there.
const char* const PlayerInventory::ITEM_IMAGE_FILENAMES[MODEL_COUNT] = {
    "",
    "item_01_ince_64.tga",
    "item_02_oxyg_64.tga",
    "item_03_prbl_64.tga",
    "item_04_key1_64.tga",
    "item_05_key2_64.tga",
    "item_06_key3_64.tga",
    "item_07_key4_64.tga",
    "item_08_sealc_64.tga",
    "item_09_seal1_64.tga",
    "item_10_seal2_64.tga",
    "item_11_seal3_64.tga",
    "item_12_rhammer_64.tga",
    "item_13_rdagger_64.tga",
    "item_14_amulet_64.tga",
    "item_15_walkietalkie_64.tga",
    "item_16_terma_64.tga",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "item_23_letterofintroduction_64.tga",
    "item_06_key3_64.tga",
    "item_18_monasteryfragment1_64.tga",
    "item_19_monasteryfragment2_64.tga",
    "item_20_smallstatue_64.tga",
    "item_21_mountaingear_64.tga",
    "item_22_tantricbreathing_64.tga",
    "item_17_taperec_64.tga",
};

// Slots may share a mesh: 17 to 21, one for each of the five book note types, all name
// BOOKN001.gr2, so those types differ in imageId but not in model.
const char* const PlayerInventory::ITEM_MODEL_FILENAMES[MODEL_COUNT] = {
    "",
    "OBJ_GEN_001_incense_sticks.gr2",
    "OBJ_1116_empty_oxygen_bottle.gr2",
    "PRP_Bell_L0.gr2",
    "PRP_KeyA_L0.gr2",
    "PRP_KeyB_L0.gr2",
    "PRP_KeyC_L0.gr2",
    "key.gr2",
    "OBJ_0232_seal_fragment_completed_inv.gr2",
    "seal_fragment_1.gr2",
    "seal_fragment_2.gr2",
    "seal_fragment_3.gr2",
    "OBJ_0423_ritualhammer.gr2",
    "Blade_02.gr2",
    "OBJ_0808_amulet.gr2",
    "PRP_Walkietalkie_L0.gr2",
    "OBJ_TERMABOX.gr2",
    "BOOKN001.gr2",
    "BOOKN001.gr2",
    "BOOKN001.gr2",
    "BOOKN001.gr2",
    "BOOKN001.gr2",
    "Weapon_Ice_Axe.gr2",
    "Weapon_Pickup_01.gr2",
    "Weapon_Pickup_02.gr2",
    "Weapon_Pickup_03.gr2",
    "Weapon_Pickup_04.gr2",
    "Weapon_Pickup_01_upgrade.gr2",
    "Weapon_Pickup_02_upgrade.gr2",
    "Weapon_Pickup_04_upgrade.gr2",
    "OBJ_Blessing_Statue.gr2",
    "OBJ_Laughing_Statue.gr2",
    "SCROLL_2.gr2",
    "PRP_KeyA_L0.gr2",
    "Monastery_Sealfragment2.gr2",
    "Monastery_Sealfragment1.gr2",
    "OBJ_0516_Unique_Small_Statue.gr2",
    "OBJ_1012_climberequipment.gr2",
    "Tibetan_Note.gr2",
    "PRP_Cassette_recorder_L0.gr2",
};

// Empties both lists and sets their room aside. Clearing a vector keeps its capacity, so Reset
// need not reserve again.
void PlayerInventory::Init()
{
    gameItems.clear();
    missions.clear();
    gameItems.reserve(PlayerInventoryTable::ITEM_RESERVE);
    missions.reserve(PlayerInventoryTable::MISSION_RESERVE);
}

void PlayerInventory::Exit()
{
    MenuManager::Instance().CloseMenu("Inventory", 0);
}

void PlayerInventory::Reset()
{
    gameItems.clear();
    missions.clear();
}

// Walks the table until the id matches or the closing row is reached. Callers can read the result
// without a null check, but to learn whether the id is known they must compare nameId, as
// CheckItemId does.
const PlayerInventory::GameItemData* PlayerInventory::GetItemData(int id)
{
    for (const GameItemData& row : gameItemData)
    {
        if (row.nameId <= 0)
            break;
        if (row.nameId == id)
            return &row;
    }
    return &gameItemData[ITEM_COUNT - 1];
}

void PlayerInventory::CheckItemId(int id, const char* owner)
{
    // The test for id <= 0 is needed besides the comparison: id 0 yields the closing row, whose
    // nameId is also 0, and would otherwise pass as a known item.
    if (GetItemData(id)->nameId != id || id <= 0)
        Error("'%s': Item Data for %d was not found!\n", owner != nullptr ? owner : "Unknown", id);
}

// Finds an entry whatever its count, so one that has dropped to 0 is still returned. The pointer
// leads into the gameItems vector and must not be kept across an add or an erase, which can move
// the entries.
PlayerInventory::GameItem* PlayerInventory::FindItemById(int id)
{
    for (GameItem& item : gameItems)
        if (item.data->nameId == id)
            return &item;
    return nullptr;
}

// Gives 0 for an id that is not held, which is also the index of the first entry. SetItemCount and
// RemoveItem therefore call it only after FindItemById has found the id.
int PlayerInventory::GetItemIndex(int id) const
{
    for (size_t i = 0; i < gameItems.size(); ++i)
        if (gameItems[i].data->nameId == id)
            return static_cast<int>(i);
    return 0;
}

// Raises the count of an entry already held, whose flag stays as it was, or appends a new one with
// the flag off. The special effect runs in both cases, so picking up a second bottle acts as well.
void PlayerInventory::AddItem(int id, int count, bool handleSpecial)
{
    if (GameItem* held = FindItemById(id))
    {
        // Save data may name an item twice with huge counts: the sum stops at the int's ends.
        const long long sum = static_cast<long long>(held->count) + count;
        // With 2147483647 held and 5 added, the count stays at 2147483647.
        held->count = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
    }
    else
    {
        GameItem item;
        // An id the table lacks gets the closing row, so data is not null and the other methods
        // can read nameId and type through it.
        item.data = GetItemData(id);
        item.count = count;
        gameItems.push_back(item);
    }
    if (handleSpecial)
        HandleSpecialItem(id);
}

// Replaces the count instead of adding to it. A count of 0 erases the entry together with its
// flag, unlike RemoveItem, which leaves an entry standing when its count reaches 0.
void PlayerInventory::SetItemCount(int id, int count, bool handleSpecial)
{
    GameItem* held = FindItemById(id);
    if (held != nullptr)
    {
        if (count == 0)
            gameItems.erase(gameItems.begin() + GetItemIndex(id));
        else
            held->count = count;
    }
    else if (count == 0)
    {
        Error("SetItemCount to count 0 and the item doesn't exist!\n");
        return;
    }
    else
    {
        GameItem item;
        item.data = GetItemData(id);
        item.count = count;
        gameItems.push_back(item);
    }
    // Setting a count to 0 takes the item away, so it must not trigger the pickup effect.
    if (count != 0 && handleSpecial)
        HandleSpecialItem(id);
}

// Starting from a count of 1, the first call leaves the entry in place with 0 and its flag intact,
// and the second call erases it. Both return true; a third finds nothing and returns false.
bool PlayerInventory::RemoveItem(int id)
{
    GameItem* held = FindItemById(id);
    if (held == nullptr)
        return false;
    if (held->count > 0)
        --held->count;
    else
        gameItems.erase(gameItems.begin() + GetItemIndex(id));
    return true;
}

// An entry kept at 0 counts as not had, although FindItemById still finds it.
bool PlayerInventory::HasItem(int id) const
{
    return GetItemCount(id) > 0;
}

int PlayerInventory::GetItemCount(int id) const
{
    for (const GameItem& item : gameItems)
        if (item.data->nameId == id)
            return item.count;
    return 0;
}

bool PlayerInventory::GetItemFlag(int id) const
{
    for (const GameItem& item : gameItems)
        if (item.data->nameId == id)
            return item.flag;
    return false;
}

void PlayerInventory::SetItemFlag(int id, bool flag)
{
    if (GameItem* held = FindItemById(id))
        held->flag = flag;
}

// Appends to the vector without clearing it, so a caller can gather several types with successive
// calls.
void PlayerInventory::GetItemIds(GameItemType type, std::vector<int>& ids)
{
    for (const GameItemData& row : gameItemData)
        if (row.type == type)
            ids.push_back(row.nameId);
}

int PlayerInventory::GetItemIdCount(GameItemType type)
{
    int count = 0;
    for (const GameItemData& row : gameItemData)
        count += row.type == type ? 1 : 0;
    return count;
}

void PlayerInventory::GetAvailableItemIds(GameItemType type, std::vector<int>& ids) const
{
    for (const GameItem& item : gameItems)
        if (item.count > 0 && item.data->type == type)
            ids.push_back(item.data->nameId);
}

// Counts entries, not quantities: a stack of five adds one. Entries at 0 are included, while
// GetAvailableItemIds leaves them out.
int PlayerInventory::GetItemIdInInventoryCount(GameItemType type) const
{
    int count = 0;
    for (const GameItem& item : gameItems)
        count += item.data->type == type ? 1 : 0;
    return count;
}

// A text id appears at most once in the log. Setting it again changes the state in place, so the
// mission keeps its index for GetMission.
void PlayerInventory::SetMission(int textId, bool achieved)
{
    for (Mission& mission : missions)
    {
        if (mission.textId == textId)
        {
            mission.isAchieved = achieved;
            return;
        }
    }
    missions.push_back(Mission{textId, achieved});
}

// Returns a copy, so changing the result leaves the log alone.
PlayerInventory::Mission PlayerInventory::GetMission(int index) const
{
    if (index < 0 || index >= GetMissionCount())
        return Mission{};
    return missions[static_cast<size_t>(index)];
}

const PlayerInventory::ItemConfig& PlayerInventory::GetItemConfig(int modelIndex) const
{
    // Static because the method returns a reference, which must outlive the call. It holds the
    // struct's defaults, including a scale of zero.
    static const ItemConfig none;
    return modelIndex >= 0 && modelIndex < MODEL_COUNT ? itemConfigs[modelIndex] : none;
}

void PlayerInventory::GetHoveringConfig(float& xSpeed, float& xAmplitude, float& ySpeed,
                                        float& yAmplitude) const
{
    xSpeed = modelRotXSpeed;
    xAmplitude = modelRotXAmp;
    ySpeed = modelRotYSpeed;
    yAmplitude = modelRotYAmp;
}

// Goes from the id to its row, from there to imageId and then to the file name. Id 111070 has
// imageId 22, so the path ends in Weapon_Ice_Axe.gr2.
String PlayerInventory::GetItemModelName(int id)
{
    const int image = GetItemData(id)->imageId;
    const char* file = image >= 0 && image < MODEL_COUNT ? ITEM_MODEL_FILENAMES[image] : "";
    return String::Create("<CP>\\Props\\Meshes\\%s", file);
}

// AddItem and SetItemCount call this after the entry is stored, so whatever runs from here already
// sees the new count. Ids without a case have no effect.
void PlayerInventory::HandleSpecialItem(int id)
{
    // Handled before the player is looked up, because the bottle goes to Oxygen and must register
    // even when no player exists.
    if (id == ITEM_OXYGENBOTTLE)
    {
        Oxygen::Instance().OnBottlePickedUp();
        return;
    }
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    switch (id)
    {
    case ITEM_PICK_AXE:
        player->SetCurrentWeaponType(Player::WEAPON_PICK_AXE);
        break;
    case ITEM_ROCKET_LAUNCHER:
    // A weapon and its power-up select the same weapon type, so collecting the power-up also puts
    // that weapon in the player's hands.
    case ITEM_ROCKET_LAUNCHER_POWERUP:
        player->SetCurrentWeaponType(Player::WEAPON_ROCKET_LAUNCHER);
        break;
    case ITEM_SHOTGUN:
    case ITEM_SHOTGUN_POWERUP:
        player->SetCurrentWeaponType(Player::WEAPON_SHOTGUN);
        break;
    case ITEM_GUN:
    case ITEM_GUN_POWERUP:
        player->SetCurrentWeaponType(Player::WEAPON_GUN);
        break;
    case ITEM_GRABBER:
        player->SetCurrentWeaponType(Player::WEAPON_GRABBER);
        break;
    case ITEM_DAMAGE_POWERUP:
        player->AddDamagePowerUp();
        // The weapon takes up the power-up when it is chosen again.
        player->SetCurrentWeaponType(player->activeWeaponIndex);
        break;
    default:
        break;
    }
}

// Handles the display settings alone; held items and missions go through SerializeSaveData. The
// keys are the names stored in the data, so changing one cuts it off from existing data.
void PlayerInventory::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("PlayerInventory", name);
    serializer->Section("Hovering", "Unknown");
    serializer->Update("X Rot Speed", &modelRotXSpeed);
    serializer->Update("X Rot Ampl", &modelRotXAmp);
    serializer->Update("Y Rot Speed", &modelRotYSpeed);
    serializer->Update("Y Rot Ampl", &modelRotYAmp);
    serializer->SectionEnd();
    // Slot 0 is skipped: it is the closing row's imageId and belongs to no real item, so its
    // config keeps the defaults.
    for (int i = 1; i < MODEL_COUNT; ++i)
    {
        char section[32];
        std::snprintf(section, sizeof(section), "ItemConfig %i", i);
        serializer->Section(section, "Unknown");
        serializer->Update("Offset", &itemConfigs[i].offset);
        serializer->Update("Rotation", &itemConfigs[i].rotation);
        serializer->Update("Scale", &itemConfigs[i].scale);
        serializer->SectionEnd();
    }
    serializer->SectionEnd();
}

// Writing and reading are separate branches that must use the same keys in the same form: the
// entry number is part of each key, such as "Id 0", "Count 0" and "Flag 0" for the first item.
void PlayerInventory::SerializeSaveData(Serializer* serializer, const char* name)
{
    using PlayerInventoryTable::MISSING;
    serializer->Section("PlayerInventory", name);
    char key[32];
    if (serializer->IsWriting())
    {
        int itemCount = static_cast<int>(gameItems.size());
        serializer->Update("ItemCount", &itemCount);
        for (int i = 0; i < itemCount; ++i)
        {
            GameItem& item = gameItems[static_cast<size_t>(i)];
            // Copied to a local because Update takes a pointer it may write through, while the
            // table row is const.
            int id = item.data->nameId;
            std::snprintf(key, sizeof(key), "Id %d", i);
            serializer->Update(key, &id);
            std::snprintf(key, sizeof(key), "Count %d", i);
            serializer->Update(key, &item.count);
            std::snprintf(key, sizeof(key), "Flag %d", i);
            serializer->Update(key, &item.flag);
        }
        int missionCount = GetMissionCount();
        serializer->Update("MissionCount", &missionCount);
        for (int i = 0; i < missionCount; ++i)
        {
            Mission& mission = missions[static_cast<size_t>(i)];
            std::snprintf(key, sizeof(key), "M %d", i);
            serializer->Update(key, &mission.textId);
            std::snprintf(key, sizeof(key), "A %d", i);
            serializer->Update(key, &mission.isAchieved);
        }
        serializer->SectionEnd();
        return;
    }

    // Loading replaces the current state. Without this, AddItem would add the saved counts on top
    // of those already held.
    gameItems.clear();
    missions.clear();
    int itemCount = 0;
    serializer->Update("ItemCount", &itemCount);
    if (itemCount > MAX_SAVED_ITEMS)
    {
        // Flash contents are outside input: no profile holds more than every item once.
        Warning("PlayerInventory: %d items in the save data, %d read\n", itemCount, MAX_SAVED_ITEMS);
        itemCount = MAX_SAVED_ITEMS;
    }
    for (int i = 0; i < itemCount; ++i)
    {
        // Both start at the marker, so a key that is not in the data leaves it standing and can be
        // told from a stored 0.
        int id = MISSING;
        int count = MISSING;
        bool flag = false;
        std::snprintf(key, sizeof(key), "Id %d", i);
        serializer->Update(key, &id);
        std::snprintf(key, sizeof(key), "Count %d", i);
        serializer->Update(key, &count);
        std::snprintf(key, sizeof(key), "Flag %d", i);
        serializer->Update(key, &flag);
        // Entries are numbered without gaps when written, so a missing key means the data ends
        // early and the rest is not tried.
        if (id == MISSING || count == MISSING)
            break;
        // An item used up to 0 is still written, but is dropped here and so does not come back
        // after loading. The loop goes on, since later entries may be valid.
        if (count <= 0)
            continue;
        // Pickup effects stay off, or loading would register bottles again and switch weapons once
        // per entry. An id named twice has its counts added, and the later flag wins.
        AddItem(id, count, false);
        SetItemFlag(id, flag);
    }
    int missionCount = 0;
    serializer->Update("MissionCount", &missionCount);
    if (missionCount > MAX_SAVED_MISSIONS)
        missionCount = MAX_SAVED_MISSIONS;
    // A negative count from the data runs no rounds, here as in the item loop.
    for (int i = 0; i < missionCount; ++i)
    {
        int textId = MISSING;
        bool achieved = false;
        std::snprintf(key, sizeof(key), "M %d", i);
        serializer->Update(key, &textId);
        std::snprintf(key, sizeof(key), "A %d", i);
        serializer->Update(key, &achieved);
        if (textId == MISSING)
            break;
        // A text id that occurs twice ends up as one mission with the later state.
        SetMission(textId, achieved);
    }
    serializer->SectionEnd();
    // Waits until all items are back in the list, and chooses the same weapon index again so that
    // the player's weapon is set up against the loaded inventory.
    if (Player* player = Player::singletonPointer)
        player->SetCurrentWeaponType(player->activeWeaponIndex);
}
