/*
 * Keeps the player on a held ghost in two modes. The grab mode turns the player to the ghost on
 * each update and reads the input, and the pull mode counts a short timer down and then asks for
 * the symbols state. Init takes the ghost from the switch info and marks it held, and Exit undoes
 * that unless the symbols state comes next. A state change asked for by a mode does not cut Update
 * short: the base update and the nearness test still follow.
 */
#include "Game/Player/States/PlayerGrabbedEnemyState.h"

#include "Game/Input/ForceFeedback.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerAnimationController.h"
#include "Game/Player/PlayerStateSwitchInfo.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Math/Math.h"

void PlayerGrabbedEnemyState::Init(StateSwitchParameters parameters)
{
    currentMode = MODE_GRAB;
    if (player)
        player->PushCamera(Player::CAMERA_SENSING, true, 0.5f, 120);
    // The cast gives null both for missing info and for info of another kind, so the reference is
    // then cleared and does not keep the ghost of an earlier hold.
    const auto* info = dynamic_cast<const PlayerGrabbedEnemySwitchInfo*>(parameters.info);
    grabbedEntity = info != nullptr ? info->grabbedEntity : nullptr;
    HoldGhost(grabbedEntity.Get(), true);
    ForceFeedback::Instance().PlayRumble("grabbed_enemy", 0, false);
}

void PlayerGrabbedEnemyState::EndWeaponControl()
{
    if (RangedWeapon* weapon = player ? player->GetCurrentRangedWeapon() : nullptr)
        weapon->EndAttackControl();
}

void PlayerGrabbedEnemyState::Exit(StateSwitchParameters parameters)
{
    // Destroying symbols goes on with the same ghost, so the hold and the weapon control must
    // outlive this state.
    if (parameters.state != PlayerStateMachine::STATE_DESTROY_SYMBOLS)
    {
        EndWeaponControl();
        HoldGhost(grabbedEntity.Get(), false);
    }
    if (player)
        player->PopCamera(Player::CAMERA_SENSING, true, 0.5f);
    if (parameters.state != PlayerStateMachine::STATE_AIMING)
        VisualFxSensing::Instance().Fade(VisualFxSensing::FADE_OUT);
}

void PlayerGrabbedEnemyState::Update(float dt)
{
    if (currentMode == MODE_GRAB)
        HandleGrabMode(dt);
    else if (currentMode == MODE_GRAB_PULL)
        HandleGrabPullMode(dt);
    PlayerBaseState::Update(dt);
    // Both sides are squared, which saves a root: 1.5 stands for a distance of about 1.22.
    if (grabbedEntity != nullptr && player &&
        (grabbedEntity->GetEntityBasePosition() - player->GetPosition()).SquaredLength() < HOLD_NEAREST_SQR)
    {
        EndWeaponControl();
        stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
    }
}

void PlayerGrabbedEnemyState::HandleGrabMode(float dt)
{
    if (grabbedEntity != nullptr && player)
    {
        Vector3 toGhost = grabbedEntity->GetEntityBasePosition() - player->GetPosition();
        toGhost.Normalize();
        ForceAngleY(Math::GetAngleY(toGhost));
    }
    // Letting go of fire is tested first and so wins over a pull made in the same update.
    if (!GetInput(ACTION_FIRE_HOLD))
        stateMachine->SetState(PlayerStateMachine::STATE_AIMING, nullptr);
    else if (GetInput(ACTION_PULL))
        StartGrabPullMode();
    else
        HandleMovement(dt);
}

void PlayerGrabbedEnemyState::HandleMovement(float)
{
    if (player == nullptr)
        return;
    if (PlayerAnimationController* animation = player->animationController)
    {
        animation->SetLeaning(0.0f);
        animation->PlayAnimation(PlayerAnimationController::ANIM_COMBAT_GRABBED_IDLE, false);
    }
    const RangedWeapon* weapon = player->GetCurrentRangedWeapon();
    if (grabbedEntity != nullptr && weapon != nullptr &&
        (grabbedEntity->GetEntityPosition() - player->GetPosition()).Length() > weapon->range)
        stateMachine->SetState(PlayerStateMachine::STATE_MOVEMENT, nullptr);
}

void PlayerGrabbedEnemyState::HandleGrabPullMode(float dt)
{
    // Fire is not read in this mode, so letting go of it does not cancel a pull. At 60 updates a
    // second the 0.3 seconds last about 18 updates.
    grabTimer -= dt;
    if (grabTimer <= 0.0f && grabbedEntity != nullptr && player)
        player->EnterDestroySymbolsState(new PlayerStateDestroySwitchInfo(grabbedEntity));
}

void PlayerGrabbedEnemyState::StartGrabPullMode()
{
    currentMode = MODE_GRAB_PULL;
    grabTimer = pullDuration;
    if (grabbedEntity != nullptr)
        pullStartPosition = grabbedEntity->GetEntityBasePosition();
    if (player == nullptr)
        return;
    pullTargetPosition = player->GetPosition() + player->GetDirection() * pullNearestDistance;
    if (player->animationController)
        player->animationController->PlayAnimation(PlayerAnimationController::ANIM_COMBAT_GRABBED_PULL, false);
    if (EnergyTransfer* band = VisualFxSensing::Instance().energyTransfer)
        band->Pull(0.2f);
}
