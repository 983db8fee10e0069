#pragma once
// What the context items (pickups, the shrine, doors, smashable props) ask
// of the player before they offer their prompt, and how they start watching
// the player.

#include "Game/GameElements/Triggers/TriggerShape.h"
#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GameEvent.h"

namespace ContextItemRules
{

inline PlayerStateMachine::State CurrentState(const Player& player)
{
    return player.stateMachine != nullptr ? player.stateMachine->currentState : PlayerStateMachine::STATE_MOVEMENT;
}

// The dot product of the player's facing with the direction to the point.
inline float FacingDot(const Player& player, const Vector3& point)
{
    Vector3 toPoint = point - player.GetPosition();
    toPoint.Normalize();
    return toPoint.DotProduct(player.GetDirection());
}

// Not sensing, moving freely and no persistent text on the HUD.
inline bool IsFreeForPrompt(const Player& player)
{
    return !player.IsSensing() && CurrentState(player) == PlayerStateMachine::STATE_MOVEMENT &&
           !Hud::Instance().persistentTextDisplayed;
}

// The trigger's share of an event, with the player registered at the start;
// then the item's own handling. Restored from a save, the registry already
// holds the player: the start after the restore leaves it as it is.
template <class Handle>
void HandleEvent(TriggerShape& item, bool& restoredFromSave, const GameEvent& event, Handle&& handle)
{
    const bool restoredStart = event.type == GameEvent::TYPE_INIT && restoredFromSave;
    if (restoredStart)
        item.lockRegistration = true;
    item.TriggerShape::OnEvent(event);
    if (event.type == GameEvent::TYPE_INIT && Player::singletonPointer != nullptr)
        item.RegisterNotify(&item, Player::singletonPointer);
    handle();
    if (restoredStart)
    {
        item.lockRegistration = false;
        restoredFromSave = false;
    }
}

} // namespace ContextItemRules
