// The game's answers to the front-end menu logics: its save-game manager,
// its settings, inventory and oxygen, the player and the screen fader.
#include "Game/Assets/AssetManager.h"
#include "Game/GameSettings.h"
#include "Game/Input/ForceFeedback.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Game/VisualFx/ScreenFader.h"
#include "Game/World/World.h"
#include "Game/ZavMain.h"
#include "Library/Debug/RunAccount.h"
#include "Library/Main/GameState.h"
#include "Library/Main/MainProgram.h"
#include "Library/MenuLogic/FrontEndGame.h"

namespace
{

// Holds no data of its own: the calls look up the game's singletons afresh, so one shared instance
// serves while players and levels come and go. Enums cross the interface as plain ints and records
// as the interface's own small structs, and the conversion is done here. The player may be missing
// while a menu is up, so the methods that need him test the pointer first.
class GameFrontEnd : public FrontEndGame
{
public:
    int GetSaveStatus() const override { return SaveGameManager::Instance().GetStatus(); }
    bool PrepareProfiles() override { return SaveGameManager::Instance().PrepareProfiles(); }
    bool LoadSettings() override { return SaveGameManager::Instance().LoadSettings(); }
    bool SaveSettings() override { return SaveGameManager::Instance().SaveSettings(); }
    int GetSlotState(int slot) const override
    {
        const ProfileInfo* profile = SaveGameManager::Instance().GetProfileInfo(slot);
        // A slot the manager has no info for is shown as damaged, not as empty.
        return profile != nullptr ? static_cast<int>(profile->status) : static_cast<int>(SLOT_DAMAGED);
    }
    String GetSlotLabel(int slot) const override
    {
        const ProfileInfo* profile = SaveGameManager::Instance().GetProfileInfo(slot);
        // The label is blank for the slots that GetSlotState calls damaged for want of info.
        return profile != nullptr ? profile->GetFormattedText() : String();
    }
    int GetCurrentProfile() const override { return SaveGameManager::Instance().currentProfile; }
    void SetCurrentProfile(int slot) override { SaveGameManager::Instance().SetCurrentProfile(slot); }
    bool LoadProfile(int slot) override { return SaveGameManager::Instance().LoadProfile(slot); }
    LoadOutcome LoadSavedGame(int slot) override
    {
        // Two enums with like names meet here: the qualified ones are the manager's, the bare ones
        // the interface's.
        switch (SaveGameManager::Instance().LoadSavedGame(slot))
        {
        case SaveGameManager::LOAD_STARTED:
            return LOAD_STARTED;
        case SaveGameManager::LOAD_NO_GAME:
            return LOAD_NO_GAME;
        case SaveGameManager::LOAD_FAILED:
            // Leaves the switch for the common return, so a value that matches no case is reported
            // as a failure as well.
            break;
        }
        return LOAD_FAILED;
    }
    void RestartLevel() override
    {
        // The player outlives the level: back on his feet with his whole life.
        ResurrectPlayer();
        // Inventory and oxygen live in singletons and would otherwise carry their old values into
        // the new start.
        PlayerInventory::Instance().Reset();
        Oxygen::Instance().Reset();
        // The id is read while the old level is still the current one; the note and the switch
        // below both use it.
        const int level = static_cast<int>(World::Instance().currentLevelId);
        RunAccount::Instance().Note(String::Create("restart of level %d from its start", level).c_str());
        // Built anew: a restart in place would apply a save, and there is none.
        ZavMain::Instance().RequestLevelRebuild();
        MainProgram::Instance().Switch("GameZavState", GameState::ParamEntry::CreateLevelStart(level), false);
    }
    bool DeleteProfile(int slot) override { return SaveGameManager::Instance().DeleteProfile(slot); }
    void GetErrorTextIDs(int& title, int& body, int& blocks, int& button) const override
    {
        SaveGameManager::Instance().GetErrorTextIDs(title, body, blocks, button);
    }

    // Hands out a copy, so a menu that changes the struct changes nothing in the game; new values
    // have to come back through the setters below.
    Options GetOptions() const override
    {
        const GameSettings& settings = GameSettings::Instance();
        Options options;
        options.volumeSfx = settings.volumeSfx;
        options.volumeMusic = settings.volumeMusic;
        options.gammaValue = settings.gammaValue;
        options.subtitles = settings.AreSubtitlesEnabled();
        options.invertY = settings.invertY;
        return options;
    }
    void SetVolumeSfx(float volume) override { GameSettings::Instance().SetVolumeSfx(volume); }
    void SetVolumeMusic(float volume) override { GameSettings::Instance().SetVolumeMusic(volume); }
    void SetGammaValue(float value) override { GameSettings::Instance().SetGammaValue(value); }
    void SetSubtitles(bool show) override { GameSettings::Instance().SetSubtitles(show); }
    // Written straight into the field, where the four setters above go through a method of the
    // settings.
    void SetInvertY(bool invert) override { GameSettings::Instance().invertY = invert; }

    void ResetInventory() override { PlayerInventory::Instance().Reset(); }
    void ResetOxygen() override { Oxygen::Instance().Reset(); }
    void SetGamePaused(bool pause, bool pauseSound) override { GameSettings::Instance().SetGamePaused(pause, pauseSound); }

