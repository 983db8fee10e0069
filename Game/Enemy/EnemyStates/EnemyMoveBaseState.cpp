/*
 * Steers an enemy by picking a point, requesting a move towards it and then letting the enemy
 * decide whether another state should take over. Wandering, direct, passive and hold-distance
 * states run the shared base update first and stop at once when it returns false, because the
 * enemy may have switched state by then. The player's distance is read as a square from the
 * enemy's parameters, so thresholds from the class tuning are squared before they are compared.
 * The passive state also reads and sets the active enemy in EnemyManager, which decides who
 * advances and who circles.
 */
#include "Game/Enemy/EnemyStates/EnemyMoveBaseState.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyPath.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/EnemyHelper.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
EnemyClassParameters* MoveTuningOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

float PlayerDistanceSqr(const Enemy* enemy)
{
    return enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR);
}

// With no player this yields the world origin, so callers need no null check but then steer by the
// origin.
Vector3 HeldPlayerPosition()
{
    const Player* player = Player::singletonPointer;
    return player != nullptr ? player->GetPosition() : Vector3::ZERO;
}

bool IsMonkType(EnemySettings::EnemyType type)
{
    return type == EnemySettings::ENEMY_MONK1 || type == EnemySettings::ENEMY_MONK2 ||
           type == EnemySettings::ENEMY_MONK3;
}
} // namespace

bool EnemyMoveBaseState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    // The dodge is tested before the fade. Once SetState has run, this state is no longer current,
    // so false tells the derived update to leave the enemy alone.
    if (stateMachine->CheckCanStart(EnemyStateMachine::STATE_DODGE_AIM))
    {
        enemy->SetState(EnemyStateMachine::STATE_DODGE_AIM, nullptr);
        return false;
    }
    return !enemy->CheckFadeOut();
}

bool EnemyWanderaroundState::CheckCanStart()
{
    return enemy->enemyPath != nullptr && enabled;
}

void EnemyWanderaroundState::Init(StateSwitchParameters parameters)
{
    EnemyMoveBaseState::Init(parameters);
    // The attached flag is cleared when there is no path, so the test below takes the leaving
    // branch and the path is not dereferenced.
    if (enemy->enemyPath == nullptr)
        enemy->parameters->SetValue(ENEMY_PARAM_ATTACHED_TO_PATH, false);
    if (!enemy->parameters->GetBool(ENEMY_PARAM_ATTACHED_TO_PATH))
        enemy->CheckStartMove();
    else
        enemy->activeWayPoint = enemy->enemyPath->GetNearestPathPoint(enemy->GetPosition());
}

bool EnemyWanderaroundState::Update(float dt)
{
    if (!EnemyMoveBaseState::Update(dt))
        return false;
    if (const EnemyPath* path = enemy->enemyPath)
    {
        // A negative waypoint means none is chosen. The nearest one is looked up here, and if that
        // is negative too the enemy gets no move request in this update.
        if (enemy->activeWayPoint < 0)
            enemy->activeWayPoint = path->GetNearestPathPoint(enemy->GetPosition());
        if (enemy->activeWayPoint >= 0)
        {
            // The index is copied because the event below runs scripts; the next waypoint is then
            // counted from the point that was really reached.
            const int reached = enemy->activeWayPoint;
            enemy->RequestMove(dt, path->GetSubPosition(static_cast<unsigned>(reached)));
            // A path with a single point raises no event and does not advance: the enemy just
            // keeps heading for that point.
            if (path->PathPointReached(reached, enemy->GetPosition()) && path->GetNumPositionableSubObjects() > 1)
            {
                ScriptParameter index;
                index.SetInt(reached);
                enemy->OnEvent(GameEvent(GameEvent::TYPE_PATH_NODE_REACHED, index));
                // The scripts may have detached or replaced the path.
                if (enemy->enemyPath == path)
                    enemy->activeWayPoint = path->GetNextPathPoint(reached, enemy->enemyPathWalkForward,
                                                                   enemy->enemyPathWalkForward);
            }
        }
    }
    // Tested after the path block, so an enemy detached by a script during the event above can
    // leave in the same update.
    if (!enemy->parameters->GetBool(ENEMY_PARAM_ATTACHED_TO_PATH))
        enemy->CheckStartMove();
    return true;
}

void EnemyMoveDirectState::Init(StateSwitchParameters parameters)
{
    EnemyMoveBaseState::Init(parameters);
    offsetAngleTimer = 0.0f;
}

