/*
 * Drives a charged shot, a rush at the player and a sideways dodge. Start checks read timers that
 * UpdateCheckStartCondition advances, Init sets up one run, and Exit undoes what must not outlast
 * the state. Shot and rush step through sub-states on a countdown: at zero the next sub-state
 * begins, and the last one asks the enemy what follows. Waits without a fixed length get a very
 * long countdown, which Update cuts to zero once the awaited condition holds, so the change comes
 * on the next Update.
 */
#include "Game/Enemy/EnemyStates/EnemyMonkAttackStates.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyAccount.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/EnemyParameters.h"
#include "Game/Enemy/EnemyRangedWeapon.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Game/Player/PlayerStateMachine.h"
#include "Game/Player/States/PlayerBaseState.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Collision/CollisionUtil.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Vector2.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
EnemyClassParameters* MonkTuningOf(const Enemy* enemy)
{
    return EnemySettings::Instance().GetClassParameters(enemy);
}

// With no player this yields the world origin, so callers can aim or turn without a null check of
// their own.
Vector3 MonkPlayerPosition()
{
    const Player* player = Player::singletonPointer;
    return player != nullptr ? player->GetPosition() : Vector3::ZERO;
}

void PlayAtMonk(Enemy* enemy, int sound)
{
    if (enemy->soundController != nullptr)
        enemy->soundController->PlaySoundWithoutControl(sound, enemy->GetPosition(), 1.0f, false);
}

void StopMonkSound(Enemy* enemy, int sound)
{
    // Loops stop with this fade.
    constexpr float FADE = 0.5f;
    if (enemy->soundController != nullptr)
        enemy->soundController->StopSound(sound, FADE);
}

} // namespace

// ---- The shared start rule ----------------------------------------------------------------------

void EnemyRangedAttackBaseState::UpdateCheckStartCondition(float dt)
{
    // A single update out of sight drops the count to zero, so short glimpses never add up.
    visibleTimer = enemy->playerVisible ? visibleTimer + dt : 0.0f;
}

float EnemyRangedAttackBaseState::PlayerDistanceSqr() const
{
    // The parameter holds the distance squared. Compare it with squared ranges, or take the root
    // first as the rush does.
    return enemy->parameters->GetFloat(ENEMY_PARAM_PLAYER_DISTANCE_SQR);
}

bool EnemyRangedAttackBaseState::AttackMayStart(float minimum, float maximum) const
{
    if (!enabled || visibleTimer < MIN_VISIBLE_TIME)
        return false;
    // The roll is made anew on each call. About nine times in ten the loop runs, and one other
    // active enemy in an attack state is enough to refuse. Otherwise the others are ignored.
    if (Random::Unit() > PASS_WHILE_OTHERS_ATTACK)
        for (const Enemy* other : EnemyManager::Instance().activeEnemies)
            if (other != enemy && other->stateMachine->IsInAttackState())
                return false;
    const float d2 = PlayerDistanceSqr();
    // Both limits are exclusive and squared to match d2. With the shot's ranges of 4 and 20, d2
    // must lie between 16 and 400, so a player 10 away (100) passes.
    return minimum * minimum < d2 && d2 < maximum * maximum;
}

// ---- Shoot ------------------------------------------------------------------------------------------

EnemyShootState::~EnemyShootState()
{
    DeleteEmitter();
}

// The state owns the emitter through a raw pointer. Nulling it lets Init, Exit and the destructor
// all call this in any order without a double delete.
void EnemyShootState::DeleteEmitter()
{
    delete emitter;
    emitter = nullptr;
}

bool EnemyShootState::CheckCanStart()
{
    // A shot needs a weapon to start, yet the later methods test the pointer again each time they
    // fetch it.
    if (enemy->GetRangedWeapon() == nullptr)
        return false;
    return AttackMayStart(minimumRange, maximumRange);
}