    void ResetRumbles() override { ForceFeedback::Instance().ResetRumbles(); }
    // The healing comes after the reset, so it is the reset player who gets his full life. Does
    // nothing without a player. RestartLevel uses it too.
    void ResurrectPlayer() override
    {
        if (Player* player = Player::singletonPointer)
        {
            player->Reset();
            player->Heal(1.0f);
        }
    }
    // Takes the control state for as long as the item screen is open; LeavePickItemScreen is the
    // other half of the pair.
    void EnterPickItemScreen() override
    {
        if (Player* player = Player::singletonPointer)
            player->EnterRemoteControlState(true);
    }
    void LeavePickItemScreen() override
    {
        // He goes back to movement whatever he was doing before, as the earlier state is not kept
        // here.
        if (Player* player = Player::singletonPointer)
            player->LeaveRemoteControlState(PlayerStateMachine::STATE_MOVEMENT);
    }
    void SetScreenFaderAlpha(float alpha) override { ScreenFader::Instance().SetAlpha(alpha); }

    bool HasItem(int id) const override { return PlayerInventory::Instance().HasItem(id); }
    int GetItemCount(int id) const override { return PlayerInventory::Instance().GetItemCount(id); }
    bool GetItemFlag(int id) const override { return PlayerInventory::Instance().GetItemFlag(id); }
    void SetItemFlag(int id, bool flag) override { PlayerInventory::Instance().SetItemFlag(id, flag); }
    // Only the name and image ids are passed on; the rest of the table row stays within the game.
    ItemData GetItemData(int id) const override
    {
        const PlayerInventory::GameItemData* row = PlayerInventory::GetItemData(id);
        ItemData data;
        data.nameId = row->nameId;
        data.imageId = row->imageId;
        return data;
    }
    void GetItemIds(int type, std::vector<int>& ids) const override
    {
        // Emptied first, so that ids from an earlier call cannot mix with the new ones when a menu
        // reuses its vector.
        ids.clear();
        PlayerInventory::GetItemIds(static_cast<PlayerInventory::GameItemType>(type), ids);
    }
    // Like GetItemIds, this asks the class and not the inventory instance, so the answer is not
    // tied to one inventory object.
    int GetItemIdCount(int type) const override
    {
        return PlayerInventory::GetItemIdCount(static_cast<PlayerInventory::GameItemType>(type));
    }
    // Asks the live inventory, in contrast to GetItemIds, and so can change as the game goes on.
    void GetAvailableItemIds(int type, std::vector<int>& ids) const override
    {
        ids.clear();
        PlayerInventory::Instance().GetAvailableItemIds(static_cast<PlayerInventory::GameItemType>(type), ids);
    }
    int GetMissionCount() const override { return PlayerInventory::Instance().GetMissionCount(); }
    Mission GetMission(int index) const override
    {
        // The inventory and the interface each have their own Mission type, hence the copy field
        // by field.
        const PlayerInventory::Mission held = PlayerInventory::Instance().GetMission(index);
        Mission mission;
        mission.textId = held.textId;
        mission.isAchieved = held.isAchieved;
        return mission;
    }
    const char* GetItemImageFile(int index) const override
    {
        // Valid indices run from 0 to MODEL_COUNT - 1. Any other gives an empty string and not
        // null, so the result can be used as a string without a test.
        return index >= 0 && index < PlayerInventory::MODEL_COUNT ? PlayerInventory::ITEM_IMAGE_FILENAMES[index] : "";
    }
    const char* GetItemModelFile(int index) const override
    {
        // The same bounds as for the images, as one index picks from both tables.
        return index >= 0 && index < PlayerInventory::MODEL_COUNT ? PlayerInventory::ITEM_MODEL_FILENAMES[index] : "";
    }
    ItemPlacement GetItemPlacement(int index) const override
    {
        // The values are copied out, so a menu can move or scale its own item without touching the
        // configuration.
        const PlayerInventory::ItemConfig& config = PlayerInventory::Instance().GetItemConfig(index);
        ItemPlacement placement;
        placement.offset = config.offset;
        placement.rotation = config.rotation;
        placement.scale = config.scale;
        return placement;
    }
    // The number is that of the player's active weapon, and 0 stands in when there is no player.
    int GetWeaponInHand() const override
    {
        const Player* player = Player::singletonPointer;
        return player != nullptr ? static_cast<int>(player->activeWeaponIndex) : 0;
    }
    // Casts the number back to the player's weapon type; without a player the choice is dropped.
    void SetWeaponInHand(int type) override
    {
        if (Player* player = Player::singletonPointer)
            player->SetCurrentWeaponType(static_cast<Player::WeaponType>(type));
    }
    Texture* GetUpgradedWeaponTexture(int type) const override
    {
        const Player* player = Player::singletonPointer;
        const RangedWeapon* weapon =
            player != nullptr ? player->GetRangedWeapon(static_cast<Player::WeaponType>(type)) : nullptr;
        // Null has several causes: no player, no such weapon, a weapon that is not empowered, or
        // one that has no upgrade texture. A caller can treat them alike and keep the normal look.
        return weapon != nullptr && weapon->isEmpowered ? weapon->upgradedTexture : nullptr;
    }
    // Music comes first and effects second. The factors are kept in fields apart from the volumes
    // the player has chosen, so those are not overwritten.
    void SetInventoryVolumeFactors(float music, float sfx) override
    {
        GameSettings& settings = GameSettings::Instance();
        settings.inventoryVolumeFactor = music;
        settings.inventoryVolumeSFXFactor = sfx;
    }
    // To be matched by one PopAssets, or the global asset type would stay on the stack.
    void PushGlobalAssets() override { AssetManager::Instance().PushAssetType(AssetManager::AT_GLOBAL); }
    void PopAssets() override { AssetManager::Instance().PopAssetType(); }
};

// The object is built at the first call and shared from then on. Registration passes this function
// and not an object, so construction can wait until the menus ask and need not depend on the order
// in which globals are initialised.
FrontEndGame& TheFrontEnd()
{
    static GameFrontEnd frontEnd;
    return frontEnd;
}

// The game answers the menus from the start of the program.
const bool g_frontEndRegistered = (FrontEndGame::Register(&TheFrontEnd), true);

} // namespace
