/*
 * Fires one axe that flies straight, apart from bounces, until it hits something or passes its
 * range. LaunchAttack searches the whole range once for level and props and stores the nearest
 * point with the shot. UpdateShot then lets StepFlyingShot move the shot and test ghosts and
 * hurting objects, and turns the result into effects and sounds. The shots live in the pool kept
 * by RangedWeapon.
 */
#include "Game/Player/Weapon/Gun.h"

#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"

namespace
{

// A bounce spins the shot half a radian or more to one side and tilts it a little.
RangedWeapon::Deflection GunDeflection()
{
    const float r1 = Random::Unit();
    const float r2 = Random::Unit();
    const float r3 = Random::Unit();
    // Draws of 0.4, 0.2 and 0.9 give a spin of -0.54 and a tilt of 0.4.
    const float spin = 0.5f + 0.1f * r1;
    return {r2 < 0.5f ? -spin : spin, r3 - 0.5f};
}

} // namespace

Gun::Gun() : RangedWeapon(MODEL_FILE, "Gun", UPGRADE_TEXTURE)
{
    glowEffect = MultiParticleSystemEffects::EFFECT_GUN;
    glowEffectIndex = 5;
}

void Gun::Serialize(Serializer* serializer, const char*)
{
    serializer->Section("Gun", "Unknown");
    RangedWeapon::Serialize(serializer, "Unknown");
    serializer->SectionEnd();
}

void Gun::RenderShots(Technique* technique)
{
    RenderFlyingShots(technique);
}

bool Gun::LaunchAttack(bool, const Vector3& start, const Vector3& direction, GhostEntity* target)
{
    if (!CanLaunchAttack())
        return false;
    StartShot(target);
    entityHit = false;
    PlaySoundFar(SOUND_SHOOT_ROCKET_LAUNCHER);
    ShowMuzzleFlash(direction);
    EmitBurst(MultiParticleSystemEffects::EFFECT_GUN, 4, start);
    GhostEntity* entity = nullptr;
    Vector3 point;
    // The point counts only when a hit is found, so StoreShot gets that as a flag beside it.
    const HitType kind = TestShotForHit(start, start + direction * range, entity,
                                        HITOBJECT_STATIC_PROPS | HITOBJECT_LEVEL, shotAtEntity, &point);
    StoreShot(start, direction, kind != HITOBJECT_NONE, point);
    return true;
}

void Gun::Reset()
{
    shotAtEntity = nullptr;
    EndAllShots();
}

void Gun::UpdateShot(Shot& shot, float dt, GhostEntity*)
{
    const ShotStep step = StepFlyingShot(shot, dt, GunDeflection);
    shot.particlesTimer = MultiParticleSystemEffects::Instance().EmitSingleEffectWithDeltaTime(
        MultiParticleSystemEffects::EFFECT_GUN, 0, shot.position, shot.particlesTimer + dt, nullptr);
    shot.particlesTimer2 = MultiParticleSystemEffects::Instance().EmitSingleEffectWithDeltaTime(
        MultiParticleSystemEffects::EFFECT_GUN, 1, shot.position, shot.particlesTimer2 + dt, nullptr);
    // The shot has already moved, so the bursts appear at the end of the step rather than at the
    // contact point. A bounce alone returns SHOT_FLYING and shows neither.
    if (step == SHOT_HIT)
    {
        EmitBurst(MultiParticleSystemEffects::EFFECT_GUN, 2, shot.position);
        EmitBurst(MultiParticleSystemEffects::EFFECT_GUN, 3, shot.position);
        PlaySoundAt(SOUND_SHOOT_HIT, shot.position);
    }
    else if (step == SHOT_OUT_OF_RANGE)
    {
        PlaySoundAt(SOUND_SHOOT_PUFF_OUT, shot.position);
    }
}
