/*
 * Flies the boss in two ways. The strafe reads the boss's position into polar form at each update,
 * advances the angle by the length of the animation's root motion, eases radius and height along
 * with it and writes the result back; it idles, flies and stops until CheckStartMove lets the boss
 * choose again. The swoop follows the play time of a single animation: tuned time windows switch
 * turning, stretching and descending on and off, and a sync point ends it. Both take their targets
 * from the switch record, so Init must run before Update.
 */
#include "Game/Enemy/EnemyStates/EnemySummitFlightStates.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyStates/SummitStateSupport.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Enemy/SummitBoss.h"
#include "Game/Player/Player.h"
#include "Library/AnimationSystem/Animation.h"
#include "Library/AnimationSystem/AnimationSystem.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/HelperSkeleton.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// The argument order sets the direction: BackOff passes the target first to get the vector leading
// away from it, the other callers pass the boss first. With the height zeroed, lengths and
// headings taken from the result are those on the ground plane.
Vector3 SwoopFlatOffset(const Vector3& from, const Vector3& to)
{
    return Vector3(to.x - from.x, 0.0f, to.z - from.z);
}

// Turns the boss about Y by the angle (radians).
void TurnBossBy(Enemy* enemy, float angle)
{
    // The new rotation is built from the Y angle alone, so pitch or roll the boss had is dropped.
    enemy->SetRotation(Quaternion(Vector3::Y_AXIS, enemy->GetOrientationAngleY() + angle));
}

// The frame's root motion of the boss's animation, model space.
Vector3 SummitRootMotion(const Enemy* enemy)
{
    const GrannyModel* body = enemy->GetModel();
    // Without a model the motion is zero, so callers that scale it simply add no movement.
    return body != nullptr ? body->GetVdaMotion() : Vector3::ZERO;
}
} // namespace

// ---- Strafe -------------------------------------------------------------------------------------

void EnemyStrafeState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    const auto* info = dynamic_cast<const EnemyStrafeSwitchInfo*>(parameters.info);
    // The cast yields null for a missing record as well as for one of another type. The fields
    // then keep their earlier values, and this flag is what keeps Update from flying with them.
    hasRecord = info != nullptr;
    if (info != nullptr)
    {
        center = info->center;
        strafeThroughPoints = info->strafeThroughPoints;
        targetPoint0 = info->point0;
        targetPoint1 = info->point1;
        doIdle = info->doIdle;
    }
    enemy->RequestAnimation(EnemyAnimationController::ANIM_IDLE, true);
    state = STATE_IDLE;
    idleTime = doIdle ? GetRandomIdleTime() : 0.0f;
    speedFader.SetFade(0.0f);
}

float EnemyStrafeState::GetMinRadius() const
{
    return SummitStates::Tuning(enemy, PARAM_STRAFE_MIN_RADIUS);
}

float EnemyStrafeState::GetMaxRadius() const
{
    return SummitStates::Tuning(enemy, PARAM_STRAFE_MAX_RADIUS);
}

float EnemyStrafeState::GetRandomRadius() const
{
    const float low = GetMinRadius();
    return low + Random::Unit() * (GetMaxRadius() - low);
}

float EnemyStrafeState::GetRandomHeight() const
{
    // The draw is spread evenly to both sides of the base: with a base of 4 and a variance of 1,
    // draws of 0, 0.5 and 1 give 3, 4 and 5. The result is relative to the centre's height.
    return SummitStates::Tuning(enemy, PARAM_STRAFE_HEIGHT_BASE) +
           SummitStates::Tuning(enemy, PARAM_STRAFE_HEIGHT_VARIANCE) * 2.0f * (Random::Unit() - 0.5f);
}

float EnemyStrafeState::GetRandomDeltaAngle(float radius) const
{
    return GetDeltaAngleForDraw(radius, Random::Unit());
}