// Swings as a sine around the straight line to the player, one quarter wave taking 1 /
// arcsPerSecond seconds. With 1 arc per second and a maximum of 30 degrees, the angle is 30
// degrees after 1 second, 0 after 2 and -30 after 3. Inside the minimum attack distance it is
// zero, so the last stretch is walked straight.
float EnemyMoveDirectState::OffsetAngle() const
{
    const EnemyClassParameters* tuning = MoveTuningOf(enemy);
    const float closest = tuning->GetFloat(PARAM_ATTACK_ZONE_MIN_DISTANCE);
    if (PlayerDistanceSqr(enemy) < closest * closest)
        return 0.0f;
    const float arcsPerSecond = tuning->GetFloat(PARAM_WALK_DIRECT_ARCS_PER_SECOND);
    const float maxDegrees = tuning->GetFloat(PARAM_WALK_DIRECT_MAX_OFFSET_ANGLE);
    return maxDegrees * Math::PI / 180.0f * std::sin(0.5f * Math::PI * arcsPerSecond * offsetAngleTimer);
}

bool EnemyMoveDirectState::Update(float dt)
{
    if (!EnemyMoveBaseState::Update(dt))
        return false;
    offsetAngleTimer += dt;
    Vector3 toPlayer = HeldPlayerPosition() - enemy->GetPosition();
    // Rotation keeps the vector's length, so the requested point stays as far off as the player
    // and only its bearing weaves.
    toPlayer.RotateY(OffsetAngle());
    if (!enemy->RequestMove(dt, enemy->GetPosition() + toPlayer))
        MoveWithoutAnim(dt);
    // Asked after the move because it may switch the state; nothing below depends on this state
    // still running.
    enemy->CheckStartAttack();
    return true;
}

void EnemyMovePassiveState::Init(StateSwitchParameters parameters)
{
    EnemyMoveBaseState::Init(parameters);
    passiveTimer = 0.0f;
    passiveState = PASSIVE_STATE_NONE;
}

bool EnemyMovePassiveState::Update(float dt)
{
    if (!EnemyMoveBaseState::Update(dt))
        return false;
    passiveTimer += dt;
    EnemyManager& manager = EnemyManager::Instance();
    const Enemy* attacker = manager.GetActiveEnemy();
    // This enemy takes the active role when nobody holds it, when it holds it already, when it is
    // forced to, or when the holder is not aware of the player. It returns before the passive
    // behaviour, since CheckStartMove may have left this state.
    if (attacker == nullptr || attacker == enemy || enemy->forcedActiveEnemy || !attacker->IsAwareOfPlayer())
    {
        manager.SetActiveEnemy(enemy);
        enemy->CheckStartMove();
        return true;
    }
    if (passiveState == PASSIVE_STATE_NONE)
    {
        // Restarting the timer gives the new behaviour its full time: up to 5 seconds for a walk,
        // 3 for standing.
        passiveTimer = 0.0f;
        passiveState = static_cast<PassiveState>(Random::Int(1, 4));
    }
    if (passiveState == PASSIVE_STATE_STAND)
        UpdatePassiveStand(dt);
    else
        UpdatePassivePatrol(dt);
    return true;
}

void EnemyMovePassiveState::UpdatePassivePatrol(float dt)
{
    Vector3 away = enemy->GetPosition() - HeldPlayerPosition();
    away.y = 0.0f;
    EnemyManager& manager = EnemyManager::Instance();
    if (manager.GetActiveEnemy() == nullptr || !manager.GetActiveEnemy()->IsAwareOfPlayer())
        manager.SetActiveEnemy(enemy);
    // A quarter turn of the flat vector away from the player. For (0, 0, 5) walking right gives
    // (-5, 0, 0) and walking left (5, 0, 0), both cut to length 1 below. As this is redone from
    // the current position on each update, the short sideways steps add up to circling.
    Vector3 sideways = passiveState == PASSIVE_STATE_WALK_RIGHT ? Vector3(-away.z, 0.0f, away.x)
                                                                : Vector3(away.z, 0.0f, -away.x);
    sideways.Unitize(Math::FLOAT_EPSILON);
    enemy->RequestMove(dt, enemy->GetPosition() + sideways);
    // Going back to none makes the next Update draw a new behaviour.
    if (passiveTimer > MAX_WALK_TIME)
        passiveState = PASSIVE_STATE_NONE;
}

void EnemyMovePassiveState::UpdatePassiveStand(float)
{
    enemy->RequestAnimation(EnemyAnimationController::ANIM_IDLE, false);
    if (passiveTimer > MAX_STAND_TIME)
        passiveState = PASSIVE_STATE_NONE;
}

// Adds up the time spent dodging or holding distance without another state in between. Init takes
// it off the new pause, so a dodge does not make the enemy wait from the beginning again.
void EnemyHoldDistanceState::UpdateCheckStartCondition(float dt)
{
    const EnemyStateMachine::State running = stateMachine->currentState;
    if (running == EnemyStateMachine::STATE_DODGE_AIM || running == EnemyStateMachine::STATE_HOLD_DISTANCE)
        comingFromDodgeMinusTime += dt;
    else
        comingFromDodgeMinusTime = 0.0f;
}

