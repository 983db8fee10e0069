#pragma once
// What the player carries: items with counts, and the mission log. It owns
// the table of every known item (its type, picture and model) and the
// display settings of the inventory screen's turning models. Picking up
// weapons, power-ups and oxygen bottles acts on the player here.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

#include <vector>

class PlayerInventory : public Singleton<PlayerInventory>, public Object
{
public:
    enum GameItemType
    {
        ITEM_TYPE_DEFAULT = 0,
        ITEM_TYPE_WEAPON = 1,
        ITEM_TYPE_BOOK_1_NOTE = 2,
        ITEM_TYPE_BOOK_2_NOTE = 3,
        ITEM_TYPE_BOOK_3_NOTE = 4,
        ITEM_TYPE_BOOK_4_NOTE = 5,
        ITEM_TYPE_BOOK_5_NOTE = 6,
        // Power-ups, never listed.
        ITEM_TYPE_INVISIBLE = 7,
        ITEM_TYPE_COUNT = 8,
    };

    enum SpecialItems
    {
        ITEM_GUN = 1400,
        ITEM_GRABBER = 1420,
        ITEM_SHOTGUN = 1440,
        ITEM_ROCKET_LAUNCHER_POWERUP = 1460,
        ITEM_ROCKET_LAUNCHER_EMPOWERED = 1480,
        ITEM_GUN_POWERUP = 1500,
        ITEM_GUN_EMPOWERED = 1520,
        ITEM_SHOTGUN_POWERUP = 1540,
        ITEM_SHOTGUN_EMPOWERED = 1560,
        ITEM_PICK_AXE = 111070,
        ITEM_DEFAULT = 111090,
        ITEM_INCENSE_STICK = 111360,
        ITEM_ROCKET_LAUNCHER = 111850,
        ITEM_OXYGENBOTTLE = 211190,
        ITEM_DAMAGE_POWERUP = 902000,
        ITEM_HEALTH_POWERUP = 902020,
    };

    // One row of the item table; the id is also the text id of the item's name.
    struct GameItemData
    {
        int nameId;
        GameItemType type;
        int imageId;
    };

    struct GameItem
    {
        const GameItemData* data = nullptr;
        int count = 0;
        // Set once the player opened the item's page.
        bool flag = false;
    };

    struct Mission
    {
        int textId = 0;
        bool isAchieved = false;
    };

    struct ItemConfig
    {
        Vector3 offset = Vector3::ZERO;
        Quaternion rotation = Quaternion::IDENTITY;
        Vector3 scale = Vector3::ZERO;
    };

    // 115 items and the closing row {0, ITEM_TYPE_INVISIBLE, 0}.
    static constexpr int ITEM_COUNT = 116;
    static constexpr int MODEL_COUNT = 40;
    // Save data names at most every item once.
    static constexpr int MAX_SAVED_ITEMS = ITEM_COUNT - 1;
    static constexpr int MAX_SAVED_MISSIONS = 1024;
    static const GameItemData gameItemData[ITEM_COUNT];
    static const char* const ITEM_IMAGE_FILENAMES[MODEL_COUNT];
    static const char* const ITEM_MODEL_FILENAMES[MODEL_COUNT];

    const char* GetClassName() const override { return "PlayerInventory"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    void Init();
    // Closes the inventory screen.
    void Exit();
    // A new profile or game: no items, no missions.
    void Reset();
    void Update(float) {}

    void AddItem(int id, int count, bool handleSpecial);
    void SetItemCount(int id, int count, bool handleSpecial);
    // One fewer; an entry already at 0 or less goes. False when not held.
    bool RemoveItem(int id);
    bool HasItem(int id) const;
    int GetItemCount(int id) const;
    bool HasWeapon() const { return GetItemCount(ITEM_PICK_AXE) != 0; }
    // False for an item not held.
    bool GetItemFlag(int id) const;
    void SetItemFlag(int id, bool flag);
    // Reports an id the table lacks, naming its owner.
    static void CheckItemId(int id, const char* owner);
    // The row of the id, else the closing row; never null.
    static const GameItemData* GetItemData(int id);
    static const GameItemData* FindItemData(int id) { return GetItemData(id); }
    GameItem* FindItemById(int id);
    int GetItemIndex(int id) const;
    // Table order; the closing row counts as invisible.
    static void GetItemIds(GameItemType type, std::vector<int>& ids);
    static int GetItemIdCount(GameItemType type);
    // Holding order, counts above 0 only.
    void GetAvailableItemIds(GameItemType type, std::vector<int>& ids) const;
    int GetItemIdInInventoryCount(GameItemType type) const;

    void SetMission(int textId, bool achieved);
    // An empty mission for an index outside the log.
    Mission GetMission(int index) const;
    int GetMissionCount() const { return static_cast<int>(missions.size()); }
    void ClearMissions() { missions.clear(); }

    const ItemConfig& GetItemConfig(int modelIndex) const;
    void GetHoveringConfig(float& xSpeed, float& xAmplitude, float& ySpeed, float& yAmplitude) const;
    static String GetItemModelName(int id);
    // The pickup's effect on the player.
    void HandleSpecialItem(int id);

    const std::vector<GameItem>& GetItems() const { return gameItems; }

    std::vector<GameItem> gameItems;
    std::vector<Mission> missions;
    ItemConfig itemConfigs[MODEL_COUNT];
    float modelRotXSpeed = 2.0f;
    float modelRotXAmp = 0.1f;
    float modelRotYSpeed = 1.6f;
    float modelRotYAmp = 0.1f;
};
