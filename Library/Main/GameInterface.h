#pragma once
// The game as the main program sees it: the engine owns this interface and
// the game's main class implements it and registers itself at start-up. The
// main program reaches the game only through it: the one-time initialisation
// and exit, the boot steps that bring the game's own systems in at their place
// in the engine's order, the per-frame update of the systems that live across
// game states, the current game state's update and render, and the switches.
// Without a registered game every call does nothing.

#include "Library/Main/GameState.h"
#include "Library/Platform/GameQueries.h"

class RenderTarget;

class GameInterface : public GameQueries
{
public:
    // The registered game (also answering GameQueries), or the empty game.
    static GameInterface& Get();
    static void Register(GameInterface& (*accessor)());

    virtual void OneTimeInit() {}
    virtual void OneTimeExit() {}

    // Boot steps, each called once at its place in MainProgram's boot order.
    virtual void CheckGraphicsFiles() {}
    virtual void CreateRenderTargets() {}
    virtual void DestroyRenderTargets() {}
    virtual void DoStrapReminder() {}
    virtual void InitSound() {}
    virtual void ExitSound() {}
    virtual void InitSystems() {}
    virtual void ExitSystems() {}
    virtual void CreateStaticMembers() {}
    virtual void DestroyStaticMembers() {}
    // The picture of the whole screen (the loading screen's and the HOME
    // menu's background); null when the game keeps none.
    virtual RenderTarget* GetScreenPicture() const { return nullptr; }

    // Per frame: the game speed first, then (unless paused for a system
    // message) the systems that live across game states after the sound.
    virtual void UpdateGameSpeed(float) {}
    virtual void ResetGameSpeed() {}
    virtual void UpdateSystems(float) {}

    // The current game state.
    virtual bool HasGameState() const { return false; }
    virtual void Update(float) {}
    virtual void Render() {}
    virtual void Render2d() {}
    virtual void SwitchImmediately(const char*, const GameState::ParamList&) {}
    virtual int OnMessage(int, void*) { return 0; }
};
