/*
 * Drives a single orb through the states preparing, launched and idle. StartPrepare ties the orb
 * to the hand bone, Launch fixes its direction and looks up the wall ahead, and Update then calls
 * UpdateShot each frame until the orb meets the player, the wall or the end of its range.
 * Position, sound and particle flags live in the one shot member, so a second launch reuses it.
 * The owner must outlive the weapon, because even the destructor reaches the sound controller
 * through it.
 */
#include "Game/Enemy/MonkRangedWeapon.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Capsule3d.h"
#include "Library/Math/Distance.h"

namespace
{
// Types other than the first two fall through to the third effect, so a new monk type gets that
// trail unless it is added here.
MultiParticleSystemEffects::Effects TrailOf(EnemySettings::EnemyType type)
{
    if (type == EnemySettings::ENEMY_MONK1)
        return MultiParticleSystemEffects::EFFECT_MONK_SHOOT;
    if (type == EnemySettings::ENEMY_MONK2)
        return MultiParticleSystemEffects::EFFECT_MONK2_SHOOT;
    return MultiParticleSystemEffects::EFFECT_MONK3_SHOOT;
}
} // namespace

MonkRangedWeapon::~MonkRangedWeapon()
{
    shot.addedHitParticles = false;
    shot.addedTrailParticles = false;
    StopFlightSound();
}

void MonkRangedWeapon::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MonkRangedWeapon", name);
    EnemyRangedWeapon::Serialize(serializer, name);
    serializer->SectionEnd();
}

void MonkRangedWeapon::StopFlightSound()
{
    if (enemy != nullptr && enemy->soundController != nullptr)
        enemy->soundController->StopSound(SOUND_FLIGHT, SOUND_FADE_TIME);
}

void MonkRangedWeapon::PlayAtOwner(int sound)
{
    if (enemy != nullptr && enemy->soundController != nullptr)
        enemy->soundController->PlaySoundWithoutControl(sound, enemy->GetPosition(), 1.0f, false);
}

void MonkRangedWeapon::Reset()
{
    // Update emits the hit effect just while addedHitParticles is set, so clearing it drops a
    // burst that is still due.
    shot.addedHitParticles = false;
    shot.addedTrailParticles = false;
    StopFlightSound();
}

void MonkRangedWeapon::StartPrepare()
{
    PlayAtOwner(SOUND_PREPARE);
    // From here until Launch, Update moves the orb with the hand each frame, which gives Launch
    // its starting point.
    state = WEAPON_PREPARING;
}

void MonkRangedWeapon::Update(float dt)
{
    EnemyRangedWeapon::Update(dt);
    if (state == WEAPON_PREPARING)
    {
        // A figure without the hand bone forms the orb where it is sensed, never at the origin.
        const Vector3 hand = enemy->GetBonePositionOrCentre(weaponBoneIdx);
        shot.position = hand + enemy->GetRotation().Rotate(Vector3(0.0f, ABOVE_HAND, BEFORE_HAND));
    }
    else if (state == WEAPON_LAUNCHED)
    {
        // UpdateShot runs during the hold as well, so a hanging orb still hits a player who walks
        // into it.
        if (timerBeforeLettingItFly > 0.0f)
            timerBeforeLettingItFly -= dt;
        UpdateShot(&shot, dt);
    }
    if (shot.hitParticlesTimer > 0.0f)
    {
        shot.hitParticlesTimer -= dt;
        if (shot.hitParticlesTimer <= 0.0f && shot.addedHitParticles)
            hitParticleEmitterTimer = MultiParticleSystemEffects::Instance().EmitSingleEffectWithDeltaTime(
                MultiParticleSystemEffects::EFFECT_MONK_HIT, 0, shot.position, dt, nullptr);
    }
}

