/*
 * Fires a whole fan of pellets for one charge and then flies each on its own. LaunchAttack gathers
 * the level triangles ahead once, turns the aim at random for each pellet, looks up that pellet's
 * wall among the gathered triangles and puts direction and wall into the shot pool of the base
 * class. UpdateShot later moves one stored shot through the base class's step and answers how that
 * step ended with particles and sound.
 */
#include "Game/Player/Weapon/Shotgun.h"

#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"
#include "Library/Math/Ray.h"

namespace
{

// A pellet bounces off in any direction within half a radian.
RangedWeapon::Deflection PelletDeflection()
{
    const float r1 = Random::Unit();
    const float r2 = Random::Unit();
    return {r1 - 0.5f, r2 - 0.5f};
}

// Uniform in -half..half.
float Spread(float half)
{
    // With a draw from 0 to 1, 0 gives -half, 0.5 gives 0 and 1 gives half.
    return (2.0f * Random::Unit() - 1.0f) * half;
}

} // namespace

Shotgun::Shotgun() : RangedWeapon(MODEL_FILE, "Shotgun", UPGRADE_TEXTURE)
{
    glowEffect = MultiParticleSystemEffects::EFFECT_SHOTGUN;
    glowEffectIndex = 4;
    // The 22 slots take three full volleys of the default 7 pellets, 21 in all, with one slot to
    // spare.
    AllocateShots(SHOT_POOL);
}

void Shotgun::Serialize(Serializer* serializer, const char*)
{
    serializer->Section("Shotgun", "Unknown");
    RangedWeapon::Serialize(serializer, "Unknown");
    serializer->Update("SpreadAngle", &spreadAngle);
    serializer->Update("Projectile count", &numProjectiles);
    serializer->SectionEnd();
    // Reading swaps the pool for empty shots, so pellets in flight at that moment are gone;
    // writing leaves them alone.
    if (serializer->IsReading())
        AllocateShots(SHOT_POOL);
}

void Shotgun::RenderShots(Technique* technique)
{
    RenderFlyingShots(technique);
}

bool Shotgun::LaunchAttack(bool, const Vector3& start, const Vector3& direction, GhostEntity* target)
{
    if (!CanLaunchAttack())
        return false;
    // The charge and the cooldown are paid once per volley, however many pellets follow.
    StartShot(target);
    PlaySoundFar(SOUND_SHOOT_SHOTGUN);
    StartControlSound();
    ShowMuzzleFlash(direction);
    EmitBurst(MultiParticleSystemEffects::EFFECT_SHOTGUN, 3, start);

    // With the default 15 degrees, a range of 10 and a level aim, the two far corners lie about
    // 9.7 ahead and 2.6 to either side. One is lifted by 1 and the other lowered by 1.5, which
    // gives the box height even when the aim is flat.
    const Vector3 left = Quaternion(Vector3::Y_AXIS, spreadAngle) * direction * range + Vector3(0.0f, 1.0f, 0.0f);
    const Vector3 right = Quaternion(Vector3::Y_AXIS, -spreadAngle) * direction * range - Vector3(0.0f, 1.5f, 0.0f);
    // Cleared even without an active level, or the pellets would meet the walls of the last
    // volley. The storage is kept for the next one.
    volleyTriangles.ClearStoredTriangles(false);
    if (Level* level = World::Instance().activeLevel)
        level->GetTrianglesInAABB(AABB(start, start + left, start + right), volleyTriangles);

    for (int i = 0; i < numProjectiles; ++i)
    {
        // The turn about Y comes first and the turn about Z, with half the spread, second: at 15
        // degrees the latter stays within 7.5.
        const float aboutY = Spread(spreadAngle);
        const float aboutZ = Spread(spreadAngle * 0.5f);
        Vector3 pellet = Quaternion(Vector3::Z_AXIS, aboutZ) * (Quaternion(Vector3::Y_AXIS, aboutY) * direction);
        pellet.Normalize();
        Vector3 point;
        const bool wall = volleyTriangles.RayIntersection(Ray(start, pellet, range, false), &point);
        entityHit = false;
        // A full pool drops the rest of the volley.
        if (!StoreShot(start, pellet, wall, point))
            break;
    }
    // Also reached when a full pool has cut the volley short, as the charge is spent by then.
    return true;
}

void Shotgun::Reset()
{
    // The base state goes first, then the pellets still flying, then the ghost that was aimed at,
    // so nothing of the old fight carries over.
    RangedWeapon::Reset();
    EndAllShots();
    shotAtEntity = nullptr;
}

void Shotgun::UpdateShot(Shot& shot, float dt, GhostEntity*)
{
    const ShotStep step = StepFlyingShot(shot, dt, PelletDeflection);
    // Runs after the step, so the trail is laid at the shot's new place, on its last step too.
    // What the call returns becomes the shot's timer for the next frame.
    shot.particlesTimer = MultiParticleSystemEffects::Instance().EmitSingleEffectWithDeltaTime(
        MultiParticleSystemEffects::EFFECT_SHOTGUN, 0, shot.position, shot.particlesTimer + dt, nullptr);
    if (step == SHOT_HIT)
    {
        EmitBurst(MultiParticleSystemEffects::EFFECT_SHOTGUN, 1, shot.position);
        EmitBurst(MultiParticleSystemEffects::EFFECT_SHOTGUN, 2, shot.position);
        StopControlSound();
        PlaySoundAt(SOUND_SHOOT_HIT, shot.position);
    }
    else if (step == SHOT_OUT_OF_RANGE)
    {
        StopControlSound();
    }
}
