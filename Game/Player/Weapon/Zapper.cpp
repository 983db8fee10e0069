/*
 * Fires a beam that is over within one call: LaunchAttack pays the charge, runs a single hit test
 * over the whole range, strews particles along the stretch it found and tells the listeners what
 * was hit. The emitter member carries that stretch from the hit test to the particle bursts. No
 * shot is stored, so there is nothing to move between frames.
 */
#include "Game/Player/Weapon/Zapper.h"

#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"

Vector3 Zapper::LineEmitter::Create()
{
    // One factor scales the whole vector, which keeps the point on the segment: from the origin
    // with dir (10, 0, 0), a draw of 0.3 gives (3, 0, 0).
    return pos + dir * Random::Unit();
}

Zapper::Zapper() : RangedWeapon(MODEL_FILE, "Zapper", UPGRADE_TEXTURE)
{
    glowEffect = MultiParticleSystemEffects::EFFECT_ZAPPER;
    glowEffectIndex = 5;
}

void Zapper::Serialize(Serializer* serializer, const char*)
{
    serializer->Section("Zapper", "Unknown");
    RangedWeapon::Serialize(serializer, "Unknown");
    serializer->SectionEnd();
}

bool Zapper::LaunchAttack(bool, const Vector3& start, const Vector3& direction, GhostEntity* target)
{
    if (!CanLaunchAttack())
        return false;
    StartShot(target);
    entityHit = false;
    PlaySoundFar(SOUND_SHOOT_ZAPPER);
    ShowMuzzleFlash(direction);
    EmitBurst(MultiParticleSystemEffects::EFFECT_ZAPPER, 4, start);
    GhostEntity* entity = nullptr;
    Vector3 point;
    // The flags leave out HITOBJECT_HURT_AND_REFLECT, so the beam does not ask for such objects,
    // and there is no bounce to handle.
    const HitType kind = TestShotForHit(start, start + direction * range, entity,
                                        HITOBJECT_GHOSTENTITY | HITOBJECT_STATIC_PROPS | HITOBJECT_LEVEL,
                                        shotAtEntity, &point);
    emitter.pos = start;
    // This is the full stretch, not a unit vector. The hit point is used only when something was
    // hit; a miss draws the beam to its whole range.
    emitter.dir = kind != HITOBJECT_NONE ? point - start : direction * range;
    EmitBurst(MultiParticleSystemEffects::EFFECT_ZAPPER, 0, Vector3::ZERO, &emitter);
    EmitBurst(MultiParticleSystemEffects::EFFECT_ZAPPER, 1, Vector3::ZERO, &emitter);
    // The listeners have no call of their own for props, so a prop counts as level.
    if (kind == HITOBJECT_GHOSTENTITY)
        ReportUncontrolledHit(entity, point);
    else if (kind == HITOBJECT_LEVEL || kind == HITOBJECT_STATIC_PROPS)
        ReportUncontrolledLevelHit(point);
    if (kind != HITOBJECT_NONE)
    {
        EmitBurst(MultiParticleSystemEffects::EFFECT_ZAPPER, 2, start);
        EmitBurst(MultiParticleSystemEffects::EFFECT_ZAPPER, 3, start);
        PlaySoundAt(SOUND_SHOOT_HIT, point);
    }
    return true;
}

void Zapper::Reset()
{
    RangedWeapon::Reset();
    shotAtEntity = nullptr;
}

void Zapper::ShowGlowEffect(float dt)
{
    RangedWeapon::ShowGlowEffect(dt);
    const Vector3 tip = GetTipPosition();
    // Live particles are pulled to the tip before new ones appear there, so the glow follows the
    // moving weapon. The second timer keeps this system's fraction apart from that of the base
    // glow.
    GatherParticles(MultiParticleSystemEffects::EFFECT_ZAPPER, 6, tip);
    EmitByRate(MultiParticleSystemEffects::EFFECT_ZAPPER, 6, tip, glowEmitterTime2, dt);
}