void EnemyShootState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    subState = SUBSTATE_PREPARE;
    const unsigned active = EnemyManager::Instance().GetActiveEnemyCount();
    // More active enemies mean a longer wind-up. A tuned time of 1 second becomes 2 with two
    // active enemies and 3 with more.
    timer = MonkTuningOf(enemy)->GetFloat(PARAM_RANGED_ATTACK_PREPARETIME) * (active == 2 ? 2.0f : active > 2 ? 3.0f : 1.0f);
    // The clip is fitted to the lengthened timer, so it must start after the timer is set.
    StartAnimationWithTimeScale(PrepareAnimation(), timer);
    handBone = enemy->FindHandBone();
    enemy->physicalTime += PHYSICAL_TIME_ON_START;
    if (EnemyRangedWeapon* weapon = enemy->GetRangedWeapon())
        weapon->StartPrepare();
    particles.clear();
    MultiParticleSystemEffects::Instance().GetEffect(particles, MultiParticleSystemEffects::EFFECT_MONK_PREPARE_SHOOT);
    // Init runs for every shot, so an emitter still held must go before the pointer is
    // overwritten, or it would leak.
    DeleteEmitter();
    // Radius and position are placeholders here. UpdateParticles sets the real ones before it
    // emits.
    emitter = VectorEmitterFactory::CreateCircleEmitter(enemy->GetPosition(), 0.0f);
    particlesEmitted = false;
}

void EnemyShootState::UpdateParticles(float dt)
{
    if (subState != SUBSTATE_PREPARE || emitter == nullptr || particles.empty() || particles.front() == nullptr)
        return;
    // The cast relies on Init storing the result of CreateCircleEmitter. Storing another kind of
    // emitter there would make it invalid.
    auto* circle = static_cast<CircleEmitter*>(emitter);
    circle->SetRadius(PARTICLE_RADIUS);
    const Vector3 c = enemy->GetEntityPosition();
    FastParticleSystem* system = particles.front()->GetParticleSystem();
    if (system == nullptr)
        return;
    // The whole system is emitted in one burst per Init. Later calls only steer those particles.
    if (!particlesEmitted)
    {
        circle->SetPosition(c);
        circle->filled = true;
        circle->height = PARTICLE_HEIGHT;
        system->EmitParticles(system->GetNumParticles(), circle);
        particlesEmitted = true;
    }
    if (system->particles == nullptr)
        return;
    for (unsigned i = 0; i < system->GetNumParticles(); ++i)
    {
        FastParticle& p = system->particles[i];
        // Particles whose timer has run out are left alone.
        if (p.timer <= 0.0f)
            continue;
        // The pull grows with the horizontal offset from the enemy's present position, so the
        // cloud follows it. A particle 10 units out on x with dt 0.02 changes its x velocity by 10
        // * -4 * 0.02 = -0.8. Height is untouched.
        p.velocityX += (p.positionX - c.x) * (-PARTICLE_PULL * dt);
        p.velocityZ += (p.positionZ - c.z) * (-PARTICLE_PULL * dt);
    }
}

float EnemyShootState::StartLaunchAnimation()
{
    const float time = MonkTuningOf(enemy)->GetFloat(PARAM_RANGED_ATTACK_LAUNCHTIME);
    if (EnemyAnimationController* animations = enemy->animationController; animations != nullptr && time > 0.0f)
        animations->SetAnimationSpeedForAnimationId(
            EnemyAnimationController::ANIM_SHOOT_LAUNCH,
            animations->GetScaledAnimationDuration(EnemyAnimationController::ANIM_SHOOT_LAUNCH) / time);
    enemy->RequestAnimation(EnemyAnimationController::ANIM_SHOOT_LAUNCH, false);
    return time;
}

