/*
 * Plays the finishing move on a ripped ghost. Init takes the ghost's symbols as a string and slows
 * the game; after a short wait each letter, from the last to the first, asks for its gesture
 * within a time limit. Clearing the string leads on to the kill, which for an enemy also freezes
 * farmers nearby and may heal the player, while running out of time ends the move. Exit restores
 * the game speed and releases the ghost, so it must run however the state is left. The ghost is
 * fetched again through hitEntity at each use and checked for null.
 */
#include "Game/Player/States/PlayerStateDestroySymbols.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Gameplay/GameSpeedFactor.h"
#include "Game/HUD/Hud.h"
#include "Game/HUD/HudItems.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerSoundController.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/Weapon/Grabber.h"
#include "Library/GameElements/GameElement.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Util/TimeInfo.h"

#include <algorithm>

namespace
{

constexpr int SOUND_DESTROY_PUSH = 51;
constexpr int SOUND_DESTROY_SLASH = 52;
constexpr float RIPPED_GAME_SPEED = 0.05f;
constexpr float GAME_SPEED_FADE = 0.5f;
constexpr float SYMBOL_SPEED_FADE = 0.1f;
constexpr float EXIT_GAME_SPEED = 0.2f;
// Health per ripped symbol, as a share of the maximum, and the symbols that count.
constexpr float HEALTH_SHARE = 0.2f * 0.25f;
constexpr int MAX_HEALING_SYMBOLS = 4;

// A null ghost, or one that is no GameElement, makes the cast yield null, and nothing is sent.
void SendGhostEvent(GhostEntity* ghost, GameEvent::Type type)
{
    if (auto* element = dynamic_cast<GameElement*>(ghost))
        element->OnEvent(GameEvent(type));
}

bool IsMonk(EnemySettings::EnemyType type)
{
    return type == EnemySettings::ENEMY_MONK1 || type == EnemySettings::ENEMY_MONK2 ||
           type == EnemySettings::ENEMY_MONK3;
}

// Relies on the four farmer types standing next to each other, in order, in the enum.
bool IsFarmer(EnemySettings::EnemyType type)
{
    return type >= EnemySettings::ENEMY_FARMER1 && type <= EnemySettings::ENEMY_FARMER4;
}

// The type tag is checked before the static cast, so other ghosts and null both give null.
Enemy* AsEnemy(GhostEntity* ghost)
{
    return ghost && ghost->entityType == GhostEntity::ENTITY_ENEMY ? static_cast<Enemy*>(ghost) : nullptr;
}

} // namespace

// A letter outside a to d gets GESTURE_NONE, which the ripping step never accepts as done, so such
// a symbol can only time out.
PlayerStateDestroySymbols::Symbol PlayerStateDestroySymbols::SymbolOf(char letter)
{
    using Anim = PlayerAnimationController;
    switch (letter)
    {
    case 'a': return {GESTURE_WR_WIPE, SOUND_DESTROY_SLASH, Anim::ANIM_COMBAT_DESTROY_RIGHT_SLICE};
    case 'b': return {GESTURE_WR_PUSH, SOUND_DESTROY_PUSH, Anim::ANIM_COMBAT_DESTROY_RIGHT_PUSH};
    case 'c': return {GESTURE_NC_WIPE, SOUND_DESTROY_SLASH, Anim::ANIM_COMBAT_DESTROY_LEFT_SLICE};
    case 'd': return {GESTURE_NC_PUSH, SOUND_DESTROY_PUSH, Anim::ANIM_COMBAT_DESTROY_LEFT_PUSH};
    default: return {GESTURE_NONE, -1, Anim::ANIM_UNKNOWN};
    }
}

void PlayerStateDestroySymbols::Init(StateSwitchParameters parameters)
{
    const auto* info = dynamic_cast<const PlayerStateDestroySwitchInfo*>(parameters.info);
    GhostEntity* ghost = info ? info->ghostEntity : nullptr;
    hitEntity = ghost;
    hudCollectedSymbols = dynamic_cast<HudCollectedSymbols*>(Hud::Instance().GetItem("collectedSymbols"));
    symbolString = ghost ? ghost->RipSymbols() : String();
    // Kept apart because the string is eaten up letter by letter, while the healing at the end
    // needs the original count.
    symbolCount = symbolString.Length();
    GameSpeedFactor::Instance().FadeTo(RIPPED_GAME_SPEED, GAME_SPEED_FADE);
    destructionSuccesful = false;
    killedEntity = false;
    queuedCount = 0;
    queuedHead = 0;
    EnterSymbolsToHud();
    SendGhostEvent(ghost, GameEvent::TYPE_GHOSTENTITY_RIPPED);
    // Tells the active enemies that a finishing move has begun; other kinds of ghost do not
    // trigger this.
    if (AsEnemy(ghost))
    {
        EnemyManager& enemies = EnemyManager::Instance();
        for (unsigned i = 0; i < enemies.GetActiveEnemyCount(); ++i)
            if (Enemy* enemy = enemies.GetActiveEnemy(i))
                enemy->FinishingMoveStarted();
    }
}

