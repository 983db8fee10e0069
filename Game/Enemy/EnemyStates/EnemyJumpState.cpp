/*
 * Runs a small machine on one timer: Update counts subStateTimer down, and once it is below zero
 * Decide draws what comes next, through Look, Leap, Roar or HandOver. A leap moves
 * currentPositionIndex and supposedAngle on to the next corner as soon as its animation starts, so
 * both already describe the landing while the boss is in the air. The last part of the leap then
 * pulls the boss onto that corner. Flags set on the way, for a knocked player or a hit taken,
 * steer the next draw.
 */
#include "Game/Enemy/EnemyStates/EnemyJumpState.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Player/Player.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <cmath>

namespace
{
using JumpAnim = EnemyAnimationController;

// The step towards the target cut on each axis to what is left, so that it never passes.
float LandingStepOnAxis(float step, float left)
{
    // With 0.05 left a step of 0.07 becomes 0.05, while with 1.0 left it stays 0.07. Step and rest
    // point the same way, so the axes reach their limits together.
    return std::fabs(step) > std::fabs(left) ? left : step;
}
} // namespace

EnemyJumpState::EnemyJumpState(Enemy* owner, EnemyStateMachine* machine) : EnemyBaseState(owner, machine) {}

EnemyJumpState::~EnemyJumpState()
{
    // Covers a state destroyed without Exit, which would leave the animation system with a pointer
    // to a dead listener.
    AnimationSystem::Instance().UnregisterSyncListener(this);
}

void EnemyJumpState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    AnimationSystem::Instance().RegisterSyncListener(this);
    subState = SUBSTATE_LOOKAT_PLAYER;
    // Until the first leap this keeps Decide from handing over after a look.
    jumpedOnce = false;
    subStateTimer = FIRST_LOOK_TIME;
    hitPlayerInJump = false;
    enemy->RequestAnimation(JumpAnim::ANIM_CROUCH_IDLE, false);
    // The nearest corner, the lowest index winning ties.
    currentPositionIndex = 0;
    for (int i = 1; i < NUM_CORNERS; ++i)
        if ((jumpPosition[i] - enemy->GetPosition()).SquaredLength() <
            (jumpPosition[currentPositionIndex] - enemy->GetPosition()).SquaredLength())
            currentPositionIndex = i;
    // Keeps the facing in step with the index. Corner 2 gives -19.64 - 180 = -199.64 degrees, the
    // same facing as 160.36.
    supposedAngle = CornerAngle(currentPositionIndex);
}

void EnemyJumpState::Exit(StateSwitchParameters parameters)
{
    AnimationSystem::Instance().UnregisterSyncListener(this);
    EnemyBaseState::Exit(parameters);
}

void EnemyJumpState::OnHit()
{
    if (subState == SUBSTATE_JUMP_RIGHT || subState == SUBSTATE_JUMP_LEFT)
        hitInMidAir = true;
}

bool EnemyJumpState::CanDoHitState() const
{
    return subState == SUBSTATE_ROAR || subState == SUBSTATE_LOOKAT_PLAYER;
}

void EnemyJumpState::PlaySound(int id) const
{
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySoundWithoutControl(id, enemy->GetPosition(), 1.0f, false);
}

void EnemyJumpState::Look()
{
    subState = SUBSTATE_LOOKAT_PLAYER;
    const float low = LOOK_TIME_MIN_FACTOR * lookAtPlayerTime;
    const float high = LOOK_TIME_MAX_FACTOR * lookAtPlayerTime;
    // With a base time of 1 the look lasts between 0.7 and 1.3 seconds; a draw of 0.5 gives 1.0.
    subStateTimer = low + Random::Unit() * (high - low);
    enemy->RequestAnimation(JumpAnim::ANIM_CROUCH_IDLE, false);
}

void EnemyJumpState::Leap(bool right)
{
    subState = right ? SUBSTATE_JUMP_RIGHT : SUBSTATE_JUMP_LEFT;
    PlaySound(SOUND_JUMP_START);
    subStateTimer = LEAP_TIME;
    // Cleared only here and in Init. A player knocked during a leap is therefore not knocked again
    // in the look that follows it.
    hitPlayerInJump = false;
    StartJumpAnimation(LEAP_TIME, right);
}

void EnemyJumpState::Roar()
{
    subState = SUBSTATE_ROAR;
    enemy->RequestAnimation(JumpAnim::ANIM_CROUCH_ROAR, false);
    PlaySound(SOUND_ROAR);
    subStateTimer = ROAR_TIME;
}

bool EnemyJumpState::HandOver()
{
    if (enemy->CheckStartAttack())
        return true;
    Look();
    return false;
}

bool EnemyJumpState::Decide()
{
    const float r = Random::Unit();
    switch (subState)
    {
    case SUBSTATE_ROAR:
    case SUBSTATE_LOOKAT_PLAYER:
        // A draw below 0.1 looks again, below 0.5 hands over, below 0.75 leaps right and the rest
        // leaps left. Before the first leap the hand-over share goes to the right leap, so 0.3
        // leaps right.
        if (r < 0.1f)
            Look();
        else if (r < 0.5f && jumpedOnce)
            return HandOver();
        else
            Leap(r < 0.75f);
        return false;
    case SUBSTATE_JUMP_RIGHT:
        // The order sets the priority: a draw below 0.25 leaps on even after a hit in mid-air, and
        // only then does the hit force a roar. With a draw of 0.95 the boss looks, unless it has
        // struck the player, in which case it tries to hand over.
        if (r < 0.25f)
            Leap(true);
        else if (hitInMidAir)
            Roar();
        else if (r < 0.9f || hitPlayerInJump)
        {
            if (HandOver())
                return true;
        }
        else
            Look();
        break;
    case SUBSTATE_JUMP_LEFT:
        // Here striking the player comes first and repeats the left leap whatever the draw.
        if (r < 0.3f || hitPlayerInJump)
            Leap(false);
        else if (hitInMidAir)
            Roar();
        else if (r < 0.9f)
        {
            if (HandOver())
                return true;
        }
        else
            Look();
        break;
    }
    // The hit counts for one landing only. The early returns above skip this line without harm to
    // that rule, as they are reached only when the flag is already false.
    hitInMidAir = false;
    return false;
}

