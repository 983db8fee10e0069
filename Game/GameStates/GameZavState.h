#pragma once
// The state in which a level is played. It opens the level's two data
// archives, brings every system into the level, loads the start sectors and
// then runs the gameplay update and the world's render passes every frame.
// While the game is paused only the world keeps updating, so that streaming
// goes on; a switch to the same level restarts it in place (SameLevelInit).

#include "Game/BaseState.h"
#include "Library/Util/String.h"

class GameZavState : public BaseState
{
public:
    // Updates after Init before the controller check may run.
    static constexpr int NO_CONTROLLER_CHECK_FRAMES = 10;
    // The inventory button of controller 0.
    static constexpr int ACTION_INVENTORY = 191;
    static constexpr float INVENTORY_VOLUME_FACTOR = 0.7f;
    static constexpr float INVENTORY_VOLUME_SFX_FACTOR = 0.0f;
    // Closes every menu at once, without effects.
    static constexpr int CLOSE_ALL_MENUS_FLAGS = 5;
    // Where a level that cannot be built sends the player.
    static constexpr const char* MENU_STATE = "MainMenuState";
    // Debug switch that turns the level's fog off.
    static constexpr int DEBUG_SWITCH_NO_FOG = 150;

    const char* GetStateName() const override { return "GameZavState"; }
    void SetInitParameters(const ParamList& params) override { initParams = params; }
    bool Init() override;
    void SameLevelInit() override;
    bool Exit() override;
    bool Update(float dt) override;
    bool Render() override;
    bool Render2d() override;
    bool SystemMessage(const char* name, void* a, void* b) override;
    int OnMessage(int, void*) override { return 0; }

    // "data\" + prefix + the level number with at least two digits + ".dat".
    static String GetDataFileName(const char* prefix, unsigned level);
    // Chooses the position by which the level finds its current sector.
    void SetSectorIndicator();

    int GetNoControllerCheckFrames() const { return noControllerCheckFrames; }
    const String& GetStreamingDataFile() const { return streamingDataFile; }

private:
    unsigned GetLevel() const;
    // Fully visible picture and silence, as a level (re)starts.
    static void BlankForStart();
    // Applies save data when a save is being continued; true when it was.
    static bool ApplySaveData();
    bool ShouldOpenInventory() const;

    ParamList initParams;
    String streamingDataFile;
    int noControllerCheckFrames = NO_CONTROLLER_CHECK_FRAMES;
    // The level could not be built; the state only waits to be left.
    bool isRefused = false;
};