void EnemyHoldDistanceState::Init(StateSwitchParameters parameters)
{
    EnemyMoveBaseState::Init(parameters);
    // Without matching switch info the type from the previous entry stays, or the attack zone on
    // the first one.
    if (const auto* info = dynamic_cast<const EnemyHoldDistanceSwitchInfo*>(parameters.info))
        type = info->holdDistanceType;
    const EnemyClassParameters* tuning = MoveTuningOf(enemy);
    // This branch draws no pause: timer, doStrafe and strafeTime keep what an earlier entry or
    // their defaults left.
    if (type == EnemyHoldDistanceSwitchInfo::TYPE_WAITING_ZONE)
    {
        minimumSupposedDistance = enemy->parameters->GetFloat(ENEMY_PARAM_WAITING_ZONE_MIN);
        maximumSupposedDistance = enemy->parameters->GetFloat(ENEMY_PARAM_MELEE_DAMAGE_DEALT);
    }
    else
    {
        minimumSupposedDistance = tuning->GetFloat(PARAM_ATTACK_ZONE_MIN_DISTANCE);
        maximumSupposedDistance = tuning->GetFloat(PARAM_ATTACK_ZONE_MAX_DISTANCE);
        const float shortest = tuning->GetFloat(PARAM_ATTACK_ZONE_MIN_PAUSE_TIME);
        const float longest = tuning->GetFloat(PARAM_ATTACK_ZONE_MAX_PAUSE_TIME);
        timer = shortest + Random::Unit() * (longest - shortest);
        // Monks wait longer in company. A drawn pause of 2 seconds becomes 2.4 with two active
        // enemies and 3.6 with more.
        if (IsMonkType(enemy->GetType()))
        {
            const unsigned active = EnemyManager::Instance().GetActiveEnemyCount();
            if (active == 2)
                timer *= 1.2f;
            else if (active > 2)
                timer *= 1.8f;
        }
        // Time already waited comes off after the scaling: 3.6 seconds less 1 leaves 2.6. Zero is
        // the floor, and the first update then takes it below zero and asks to advance.
        timer = std::max(timer - comingFromDodgeMinusTime, 0.0f);
        doStrafe = Random::Unit() < tuning->GetFloat(PARAM_ATTACK_ZONE_CHANCE_TO_STRAFE);
        strafeTime = tuning->GetFloat(PARAM_ATTACK_ZONE_STRAFE_TIME);
    }
    // Picks the starting area from the squared distance. For a band from 2.5 to 5 the limits are
    // 6.25 and 25, so a distance of 4 (16) starts INSIDE.
    const float distanceSqr = PlayerDistanceSqr(enemy);
    if (distanceSqr < minimumSupposedDistance * minimumSupposedDistance)
        state = INNER;
    else if (distanceSqr > maximumSupposedDistance * maximumSupposedDistance)
        state = OUTER;
    else
        state = INSIDE;
    // Only the sign is used. It has to be set before the first strafe point and is kept for the
    // whole stay, so the enemy circles in one direction.
    walkpointSign = Random::Unit() - 0.5f;
    SetNewStrafePoint();
}

// Takes the enemy's bearing from the player, adds 10 degrees either way and places the point at
// mid-band, at the player's height. For a band from 2.5 to 5 that is 3.75 out and about 0.65 from
// an enemy already on that circle. This is under the one unit at which UpdateSideStrafe renews the
// point, so it stays ahead of the walker.
void EnemyHoldDistanceState::SetNewStrafePoint()
{
    float step = STRAFE_STEP_DEGREES * Math::PI / 180.0f;
    if (walkpointSign < 0.0f)
        step = -step;
    const Vector3 player = HeldPlayerPosition();
    Vector3 toEnemy = enemy->GetPosition() - player;
    toEnemy.Unitize(Math::FLOAT_EPSILON);
    Vector3 offset(0.0f, 0.0f, (minimumSupposedDistance + maximumSupposedDistance) * 0.5f);
    offset.RotateY(Math::GetAngleY(toEnemy) + step);
    targetWalkpoint = player + offset;
}

void EnemyHoldDistanceState::FacePlayerAndStand(float dt)
{
    EnemyUtil::FaceGhostToTarget(enemy, dt, false, HeldPlayerPosition());
    enemy->RequestAnimation(EnemyAnimationController::ANIM_IDLE, false);
}