// Turns the tuned movement lengths into angles by dividing by the radius, so an arc covers the
// same ground whether it is flown near or far out. The draw's distance from 0.5 picks the size:
// 0.75 and 0.25 both give the angle halfway between low and high, with opposite signs, and exactly
// 0.5 gives -low.
float EnemyStrafeState::GetDeltaAngleForDraw(float radius, float draw) const
{
    if (radius <= Math::FLOAT_EPSILON)
        return 0.0f;
    const float low =
        SummitStates::Tuning(enemy, PARAM_STRAFE_MIN_MOVEMENT) * SummitStates::Tuning(enemy, PARAM_STRAFE_SPEED_FACTOR) / radius;
    const float high = SummitStates::Tuning(enemy, PARAM_STRAFE_MAX_MOVEMENT) / radius;
    const float side = 2.0f * (draw - 0.5f);
    if (side > 0.0f)
        return low + side * (high - low);
    return -(low + std::fabs(side) * (high - low));
}

// Cosine easing that starts and ends with zero slope: t = 0 gives a, 0.25 about 15 percent of the
// way, 0.5 the middle and 1 gives b. Fly clamps t to this range before calling.
float EnemyStrafeState::SmoothInterpolate(float a, float b, float t)
{
    return a + (b - a) * 0.5f * (1.0f - std::cos(t * Math::PI));
}

// The angle is 0 along +Z and grows towards +X. PolarToPosition has to keep the same sine and
// cosine assignment, or the boss would jump each time its place is read and written back.
void EnemyStrafeState::PositionToPolar(const Vector3& position, StateVars& vars) const
{
    const float dx = position.x - center.x;
    const float dz = position.z - center.z;
    vars.radius = std::sqrt(dx * dx + dz * dz);
    vars.angle = std::atan2(dx, dz);
    vars.height = position.y - center.y;
}

Vector3 EnemyStrafeState::PolarToPosition(const StateVars& vars) const
{
    return Vector3(center.x + std::sin(vars.angle) * vars.radius, center.y + vars.height,
                   center.z + std::cos(vars.angle) * vars.radius);
}

void EnemyStrafeState::CurrentValuesToEnemy()
{
    enemy->SetPosition(PolarToPosition(currentVars));
}

// Finds the angle at which braking begins, ahead of the target so that the glide during the stop
// uses up the rest. The delta only supplies the side from which the target is approached. Flights
// through points do not brake early, because they have to pass the point itself.
void EnemyStrafeState::CalcTargetAngleToStop(float delta)
{
    if (strafeThroughPoints)
    {
        targetAngleToStop = targetVars.angle;
        return;
    }
    const float meanRadius = 0.5f * (targetVars.radius + currentVars.radius);
    float early = 0.0f;
    if (meanRadius > Math::FLOAT_EPSILON)
        early = SummitStates::Tuning(enemy, PARAM_STRAFE_ENDING_MOVEMENT) / meanRadius * 0.8f *
                SummitStates::Tuning(enemy, PARAM_STRAFE_SPEED_FACTOR);
    early = std::min(early, MAX_STOP_ANGLE);
    // At most half the remaining arc may go to braking. With 1.0 radian to go and an early angle
    // of 0.7, the stop angle lies 0.5 before the target, so a short arc still has a stretch flown
    // before the stop.
    early = std::min(early, 0.5f * std::fabs(Math::GetAngleDifference(currentVars.angle, targetVars.angle)));
    targetAngleToStop = delta > 0.0f ? targetVars.angle - early : targetVars.angle + early;
}

void EnemyStrafeState::CalcRandomTarget()
{
    targetVars.radius = GetRandomRadius();
    const float delta = GetRandomDeltaAngle(targetVars.radius);
    targetVars.angle = currentVars.angle + delta;
    targetVars.height = GetRandomHeight();
    float ground = 0.0f;
    // The ground is looked up at the chosen target, so radius and angle must be set before this.
    // Ground heights are in world space and targetVars.height is relative to the centre, hence the
    // subtraction.
    if (EnemyUtil::GetGroundHeight(PolarToPosition(targetVars), ground, GROUND_SEARCH, enemy))
        targetVars.height = std::max(targetVars.height, ground - center.y);
    CalcTargetAngleToStop(delta);
}

