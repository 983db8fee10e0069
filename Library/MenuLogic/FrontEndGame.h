#pragma once
// What the front-end menu logics ask of the game they run under (its save
// slots and files, the player's options, the inventory and the pause),
// without knowing it. The game registers its answers; before that, and in
// programs without a game, every question gets the neutral answer.

#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

#include <vector>

class Texture;

class FrontEndGame
{
public:
    // The states of a save slot and of the save files as the game reports them.
    enum SlotState
    {
        SLOT_OK = 0,
        SLOT_UNUSED = 1,
        SLOT_DAMAGED = 2,
    };
    enum SaveStatus
    {
        SAVE_OK = 0,
        SAVE_DELETE_ERROR = 6,
        SAVE_SAVING = 7,
    };
    struct Options
    {
        float volumeSfx = 1.0f;
        float volumeMusic = 1.0f;
        float gammaValue = 1.0f;
        bool subtitles = false;
        bool invertY = false;
    };

    virtual ~FrontEndGame() = default;

    using Accessor = FrontEndGame& (*)();
    static FrontEndGame& Get();
    static void Register(Accessor accessor);
    // What Register was last given (null before), so that a stand-in can be put back.
    static Accessor Registered();

    // Save files.
    virtual int GetSaveStatus() const { return SAVE_OK; }
    virtual bool PrepareProfiles() { return false; }
    virtual bool LoadSettings() { return false; }
    virtual bool SaveSettings() { return false; }
    virtual int GetSlotState(int) const { return SLOT_UNUSED; }
    // The slot's label in the menus.
    virtual String GetSlotLabel(int) const { return String(); }
    virtual int GetCurrentProfile() const { return -1; }
    virtual void SetCurrentProfile(int) {}
    virtual bool LoadProfile(int) { return false; }
    // LoadProfile with its outcome told apart: a slot that holds no game is
    // no fault of the flash, a read that fails is.
    enum LoadOutcome
    {
        LOAD_STARTED = 0,
        LOAD_NO_GAME = 1,
        LOAD_FAILED = 2,
    };
    virtual LoadOutcome LoadSavedGame(int slot) { return LoadProfile(slot) ? LOAD_STARTED : LOAD_FAILED; }
    // The level played again from its start, inventory and oxygen as a new
    // game has them.
    virtual void RestartLevel() {}
    virtual bool DeleteProfile(int) { return false; }
    virtual void GetErrorTextIDs(int& title, int& body, int& blocks, int& button) const
    {
        title = body = button = 0;
        blocks = 0;
    }

    // The player's options.
    virtual Options GetOptions() const { return Options(); }
    virtual void SetVolumeSfx(float) {}
    virtual void SetVolumeMusic(float) {}
    virtual void SetGammaValue(float) {}
    virtual void SetSubtitles(bool) {}
    virtual void SetInvertY(bool) {}

    // A new game: empty inventory, full oxygen.
    virtual void ResetInventory() {}
    virtual void ResetOxygen() {}
    virtual void SetGamePaused(bool, bool) {}

    // The in-game screens.
    virtual void ResetRumbles() {}
    // The player back on its feet with full health (the death screen).
    virtual void ResurrectPlayer() {}
    // The player held still while the picked-item panel shows, and freed.
    virtual void EnterPickItemScreen() {}
    virtual void LeavePickItemScreen() {}
    // Alpha of the screen fader that covers the picture (0: clear).
    virtual void SetScreenFaderAlpha(float) {}

    // The inventory screen: what the player carries, by item id.
    enum ItemType
    {
        ITEM_TYPE_DEFAULT = 0,
        ITEM_TYPE_BOOK_1_NOTE = 2,
    };
    struct ItemData
    {
        int nameId = 0;
        int imageId = 0;
    };
    struct Mission
    {
        int textId = 0;
        bool isAchieved = false;
    };
    struct ItemPlacement
    {
        Vector3 offset = Vector3::ZERO;
        Quaternion rotation = Quaternion::IDENTITY;
        Vector3 scale = Vector3(1.0f, 1.0f, 1.0f);
    };
    virtual bool HasItem(int) const { return false; }
    virtual int GetItemCount(int) const { return 0; }
    // Set once the player read the item (a note).
    virtual bool GetItemFlag(int) const { return false; }
    virtual void SetItemFlag(int, bool) {}
    virtual ItemData GetItemData(int) const { return ItemData(); }
    // Every item of the type in the item table's order, and how many there are.
    virtual void GetItemIds(int, std::vector<int>& ids) const { ids.clear(); }
    virtual int GetItemIdCount(int) const { return 0; }
    // The items of the type the player holds.
    virtual void GetAvailableItemIds(int, std::vector<int>& ids) const { ids.clear(); }
    virtual int GetMissionCount() const { return 0; }
    virtual Mission GetMission(int) const { return Mission(); }
    // By image index: the picture and model files and the model's placement.
    virtual const char* GetItemImageFile(int) const { return ""; }
    virtual const char* GetItemModelFile(int) const { return ""; }
    virtual ItemPlacement GetItemPlacement(int) const { return ItemPlacement(); }
    // The weapon type in the player's hands, and a new one put there.
    virtual int GetWeaponInHand() const { return 0; }
    virtual void SetWeaponInHand(int) {}
    // The upgraded look of a ranged weapon type, when the player's is upgraded.
    virtual Texture* GetUpgradedWeaponTexture(int) const { return nullptr; }
    virtual void SetInventoryVolumeFactors(float, float) {}
    // Loads of the inventory's models and pictures go to the global assets.
    virtual void PushGlobalAssets() {}
    virtual void PopAssets() {}
};