bool EnemyShootState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    // Must come before the sub-state switch below, as it works only during the preparation.
    UpdateParticles(dt);
    timer -= dt;
    enemy->physicalTime += dt;
    EnemyRangedWeapon* weapon = enemy->GetRangedWeapon();
    if (timer <= 0.0f)
    {
        switch (subState)
        {
        case SUBSTATE_PREPARE:
        {
            subState = SUBSTATE_LAUNCH;
            timer = StartLaunchAnimation();
            startPosition = enemy->GetEntityPosition();
            // The aim point is refreshed further down, so the weapon receives the one from the
            // previous Update.
            if (weapon != nullptr)
                weapon->Launch(targetPosition);
            break;
        }
        case SUBSTATE_LAUNCH:
            subState = SUBSTATE_CONTROL;
            // This is only an upper bound. The control branch below normally ends the sub-state by
            // zeroing the timer.
            timer = CONTROL_TIME;
            hitSuccesful = false;
            break;
        case SUBSTATE_CONTROL:
            subState = SUBSTATE_HIT;
            timer = hitTime;
            break;
        // Reached once the hit time has run out, and again on each Update until the enemy leaves
        // this state.
        default: enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_SHOOT, true); break;
        }
    }
    if (subState == SUBSTATE_PREPARE || subState == SUBSTATE_LAUNCH)
    {
        // Aim keeps following the player through preparation and launch, then freezes. The control
        // test therefore uses the last point taken during launch, raised by AIM_HEIGHT above the
        // player's position.
        targetPosition = MonkPlayerPosition() + Vector3(0.0f, AIM_HEIGHT, 0.0f);
        if (facingToTargetEnabled)
            EnemyUtil::FaceGhostToTarget(enemy, dt, false, targetPosition);
    }
    else if (subState == SUBSTATE_CONTROL)
    {
        const Player* player = Player::singletonPointer;
        // The test covers the whole line from launch point to frozen aim point, not the shot's
        // current place. A player who steps into that line at any time during control counts as
        // hit.
        if (player != nullptr && player->characterController != nullptr &&
            EnemyRangedWeapon::SegmentMeetsCapsule(startPosition, targetPosition,
                                                   player->characterController->GetCharacterCapsule()))
        {
            timer = 0.0f;
            hitSuccesful = true;
        }
        // A shot that ended leaves nothing to watch.
        else if (weapon == nullptr || weapon->state == EnemyRangedWeapon::WEAPON_IDLE)
            timer = 0.0f;
    }
    return true;
}

// Only a shot still being prepared is interrupted. Once launched, it is left to the weapon even if
// this state ends early.
void EnemyShootState::Exit(StateSwitchParameters parameters)
{
    if (subState == SUBSTATE_PREPARE)
        if (EnemyRangedWeapon* weapon = enemy->GetRangedWeapon())
            weapon->InterruptShot();
    DeleteEmitter();
    EnemyBaseState::Exit(parameters);
}

// ---- Drive-by ---------------------------------------------------------------------------------------

EnemyDrivebyAttackState::EnemyDrivebyAttackState(Enemy* owner, EnemyStateMachine* machine)
    : EnemyRangedAttackBaseState(owner, machine)
{
    // A null owner is tolerated and keeps the default ranges.
    const EnemySettings::EnemyType kind = owner != nullptr ? owner->GetType() : EnemySettings::ENEMY_UNKNOWN;
    if (kind == EnemySettings::ENEMY_WALLBOSS || kind == EnemySettings::ENEMY_WALLBOSS2)
    {
        // Wall bosses may begin the rush from farther away, 15 instead of 10.
        maximumRange = 15.0f;
        necessaryDriveDistance = 12.0f;
    }
}

// Half a cosine wave lifts the speed smoothly from 0 to the top. At t = 1/3 the cosine is 0 and
// the speed 1; at t = 2/3 it is -1 and the speed 2, which meets the constant part without a jump.
float EnemyDrivebyAttackState::DriveSpeed(float t)
{
    if (t < DRIVE_EASE_TIME)
        return DRIVE_TOP_SPEED * 0.5f * (1.0f - std::cos(1.5f * Math::PI * t));
    return DRIVE_TOP_SPEED;
}

bool EnemyDrivebyAttackState::CheckCanStart()
{
    return AttackMayStart(minimumRange, maximumRange);
}

void EnemyDrivebyAttackState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    subState = SUBSTATE_PREPARE;
    const unsigned active = EnemyManager::Instance().GetActiveEnemyCount();
    // The wind-up stretches less than the shot's: a tuned 1 second becomes 1.3 with two active
    // enemies and 1.7 with more.
    timer = MonkTuningOf(enemy)->GetFloat(PARAM_DRIVEBY_PREPARETIME) * (active == 2 ? 1.3f : active > 2 ? 1.7f : 1.0f);
    StartAnimationWithTimeScale(EnemyAnimationController::ANIM_DRIVEBY_PREPARE, timer);
    enemy->physicalTime += EnemyShootState::PHYSICAL_TIME_ON_START;
    playerHit = false;
    flyDirection = Vector3::Z_AXIS;
    PlayAtMonk(enemy, SOUND_START);
    // Exit sends the matching end event, so listeners see a pair even when the rush is cut short.
    enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_SWEEP_ATTACK_STARTED));
}