// Plans one or two legs. The points are pushed outward by the tuned offset, and the one at the
// smaller angle from the boss is flown to first, while the other waits in secondTargetVars.
void EnemyStrafeState::CalcPointsTarget()
{
    const float offset = SummitStates::Tuning(enemy, PARAM_STRAFE_THROUGH_POINTS_OFFSET);
    StateVars first;
    StateVars second;
    PositionToPolar(targetPoint0, first);
    PositionToPolar(targetPoint1, second);
    first.radius += offset;
    second.radius += offset;
    // Points less than one unit apart make a single leg. Clearing isHeadingForFirstPoint makes
    // Update stop at the first arrival instead of loading a second target.
    if ((targetPoint1 - targetPoint0).SquaredLength() < SAME_POINT_DISTANCE_SQR)
    {
        isHeadingForFirstPoint = false;
        targetVars = first;
    }
    else
    {
        isHeadingForFirstPoint = true;
        const bool firstNearer = std::fabs(Math::GetAngleDifference(currentVars.angle, first.angle)) <
                                 std::fabs(Math::GetAngleDifference(currentVars.angle, second.angle));
        targetVars = firstNearer ? first : second;
        secondTargetVars = firstNearer ? second : first;
    }
    targetAngleToStop = targetVars.angle;
}

bool EnemyStrafeState::CanStartStrafing() const
{
    // No arc can be flown round the very centre: the boss first leaves it.
    return currentVars.radius > Math::FLOAT_EPSILON &&
           currentVars.radius >= SummitStates::Tuning(enemy, PARAM_STRAFE_MIN_DIST_CENTER);
}

// Needs targetAngleToStop and currentVars to be up to date, since the sign of the difference
// between them picks the side. Left means a growing angle, which Fly relies on when it adds or
// subtracts the arc.
void EnemyStrafeState::StartStrafe()
{
    // This snapshot is the zero point for the easing in Fly and for the direction test in
    // IsTargetReached.
    startVars = currentVars;
    if (Math::GetAngleDifference(currentVars.angle, targetAngleToStop) > 0.0f)
    {
        state = STATE_STRAFE_LEFT;
        enemy->RequestAnimation(EnemyAnimationController::ANIM_STRAFE_LEFT, true);
    }
    else
    {
        state = STATE_STRAFE_RIGHT;
        enemy->RequestAnimation(EnemyAnimationController::ANIM_STRAFE_RIGHT, true);
    }
    speedFader.SetFade(0.0f);
    speedFader.FadeTo(1.0f, START_FADE_TIME);
}

// Only begins the stop. The boss keeps moving along the arc in a stopping state while the idle
// animation is requested and the speed factor fades out; Update finishes the stop later.
void EnemyStrafeState::StopStrafe()
{
    state = state == STATE_STRAFE_LEFT ? STATE_STRAFE_STOPPING_LEFT : STATE_STRAFE_STOPPING_RIGHT;
    enemy->RequestAnimation(EnemyAnimationController::ANIM_IDLE, true);
    speedFader.FadeTo(0.0f, STOP_FADE_TIME);
}

// The signs tell on which side of the stop angle the boss is, so a frame that steps over the angle
// still counts. Starting at 0 with the stop at 1.0, an angle of 0.9 gives past = -0.1 and is not
// there yet, while 1.1 gives +0.1 and is.
bool EnemyStrafeState::IsTargetReached() const
{
    const float toStop = Math::GetAngleDifference(startVars.angle, targetAngleToStop);
    const float past = Math::GetAngleDifference(targetAngleToStop, currentVars.angle);
    return (toStop > 0.0f && past > 0.0f) || (toStop <= 0.0f && past < 0.0f);
}

// Idle hands the decision over at once, a running strafe is braked first, and a stop already under
// way is left to finish so that its fade is not restarted.
void EnemyStrafeState::Cancel()
{
    switch (state)
    {
    case STATE_IDLE: enemy->CheckStartMove(); break;
    case STATE_STRAFE_LEFT:
    case STATE_STRAFE_RIGHT: StopStrafe(); break;
    default: break;
    }
}

