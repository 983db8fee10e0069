/*
 * Gives the enemy states their shared per-frame work and movement helpers. Update checks the
 * player and the enemy's own OnStateUpdate, then handles slowdown, visibility and height: flying
 * types drift to the player's height, the others are set on the ground. It returns false when
 * there is no enabled player, when OnStateUpdate returned true, or when SetEnemyToGround started a
 * fade-out. The other methods request walk and turn animations, slide the enemy, stretch an
 * animation or keep a distance from the player.
 */
#include "Game/Enemy/EnemyStates/EnemyBaseState.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/EnemyInfluencePoint.h"
#include "Game/GameElements/EnemyWalkAreas.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"

#include <cmath>
#include <vector>

namespace
{
using AnimId = EnemyAnimationController::AnimationId;

// Segments to the player start this far above the feet.
constexpr float SIGHT_LINE_HEIGHT = 0.2f;
// The hold-distance ground search looks this far up.
constexpr float HOLD_DISTANCE_SEARCH_UP = 0.5f;

EnemyClassParameters* TuningOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

bool IsFlyingType(EnemySettings::EnemyType type)
{
    switch (type)
    {
    case EnemySettings::ENEMY_MONK1:
    case EnemySettings::ENEMY_MONK2:
    case EnemySettings::ENEMY_MONK3:
    case EnemySettings::ENEMY_WALLBOSS:
    case EnemySettings::ENEMY_WALLBOSS2:
    case EnemySettings::ENEMY_PASSBOSS: return true;
    default: return false;
    }
}
} // namespace

bool EnemyBaseState::Update(float dt)
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr || !player->IsEnabled())
        return false;
    if (enemy->OnStateUpdate(stateMachine->currentState))
        return false;
    // The summit boss gets none of the slowdown, visibility or height handling below, which is why
    // IsFlyingType need not list it.
    if (enemy->GetType() == EnemySettings::ENEMY_SUMMITBOSS)
        return true;
    enemy->currentSlowdownSpeed =
        EnemyUtil::ComputeInfluenceValue(enemy->GetPosition(), EnemyInfluencePoint::INFLUENCE_SLOWDOWN, true);
    UpdateVisibility(dt);
    if (!enemy->IsActive())
        return true;
    if (IsFlyingType(enemy->GetType()))
    {
        UpdateFlyingEnemy(dt);
        return true;
    }
    // These states keep the height they have, and the time without ground does not count up in
    // them.
    const EnemyStateMachine::State running = stateMachine->currentState;
    if (running == EnemyStateMachine::STATE_IDLE || running == EnemyStateMachine::STATE_DEATH ||
        running == EnemyStateMachine::STATE_FADE)
        return true;
    // Counted up first and zeroed by SetEnemyToGround when ground is found, so it adds up only
    // over frames without ground.
    enemy->moveInAirTimer += dt;
    return SetEnemyToGround();
}

// Snaps the enemy to the ground, or fades it out when it has moved without legal ground for too
// long. A place outside the walk areas counts as no ground; an enemy without areas may stand
// wherever ground is found.
bool EnemyBaseState::SetEnemyToGround()
{
    const Vector3 at = enemy->GetPosition();
    const EnemyWalkAreas* areas = enemy->GetEnemyWalkAreas();
    const bool legal = areas == nullptr || areas->IsInside(at);
    float height = 0.0f;
    const EnemyStateMachine::State running = stateMachine->currentState;
    if (legal && EnemyUtil::GetGroundHeight(at, height, 1.0f, enemy))
    {
        enemy->moveInAirTimer = 0.0f;
        if (const Player* player = Player::singletonPointer)
        {
            const Vector3 lift(0.0f, SIGHT_LINE_HEIGHT, 0.0f);
            RaycastResult blocked;
            // Recorded only when no static geometry blocks the line to the player, so
            // lastLegalPosition is a grounded spot with a clear line to the player at that moment.
            if (!Physics::Instance().FindFirstIntersection(at + lift, player->GetPosition() + lift, blocked,
                                                           Physics::COLLISION_FILTER_STATIC))
                enemy->lastLegalPosition = Vector3(at.x, height, at.z);
        }
        enemy->SetPosition(Vector3(at.x, height, at.z));
        // Compares with the height from before the snap. The enemy is already at the new height,
        // so a step above MAX_GROUND_STEP is followed by a fade-out.
        if (std::fabs(height - at.y) > MAX_GROUND_STEP && enemy->fadedIn)
        {
            enemy->FadeOut(true, false, true);
            return false;
        }
        return true;
    }
    if (running == EnemyStateMachine::STATE_FADE)
        return true;
    const bool moving = running == EnemyStateMachine::STATE_MOVE_DIRECT ||
                        running == EnemyStateMachine::STATE_MOVE_PASSIVE ||
                        running == EnemyStateMachine::STATE_MOVE_PHASING || running == EnemyStateMachine::STATE_IDLE;
    // The timer also grows in states outside this list, such as STATE_HIT, so the fade can come on
    // the first frame of moving. Clearing it grants the full time again.
    if (enemy->moveInAirTimer > TuningOf(enemy)->GetFloat(PARAM_MOVE_IN_AIR_MAXTIME) && enemy->fadedIn && moving)
    {
        enemy->FadeOut(true, false, true);
        enemy->moveInAirTimer = 0.0f;
        return false;
    }
    return true;
}

