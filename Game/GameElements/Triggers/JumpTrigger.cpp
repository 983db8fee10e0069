/*
 * Carries the player from a start point to a landing point with a fixed-length animation in
 * between. OnEvent waits in the idle state for the button, and the state callbacks then run in
 * order: turn the player, play the animation, place him, leave. Travel is not simulated; the final
 * position is set outright when the timer runs out. Player checks guard the player calls alone, so
 * the timer and states move on even without one.
 */
#include "Game/GameElements/Triggers/JumpTrigger.h"

#include "Game/HUD/Hud.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Library/Input/InputController.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Text/TextManager.h"

#include <cmath>

static FactoryRegister<GameElement, JumpTrigger> registerJumpTrigger("JumpTrigger");

// The arccosine gives the size of the turn and the cross product its sign: direction (1, 0, 0)
// yields +90 degrees, (-1, 0, 0) yields -90, and straight back gives +180. The clamp matters
// because rounding can push the dot product just past 1, where acos returns NaN.
float JumpTrigger::CalculateTargetAngle(const Vector3& direction, float currentYaw)
{
    // Only the ground-plane part turns the player: a landing point above or
    // below would otherwise tilt the yaw toward zero.
    Vector3 flat(direction.x, 0.0f, direction.z);
    if (flat.SquaredLength() <= Math::FLOAT_EPSILON)
        return currentYaw;
    flat.Normalize();
    const float angle = std::acos(Math::Clamp(flat.DotProduct(Vector3::Z_AXIS), -1.0f, 1.0f));
    return flat.CrossProduct(Vector3::Z_AXIS).y > 0.0f ? -angle : angle;
}

void JumpTrigger::SwitchToContext()
{
    BaseActionTrigger::SwitchToContext();
    // Done after the base's switch so that this yaw is the one that stands. The direction runs
    // between the two designed points, not from wherever the player stood; for a purely vertical
    // jump the start rotation's yaw is used.
    if (Player* player = Player::singletonPointer)
        player->ForceAngleY(CalculateTargetAngle(targetPosition - startPosition, Math::GetAngleY(startRotation)));
}

void JumpTrigger::UpdatePrepare(float)
{
    SetState(STATE_ACTION);
}

void JumpTrigger::BeginAction()
{
    Player* player = Player::singletonPointer;
    if (player != nullptr && player->animationController != nullptr)
        player->animationController->PlayAnimation(PlayerAnimationController::ANIM_ROCKFALL_SUCCESSFUL, true);
    jumpAnimTime = JUMP_ANIM_TIME;
    // Cleared on each start, since the trigger can be used again and an old sum would end the next
    // jump at once.
    actionTimer = 0.0f;
}

void JumpTrigger::UpdateAction(float dt)
{
    actionTimer += dt;
    // The frame times' float sum falls a hair short of a whole number of
    // frames (45 of 1/30 s add up to 1.4999999): that hair does not count.
    if (actionTimer >= jumpAnimTime - TIMER_ROUNDING)
    {
        // Set outright, so the landing is exact however far the animation carried the player.
        if (Player* player = Player::singletonPointer)
            player->ForcePosition(targetPosition);
        SetState(STATE_FINISH);
    }
}

void JumpTrigger::UpdateFinish(float)
{
    // The player is already in place, so the finish state has nothing to wait for.
    SetState(STATE_SWITCHFROMCONTEXT);
}

void JumpTrigger::OnEvent(const GameEvent& event)
{
    Player* player = Player::singletonPointer;
    if (event.type == GameEvent::TYPE_TRIGGERINSIDE && GetState() == STATE_IDLE && player != nullptr &&
        !player->IsSensing() && player->IsAllowedToStartMinigame())
    {
        Hud::Instance().DisplayAButton(TextManager::Instance().GetText(PROMPT_TEXT_ID, 0), 0.0f, false);
        // The button is read only while the event arrives and the conditions above hold, so a
        // press outside the volume or during a running jump starts nothing.
        if (InputController::Instance().ReadInput(ACTION_A_PRESSED, 0) != 0.0f)
            SetState(STATE_SWITCHTOCONTEXT);
    }
    BaseActionTrigger::OnEvent(event);
}

void JumpTrigger::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("JumpTrigger", name);
    // There are no keys of this class's own; the section merely wraps the base's data under this
    // name.
    BaseActionTrigger::Serialize(serializer, name);
    serializer->SectionEnd();
}

void JumpTrigger::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("JumpTrigger", name);
    BaseActionTrigger::SerializeSaveData(serializer, name);
    serializer->SectionEnd();
}