void PlayerStateDestroySymbols::Exit(StateSwitchParameters)
{
    symbolString.Clear();
    queuedCount = 0;
    queuedHead = 0;
    if (player && player->soundController)
        player->soundController->StopSound(SOUND_SENSING, 0.5f);
    // Stops gesture recognition, which would otherwise stay active if the state is left in the
    // middle of a symbol.
    SetAndActivateClassifier(GESTURE_NONE);
    if (hudCollectedSymbols && hudCollectedSymbols->IsShown())
        hudCollectedSymbols->Fade(false, 1.0f);
    GameSpeedFactor& speed = GameSpeedFactor::Instance();
    // The fade of no length sets the starting point at 0.2, from which the second one climbs to
    // normal speed.
    speed.FadeTo(EXIT_GAME_SPEED, 0.0f);
    speed.FadeTo(1.0f, GAME_SPEED_FADE);
    GhostEntity* ghost = hitEntity.Get();
    RangedWeapon* weapon = player ? player->GetCurrentRangedWeapon() : nullptr;
    // The symbols are given back unless they were all destroyed and the kill was carried out as
    // well.
    if (ghost && !(destructionSuccesful && killedEntity))
    {
        ghost->RestoreSymbols();
        if (ghost->grabbed && player && player->activeWeaponIndex == Player::WEAPON_GRABBER)
            if (auto* grabber = dynamic_cast<Grabber*>(weapon))
                grabber->DoDamageOnReturn(true);
        speed.FadeTo(1.0f, GAME_SPEED_FADE);
        SendGhostEvent(ghost, GameEvent::TYPE_GHOSTENTITY_RIP_FAILED);
    }
    // A ghost still held must be let go here, and the weapon's control over the attack ended with
    // it, or both would outlast the state.
    if (ghost && ghost->grabbed)
    {
        HoldGhost(ghost, false);
        if (weapon)
            weapon->EndAttackControl();
    }
    hitEntity = nullptr;
}

// Ignores the time passed in and runs all its timers on TimeInfo's delta. The clip queue is served
// before the substates, so a clip started in this frame no longer counts as waiting in
// UpdateDoneSymbolsToEnemy.
void PlayerStateDestroySymbols::Update(float)
{
    const float t = TimeInfo::Instance().deltaTime;
    PlayerBaseState::Update(t);
    substateTimer -= t;
    UpdatePlayerAnimation(t);
    switch (subState)
    {
    case SUBSTATE_SYMBOLS_TO_HUD:
        if (substateTimer < 0.0f)
            EnterSymbolDestruction();
        break;
    case SUBSTATE_SYMBOLS_RIPPING: UpdateSymbolDestruction(t); break;
    case SUBSTATE_SYMBOLS_DONE_TO_ENEMY: UpdateDoneSymbolsToEnemy(t); break;
    case SUBSTATE_SYMBOLS_DONE_BOMB: UpdateDoneBomb(); break;
    case SUBSTATE_SYMBOLS_DONE_GET_HEALTH:
    case SUBSTATE_SYMBOLS_UNSUCCESFUL: stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr); break;
    }
}

void PlayerStateDestroySymbols::EnterSymbolsToHud()
{
    subState = SUBSTATE_SYMBOLS_TO_HUD;
    substateTimer = durationSymbolsToHud;
}

