// The game's answers to the front-end menu logics: its save-game manager,
// its settings, inventory and oxygen.
#include "Game/GameSettings.h"
#include "Game/Player/Oxygen.h"
#include "Game/Player/PlayerInventory.h"
#include "Game/SaveGame/SaveGameManager.h"
#include "Library/MenuLogic/FrontEndGame.h"

namespace
{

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
        return profile != nullptr ? static_cast<int>(profile->status) : static_cast<int>(SLOT_DAMAGED);
    }
    String GetSlotLabel(int slot) const override
    {
        const ProfileInfo* profile = SaveGameManager::Instance().GetProfileInfo(slot);
        return profile != nullptr ? profile->GetFormattedText() : String();
    }
    int GetCurrentProfile() const override { return SaveGameManager::Instance().currentProfile; }
    void SetCurrentProfile(int slot) override { SaveGameManager::Instance().SetCurrentProfile(slot); }
    bool LoadProfile(int slot) override { return SaveGameManager::Instance().LoadProfile(slot); }
    bool DeleteProfile(int slot) override { return SaveGameManager::Instance().DeleteProfile(slot); }
    void GetErrorTextIDs(int& title, int& body, int& blocks, int& button) const override
    {
        SaveGameManager::Instance().GetErrorTextIDs(title, body, blocks, button);
    }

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
    void SetInvertY(bool invert) override { GameSettings::Instance().invertY = invert; }

    void ResetInventory() override { PlayerInventory::Instance().Reset(); }
    void ResetOxygen() override { Oxygen::Instance().Reset(); }
    void SetGamePaused(bool pause, bool pauseSound) override { GameSettings::Instance().SetGamePaused(pause, pauseSound); }
};

FrontEndGame& TheFrontEnd()
{
    static GameFrontEnd frontEnd;
    return frontEnd;
}

// The game answers the menus from the start of the program.
const bool g_frontEndRegistered = (FrontEndGame::Register(&TheFrontEnd), true);

} // namespace