void MonkRangedWeapon::Launch(const Vector3& target)
{
    EnemyRangedWeapon::Launch(target);
    shot.levelHitOnEnd = false;
    // The aim is fixed now, from the orb rather than from the monk, and is not corrected later: a
    // player who moves during the hold can leave the line.
    shot.direction = target - shot.position;
    if (shot.direction.SquaredLength() > 0.0f)
        shot.direction.Normalize();
    else
        // Aimed at itself: the orb flies where the monk faces.
        shot.direction = enemy->GetRotation().Rotate(Vector3::Z_AXIS);
    Vector3 wall;
    // The wall is searched for once, over the full range, and its point is stored. UpdateShot then
    // just measures the distance to that point instead of casting a ray every frame.
    if (TestLevelHit(shot.position, shot.position + shot.direction * range, wall))
    {
        shot.levelHitOnEnd = true;
        shot.levelHitPosition = wall;
    }
    shot.active = true;
    shot.distance = 0.0f;
    if (enemy->soundController != nullptr)
    {
        enemy->soundController->PlaySound(SOUND_FLIGHT, false, 1.0f);
        enemy->soundController->SetPosition(SOUND_FLIGHT, shot.position);
    }
    shot.addedTrailParticles = true;
    state = WEAPON_LAUNCHED;
    timerBeforeLettingItFly = HOLD_AFTER_LAUNCH;
}

void MonkRangedWeapon::UpdateShot(Shot* flying, float dt)
{
    if (!flying->active)
        return;
    // While the hold lasts, next equals the current position, so the tests below run on a segment
    // of zero length and the distance does not grow.
    Vector3 next = flying->position;
    if (timerBeforeLettingItFly <= 0.0f)
    {
        // With a shotSpeed of 10 and a dt of 0.02 the step is 0.2 long, and the same 0.2 is added
        // to the distance.
        const Vector3 step = flying->direction * (dt * shotSpeed);
        next = flying->position + step;
        flying->distance += step.Length();
        shotParticleEmitterTimer = MultiParticleSystemEffects::Instance().EmitSingleEffectWithDeltaTime(
            TrailOf(enemy->GetType()), 0, flying->position, shotParticleEmitterTimer + dt, nullptr);
    }
    // The whole segment is tested, not its end, so a fast orb cannot skip over the player between
    // two frames. The player comes before the wall: if one step meets both, the player is hurt.
    Player* player = Player::singletonPointer;
    if (player != nullptr && player->characterController != nullptr &&
        SegmentMeetsCapsule(flying->position, next, player->characterController->GetCharacterCapsule()))
    {
        flying->active = false;
        state = WEAPON_IDLE;
        const float damage =
            EnemySettings::Instance().GetClassParameters(enemy)->GetFloat(PARAM_RANGED_ATTACK_DAMAGE);
        player->HitPlayer(Player::HITTYPE_MONK_RANGED, flying->direction, damage);
        StartHitParticles();
    }
    else if (flying->levelHitOnEnd &&
             Distance::SqrDistance(flying->levelHitPosition, flying->position, next) < LEVEL_HIT_SQR_DISTANCE)
    {
        flying->active = false;
        state = WEAPON_IDLE;
        StartHitParticles();
    }
    else if (flying->distance > range)
    {
        // At the end of its range the orb just goes out: the sound fades and the trail ends, with
        // no impact sound or hit particles.
        flying->active = false;
        state = WEAPON_IDLE;
        StopFlightSound();
        flying->addedTrailParticles = false;
    }
    // An orb that ended in this frame keeps its last position, and that is where the hit effect is
    // later placed.
    if (flying->active)
    {
        flying->position = next;
        if (enemy->soundController != nullptr)
            enemy->soundController->SetPosition(SOUND_FLIGHT, next);
    }
}

void MonkRangedWeapon::StartHitParticles()
{
    // Used for both player and wall impacts. The looping flight sound is stopped before the impact
    // sound plays at the owner, not at the orb.
    shot.addedTrailParticles = false;
    shot.addedHitParticles = true;
    shot.hitParticlesTimer = HIT_PARTICLES_TIME;
    StopFlightSound();
    PlayAtOwner(SOUND_IMPACT);
}

void MonkRangedWeapon::InterruptShot()
{
    EnemyRangedWeapon::InterruptShot();
    // Unlike a hit, an interruption starts no impact effect. Going back to idle stops Update from
    // moving the orb.
    shot.active = false;
    shot.addedTrailParticles = false;
    StopFlightSound();
    state = WEAPON_IDLE;
}