void PlayerStateDestroySymbols::EnterSymbolDestruction()
{
    GhostEntity* ghost = hitEntity.Get();
    if (hudCollectedSymbols)
    {
        const Enemy* enemy = AsEnemy(ghost);
        // Handed over before any letter is erased; from then on the display is kept in step by one
        // DestroySymbol per erased letter.
        hudCollectedSymbols->SetSymbolString(symbolString, enemy && IsMonk(enemy->GetType()), ghost && ghost->grabbed);
        if (!hudCollectedSymbols->IsShown())
            hudCollectedSymbols->Fade(true, 1.0f);
    }
    destroyNextSymbolTimer = 0.0f;
    // A negative value means that the last symbol is still standing; UpdateSymbolDestruction sets
    // it once the string is empty.
    destroyedLastSymbolTimer = -1.0f;
    subState = SUBSTATE_SYMBOLS_RIPPING;
    // Ripping is ended by its own two timers and does not look at this one.
    substateTimer = 99.0f;
    currentAnimTimer = 0.0f;
}

void PlayerStateDestroySymbols::UpdateSymbolDestruction(float t)
{
    // After the last symbol only this delay runs, and no gesture is read. It gives the final hit
    // time to show before the next step.
    if (destroyedLastSymbolTimer > 0.0f)
    {
        destroyedLastSymbolTimer -= t;
        if (destroyedLastSymbolTimer <= 0.0f)
            ExitSymbolDestruction();
        return;
    }
    // A time of 0 counts as already run out.
    const float share = destroyNextSymbolTime > 0.0f ? destroyNextSymbolTimer / destroyNextSymbolTime : 1.0f;
    if (hudCollectedSymbols)
        hudCollectedSymbols->alpha = std::clamp(1.0f - share, 0.0f, 1.0f);
    // An empty string has no letter to read: nothing can be destroyed, so it times out.
    const Symbol symbol = SymbolOf(symbolString.IsEmpty() ? '\0' : symbolString[symbolString.Length() - 1]);
    // Switches only on a change, so recognition is not restarted every frame. After each hit the
    // classifier is set to none, so two equal letters in a row still get a fresh start.
    if (activeClassifierId != symbol.gesture)
        SetAndActivateClassifier(symbol.gesture);
    GameSpeedFactor& speed = GameSpeedFactor::Instance();
    // The game speeds up as time runs out while the display fades. With a quarter of the time
    // used, the speed heads for 0.0625 and the alpha is 0.75.
    speed.FadeTo(share * share, SYMBOL_SPEED_FADE);
    if (symbol.gesture != GESTURE_NONE && CorrectGestureForActiveClassifierWR())
    {
        SetAndActivateClassifier(GESTURE_NONE);
        // Letters go from the right: "abc" asks for c, then b, then a.
        symbolString.EraseRight(1);
        if (hudCollectedSymbols)
            hudCollectedSymbols->DestroySymbol();
        destroyNextSymbolTimer = 0.0f;
        if (symbolString.IsEmpty())
        {
            if (hudCollectedSymbols)
                hudCollectedSymbols->Success();
            destroyedLastSymbolTimer = LAST_SYMBOL_DELAY;
            speed.FadeTo(1.0f, GAME_SPEED_FADE);
            destructionSuccesful = true;
        }
        else
        {
            speed.FadeTo(1.0f, 0.0f);
            speed.FadeTo(0.0f, GAME_SPEED_FADE);
        }
        if (player && player->soundController)
            player->soundController->PlaySoundWithoutControl(symbol.sound, NO_POSITION, 1.0f, false);
        // Gestures may come faster than the clips can play, so the clip is queued. The ghost is
        // hit at once, and again when the clip starts.
        AddPlayerAnimationToQueue(symbol.animation);
        HitGhost();
    }
    destroyNextSymbolTimer += t;
    if (destroyNextSymbolTimer > destroyNextSymbolTime)
    {
        if (hudCollectedSymbols)
            hudCollectedSymbols->Failure();
        ExitSymbolDestruction();
    }
}

// Reached both after the delay of the last symbol and on a timeout; destructionSuccesful tells the
// two apart.
void PlayerStateDestroySymbols::ExitSymbolDestruction()
{
    if (destructionSuccesful)
    {
        subState = SUBSTATE_SYMBOLS_DONE_TO_ENEMY;
        substateTimer = durationSymbolsToEnemy;
    }
    else
    {
        subState = SUBSTATE_SYMBOLS_UNSUCCESFUL;
        substateTimer = durationUnsuccesful;
    }
}