bool EnemyHoldDistanceState::Update(float dt)
{
    if (!EnemyMoveBaseState::Update(dt))
        return false;
    timer -= dt;
    const float distanceSqr = PlayerDistanceSqr(enemy);
    // Areas are entered at the band's edges but left at its middle, which stops flicker at a
    // border. With 2.5 to 5, an enemy closer than 2.5 turns INNER and backs off until it is 3.75
    // away.
    const float middle = (minimumSupposedDistance + maximumSupposedDistance) * 0.5f;
    const Vector3 at = enemy->GetPosition();
    switch (state)
    {
    case INNER:
        if (distanceSqr < middle * middle)
        {
            Vector3 way = targetWalkpoint - at;
            way.Unitize(Math::FLOAT_EPSILON);
            if (LegalDirection(at + Vector3(0.0f, LEGAL_DIRECTION_HEIGHT, 0.0f), way))
            {
                if (enemy->playerPositionRelative == Enemy::PLAYER_POSITION_IN_FRONT)
                {
                    // The point to face is the target mirrored through the enemy, so its back is
                    // to the target as it walks backwards. At z = 3 with the target at 3.75, it
                    // faces 2.25.
                    EnemyUtil::FaceGhostToTarget(enemy, dt, false, at + (at - targetWalkpoint));
                    enemy->RequestMoveBackwards(dt, targetWalkpoint);
                }
                else
                {
                    EnemyUtil::FaceGhostToTarget(enemy, dt, false, targetWalkpoint);
                    enemy->RequestMove(dt, targetWalkpoint);
                }
            }
            else
                FacePlayerAndStand(dt);
        }
        else
        {
            state = INSIDE;
            SetNewStrafePoint();
            // Having backed off, the enemy spends the strafe time in the band before it asks to
            // advance.
            timer = strafeTime;
        }
        break;
    case INSIDE:
        if (doStrafe)
            UpdateSideStrafe(dt);
        else
            FacePlayerAndStand(dt);
        if (distanceSqr < minimumSupposedDistance * minimumSupposedDistance)
        {
            state = INNER;
            // Zero does not pass the check below in this update, but the next one makes it
            // negative, so an enemy pressed too closely soon asks to advance instead of waiting
            // out its pause.
            timer = 0.0f;
        }
        else if (distanceSqr > maximumSupposedDistance * maximumSupposedDistance)
            state = OUTER;
        break;
    case OUTER:
        if (distanceSqr > middle * middle)
        {
            EnemyUtil::FaceGhostToTarget(enemy, dt, false, targetWalkpoint);
            enemy->RequestMove(dt, targetWalkpoint);
        }
        else
        {
            state = INSIDE;
            SetNewStrafePoint();
        }
        break;
    case STRAFING:
    case DODGE: break;
    }
    // The timer stays negative until something refills it, so the request is repeated on each
    // update while this state lasts.
    if (timer < 0.0f)
    {
        if (type == EnemyHoldDistanceSwitchInfo::TYPE_WAITING_ZONE)
            enemy->CheckAdvanceToAttackZone();
        else
            enemy->CheckAdvanceToHitZone();
    }
    return true;
}

void EnemyHoldDistanceState::UpdateSideStrafe(float dt)
{
    const Vector3 toPoint = targetWalkpoint - enemy->GetPosition();
    if (toPoint.DotProduct(toPoint) < 1.0f)
        SetNewStrafePoint();
    enemy->RequestMove(dt, targetWalkpoint);
}

bool EnemyHoldDistanceState::LegalDirection(const Vector3& from, const Vector3& direction) const
{
    RaycastResult blocked;
    // The ray is as long as the direction vector. Update passes a unit vector, so it looks one
    // unit ahead, and against static collision only.
    return !Physics::Instance().FindFirstIntersection(from, from + direction, blocked,
                                                      Physics::COLLISION_FILTER_STATIC);
}

void EnemyRetreatState::Init(StateSwitchParameters)
{
    // Stays false when the enemy has no walk areas, and Update then fades it out where it stands.
    portalsFound = false;
    if (EnemyWalkAreas* areas = enemy->GetEnemyWalkAreas())
    {
        retreatHelper = nullptr;
        float distanceSqr = 0.0f;
        portalsFound = EnemyHelper::GetNearestHelperInWalkArea(areas, enemy->GetPosition(), retreatHelper,
                                                               distanceSqr, retreatPosition, EnemyHelper::TYPE_PORTAL);
    }
}

bool EnemyRetreatState::Update(float dt)
{
    if (!portalsFound)
        enemy->FadeOut(true, false, true);
    else
    {
        // One that cannot walk would never reach the portal: it leaves where it stands.
        const bool walks = enemy->RequestMove(dt, retreatPosition);
        if (!walks || retreatHelper == nullptr || retreatHelper->IsInside(enemy->GetPosition()))
            enemy->FadeOut(true, false, true);
    }
    // The base update runs last, after the move or the fade has been requested.
    return EnemyBaseState::Update(dt);
}