// Moves the height towards the player's at a limited speed. Example: at height 3 with the player
// at 1, a velocity of 2 and a dt of 0.1 give a step of 0.2, so the enemy goes to 2.8.
void EnemyBaseState::UpdateFlyingEnemy(float dt)
{
    const EnemyStateMachine::State running = stateMachine->currentState;
    if (running == EnemyStateMachine::STATE_DEATH || running == EnemyStateMachine::STATE_FADE ||
        running == EnemyStateMachine::STATE_RECHARGE)
        return;
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    Vector3 at = enemy->GetPosition();
    float target = player->GetPosition().y;
    float ground = 0.0f;
    // Ground higher than the player wins: the enemy is put on it at once, without the speed limit,
    // instead of sinking below it.
    if (EnemyUtil::GetGroundHeight(at, ground, 1.0f, enemy) && ground > target)
    {
        at.y = ground;
        enemy->SetPosition(at);
        return;
    }
    const float step = TuningOf(enemy)->GetFloat(PARAM_FLY_Y_VELOCITY) * dt;
    const float d = at.y - target;
    // Within one step the target is taken exactly; a full step would overshoot and swing around
    // it.
    if (std::fabs(d) < step)
        at.y = target;
    else
        at.y += d > 0.0f ? -step : step;
    enemy->SetPosition(at);
}

// Works in two modes. A normally visible enemy is faded out when the squared centre distance
// exceeds the square of its move distance: with 10, above 100. One with ENEMY_PARAM_INVISIBLE set
// has its fader driven by influence points, the player's closeness and random appearances. The
// result is true in every case.
bool EnemyBaseState::UpdateVisibility(float dt)
{
    const EnemyParameters& values = *enemy->parameters;
    const EnemyStateMachine::State running = stateMachine->currentState;
    if (!values.GetBool(ENEMY_PARAM_INVISIBLE))
    {
        // A pending attack holds off the distance fade as well, because IsInAttackState looks at
        // the next state.
        if (stateMachine->IsInAttackState() || running == EnemyStateMachine::STATE_DEATH)
            return true;
        const float reach = values.GetFloat(ENEMY_PARAM_MAX_MOVE_DISTANCE);
        if (values.GetFloat(ENEMY_PARAM_PLAYER_CENTER_DISTANCE_SQR) > reach * reach &&
            !values.GetBool(ENEMY_PARAM_SUPPRESS_FADING_AND_TELEPORT) && running != EnemyStateMachine::STATE_HIT &&
            enemy->fadedIn)
            enemy->FadeOut(true, false, true);
        return true;
    }
    if (running == EnemyStateMachine::STATE_DEATH)
    {
        if (std::fabs(enemy->fader.GetValue()) > Math::FLOAT_EPSILON)
            enemy->FadeOut(false, false, true);
        return true;
    }
    float visibility = GetInfluencePointAdditionalVisibility(dt) + GetRandomAppearVisibility(dt);
    visibility = visibility < 0.0f ? 0.0f : (visibility > 1.0f ? 1.0f : visibility);
    enemy->fader.FadeTo(visibility, enemy->GetFadeTime());
    return true;
}

