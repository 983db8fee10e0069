/*
 * Moves an enemy in dashes that switch sides, with optional walks between them, until it is near
 * enough, far enough or through. Init fixes the movement type, a target and the first timers;
 * Update then runs either the walk or the dash, and SetSubState prepares the next one when a timer
 * ends. The dash direction is recomputed on each update from the enemy's heading, which Update
 * also turns, so dashes bend with the turn. Dashes write the position directly, while walks go
 * through movement requests. Exit has to undo the sound and the screen blur that this state
 * started.
 */
#include "Game/Enemy/EnemyStates/EnemyMovePhasingState.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>

namespace
{
Vector3 PhasingPlayerPosition()
{
    const Player* player = Player::singletonPointer;
    return player != nullptr ? player->GetPosition() : Vector3::ZERO;
}

void PhasingBlur(float value, float seconds)
{
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetMotionBlurIntensity(value, seconds);
}

// Dash speeds never drop below this.
constexpr float MIN_ZAG_SPEED = 0.5f;
// Around the player, a dash keeps its side with these odds and draws anew otherwise.
constexpr float AROUND_FLIP_CHANCE = 0.7f;
constexpr float DASH_BLUR = 0.8f;
constexpr float DASH_BLUR_TIME = 0.2f;
constexpr float WALK_BLUR_TIME = 0.5f;
constexpr float EXIT_BLUR_TIME = 1.0f;
constexpr float SOUND_FADE = 0.5f;
} // namespace

bool EnemyMovePhasingState::CheckCanStart()
{
    return enabled && !enemy->parameters->GetBool(ENEMY_PARAM_DISABLE_PHASE_STATE);
}

float EnemyMovePhasingState::DrawZagDuration() const
{
    const bool around = movementType == MOVE_AROUND_PLAYER;
    const float low = around ? startAroundZagMinTime : startZagMinDuration;
    const float high = around ? startAroundZagMaxTime : startZagMaxDuration;
    return low + (high - low) * Random::Unit();
}

void EnemyMovePhasingState::Init(StateSwitchParameters parameters)
{
    EnemyMoveBaseState::Init(parameters);
    movementType = MOVE_TO_PLAYER;
    targetDistance = 2.5f;
    if (const auto* info = dynamic_cast<const EnemyPhasingSwitchInfo*>(parameters.info))
    {
        // Clamping keeps the cast within the enum: -1 becomes MOVE_TO_PLAYER and 7 becomes
        // MOVE_AWAY_FROM_PLAYER.
        movementType = static_cast<MovementType>(std::clamp(info->type, 0, static_cast<int>(MOVE_AWAY_FROM_PLAYER)));
        targetDistance = info->targetDistance;
    }
    zagToRight = Random::Unit() > 0.5f;
    // The movement type must be settled first, as this call and the duration draw below both
    // depend on it.
    targetPosition = CalculateTargetPosition();
    startZagDuration = DrawZagDuration();
    zagTimer = startZagDuration;
    zagDirection = CalculateZagDirection(zagToRight);
    // Varies the start speed by up to 0.5 either way, so the default of 3 gives 2.5 to 3.5.
    zagSpeed = std::max(MIN_ZAG_SPEED, startZagSpeed + Random::Unit() - 0.5f);
    totalPhaseTimer = totalPhaseTime;
    moveTimer = moveTimeBetweenPhasing;
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySound(SOUND_PHASE, false, 1.0f);
}

// Going through the player mirrors the enemy across him: from z = 0 with the player at 4, the
// target is 8. Circling takes a random point on a ring around him, and retreating a point behind
// the enemy's back. Init calls this once, so the target does not follow a player who moves on.
Vector3 EnemyMovePhasingState::CalculateTargetPosition() const
{
    const Vector3 p = PhasingPlayerPosition();
    const Vector3 e = enemy->GetPosition();
    switch (movementType)
    {
    case MOVE_THROUGH_PLAYER: return p + (p - e);
    case MOVE_AROUND_PLAYER:
        return p + Quaternion(Vector3::Y_AXIS, Random::Unit() * Math::DOUBLE_PI).Rotate(Vector3(0.0f, 0.0f, phaseAroundDistance));
    case MOVE_AWAY_FROM_PLAYER: return e + enemy->GetRotation().Rotate(Vector3(0.0f, 0.0f, -targetDistance));
    default: return p;
    }
}

// Adds a sideways unit vector to a forward part of length forwardSpeed and scales the normalised
// sum by zagSpeed. At the default of 1 the dash runs 45 degrees off the forward line; a smaller
// forwardSpeed makes it more sideways. Moving away takes its forward from the player-to-enemy
// line, because the enemy faces the player then.
Vector3 EnemyMovePhasingState::CalculateZagDirection(bool right) const
{
    const bool away = movementType == MOVE_AWAY_FROM_PLAYER;
    const Vector3 fromPlayer = EnemyUtil::UnitOrFacing(enemy->GetPosition() - PhasingPlayerPosition(), enemy);
    float a = away ? Math::GetAngleY(fromPlayer) : enemy->GetOrientationAngleY();
    a += right ? Math::HALF_PI : -Math::HALF_PI;
    const Vector3 side = Quaternion(Vector3::Y_AXIS, a).Rotate(Vector3::Z_AXIS);
    const Vector3 forward =
        away ? fromPlayer * forwardSpeed : enemy->GetRotation().Rotate(Vector3(0.0f, 0.0f, forwardSpeed));
    return EnemyUtil::UnitOrFacing(forward + side, enemy) * zagSpeed;
}

