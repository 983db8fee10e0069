#pragma once
// The finishing move on a ghost: its symbols are ripped onto the HUD and the
// world nearly stops while the player makes, symbol by symbol, the gesture
// each asks for within its time. The last one destroyed kills the ghost (an
// enemy's nearby farmers freeze first, and the player regains health unless
// the ghost hangs on the grabber); running out of time gives the symbols back.
// Counts in unscaled time, since it slows the game itself.

#include "Game/Gameplay/GhostEntity.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Library/Util/String.h"

class HudCollectedSymbols;

class PlayerStateDestroySymbols : public PlayerBaseState
{
public:
    enum SubState
    {
        SUBSTATE_SYMBOLS_TO_HUD = 0,
        SUBSTATE_SYMBOLS_RIPPING = 1,
        SUBSTATE_SYMBOLS_DONE_TO_ENEMY = 2,
        SUBSTATE_SYMBOLS_DONE_BOMB = 3,
        SUBSTATE_SYMBOLS_DONE_GET_HEALTH = 4,
        SUBSTATE_SYMBOLS_UNSUCCESFUL = 5,
    };

    // What one symbol letter asks for.
    struct Symbol
    {
        GestureId gesture;
        int sound;
        PlayerAnimationController::AnimationId animation;
    };

    static constexpr int QUEUE_SIZE = 32;
    static constexpr float FREEZE_RADIUS = 5.0f;
    static constexpr float LAST_SYMBOL_DELAY = 0.7f;
    static constexpr int SOUND_SYMBOL_DESTROYED = 12;
    static constexpr int SOUND_SENSING = 48;
    // The letter's gesture, sound and clip; GESTURE_NONE for any other letter.
    static Symbol SymbolOf(char letter);

    void Init(StateSwitchParameters parameters) override;
    void Exit(StateSwitchParameters parameters) override;
    void Update(float dt) override;
    void AddPlayerAnimationToQueue(int animation);
    int GetQueuedAnimationCount() const { return queuedCount; }
    // The oldest queued clip, or -1.
    int PeekQueuedAnimation() const { return queuedCount > 0 ? queuedSymbolAnimations[queuedHead] : -1; }
    GhostEntity* GetGhost() const { return hitEntity.Get(); }

    float durationSymbolsToHud = 0.5f;
    float durationSymbolsToEnemy = 0.5f;
    float durationBomb = 0.5f;
    float durationGetHealth = 0.5f;
    float durationUnsuccesful = 0.5f;
    SubState subState = SUBSTATE_SYMBOLS_TO_HUD;
    float substateTimer = 0.0f;
    float destroyNextSymbolTime = 3.0f;
    float destroyNextSymbolTimer = 0.0f;
    GhostEntityReference hitEntity;
    String symbolString;
    float destroyedLastSymbolTimer = -1.0f;
    bool destructionSuccesful = false;
    bool killedEntity = false;
    int queuedSymbolAnimations[QUEUE_SIZE] = {};
    int queuedCount = 0;
    int queuedHead = 0;
    float currentAnimTimer = 0.0f;
    int symbolCount = 1;
    HudCollectedSymbols* hudCollectedSymbols = nullptr;

private:
    void EnterSymbolsToHud();
    void EnterSymbolDestruction();
    void UpdateSymbolDestruction(float t);
    void ExitSymbolDestruction();
    void UpdateDoneSymbolsToEnemy(float t);
    void UpdateDoneBomb();
    void UpdatePlayerAnimation(float t);
    // The ghost is told a symbol went (it reacts and shows it).
    void HitGhost();
};