// Adds up the influence points, limited to 0..1, and then the player's closeness. With a hold
// start distance of 4 and a squared distance of 4, closeness adds 1 - 4/16 = 0.75. The total can
// pass 1; UpdateVisibility limits it.
float EnemyBaseState::GetInfluencePointAdditionalVisibility(float)
{
    const Vector3 at = enemy->GetPosition();
    std::vector<EnemyInfluencePoint*> points;
    EnemyInfluencePoint::GetActiveInfluences(at, EnemyInfluencePoint::INFLUENCE_MAKE_ENEMIESVISIBLE, points);
    float sum = 0.0f;
    for (EnemyInfluencePoint* point : points)
    {
        const Vector3 offset = point->GetPosition() - at;
        sum += point->GetInfluenceAmount(offset.DotProduct(offset));
    }
    sum = sum < 0.0f ? 0.0f : (sum > 1.0f ? 1.0f : sum);
    const float r = TuningOf(enemy)->GetFloat(PARAM_HOLD_START_DISTANCE);
    const float distanceSqr = enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR);
    if (r > 0.0f && distanceSqr < r * r)
        sum += 1.0f - distanceSqr / (r * r);
    return sum;
}

// Advances a timer kept on the enemy, so it must be called once per frame. A period of zero or
// less switches random appearing off.
float EnemyBaseState::GetRandomAppearVisibility(float dt)
{
    const float period = enemy->parameters->GetFloat(ENEMY_PARAM_RANDOM_APPEAR_TIME);
    const float duration = enemy->parameters->GetFloat(ENEMY_PARAM_RANDOM_APPEAR_DURATION);
    if (period <= 0.0f)
        return 0.0f;
    enemy->randomAppearTimer += dt;
    if (enemy->randomAppearTimer > enemy->randomAppearTime + duration)
    {
        // The next wait is drawn between period / 1.3 and period: for a period of 13, between 10
        // and 13.
        const float low = period / 1.3f;
        enemy->randomAppearTime = low + (period - low) * Random::Unit();
        enemy->randomAppearTimer = 0.0f;
    }
    if (enemy->randomAppearTimer <= enemy->randomAppearTime)
        return 0.0f;
    const float x = enemy->randomAppearTimer - period;
    return x <= duration * 0.5f ? x : x - duration * 0.5f;
}

bool EnemyBaseState::RequestIfPresent(AnimId animation)
{
    EnemyAnimationController* animations = enemy->animationController;
    if (animations == nullptr || !animations->HasAnimation(animation))
        return false;
    enemy->RequestAnimation(animation, false);
    return true;
}

// The checks go in order: walking disabled, a turn still playing, a new turn, then the walk.
// Disabled walking returns true, so a caller that slides on false leaves the enemy standing.
bool EnemyBaseState::RequestMove(float dt, const Vector3& target)
{
    using A = EnemyAnimationController;
    if (enemy->IsWalkingDisabled())
    {
        enemy->RequestAnimation(A::ANIM_IDLE, false);
        return true;
    }
    EnemyAnimationController* animations = enemy->animationController;
    // A running turn is requested again and ends the call, so neither a walk nor a second turn is
    // requested over it.
    if (animations != nullptr)
        for (AnimId turn : {A::ANIM_TURN_RIGHT_90, A::ANIM_TURN_LEFT_90, A::ANIM_TURN_180})
            if (animations->IsAnimationPlaying(turn))
            {
                RequestIfPresent(turn);
                return true;
            }
    const Vector3 goal = target + enemy->movementOffset;
    const float angle = enemy->CalculateEnemyTargetAngleInDegree(goal);
    AnimId turn = A::ANIM_UNKNOWN;
    // The angle is signed: positive turns left, negative right. An enemy that lacks the chosen
    // turn animation goes on to the walk and is turned by FaceGhostToTarget.
    if (angle < -TURN_180_ANGLE || angle > TURN_180_ANGLE)
        turn = A::ANIM_TURN_180;
    else if (angle >= TURN_90_ANGLE)
        turn = A::ANIM_TURN_LEFT_90;
    else if (angle <= -TURN_90_ANGLE)
        turn = A::ANIM_TURN_RIGHT_90;
    if (turn != A::ANIM_UNKNOWN && RequestIfPresent(turn))
        return true;
    // The walk's root motion carries the enemy; one without a walk cannot
    // walk, and the caller may slide it instead.
    bool walks = animations != nullptr && animations->HasAnimation(A::ANIM_WALK);
    // A grabbed enemy prefers the hooked walk, which makes the result true even if it has no
    // normal walk.
    if (enemy->grabbed)
    {
        if (RequestIfPresent(A::ANIM_HOOK_WALK))
            walks = true;
        else
            enemy->RequestAnimation(A::ANIM_WALK, false);
    }
    else if (walks)
    {
        if (!animations->IsAnimationPlaying(A::ANIM_WALK))
            enemy->RequestAnimation(A::ANIM_WALK, false);
    }
    else if (animations != nullptr && animations->HasAnimation(A::ANIM_IDLE) &&
             !animations->IsAnimationPlaying(A::ANIM_IDLE))
    {
        enemy->RequestAnimation(A::ANIM_IDLE, false);
    }
    EnemyUtil::FaceGhostToTarget(enemy, dt, false, goal);
    return walks;
}