void EnemyStrafeState::DriftOutward(float dt)
{
    EnemyUtil::FaceGhostToTarget(enemy, TURN_RATE * dt, false, center);
    // The lower bound keeps the drift working even with a tuned minimum of 0, because
    // CanStartStrafing also refuses a radius of practically nothing.
    const float minimum = std::max(SummitStates::Tuning(enemy, PARAM_STRAFE_MIN_DIST_CENTER), Math::FLOAT_EPSILON);
    if (currentVars.radius <= minimum)
    {
        currentVars.radius += SummitStates::Tuning(enemy, PARAM_STRAFE_SPEED_FACTOR) * dt *
                              SummitStates::Tuning(enemy, PARAM_STRAFE_MIN_DIST_CENTER_SPEED);
        CurrentValuesToEnemy();
    }
}

void EnemyStrafeState::Fly(float dt)
{
    speedFader.Update(dt);
    const Player* player = Player::singletonPointer;
    // A missing player counts as distance 0, which selects the near speed factor as long as a far
    // distance is tuned.
    const float playerDistance = player != nullptr ? (player->GetPosition() - enemy->GetPosition()).Length() : 0.0f;
    const float farDistance = SummitStates::Tuning(enemy, PARAM_STRAFE_SPEED_FACTOR_FAR_DIST);
    const float farness = farDistance > Math::FLOAT_EPSILON ? std::min(playerDistance / farDistance, 1.0f) : 1.0f;
    const float factor = Math::InterpolateCoord(SummitStates::Tuning(enemy, PARAM_STRAFE_SPEED_FACTOR),
                                                SummitStates::Tuning(enemy, PARAM_STRAFE_SPEED_FACTOR_FAR), farness);
    // The fader blends between the animation's own pace and the tuned factor. With a factor of 3,
    // fader values of 0, 0.5 and 1 give speeds of 1, 2 and 3, so starts and stops do not jerk.
    const float speed = Math::InterpolateCoord(1.0f, factor, speedFader.GetValue());

    const Vector3 root = SummitRootMotion(enemy);
    enemy->SetPosition(enemy->GetPosition() + enemy->GetRotation().Rotate(root * (speed - 1.0f)));

    // Round the very centre there is no arc to fly this frame.
    if (currentVars.radius > Math::FLOAT_EPSILON)
    {
        // Arc length divided by radius gives the angle in radians: 0.5 units flown at radius 10
        // turn the boss by 0.05 round the centre.
        const float arc = speed * root.Length() / currentVars.radius;
        const bool left = state == STATE_STRAFE_LEFT || state == STATE_STRAFE_STOPPING_LEFT;
        currentVars.angle += left ? arc : -arc;
    }

    const float whole = Math::GetAngleDifference(startVars.angle, targetAngleToStop);
    const float flown = Math::GetAngleDifference(startVars.angle, currentVars.angle);
    // Progress is measured in angle, not in time, so radius and height arrive together with the
    // stop angle at whatever speed the boss flies. Clamping holds them at the target while the
    // boss glides on during the stop, and an arc of no length counts as complete instead of
    // dividing by zero.
    const float t = std::fabs(whole) > Math::FLOAT_EPSILON ? std::clamp(std::fabs(flown / whole), 0.0f, 1.0f) : 1.0f;
    currentVars.radius = SmoothInterpolate(startVars.radius, targetVars.radius, t);
    currentVars.height = SmoothInterpolate(startVars.height, targetVars.height, t);
    CurrentValuesToEnemy();

    EnemyUtil::FaceGhostToTarget(enemy, TURN_RATE * dt * speed, false, center);
}

