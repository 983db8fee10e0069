#pragma once
// What the front-end menu logics ask of the game they run under (its save
// slots and files, the player's options, the inventory and the pause),
// without knowing it. The game registers its answers; before that, and in
// programs without a game, every question gets the neutral answer.

#include "Library/Util/String.h"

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

    static FrontEndGame& Get();
    static void Register(FrontEndGame& (*accessor)());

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
};
