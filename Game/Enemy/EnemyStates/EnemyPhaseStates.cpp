/*
 * Holds two attacking moves that place things by hand: a zigzag rush and a grab with an energy
 * beam. The rush plans four points on entry and then slides the enemy from one to the next,
 * setting its position on each update. The grab runs through prepare, launch, pull and return,
 * driven by one timer that the steps refill or set to zero to pass control on. Both switch the
 * model's own motion off in Init and must switch it on again in Exit. The beam is shared through
 * the sensing effect and may be absent, so it is tested before use.
 */
#include "Game/Enemy/EnemyStates/EnemyPhaseStates.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyAccount.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyRangedWeapon.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/GameElements/EnemyWalkAreas.h"
#include "Library/Math/Ray.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/EnergyTransfer.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
using A = EnemyAnimationController;

Vector3 PhasePlayerPosition()
{
    const Player* player = Player::singletonPointer;
    return player != nullptr ? player->GetPosition() : Vector3::ZERO;
}

void SetMotionBlur(float value, float seconds)
{
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetMotionBlurIntensity(value, seconds);
}

void SetRootMotion(Enemy* enemy, bool on)
{
    if (GrannyModel* body = enemy->GetModel())
        body->EnableVda(on);
}

float UniformBetween(float low, float high)
{
    return low + (high - low) * Random::Unit();
}

// Ground search heights of the destination and of each step.
constexpr float DESTINATION_SEARCH_UP = 2.0f;
constexpr float STEP_SEARCH_UP = 0.5f;
// The sight line that tests a destination runs from this high over the
// player to this high over the candidate.
constexpr float PLAYER_EYE = 2.5f;
constexpr float CANDIDATE_EYE = 1.5f;
constexpr float CLIMBER1_PHASE_SPEED = 4.0f;
constexpr float PHASE_SPEED = 5.0f;
constexpr float PHASE_SOUND_FADE = 0.5f;
} // namespace

// ---- Phase ------------------------------------------------------------------------------------------

void EnemyPhaseState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    movementType = MOVE_TO_PLAYER;
    targetDistance = 2.5f;
    zagTimer = 0.0f;
    zagTime = 1.0f;
    if (const auto* info = dynamic_cast<const EnemyPhaseSwitchInfo*>(parameters.info))
    {
        movementType = info->type;
        targetDistance = info->targetDistance;
    }
    CalculateZagPositions();
    // Point 0 is where the enemy stands, so the walk begins with point 1.
    currentZagPosition = 1;
    SetMotionBlur(MOTION_BLUR, MOTION_BLUR_IN_TIME);
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySound(SOUND_PHASE, false, 1.0f);
    SetRootMotion(enemy, false);
}

// Fills the start, two points between and the destination. The destination is drawn at
// targetDistance from the player, within a limited angle around the enemy's side of him, so the
// rush ends roughly where it came from.
void EnemyPhaseState::CalculateZagPositions()
{
    const Vector3 e = enemy->GetPosition();
    const Vector3 p = PhasePlayerPosition();
    const Vector3 d = EnemyUtil::UnitOrFacing(e - p, enemy);
    zagPositions[0] = e;

    Vector3 t = p + d * targetDistance;
    // Tries several bearings and stops at the first with ground and a free sight line from the
    // player. If none is accepted, the last candidate stands, wherever it was cut short.
    for (int attempt = 0; attempt < DESTINATION_ATTEMPTS; ++attempt)
    {
        const float a = UniformBetween(-DESTINATION_HALF_ANGLE, DESTINATION_HALF_ANGLE) * Math::DEG_TO_RAD;
        t = p + Quaternion(Vector3::Y_AXIS, a).Rotate(d) * targetDistance;
        float ground = 0.0f;
        if (!EnemyUtil::GetGroundHeight(t, ground, DESTINATION_SEARCH_UP, enemy))
            continue;
        t.y = ground;
        RaycastResult blocked;
        const bool accepted = !Physics::Instance().FindFirstIntersection(
            p + Vector3(0.0f, PLAYER_EYE, 0.0f), t + Vector3(0.0f, CANDIDATE_EYE, 0.0f), blocked,
            Physics::COLLISION_FILTER_STATIC);
        // A blocked candidate is pulled back to the obstacle and kept as a fallback while further
        // bearings are tried.
        if (!accepted)
            t = blocked.collisionPoint;
        Vector3 border;
        // Even an accepted point can be moved to the border of the walk area. The length test
        // keeps a ray without direction from being built when the point coincides with the player.
        if (const EnemyWalkAreas* areas = enemy->GetEnemyWalkAreas();
            areas != nullptr && (t - p).Length() > 0.0f &&
            areas->IsInside(Ray(p, t - p, (t - p).Length(), true), border) && (border - t).Length() < targetDistance)
            t = border;
        if (accepted)
            break;
    }
    zagPositions[3] = t;

    const float d0 = (p - e).Length();
    // Decides for both middle points at once: either each draws its own sideways offset from the
    // range, or both sit one unit to the other side of the line.
    const bool wide = Random::Unit() < 0.5f;
    const Vector3 side(d.z, d.y, -d.x);
    for (int i = 1; i <= 2; ++i)
    {
        const float s = wide ? UniformBetween(minSidePhaseDistance, maxSidePhaseDistance) : -1.0f;
        // Blends the starting distance into the target distance by quarters. From 10 to 2, the
        // first point lies 8 from the player and the second 6.
        const float r = (static_cast<float>(4 - i) / 4.0f) * d0 + (static_cast<float>(i) / 4.0f) * targetDistance;
        zagPositions[i] = p + d * r + side * s;
    }
}

