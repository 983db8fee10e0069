#pragma once
// The engine's top object between the program entry and the game: the boot
// order of every system, the fonts, the memory snapshot after one-time
// initialisation and the (rarely used) teardown; per frame the update of the
// systems that live across game states, the HOME menu hand-over, render and
// present, the deferred and the immediate state switch, the error state that
// overrides the current state, and the controller checks.

#include "Library/Base/Singleton.h"
#include "Library/Main/GameState.h"
#include "Library/Util/String.h"

#include <span>

class Font;
class LogoScreen;
class GameInterface;

class MainProgram : public Singleton<MainProgram>
{
public:
    enum MainFlag
    {
        MAIN_FLAG_NO_CONTROLLERS = 0,
        MAIN_FLAG_NUNCHUK_UNPLUGGED = 1,
        MAIN_FLAG_COUNT = 2,
        MAIN_FLAG_NOTHING = 3, // no controller message is shown
    };

    // Index 0 main memory, 1 second memory bank, 2 string heap.
    struct MemoryInfo
    {
        unsigned numAllocs[3] = {};
        unsigned totalFree[3] = {};
        unsigned biggestFree[3] = {};
        unsigned timeStamp = 0;

        void ReadInfo();
    };

    // Text ids of the controller messages.
    static constexpr int TEXT_NO_CONTROLLER = 20997;
    static constexpr int TEXT_NUNCHUK_UNPLUGGED = 20996;
    static constexpr int ACTION_HOME = 128;
    // Seconds the no-controller message stays after a controller is back.
    static constexpr float CONTROLLER_MESSAGE_HOLD = 2.0f;
    // Game-time delay of a switch into the in-game state.
    static constexpr float GAME_SWITCH_DELAY = 0.75f;

    // One step of the boot; Init records its name and runs it. The logo
    // screen lives from the first step to the last.
    struct BootStep
    {
        const char* name;
        void (*run)(MainProgram& program, LogoScreen& logos);
    };
    // The boot order, the first step first.
    static std::span<const BootStep> GetBootSteps();

    MainProgram();
    ~MainProgram() override;

    // The boot sequence; true.
    bool Init(unsigned int argc, const char** argv);
    // The teardown (only when an error state cannot be created); true.
    bool Exit();

    Font* AddFont(const char* file, const char* name);
    // A hook called with the new state's name at every switch; empty here.
    static void CheckMemory(const char*) {}
    int OnMessage(int id, void* data);
    void SetMainFlag(MainFlag flag, bool value);
    bool GetMainFlag(MainFlag flag) const;

    // One frame's update (not while the home-button menu is shown); true.
    bool Update(float dt);
    // The error state if there is one, else the game.
    void UpdateStates(float dt);
    // True when there is a frame to present.
    bool Render();
    bool Present();
    // A deferred switch (the last argument is not used).
    void Switch(const char* name, const GameState::ParamList& params, bool unused);
    void SwitchImmediately(const char* name, const GameState::ParamList& params);
    // Sets (name given) or removes (null) the error state.
    GameState* SetErrorState(const char* name, const GameState::ParamList& params);
    void CheckMainFlags(float dt);

    bool IsSwitchPending() const { return !nextGame.IsEmpty(); }
    // Leaving the game for the console's system menu, as the home-button
    // menu does: the frame loop ends after this frame's update.
    void RequestReturnToMenu() { returnToMenuRequested = true; }
    bool IsReturnToMenuRequested() const { return returnToMenuRequested; }

    // Host addition: back to the state after construction (tests); deletes
    // the error state without exiting it.
    void ResetForTests();

    // The game, as registered at start-up.
    GameInterface* main;
    GameState* errorState = nullptr;
    String nextGame;
    GameState::ParamList nextParams;
    float nextGameTimer = -1.0f;
    Font* debugFont = nullptr;
    Font* normalFont = nullptr;
    Font* symbolsFont = nullptr;
    float backupMasterVolume = -1.0f;
    int frameRandomSeed = 0;
    bool mainFlags[MAIN_FLAG_COUNT] = {};
    unsigned int argc = 0;
    const char** argv = nullptr;
    bool otiCalled = false;
    bool isHbmActive = false;
    MainFlag controllerErrorFlag = MAIN_FLAG_NOTHING;
    float controllerErrorTimer = 0.0f;
    bool isInOTI = true;
    MemoryInfo memoryAfterOTI;
    bool returnToMenuRequested = false;

private:
    void InitKernel();
    void CloseKernel();
    void InitCore();
    void CloseCore();
    void InitGraphics();
    void CloseGraphics();
    void InitSound();
    void CloseSound();
    void InitText();
    void CloseText();
    void InitMisc();
    void CloseMisc();
    // The heaps' one-time-init boundaries and the memory snapshot after it.
    void PackHeaps();
    void EnterStartState();
    void RenderHomeButtonMenu();
    void ShowControllerMessage(MainFlag flag, int textId);

    // The error state is being updated: a removal during its own update is
    // finished (deleted) once that update has returned.
    bool isUpdatingErrorState = false;
    GameState* retiredErrorState = nullptr;
};