bool EnemyDrivebyAttackState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    using A = EnemyAnimationController;
    timer -= dt;
    enemy->physicalTime += dt;
    EnemyAnimationController* animations = enemy->animationController;
    if (timer <= 0.0f)
    {
        switch (subState)
        {
        case SUBSTATE_PREPARE:
            subState = SUBSTATE_DRIVE;
            timer = DRIVE_TIME;
            // The length is fixed once, as the rush begins. A player 8 away with a drive-over
            // distance of 4 gives 12, and later movement by the player does not change it.
            necessaryDriveDistance = std::sqrt(PlayerDistanceSqr()) +
                                     MonkTuningOf(enemy)->GetFloat(PARAM_DRIVEBY_DRIVE_OVER_TARGET_DISTANCE);
            startDrivePosition = enemy->GetPosition();
            enemy->RequestAnimation(A::ANIM_DRIVEBY_DRIVE, false);
            if (enemy->soundController != nullptr)
                enemy->soundController->PlaySound(SOUND_DRIVE, false, 1.0f);
            break;
        case SUBSTATE_DRIVE:
            subState = SUBSTATE_FINISH;
            StopMonkSound(enemy, SOUND_DRIVE);
            // Zero makes the finish sub-state hand over on the next Update.
            timer = 0.0f;
            driveTimer = 0.0f;
            if (animations != nullptr && animations->HasAnimation(A::ANIM_DRIVEBY_FINISH))
                StartAnimationWithTimeScale(A::ANIM_TURN_180, animations->GetScaledAnimationDuration(A::ANIM_DRIVEBY_FINISH));
            break;
        default: enemy->CheckAfterAttackAction(EnemyStateMachine::STATE_DRIVEBY, playerHit); break;
        }
    }
    if (subState == SUBSTATE_PREPARE)
    {
        // Scaling dt by the turn rate makes the enemy turn as if five times as much time had
        // passed.
        EnemyUtil::FaceGhostToTarget(enemy, PREPARE_TURN_RATE * dt, false, MonkPlayerPosition());
        // Taken only while preparing, so the direction handed to HitPlayer stays the one faced
        // when the rush began.
        flyDirection = enemy->GetRotation().Rotate(Vector3::Z_AXIS);
    }
    else if (subState == SUBSTATE_DRIVE)
    {
        driveTimer += dt;
        // This method never writes the enemy's position. It sets the clip's speed and measures
        // below how far the enemy has come.
        if (animations != nullptr)
            animations->SetAnimationSpeedForAnimationId(A::ANIM_DRIVEBY_DRIVE, DriveSpeed(driveTimer));
        Player* player = Player::singletonPointer;
        // The flag limits each rush to one hit, though the enemy may stay close for many updates.
        if (!playerHit && player != nullptr)
        {
            Vector3 h = player->GetPosition() - enemy->GetPosition();
            h.y = 0.0f;
            const float range = MonkTuningOf(enemy)->GetFloat(PARAM_DRIVEBY_HIT_RANGE);
            if (h.Length() < range * range)
            {
                playerHit = true;
                const float damage = MonkTuningOf(enemy)->GetFloat(PARAM_DRIVEBY_DAMAGE);
                // Life must be read before HitPlayer, since the account takes the values from
                // before and after the hit.
                const float lifeBefore = player->currentLife;
                player->HitPlayer(Player::HITTYPE_MONK_DRIVEBY, flyDirection, damage);
                EnemyAccount::HitDealt(*enemy, "driveby", damage, lifeBefore, player->currentLife);
                PlayAtMonk(enemy, SOUND_HIT);
            }
        }
        const Vector3 driven = enemy->GetPosition() - startDrivePosition;
        // Distance ends the rush, not time. The timer is refilled on every Update until the enemy
        // is farther from its start than required, then zeroed so the next Update moves to the
        // finish.
        timer = driven.SquaredLength() > necessaryDriveDistance * necessaryDriveDistance ? 0.0f : DRIVE_TIME;
    }
    return true;
}