void EnemyMovePhasingState::SetSubState(MoveState requested)
{
    // This test comes before the walk request may be turned into a dash below. A dash that asks
    // for a walk and is refused therefore still sets up a fresh dash.
    if (requested == moveState)
        return;
    // A walk is granted only if the draw does not exceed the chance, so at the default of 0 dashes
    // follow each other almost without exception. Going through the player allows no walks.
    if (requested == STATE_MOVING &&
        (Random::Unit() > chanceForMoveBetweenPhasing || movementType == MOVE_THROUGH_PLAYER))
        requested = STATE_PHASING;
    if (requested == STATE_MOVING)
    {
        moveTimer = moveTimeBetweenPhasing;
        PhasingBlur(0.0f, WALK_BLUR_TIME);
    }
    else
    {
        PhasingBlur(DASH_BLUR, DASH_BLUR_TIME);
        // Each dash changes the speed by -0.2 to +1.3, so later ones tend to be faster. The
        // duration shrinks to match and keeps the length independent of speed: a draw of 0.65 at
        // speed 3.9 lasts 3 * 0.65 / 3.9 = 0.5 seconds and covers about 1.95 units before easing.
        zagSpeed += 1.5f * Random::Unit() - 0.2f;
        zagDuration = startZagSpeed * DrawZagDuration() / zagSpeed;
        zagTimer = zagDuration;
        // Circling flips the side on a draw up to 0.7 and otherwise tosses a coin, so the side
        // changes in about 85 of 100 dashes. The other types alternate strictly.
        if (movementType == MOVE_AROUND_PLAYER)
            zagToRight = Random::Unit() <= AROUND_FLIP_CHANCE ? !zagToRight : Random::Unit() > 0.5f;
        else
            zagToRight = !zagToRight;
        // Has to follow the new side and speed, since both go into the result.
        zagDirection = CalculateZagDirection(zagToRight);
        if (movementType == MOVE_THROUGH_PLAYER)
        {
            // Each dash through the player opens with a small jump towards the target. The length
            // test skips it when the enemy already stands there.
            const Vector3 toTarget = targetPosition - enemy->GetPosition();
            if (toTarget.SquaredLength() > 0.0f)
                enemy->SetPosition(enemy->GetPosition() + EnemyUtil::UnitOrFacing(toTarget, enemy) * jumpForwardDistance);
        }
    }
    moveState = requested;
}

bool EnemyMovePhasingState::Update(float dt)
{
    if (!EnemyMoveBaseState::Update(dt))
        return false;
    totalPhaseTimer -= dt;
    const Vector3 p = PhasingPlayerPosition();
    if (moveState == STATE_MOVING)
    {
        moveTimer -= dt;
        if (moveTimer <= 0.0f)
            SetSubState(STATE_PHASING);
        else if (movementType == MOVE_AWAY_FROM_PLAYER)
            RequestMoveBackwards(dt, p);
        else
            RequestMove(dt, p);
    }
    else
    {
        zagTimer -= dt;
        if (zagTimer <= 0.0f)
            SetSubState(STATE_MOVING);
        else
        {
            zagDirection = CalculateZagDirection(zagToRight);
            const float elapsed = zagDuration - zagTimer;
            // Speed rises in a straight line over the ease-in time: 0.15 seconds into the dash it
            // is half.
            const float k = elapsed < DASH_EASE_IN ? elapsed / DASH_EASE_IN : 1.0f;
            enemy->SetPosition(enemy->GetPosition() + zagDirection * (dt * k));
        }
    }
    const float d = (p - enemy->GetPosition()).Length();
    bool done = false;
    switch (movementType)
    {
    case MOVE_THROUGH_PLAYER:
        // Only this type ends on the total time as well. The others go on until the distance to
        // the player fits.
        done = totalPhaseTimer < 0.0f || (targetPosition - enemy->GetPosition()).Length() < THROUGH_ARRIVAL;
        break;
    case MOVE_AWAY_FROM_PLAYER: done = d > targetDistance; break;
    default: done = d < targetDistance; break;
    }
    // An attack is preferred; moving on is asked for only if none started.
    if (done && !enemy->CheckStartAttack())
        enemy->CheckStartMove();
    switch (movementType)
    {
    case MOVE_THROUGH_PLAYER: EnemyUtil::FaceGhostToTarget(enemy, dt, true, targetPosition); break;
    case MOVE_AWAY_FROM_PLAYER: EnemyUtil::FaceGhostToTarget(enemy, dt, false, p); break;
    default: EnemyUtil::FaceGhostToTarget(enemy, dt, true, p); break;
    }
    if (enemy->grabbed)
        enemy->CheckStartMove();
    return true;
}

void EnemyMovePhasingState::Exit(StateSwitchParameters parameters)
{
    if (enemy->soundController != nullptr)
        enemy->soundController->StopSound(SOUND_PHASE, SOUND_FADE);
    // Leaving in mid-dash would otherwise keep the blur on the screen.
    PhasingBlur(0.0f, EXIT_BLUR_TIME);
    EnemyMoveBaseState::Exit(parameters);
}