bool EnemyPhaseState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    Vector3 toPoint = zagPositions[currentZagPosition] - enemy->GetPosition();
    // Arrival is judged on the flat, so a height difference on slopes cannot keep the enemy from
    // reaching a point.
    toPoint.y = 0.0f;
    if (toPoint.Length() < ARRIVAL_DISTANCE)
    {
        if (currentZagPosition < 3)
        {
            ++currentZagPosition;
            // Restarting the timer makes the enemy pick up speed anew on each leg.
            zagTimer = 0.0f;
        }
        else if (!enemy->CheckStartAttack())
            enemy->CheckStartMove();
    }
    zagTimer += dt;
    phaseSpeed = enemy->GetType() == EnemySettings::ENEMY_CLIMBER1 ? CLIMBER1_PHASE_SPEED : PHASE_SPEED;
    // Rises in a straight line, so halfway through the ease-in a phase speed of 5 gives 2.5. An
    // ease-in time of zero goes straight to full speed without dividing by it.
    currentSpeed = zagTimer < easeInTime ? phaseSpeed * zagTimer / easeInTime : phaseSpeed;
    const Vector3 way = zagPositions[currentZagPosition] - enemy->GetPosition();
    const float length = way.Length();
    // Guards the division below when the enemy stands exactly on the point.
    if (length > 0.0f)
    {
        Vector3 at = enemy->GetPosition() + way * (currentSpeed * dt / length);
        float ground = 0.0f;
        // Without ground within the search height, the step keeps the height of the straight line
        // to the point.
        if (EnemyUtil::GetGroundHeight(at, ground, STEP_SEARCH_UP, enemy))
            at.y = ground;
        enemy->SetPosition(at);
    }
    // The enemy faces the player throughout, so any movement other than towards him is shown as
    // walking backwards.
    enemy->RequestAnimation(movementType == MOVE_TO_PLAYER ? A::ANIM_WALK : A::ANIM_WALK_BACKWARDS, false);
    EnemyUtil::FaceGhostToTarget(enemy, dt, false, PhasePlayerPosition());
    return true;
}

void EnemyPhaseState::Exit(StateSwitchParameters parameters)
{
    SetRootMotion(enemy, true);
    if (enemy->soundController != nullptr)
        enemy->soundController->StopSound(SOUND_PHASE, PHASE_SOUND_FADE);
    SetMotionBlur(0.0f, MOTION_BLUR_OUT_TIME);
    EnemyBaseState::Exit(parameters);
}

// ---- Grabber ----------------------------------------------------------------------------------------

EnergyTransfer* EnemyGrabberState::Beam()
{
    // Fetched on each use instead of being stored, since the effect owns the beam. Callers must
    // expect null.
    return VisualFxSensing::Instance().enemyEnergyTransfer;
}