bool EnemyBaseState::RequestMoveBackwards(float dt, const Vector3& target)
{
    using A = EnemyAnimationController;
    if (enemy->IsWalkingDisabled())
    {
        enemy->RequestAnimation(A::ANIM_IDLE, false);
        return true;
    }
    // The speed is set only after a successful request, which also proves the controller is not
    // null. The method returns true whether or not the animation exists.
    if (RequestIfPresent(A::ANIM_WALK_BACKWARDS))
        enemy->animationController->SetAnimationSpeedForAnimationId(A::ANIM_WALK_BACKWARDS, -1.0f);
    EnemyUtil::FaceGhostToTarget(enemy, dt, false, target + enemy->movementOffset);
    return true;
}

// Slides along enemy->direction, not straight at the player: a speed of 2 and a dt of 0.05 move it
// by 0.1 if direction has length 1.
void EnemyBaseState::MoveWithoutAnim(float dt)
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    EnemyUtil::FaceGhostToTarget(enemy, dt, false, player->GetPosition());
    const float speed = TuningOf(enemy)->GetFloat(PARAM_ANIMATION_SPEED);
    enemy->SetPosition(enemy->GetPosition() + enemy->direction * (speed * dt));
}

void EnemyBaseState::StartAnimationWithTimeScale(AnimId animation, float time)
{
    EnemyAnimationController* animations = enemy->animationController;
    if (animations == nullptr)
        return;
    if (animations->IsAnimationPlaying(animation))
        animations->RestartAnimation(animation);
    else
        enemy->RequestAnimation(animation, false);
    const float duration = animations->GetScaledAnimationDuration(animation);
    // Both values must be positive for the division: a duration of 3 and a time of 1.5 set the
    // speed to 2, while zero for either only warns and leaves the speed alone.
    if (duration <= 0.0f)
        Warning("zero anim time for anim %d?\n", static_cast<int>(animation));
    else if (time <= 0.0f)
        // No speed plays an animation in no time: it keeps its own.
        Warning("anim %d cannot be stretched to %f s\n", static_cast<int>(animation), static_cast<double>(time));
    else
        animations->SetAnimationSpeedForAnimationId(animation, duration / time);
}

// Puts an enemy that is too close on a circle around the player in one move. With the player at x
// 0, the enemy at x 1 and a distance of 3, it lands at x 3.
void EnemyBaseState::HoldNecesaryDistanceFromPlayer(float, float distance, bool skipWhileApproached)
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr || (skipWhileApproached && enemy->playerMoveState == 1))
        return;
    if (enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR) >= distance * distance)
        return;
    const Vector3 playerAt = player->GetPosition();
    Vector3 away = enemy->GetPosition() - playerAt;
    away.y = 0.0f;
    // Straight above or below the player there is no direction to push in, and nothing to
    // normalize.
    if (away.DotProduct(away) <= 0.0f)
        return;
    away.Normalize();
    Vector3 place = playerAt + away * distance;
    // If no ground is found, the place keeps the player's height, not the enemy's.
    float height = 0.0f;
    if (EnemyUtil::GetGroundHeight(place, height, HOLD_DISTANCE_SEARCH_UP, enemy))
        place.y = height;
    enemy->SetPosition(place);
}