void PlayerStateDestroySymbols::UpdateDoneSymbolsToEnemy(float t)
{
    // Gives back what Update has just taken off, so the countdown stands still while clips wait:
    // 0.50 drops to 0.48 and returns to 0.50. It resumes once the last clip has started.
    if (queuedCount > 0)
        substateTimer += t;
    if (substateTimer >= 0.0f)
        return;
    GhostEntity* ghost = hitEntity.Get();
    if (Enemy* killed = AsEnemy(ghost))
    {
        const Vector3 at = killed->GetEntityBasePosition();
        EnemyManager& enemies = EnemyManager::Instance();
        // Freezes the other farmers that can be hit within FREEZE_RADIUS, except those recharging.
        // Squared lengths are compared to spare the root, and one exactly at the radius is left
        // alone.
        for (unsigned i = 0; i < enemies.GetActiveEnemyCount(); ++i)
        {
            Enemy* enemy = enemies.GetActiveEnemy(i);
            if (!enemy || enemy == killed || !IsFarmer(enemy->GetType()) || !enemy->CanBeHit() ||
                enemy->GetCurrentState() == EnemyStateMachine::STATE_RECHARGE ||
                (enemy->GetEntityBasePosition() - at).SquaredLength() >= FREEZE_RADIUS * FREEZE_RADIUS)
                continue;
            enemy->SetState(EnemyStateMachine::STATE_FROZEN, nullptr);
        }
        // The enemy is not dead yet; UpdateDoneBomb kills it when this time is over.
        subState = SUBSTATE_SYMBOLS_DONE_BOMB;
        substateTimer = durationBomb;
        return;
    }
    stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
    if (ghost)
        ghost->Kill(true);
    killedEntity = true;
}

void PlayerStateDestroySymbols::UpdateDoneBomb()
{
    if (substateTimer >= 0.0f)
        return;
    subState = SUBSTATE_SYMBOLS_DONE_GET_HEALTH;
    substateTimer = 0.0f;
    GhostEntity* ghost = hitEntity.Get();
    // Read before the kill, since the ghost may no longer answer for it afterwards.
    const bool grabbed = ghost && ghost->grabbed;
    if (ghost)
        ghost->Kill(true);
    killedEntity = true;
    if (!grabbed && player)
    {
        // Each symbol is worth 5 percent of the maximum life, up to four. With a maximum of 100,
        // three symbols heal 15 and six heal 20. A grabbed ghost gives nothing.
        player->Heal(HEALTH_SHARE * player->currentMaximumLife * std::min(symbolCount, MAX_HEALING_SYMBOLS));
        substateTimer = durationGetHealth;
    }
}

void PlayerStateDestroySymbols::UpdatePlayerAnimation(float t)
{
    currentAnimTimer -= t;
    // The timer keeps falling while the queue is empty, so a clip queued after a pause starts on
    // the next update, whereas one queued during a clip waits for its end.
    if (currentAnimTimer >= 0.0f || queuedCount == 0)
        return;
    if (player && player->soundController)
        player->soundController->PlaySoundWithoutControl(SOUND_SYMBOL_DESTROYED, NO_POSITION, 1.0f, false);
    const auto animation = static_cast<PlayerAnimationController::AnimationId>(queuedSymbolAnimations[queuedHead]);
    queuedHead = (queuedHead + 1) % QUEUE_SIZE;
    --queuedCount;
    currentAnimTimer = 0.0f;
    if (player && player->animationController)
    {
        player->animationController->PlayAnimation(animation, true);
        currentAnimTimer = player->animationController->GetScaledAnimationDuration(animation);
    }
    HitGhost();
}

void PlayerStateDestroySymbols::AddPlayerAnimationToQueue(int animation)
{
    // A full ring drops its oldest waiting clip, so the newest gesture is always shown.
    if (queuedCount == QUEUE_SIZE)
    {
        queuedHead = (queuedHead + 1) % QUEUE_SIZE;
        --queuedCount;
    }
    // The sum wraps around the end: with a size of 4, a head of 3 and 2 waiting, the new entry
    // goes to index 1.
    queuedSymbolAnimations[(queuedHead + queuedCount) % QUEUE_SIZE] = animation;
    ++queuedCount;
}

// The numbers passed are all 0, so the ghost learns of the destroyed symbol through the hit type
// alone.
void PlayerStateDestroySymbols::HitGhost()
{
    if (GhostEntity* ghost = hitEntity.Get())
        ghost->Hit(0.0f, 0.0f, Vector3::ZERO, GhostEntity::HITTYPE_SYMBOL_DESTROYED, 0.0f, false);
}