bool EnemyStrafeState::Update(float dt)
{
    if (enemy->OnStateUpdate(EnemyStateMachine::STATE_STRAFE))
        return true;
    if (!hasRecord)
    {
        // Nothing was asked for: the boss decides again.
        enemy->CheckStartMove();
        return true;
    }
    // Everything below works on these values, so they have to be read before a target is planned
    // or an arc is flown.
    PositionToPolar(enemy->GetPosition(), currentVars);
    if (state == STATE_IDLE)
    {
        idleTime -= dt;
        if (idleTime > 0.0f)
            return true;
        // While the boss is too close to the centre it stays in the idle state and drifts outward,
        // and this test is repeated on each update until an arc is possible.
        if (CanStartStrafing())
        {
            if (strafeThroughPoints)
                CalcPointsTarget();
            else
                CalcRandomTarget();
            StartStrafe();
        }
        else
            DriftOutward(dt);
        return true;
    }

    Fly(dt);
    if (state == STATE_STRAFE_STOPPING_LEFT || state == STATE_STRAFE_STOPPING_RIGHT)
    {
        // The stop is over once the controller reports the idle animation as the current one, not
        // when the speed fade ends.
        if (enemy->animationController != nullptr &&
            enemy->animationController->GetCurrentStartAnimation() == EnemyAnimationController::ANIM_IDLE)
        {
            state = STATE_IDLE;
            idleTime = 0.0f;
            enemy->CheckStartMove();
        }
    }
    else if (IsTargetReached())
    {
        if (strafeThroughPoints && isHeadingForFirstPoint)
        {
            isHeadingForFirstPoint = false;
            targetVars = secondTargetVars;
            CalcTargetAngleToStop(Math::GetAngleDifference(currentVars.angle, targetVars.angle));
            // The second leg needs a new starting point; with the old one, Fly would ease from the
            // wrong radius and IsTargetReached would judge the direction by the finished leg.
            startVars = currentVars;
        }
        else
            StopStrafe();
    }
    return true;
}

// ---- Swoop --------------------------------------------------------------------------------------

EnemySwoopState::~EnemySwoopState()
{
    // The animation system holds a plain pointer to this listener, so it must be withdrawn even
    // when the state is destroyed without Exit having run.
    Listen(false);
}

void EnemySwoopState::Listen(bool on)
{
    // The flag makes repeated calls harmless: Exit followed by the destructor unregisters once,
    // and a second Init without an Exit does not register twice.
    if (on == listening)
        return;
    AnimationSystem& system = AnimationSystem::Instance();
    if (on)
        system.RegisterSyncListener(this);
    else
        system.UnregisterSyncListener(this);
    listening = on;
}

void EnemySwoopState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    const auto* info = dynamic_cast<const EnemySwoopSwitchInfo*>(parameters.info);
    hasRecord = info != nullptr;
    if (info != nullptr)
    {
        target = info->target;
        Vector3 towards = target - enemy->GetPosition();
        towards.Normalize();
        // The shift is horizontal and at right angles to the line of approach, so it needs the
        // direction computed just before from the unshifted target.
        target += towards.UnitCrossProduct(Vector3::Y_AXIS) * TARGET_SIDE_SHIFT;
        skeleton = info->skeleton;
    }
    else
        skeleton = nullptr;

    Listen(true);
    enemy->RequestAnimation(EnemyAnimationController::ANIM_SWEEP, false);
    isTargetReached = isTargetMissed = isPlayerHit = false;
    // The largest float keeps the first check from mistaking the opening distance for one that is
    // growing.
    oldDistanceToTarget = 3.40282347e+38f;
    SummitStates::FireFar(enemy, "en_swoop");

    const float delta = Math::GetAngleDifference(enemy->GetOrientationAngleY(),
                                                 Math::GetAngleY(SwoopFlatOffset(enemy->GetPosition(), target)));
    lastDeltaAngle = 0.0f;
    // The adjuster runs from 0 to the whole turn, and Turn applies only the change since the last
    // frame, kept in lastDeltaAngle. The two must be reset together.
    rotationAdjuster.StartAnimation(0.0f, delta, 0.01f, 1.0f, 0.4f, true);
    moveAwaySpeed = 0.0f;
}

