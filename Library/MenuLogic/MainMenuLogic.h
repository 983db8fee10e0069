#pragma once
// The main menu's screens: labels the five save slots, prepares the save
// files on the first visit, lets the player pick a slot, starts a new game
// in it, continues the game saved in it, handles damaged slots, asks before
// leaving and starts the credits. It never saves; the game's save files are
// reached through FrontEndGame.

#include "Library/Menu/MenuManager.h"

class MainMenuLogic : public MenuLogic
{
public:
    static constexpr int SLOT_COUNT = 5;
    static constexpr int TEXT_SLOT = 70060;
    static constexpr int TEXT_DAMAGED_TITLE = 22060;
    static constexpr int TEXT_DAMAGED_BODY = 22059;
    static constexpr int TEXT_OVERWRITE_TITLE = 71200;
    static constexpr int TEXT_OVERWRITE_BODY = 71210;
    static constexpr int TEXT_EXIT_TITLE = 70500;
    static constexpr int TEXT_EXIT_BODY = 70501;

    int OnMessage(int id, void* data) override;
    void Update(float deltaTime) override;

    void Init();
    void InitSaveSlotSelection();
    void NewProfile(int slot);
    void DeleteAndStartNew();
    void LoadGame(int slot);

    int selectedProfile = -1;
    bool areProfilesPrepared = false;
    bool isMessageVisible = false;
    bool isExitGameVisible = false;

private:
    void ShowFileSystemError();
};