bool EnemyJumpState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    subStateTimer -= dt;
    // Decide may have changed the sub-state, so the switch below already works on the new one in
    // this frame. When the boss's decisions took over, nothing more is done here.
    if (subStateTimer < 0.0f && Decide())
        return true;
    switch (subState)
    {
    case SUBSTATE_LOOKAT_PLAYER:
        if (!hitPlayerInJump)
            hitPlayerInJump = CheckHitsPlayer();
        // The distance is squared, so this means nearer than 2.5. Zero does not decide yet: the
        // next Update takes the timer below zero and calls Decide.
        if (enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) < DECIDE_AT_ONCE_DISTANCE_SQR)
            subStateTimer = 0.0f;
        break;
    case SUBSTATE_JUMP_RIGHT:
    case SUBSTATE_JUMP_LEFT:
        if (!hitPlayerInJump)
            hitPlayerInJump = CheckHitsPlayer();
        if (subStateTimer < LANDING_TIME)
        {
            // Adding dt back gives the timer before this frame, so this holds only on the frame
            // that crosses the mark. With steps of 0.02, 0.81 to 0.79 lands; 0.79 to 0.77 does
            // not.
            if (subStateTimer + dt >= LANDING_TIME)
            {
                PlaySound(SOUND_JUMP_LAND);
                EnemyUtil::ShakeScreenFrom(LANDING_SHAKE, LANDING_SHAKE_TIME);
            }
            InterpolateToCorrectPosition(dt);
        }
        break;
    case SUBSTATE_ROAR:
        break;
    }
    return true;
}

void EnemyJumpState::StartJumpAnimation(float time, bool right)
{
    // Taken from the corner being left, so it has to be read before the index moves on below.
    const bool even = currentPositionIndex % 2 == 0;
    JumpAnim::AnimationId animation;
    if (right)
        animation = even ? JumpAnim::ANIM_CROUCH_JUMP_OUTER_RIGHT : JumpAnim::ANIM_CROUCH_JUMP_INNER_RIGHT;
    else
        animation = even ? JumpAnim::ANIM_CROUCH_JUMP_OUTER_LEFT : JumpAnim::ANIM_CROUCH_JUMP_INNER_LEFT;
    StartAnimationWithTimeScale(animation, time);
    enemy->SetRotation(Quaternion(Vector3(0.0f, 1.0f, 0.0f), Math::ToRadians(supposedAngle)));
    if (right)
    {
        supposedAngle -= CORNER_TURN;
        currentPositionIndex = (currentPositionIndex + 1) % NUM_CORNERS;
    }
    else
    {
        supposedAngle += CORNER_TURN;
        // Adding NUM_CORNERS first keeps the value from going negative: from corner 0 it gives 3 %
        // 4 = 3, where -1 % 4 would be -1 and index outside the array.
        currentPositionIndex = (currentPositionIndex + NUM_CORNERS - 1) % NUM_CORNERS;
    }
    jumpedOnce = true;
}

void EnemyJumpState::InterpolateToCorrectPosition(float dt)
{
    const Vector3 at = enemy->GetPosition();
    const Vector3 left = jumpPosition[currentPositionIndex] - at;
    // Already on the corner: there is no way to go.
    if (left.SquaredLength() <= 0.0f)
        return;
    Vector3 step = left;
    step.Normalize();
    // The whole step has this length, shared among the axes. Over the 0.8 seconds of landing it
    // can make up about 3.2 units, and a larger error is not fully closed.
    step = step * (LANDING_SPEED * dt);
    step = Vector3(LandingStepOnAxis(step.x, left.x), LandingStepOnAxis(step.y, left.y),
                   LandingStepOnAxis(step.z, left.z));
    enemy->SetPosition(at + step);
}

bool EnemyJumpState::CheckHitsPlayer()
{
    Player* player = Player::singletonPointer;
    if (player == nullptr)
        return false;
    const Vector3 at = enemy->GetPosition();
    const Vector3 playerAt = player->GetPosition();
    Vector3 between = playerAt - at;
    if (std::fabs(between.y) >= KNOCK_HEIGHT)
        return false;
    between.y = 0.0f;
    if (between.SquaredLength() >= KNOCK_DISTANCE_SQR)
        return false;
    // Points from the boss to its origin and is turned round below for a player farther out than
    // the boss. With the origin at 0, the boss at 10 and the player at 11, -1 becomes +1 and the
    // player is pushed outwards.
    Vector3 away = enemy->origin - at;
    away.y = 0.0f;
    if (away.SquaredLength() > 0.0f)
        away.Normalize();
    // Out of the boss's path, to the side the player stands on.
    if ((playerAt - enemy->origin).SquaredLength() > (at - enemy->origin).SquaredLength())
        away = away * -1.0f;
    player->HitPlayer(Player::HITTYPE_PLAYER_HIT_JUMPED_THROUGH, away, KNOCK_DAMAGE);
    return true;
}