float EnemySwoopState::PlayTime() const
{
    GrannyModel* body = enemy->GetModel();
    const AnimationSequence* active = body != nullptr ? AnimationSystem::Instance().GetActiveSequence(body) : nullptr;
    // The type is tested before the static cast, which would be invalid for another kind of
    // sequence. Such a sequence counts as time 0.
    if (active == nullptr || active->GetType() != AnimationSequence::AST_ANIMATION)
        return 0.0f;
    return static_cast<const Animation*>(active)->GetPlayTime();
}

// Works in two stages: the opening turn planned in Init runs to its end first, and only then may
// the timed window correct the heading towards the target.
void EnemySwoopState::Turn(float dt, float t)
{
    if (rotationAdjuster.isAnimating)
    {
        rotationAdjuster.Update(dt);
        TurnBossBy(enemy, rotationAdjuster.currentValue - lastDeltaAngle);
        lastDeltaAngle = rotationAdjuster.currentValue;
        return;
    }
    const float begin = SummitStates::Tuning(enemy, PARAM_SWOOP_ROTATE_BEGIN_TIME);
    const float end = SummitStates::Tuning(enemy, PARAM_SWOOP_ROTATE_END_TIME);
    if (!(begin < t && t <= end))
        return;
    // The turning speed swells and fades over the window: with a window from 1 to 2 it is zero at
    // both ends and full at 1.5. An empty window fails the test above, so the division never sees
    // zero.
    const float s = std::sin((t - begin) / (end - begin) * Math::PI);
    const float most = dt * s * SummitStates::Tuning(enemy, PARAM_SWOOP_ROTATE_SPEED_FACTOR);
    const float remaining = Math::GetAngleDifference(enemy->GetOrientationAngleY(),
                                                     Math::GetAngleY(SwoopFlatOffset(enemy->GetPosition(), target)));
    TurnBossBy(enemy, std::clamp(remaining, -std::fabs(most), std::fabs(most)));
}

void EnemySwoopState::Stretch(float t)
{
    const float begin = SummitStates::Tuning(enemy, PARAM_SWOOP_MOVE_BEGIN_TIME);
    const float end = SummitStates::Tuning(enemy, PARAM_SWOOP_MOVE_END_TIME);
    if (!(begin < t && t < end))
        return;
    // The budget is the distance the animation is still expected to cover. With a total of 20 at
    // half the window, 10 remain; a target 15 away gives k = 1.5, and half the root motion is
    // added on top. A target within the budget is left alone, so the dive is never shortened.
    const float budget = SummitStates::Tuning(enemy, PARAM_SWOOP_MOVE_TOTAL) * (1.0f - (t - begin) / (end - begin));
    const float distance = SwoopFlatOffset(enemy->GetPosition(), target).Length();
    if (budget <= Math::FLOAT_EPSILON || distance <= budget)
        return;
    const float k = std::min(distance / budget, MAX_STRETCH);
    Vector3 root = SummitRootMotion(enemy);
    // Height is left to Descend.
    root.y = 0.0f;
    enemy->SetPosition(enemy->GetPosition() + enemy->GetRotation().Rotate(root * (k - 1.0f)));
}

// Early in the animation the speed follows the distance: 6 units away gives 4, just under 12 gives
// nearly 8. Otherwise it falls by 8 per second, so the push dies out within about a second, and a
// speed below zero moves nothing.
void EnemySwoopState::BackOff(float dt, float t)
{
    // Measured and flown on the ground plane: the boss hovers above its target.
    Vector3 away = SwoopFlatOffset(target, enemy->GetPosition());
    const float distance = away.Length();
    if (t < moveAwayMaxTime)
    {
        // Growing distance is expected while backing off, so a verdict reached in this phase is
        // withdrawn to let Turn and Stretch go on.
        isTargetReached = isTargetMissed = false;
        if (distance < MOVE_AWAY_RANGE)
            moveAwaySpeed = MOVE_AWAY_SPEED * distance / MOVE_AWAY_RANGE;
        else
            moveAwaySpeed -= MOVE_AWAY_SPEED * dt;
    }
    else
        moveAwaySpeed -= MOVE_AWAY_SPEED * dt;
    if (moveAwaySpeed >= Math::FLOAT_EPSILON)
    {
        away.Normalize();
        enemy->SetPosition(enemy->GetPosition() + away * (moveAwaySpeed * dt));
    }
}