bool EnemyGrabberState::CheckCanStart()
{
    if (!enabled || !enemy->playerVisible)
        return false;
    // No grab starts while another active enemy is in an attack state.
    for (const Enemy* other : EnemyManager::Instance().activeEnemies)
        if (other != enemy && other->stateMachine->IsInAttackState())
            return false;
    const float d2 = enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR);
    // Both limits are exclusive. Comparing squares matches the stored squared distance and saves a
    // root.
    return minimumRange * minimumRange < d2 && d2 < maximumRange * maximumRange;
}

void EnemyGrabberState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    EnemyClassParameters* tuning = EnemySettings::Instance().GetClassParameters(enemy);
    subState = SUBSTATE_PREPARE;
    timer = tuning->GetFloat(PARAM_GRABBER_ATTACK_PREPARETIME);
    enemy->RequestAnimation(A::ANIM_GRABBER_PREPARE, false);
    handBone = enemy->FindHandBone();
    enemy->physicalTime += 0.2f;
    SetRootMotion(enemy, false);
    // A figure without the hand shoots from where it is sensed, never from the origin.
    handPosition = enemy->GetBonePositionOrCentre(handBone);
    // The shot starts in the hand, so the beam has no length at first.
    shotPosition = handPosition;
    if (EnergyTransfer* beam = Beam())
    {
        beam->StartRipping(shotPosition, handPosition);
        beam->SetTension(0.0f, 0.2f);
        beam->doDamage = enemy->GetType() == EnemySettings::ENEMY_CLIMBER2;
    }
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySoundWithoutControl(SOUND_GRAB, enemy->GetPosition(), 1.0f, false);
}

// Fixes the aim once, at a point one unit above the player's position, so he can step out of the
// line. The level is also tested once, over the full range, and Fly only checks how near the shot
// has come to that hit.
void EnemyGrabberState::Launch()
{
    enemy->RequestAnimation(A::ANIM_GRABBER_LAUNCH, false);
    timer = WAIT_TIME;
    hitSuccesful = false;
    shotPosition = handPosition;
    shotDirection = EnemyUtil::UnitOrFacing(PhasePlayerPosition() + Vector3(0.0f, 1.0f, 0.0f) - handPosition, enemy);
    shotDistance = 0.0f;
    shotHitLevel = EnemyRangedWeapon::TestLevelHit(shotPosition, shotPosition + shotDirection * shotRange,
                                                   levelIntersection);
}

void EnemyGrabberState::Fly(float dt)
{
    // Refilled on each update so that the flight does not run out by itself; a hit, a parry, the
    // level or the range ends it by writing zero.
    timer = WAIT_TIME;
    shotDistance += shotSpeed * dt;
    const Vector3 next = shotPosition + shotDirection * (shotSpeed * dt);
    Player* player = Player::singletonPointer;
    // Tests the whole stretch flown in this update, not just its end, so a fast shot cannot jump
    // over the player. At speed 20 and 0.05 seconds that is one unit.
    if (player != nullptr && player->characterController != nullptr &&
        EnemyRangedWeapon::SegmentMeetsCapsule(shotPosition, next, player->characterController->GetCharacterCapsule()))
    {
        const Vector3 toEnemy = EnemyUtil::UnitOrFacing(enemy->GetPosition() - player->GetPosition(), enemy);
        // A parry needs the player in his melee state and facing the enemy within 90 degrees.
        // hitSuccesful then stays false and the next update goes straight to the return.
        const bool parried = player->GetDirection().DotProduct(toEnemy) > 0.0f && player->stateMachine != nullptr &&
                             player->stateMachine->currentState == PlayerStateMachine::STATE_MELEE;
        timer = 0.0f;
        if (parried)
            EnemyAccount::Parried(*enemy, "grab");
        else
        {
            hitSuccesful = true;
            shotPosition = player->GetPosition() + Vector3(0.0f, 1.0f, 0.0f);
        }
    }
    else
    {
        if (shotHitLevel &&
            (levelIntersection - shotPosition).SquaredLength() < EnemyRangedWeapon::LEVEL_HIT_SQR_DISTANCE)
            timer = 0.0f;
        if (shotDistance > shotRange)
            timer = 0.0f;
        shotPosition = next;
    }
    // Tension grows with the distance flown, to 0.4 at half range and 0.8 at the end.
    if (EnergyTransfer* beam = Beam())
        beam->SetTension(0.8f * shotDistance / shotRange, 0.1f);
}