void EnemyDrivebyAttackState::Exit(StateSwitchParameters parameters)
{
    enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_SWEEP_ATTACK_ENDED));
    // Update stops this loop when the drive ends normally. Stopping it here too covers an exit in
    // mid-drive.
    StopMonkSound(enemy, SOUND_DRIVE);
    EnemyBaseState::Exit(parameters);
}

// ---- Dodge ------------------------------------------------------------------------------------------

void EnemyDodgeAimState::UpdateCheckStartCondition(float dt)
{
    const Player* player = Player::singletonPointer;
    // Lowering the aim clears the count, so aiming time must be gathered in one unbroken stretch.
    if (player == nullptr || player->stateMachine == nullptr ||
        player->stateMachine->currentState != PlayerStateMachine::STATE_AIMING)
    {
        aimedAtTimer = 0.0f;
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    PlayerBaseState::GetCrosshairPosition(x, y);
    // The ray runs through the crosshair and stops after 50 units, so aim from farther off does
    // not count.
    const Ray ray = CollisionUtil::CreatePickingRay(Vector2(x, y), PICKING_RAY_LENGTH);
    if (enemy->SegmentIntersectsEntity(ray.origin, ray.origin + ray.direction * ray.length, nullptr))
        aimedAtTimer += dt;
    else
        aimedAtTimer = 0.0f;
    if (canDodgeAgainTimer > 0.0f)
        canDodgeAgainTimer -= dt;
}

// A true result also uses up the aiming time, so call this only when the dodge will really start.
// Another dodge needs a fresh stretch of aiming as well as an expired wait.
bool EnemyDodgeAimState::CheckCanStart()
{
    if (!enabled || aimedAtTimer <= AIMED_AT_TIME || canDodgeAgainTimer > 0.0f)
        return false;
    aimedAtTimer = 0.0f;
    return true;
}

void EnemyDodgeAimState::Init(StateSwitchParameters parameters)
{
    EnemyBaseState::Init(parameters);
    const float r = Random::Unit();
    timer = 0.0f;
    Vector3 toPlayer = MonkPlayerPosition() - enemy->GetPosition();
    // Dropping the height keeps the side-step level.
    toPlayer.y = 0.0f;
    const Vector3 u = EnemyUtil::UnitOrFacing(toPlayer, enemy);
    // Swapping x and z and negating one turns the direction a quarter circle. For a player along
    // +z, u is (0, 0, 1), giving (1, 0, 0) or (-1, 0, 0) with about even odds.
    dodgeDirection = r > 0.5f ? Vector3(u.z, 0.0f, -u.x) : Vector3(-u.z, 0.0f, u.x);
    // This is the peak speed, not the average. Speed rises and falls as a triangle, which covers
    // half of peak times duration, hence the factor 2: 1 unit in 0.5 seconds needs a peak of 4.
    dodgeDistancePerSecond = 2.0f * dodgeDistance / dodgeTime;
    // With the default of 1.5 the wait falls between 1.5 and 3 seconds, so dodges do not come at a
    // fixed rhythm.
    canDodgeAgainTimer = dodgeWaitDuration * (1.0f + Random::Unit());
    // Exit turns this back on, so the two calls must stay paired.
    if (GrannyModel* body = enemy->GetModel())
        body->EnableVda(false);
    PlayAtMonk(enemy, SOUND_DODGE);
}

bool EnemyDodgeAimState::Update(float dt)
{
    if (!EnemyBaseState::Update(dt))
        return false;
    timer += dt;
    // The rest of the method still runs after this call, so the step below must cope with a timer
    // past dodgeTime.
    if (timer > dodgeTime)
        enemy->CheckStartMove();
    const float h = dodgeTime * 0.5f;
    // The triangle's far side would step back on the frame that hands over.
    const float k = timer < h ? timer / h : std::max(0.0f, 1.0f - (timer - h) / h);
    enemy->SetPosition(enemy->GetPosition() + dodgeDirection * (dodgeDistancePerSecond * dt * k));
    // The enemy keeps turning to the player, while the step direction stays as Init chose it.
    EnemyUtil::FaceGhostToTarget(enemy, dt, false, MonkPlayerPosition());
    return true;
}

void EnemyDodgeAimState::Exit(StateSwitchParameters parameters)
{
    if (GrannyModel* body = enemy->GetModel())
        body->EnableVda(true);
    EnemyBaseState::Exit(parameters);
}