void EnemySwoopState::Descend(float dt, float t)
{
    const float begin = SummitStates::Tuning(enemy, PARAM_SWOOP_HEIGHT_BEGIN_TIME);
    const float end = SummitStates::Tuning(enemy, PARAM_SWOOP_HEIGHT_END_TIME);
    Vector3 at = enemy->GetPosition();
    const float difference = target.y - at.y;
    if (!(begin < t && t < end) || std::fabs(difference) <= HEIGHT_TOLERANCE)
        return;
    // Spreads the remaining height over the remaining time: 6 units with 0.5 seconds left and a
    // frame of 0.05 give a step of 0.6. The cap stops a long frame near the end of the window from
    // overshooting.
    const float step = std::min(dt * std::fabs(difference) / (end - t), std::fabs(difference));
    at.y += difference > 0.0f ? step : -step;
    enemy->SetPosition(at);
}

bool EnemySwoopState::Update(float dt)
{
    if (enemy->OnStateUpdate(EnemyStateMachine::STATE_SWOOP))
        return false;
    if (!hasRecord)
    {
        // No target was given: the boss decides again.
        enemy->CheckStartMove();
        return true;
    }
    const float t = PlayTime();
    if (!isTargetReached && !isTargetMissed)
    {
        Turn(dt, t);
        Stretch(t);
    }
    BackOff(dt, t);
    Descend(dt, t);
    // The checks come after all movement so that they judge the position the boss ends the frame
    // with.
    CheckTargetReached();
    CheckPlayerHit();
    return true;
}

// Detects the closest approach as the moment the squared distance starts to grow. Growing from 3
// to 3.5 means reached, from 9 to 10 missed, and growth at 36 or beyond is ignored because the
// dive has not come near yet. Either verdict ends the steering, not the state.
void EnemySwoopState::CheckTargetReached()
{
    if (isTargetReached || isTargetMissed)
        return;
    const float d2 = (enemy->GetPosition() - target).SquaredLength();
    if (d2 > oldDistanceToTarget && d2 < JUDGED_DISTANCE_SQR)
    {
        if (d2 < REACHED_DISTANCE_SQR)
            isTargetReached = true;
        else
            isTargetMissed = true;
    }
    oldDistanceToTarget = d2;
}

void EnemySwoopState::CheckPlayerHit()
{
    Player* player = Player::singletonPointer;
    if (isPlayerHit || player == nullptr || skeleton == nullptr)
        return;
    const Vector3 at = player->GetPosition();
    // The box stands on the player's position and reaches upward only, 0.8 wide and 2.5 high with
    // the default sizes.
    const AABB box(at - Vector3(playerRadius, 0.0f, playerRadius),
                   at + Vector3(playerRadius, playerHeight, playerRadius));
    if (!skeleton->Intersects(box))
        return;
    enemy->OnEvent(GameEvent(GameEvent::TYPE_SUMMITBOSS_SWEEPATTACK_PLAYER_HIT));
    player->HitPlayer(Player::HITTYPE_SUMMITBOSS_SWOOP, Math::GetDirectionFromAngleY(enemy->GetOrientationAngleY()),
                      SummitBoss::GetPlayerDamage(enemy, Player::HITTYPE_SUMMITBOSS_SWOOP));
    // One hit per dive; without this flag, overlapping claws would hurt the player on each frame.
    isPlayerHit = true;
}

void EnemySwoopState::Notify(AnimationSyncPoint* syncPoint, AnimationSyncPointInfo* info)
{
    // Sync points of other models are ignored, so another character's animation cannot end this
    // dive.
    if (syncPoint == nullptr || info == nullptr || info->model == nullptr || info->model != enemy->GetModel())
        return;
    if (syncPoint->ParameterEquals(END_SYNC_POINT))
        enemy->CheckStartMove();
}

void EnemySwoopState::Exit(StateSwitchParameters parameters)
{
    Listen(false);
    EnemyBaseState::Exit(parameters);
}