bool EnemyGrabberState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    handPosition = enemy->GetBonePositionOrCentre(handBone);
    timer -= dt;
    enemy->physicalTime += dt;
    EnergyTransfer* beam = Beam();
    // Picks the next step when the timer has run out. The switch below then runs that step in the
    // same update, so a launch flies at once.
    if (timer <= 0.0f)
    {
        if (subState == SUBSTATE_PREPARE)
        {
            subState = SUBSTATE_LAUNCH;
            Launch();
        }
        else if (subState == SUBSTATE_LAUNCH && hitSuccesful)
        {
            // The damage is dealt here, once, on entering the pull, and not when the shot touches
            // the player.
            subState = SUBSTATE_PULL;
            timer = pullTime;
            StartAnimationWithTimeScale(A::ANIM_GRABBER_PULL, pullTime);
            const unsigned active = EnemyManager::Instance().GetActiveEnemyCount();
            float damage = EnemySettings::Instance().GetClassParameters(enemy)->GetFloat(PARAM_GRABBER_ATTACK_DAMAGE);
            damage *= active == 2 ? DAMAGE_WITH_TWO : active > 2 ? DAMAGE_WITH_MORE : 1.0f;
            if (Player* player = Player::singletonPointer)
            {
                // Read before the hit, so the account can record life before and after.
                const float lifeBefore = player->currentLife;
                player->HitPlayer(Player::HITTYPE_GRABBER_PULLED, shotDirection * -1.0f, damage);
                EnemyAccount::HitDealt(*enemy, "grabber pull", damage, lifeBefore, player->currentLife);
            }
            if (enemy->soundController != nullptr)
                enemy->soundController->PlaySoundWithoutControl(SOUND_GRAB, enemy->GetPosition(), 1.0f, false);
        }
        else if (subState == SUBSTATE_LAUNCH || subState == SUBSTATE_PULL)
        {
            // Both a missed shot and a finished pull end up here.
            subState = SUBSTATE_RETURN;
            timer = returnTime;
            if (beam != nullptr)
            {
                beam->Relax(0.1f);
                beam->SetTension(0.0f, 0.1f);
            }
            StartAnimationWithTimeScale(A::ANIM_GRABBER_RETURN, returnTime);
        }
        else
            enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_GRABBER, false);
    }
    switch (subState)
    {
    case SUBSTATE_PREPARE:
        targetPosition = PhasePlayerPosition() + Vector3(0.0f, 1.3f, 0.0f);
        // Four times the frame time is passed on to quicken the turn while the enemy takes aim.
        EnemyUtil::FaceGhostToTarget(enemy, 4.0f * dt, false, targetPosition);
        shotPosition = handPosition + enemy->GetRotation().Rotate(Vector3::Z_AXIS) * 0.3f;
        break;
    case SUBSTATE_LAUNCH: Fly(dt); break;
    case SUBSTATE_PULL:
        if (beam != nullptr)
            beam->SetTension(1.0f, 0.2f);
        // Ties the end of the beam to the player, so it follows him as he moves.
        shotPosition = PhasePlayerPosition() + Vector3(0.0f, 1.0f, 0.0f);
        break;
    default:
    {
        const Vector3 back = handPosition - shotPosition;
        const float length = back.Length();
        const float step = RETURN_SPEED * dt;
        // Moves back by at most one step and lands exactly on the hand when closer, so it cannot
        // overshoot. With 2 units left and a step of 0.5 it covers a quarter of the way. The
        // comparison also rules out dividing by zero.
        shotPosition = length > step ? shotPosition + back * (step / length) : handPosition;
        // Keeps the timer from ending the return; the shot's arrival at the hand does that.
        timer = WAIT_TIME;
        if ((handPosition - shotPosition).SquaredLength() < RETURN_ARRIVAL_SQR)
            enemy->CheckStartMove();
        break;
    }
    }
    // The sensing view, which owns the beam, steps it once a frame.
    if (beam != nullptr)
        beam->SetPositions(shotPosition, handPosition + shotDirection * 0.01f);
    return true;
}

void EnemyGrabberState::Exit(StateSwitchParameters parameters)
{
    SetRootMotion(enemy, true);
    // Runs on any exit, so a grab broken off halfway does not leave the shared beam active.
    if (EnergyTransfer* beam = Beam())
        beam->StopRipping();
    EnemyBaseState::Exit(parameters);
}
