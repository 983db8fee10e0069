/*
 * Runs a boss's volley through the weapon's states and keeps its particle effects in step.
 * StartPrepare attaches the shots to the prepare element, Update holds them at the hand bone,
 * Launch moves them to the trail element and fixes their paths, and UpdateShot flies each one
 * until EndShot stops it. Update returns the weapon to idle once no shot is active. The particle
 * systems hold the shots as parents, so the added flags record what is attached, and the shots
 * must be detached before they are destroyed.
 */
#include "Game/Enemy/ShadowBossRangedWeapon.h"

#include "Game/Character/CharacterSoundController.h"
#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemySettings.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/Shockwave.h"
#include "Library/Debug/Debug.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/3d/Render3d.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Random.h"
#include "Library/Math/Sphere.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Util/Color.h"

#include <cmath>

namespace
{
// A draw from -1 to 1.
float VolleyScatter()
{
    return 2.0f * (Random::Unit() - 0.5f);
}

// Leaves out height: offsets of 3 in x and 4 in z give 5, however far the hand is above the
// target.
float HorizontalDistance(const Vector3& a, const Vector3& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

ShadowBossRangedWeapon::ShadowBossRangedWeapon(Enemy* owner, Shockwave* ring)
    : EnemyRangedWeapon(owner), shots(NUM_SHOTS), hitShockWave(ring)
{
    shotSpeed = SHOT_SPEED;
    // The shots are emission points of the particle systems: they never move in memory.
    for (unsigned i = 0; i < numShots; ++i)
        shots[i].index = static_cast<int>(i);
}

ShadowBossRangedWeapon::~ShadowBossRangedWeapon()
{
    // The shots vector is destroyed right after this body, so the particle systems must let go of
    // its elements first.
    DetachAllShots();
}

void ShadowBossRangedWeapon::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ShadowBossRangedWeapon", name);
    EnemyRangedWeapon::Serialize(serializer, name);
    // Must come before the pointers are read and the caches cleared below: after that the old
    // elements could not be reached through them, and would keep the shots as parents.
    if (serializer->IsReading())
        DetachAllShots();
    // Read through a local so that a rejected value never touches shotSpeed: 0, -2 or a NaN leaves
    // the speed as it was.
    float readSpeed = shotSpeed;
    serializer->Update("ShotSpeed", &readSpeed);
    // A speed from the data that is no forward speed would stall the volley or poison its arcs.
    if (std::isfinite(readSpeed) && readSpeed > 0.0f)
        shotSpeed = readSpeed;
    else
        Warning("ShadowBossRangedWeapon '%s': shot speed %g is no speed; %g kept\n",
                name != nullptr ? name : "", static_cast<double>(readSpeed), static_cast<double>(shotSpeed));
    serializer->Update("Prepare Particles", prepareParticlesPointer);
    serializer->Update("Move Particles", moveParticlesPointer);
    serializer->Update("Hit Particles", hitParticlesPointer);
    if (serializer->IsReading())
    {
        // Resolved again on the next update.
        initialized = false;
        prepareParticles = nullptr;
        moveParticles = nullptr;
        hitParticles = nullptr;
    }
    serializer->SectionEnd();
}

void ShadowBossRangedWeapon::Reset()
{
    InterruptShot();
}

float ShadowBossRangedWeapon::FanAngle(int index) const
{
    // Degrees become radians here. With seven shots the subtracted half is 3.5, so index 0 gives
    // -52.5 degrees, index 3 gives -7.5 and index 6 gives 37.5.
    return FAN_STEP_DEGREES * Math::PI / 180.0f *
           (static_cast<float>(index) - static_cast<float>(numShots) * 0.5f);
}

float ShadowBossRangedWeapon::FlightFraction(float flown) const
{
    // Not clamped: 3 units flown of 6 give 0.5, and 9 give 1.5. A zero distance gives 1 instead of
    // a division by zero.
    return targetDistance > 0.0f ? flown / targetDistance : 1.0f;
}

void ShadowBossRangedWeapon::StopSounds()
{
    if (enemy != nullptr && enemy->soundController != nullptr)
    {
        enemy->soundController->StopSound(SOUND_FLIGHT, SOUND_FADE_TIME);
        enemy->soundController->StopSound(SOUND_PREPARE, SOUND_FADE_TIME);
    }
}

void ShadowBossRangedWeapon::PlayAtOwner(int sound)
{
    if (enemy != nullptr && enemy->soundController != nullptr)
        enemy->soundController->PlaySoundWithoutControl(sound, enemy->GetPosition(), 1.0f, false);
}

// ---- Particle elements ----------------------------------------------------------------------

void ShadowBossRangedWeapon::DropDeletedParticleElements()
{
    // The two arrays run in parallel: entry k of the second caches the element that entry k of the
    // first points to.
    const GameElementPointer* pointers[3] = {&prepareParticlesPointer, &moveParticlesPointer,
                                             &hitParticlesPointer};
    GeParticleSystem** resolved[3] = {&prepareParticles, &moveParticles, &hitParticles};
    for (int k = 0; k < 3; ++k)
    {
        const GameElementPointer& pointer = *pointers[k];
        GeParticleSystem*& element = *resolved[k];
        // The pointer nulls its entry when the element is deleted; the cache follows.
        if (element != nullptr && (pointer.GetCount() == 0 || pointer.GetGameElement(0) != element))
            element = nullptr;
    }
}

void ShadowBossRangedWeapon::InitializeParticles()
{
    GameElementPointer* pointers[3] = {&prepareParticlesPointer, &moveParticlesPointer, &hitParticlesPointer};
    GeParticleSystem** resolved[3] = {&prepareParticles, &moveParticles, &hitParticles};
    for (int k = 0; k < 3; ++k)
    {
        GameElementPointer& pointer = *pointers[k];
        pointer.ResolveGameElements();
        GeParticleSystem* element =
            pointer.GetCount() > 0 ? dynamic_cast<GeParticleSystem*>(pointer.GetGameElement(0)) : nullptr;
        *resolved[k] = element;
        // An empty pointer or an element of another kind leaves null in the cache. The code using
        // the caches passes over null, so the volley still flies without that effect.
        if (element == nullptr)
            continue;
        element->SetActive(false);
        // Updated and drawn by the weapon, not by the element container.
        element->SetStatus(GameElement::STATUS_SKIP_CONTAINER, true);
        if (FastParticleSystem* system = element->GetParticleSystem())
            system->SetFlag(FastParticleSystem::FLAG_LINKED, true);
    }
    // Set even when an element was not found, so the lookup is not repeated every frame. Reading
    // in Serialize clears it.
    initialized = true;
}

// Does not check whether the shot was added before; callers test their added flag first.
void ShadowBossRangedWeapon::AddShotToParticleSystem(Shot* shot, GeParticleSystem* element)
{
    if (element == nullptr)
        return;
    element->SetActive(true);
    FastParticleSystem* system = element->GetParticleSystem();
    if (system == nullptr)
        return;
    system->AddSecondaryParent(shot);
    system->SetFlag(FastParticleSystem::FLAG_ROTATE_POSITION | FastParticleSystem::FLAG_ROTATE_VELOCITY,
                    true);
    system->positionEmitter.CloneAndAddEmitter(shot);
    system->velocityEmitter.CloneAndAddEmitter(shot);
}

void ShadowBossRangedWeapon::RemoveShotFromParticleSystem(Shot* shot, GeParticleSystem* element)
{
    if (element == nullptr)
        return;
    FastParticleSystem* system = element->GetParticleSystem();
    if (system == nullptr)
        return;
    // Removal comes before the question whether parents remain; otherwise the last shot would
    // still be counted and the element would stay on.
    system->RemoveSecondaryParent(shot);
    if (!system->HasSecondaryParents())
        element->SetActive(false);
}

void ShadowBossRangedWeapon::DetachAllShots()
{
    DropDeletedParticleElements();
    for (Shot& shot : shots)
    {
        // One flag covers the prepare particles of the whole volley, so it is cleared only after
        // the loop. The trail and hit flags belong to the single shot.
        if (addedPrepareParticles)
            RemoveShotFromParticleSystem(&shot, prepareParticles);
        if (shot.addedTrailParticles)
            RemoveShotFromParticleSystem(&shot, moveParticles);
        if (shot.addedHitParticles)
            RemoveShotFromParticleSystem(&shot, hitParticles);
        shot.addedTrailParticles = false;
        shot.addedHitParticles = false;
    }
    addedPrepareParticles = false;
}

// ---- The volley -----------------------------------------------------------------------------

void ShadowBossRangedWeapon::StartPrepare()
{
    DropDeletedParticleElements();
    // A second call before the launch must not add the shots twice.
    if (!addedPrepareParticles)
        for (Shot& shot : shots)
            AddShotToParticleSystem(&shot, prepareParticles);
    addedPrepareParticles = true;
    SoundEngine::Instance().DuckAmbienceMusicVolumeForTime(DUCK_FADE_TIME, DUCK_PREPARE_TIME);
    PlayAtOwner(SOUND_PREPARE);
    EnemyRangedWeapon::StartPrepare();
}

void ShadowBossRangedWeapon::Launch(const Vector3& target)
{
    DropDeletedParticleElements();
    if (enemy != nullptr && enemy->soundController != nullptr)
        enemy->soundController->StopSound(SOUND_PREPARE, SOUND_FADE_TIME);
    const Player* player = Player::singletonPointer;
    // The player's current position is the aim; the caller's target takes its place only when
    // there is no player.
    targetPosition = player != nullptr ? player->GetPosition() : target;
    EnemyRangedWeapon::Launch(targetPosition);
    for (unsigned i = 0; i < numShots; ++i)
    {
        Shot& shot = shots[i];
        if (addedPrepareParticles)
            RemoveShotFromParticleSystem(&shot, prepareParticles);
        if (!shot.addedTrailParticles)
        {
            AddShotToParticleSystem(&shot, moveParticles);
            shot.addedTrailParticles = true;
        }
        shot.levelHitOnEnd = false;
        // Points straight at the aim, not along the arc; UpdateShot hands it to HitPlayer with the
        // damage. A shot already at the aim keeps a zero vector, which has no direction to
        // normalize.
        shot.direction = targetPosition - shot.position;
        if (shot.direction.SquaredLength() > 0.0f)
            shot.direction.Normalize();
        // Two separate draws make the landing area a square of 2 by 2 units at the height of the
        // aim, so a corner lies about 1.41 from the centre.
        const float b = VolleyScatter() * LANDING_SCATTER;
        const float a = VolleyScatter() * LANDING_SCATTER;
        shot.levelHitPosition = targetPosition + Vector3(a, 0.0f, b);
        shot.active = true;
        shot.distance = 0.0f;
        shot.index = static_cast<int>(i);
    }
    // Cleared after the loop, which tests it for each shot.
    addedPrepareParticles = false;
    SoundEngine::Instance().DuckAmbienceMusicVolumeForTime(DUCK_FADE_TIME, DUCK_LAUNCH_TIME);
    if (enemy != nullptr && enemy->soundController != nullptr)
    {
        enemy->soundController->PlaySound(SOUND_FLIGHT, false, 1.0f);
        enemy->soundController->SetPosition(SOUND_FLIGHT, shots[0].position);
    }
    // While preparing, Update keeps the shots together at the hand, so the position of the first
    // serves as the start of all the arcs.
    startPosition = shots[0].position;
    targetDistance = HorizontalDistance(startPosition, target);
    // Lets FireShockwave act once more, for this volley.
    shockwaveDone = false;
}

void ShadowBossRangedWeapon::InterruptShot()
{
    EnemyRangedWeapon::InterruptShot();
    DropDeletedParticleElements();
    // Hit particles are left alone here: Update removes them when their timers run out.
    for (Shot& shot : shots)
    {
        shot.active = false;
        if (shot.addedTrailParticles)
        {
            RemoveShotFromParticleSystem(&shot, moveParticles);
            shot.addedTrailParticles = false;
        }
    }
    if (addedPrepareParticles)
    {
        for (Shot& shot : shots)
            RemoveShotFromParticleSystem(&shot, prepareParticles);
        addedPrepareParticles = false;
    }
    StopSounds();
}

void ShadowBossRangedWeapon::Update(float dt)
{
    if (!initialized)
        InitializeParticles();
    DropDeletedParticleElements();
    // The state is read after the base update, so a change made there counts in this same frame.
    EnemyRangedWeapon::Update(dt);
    if (state == WEAPON_PREPARING && enemy != nullptr)
    {
        // A figure without the hand bone gathers the shots where it is sensed, never at the origin.
        const Vector3 hand = enemy->GetBonePositionOrCentre(weaponBoneIdx);
        for (Shot& shot : shots)
            shot.position = hand;
    }
    else if (state == WEAPON_LAUNCHED)
    {
        bool anyActive = false;
        for (Shot& shot : shots)
        {
            UpdateShot(&shot, dt);
            anyActive = anyActive || shot.active;
        }
        if (!anyActive)
        {
            state = WEAPON_IDLE;
            StopSounds();
            PlayAtOwner(SOUND_VOLLEY_END);
        }
    }
    // Comes after the shots have moved, so the systems update with this frame's positions.
    for (GeParticleSystem* element : {prepareParticles, moveParticles, hitParticles})
        if (element != nullptr)
            element->Update(dt);
    // Runs in every state, because a burst outlasts the flight and the last ones end when the
    // weapon is already idle.
    for (Shot& shot : shots)
    {
        if (!shot.addedHitParticles)
            continue;
        shot.hitParticlesTimer -= dt;
        if (shot.hitParticlesTimer <= 0.0f)
        {
            RemoveShotFromParticleSystem(&shot, hitParticles);
            shot.addedHitParticles = false;
        }
    }
}

void ShadowBossRangedWeapon::EndShot(Shot* shot, bool burst)
{
    shot->active = false;
    if (shot->addedTrailParticles)
    {
        RemoveShotFromParticleSystem(shot, moveParticles);
        shot->addedTrailParticles = false;
    }
    if (!burst)
        return;
    // A shot still showing an earlier burst keeps its one place in the hit system.
    if (!shot->addedHitParticles)
        AddShotToParticleSystem(shot, hitParticles);
    shot->addedHitParticles = true;
    // Set again even for a shot still showing an earlier burst, so the new one gets its full
    // second.
    shot->hitParticlesTimer = HIT_PARTICLES_TIME;
}

void ShadowBossRangedWeapon::FireShockwave(const Vector3& at)
{
    // Later shots of a volley find the flag set and leave the ring where the first ground hit put
    // it.
    if (shockwaveDone || hitShockWave == nullptr)
        return;
    shockwaveDone = true;
    hitShockWave->SetPosition(at);
    hitShockWave->SetActive(true);
}

void ShadowBossRangedWeapon::UpdateShot(Shot* shot, float dt)
{
    if (!shot->active)
        return;
    shot->distance += shotSpeed * dt;
    const float t = FlightFraction(shot->distance);
    const Vector3& landing = shot->levelHitPosition;
    // The bulge is 0 at the start, the full 2.5 at t = 0.5 and 0 again at the landing point.
    // Beyond t = 1 the sine turns negative, so a shot that has met nothing flies on, bending to
    // the other side.
    Vector3 arc(0.0f, ARC_HEIGHT * std::sin(Math::PI * t), 0.0f);
    // Turning the bulge about the line of flight fans the shots out while their start and landing
    // points stay put. If both points coincide there is no axis, and the bulge stays upright.
    Vector3 axis = landing - startPosition;
    if (axis.SquaredLength() > 0.0f)
    {
        axis.Normalize();
        arc = Quaternion(axis, FanAngle(shot->index)).Rotate(arc);
    }
    const Vector3 next = startPosition * (1.0f - t) + landing * t + arc;

    Player* player = Player::singletonPointer;
    RaycastResult level;
    // A step of zero length gives a ray no direction, so the level is not queried for it.
    const bool moved = (next - shot->position).SquaredLength() > 0.0f;
    Physics& physics = Physics::Instance();
    // Tests the whole step and not just its end, so a fast shot cannot jump over the player
    // between two frames. As this comes before the level test, a step that meets both hurts the
    // player and sets off no ring.
    if (player != nullptr && player->characterController != nullptr &&
        SegmentMeetsCapsule(shot->position, next, player->characterController->GetCharacterCapsule()))
    {
        EndShot(shot, true);
        const float damage =
            enemy != nullptr
                ? EnemySettings::Instance().GetClassParameters(enemy)->GetFloat(PARAM_RANGED_ATTACK_DAMAGE)
                : 0.0f;
        player->HitPlayer(Player::HITTYPE_MONK_RANGED, shot->direction, damage);
    }
    else if (moved && physics.IsInitialized() &&
             (physics.FindFirstIntersection(shot->position, next, level, Physics::COLLISION_FILTER_STATIC) ||
              physics.FindFirstIntersection(shot->position, next, level,
                                            Physics::COLLISION_FILTER_STATIC_PROP)))
    {
        EndShot(shot, true);
        // The prop query runs only when the static one finds nothing, so the point belongs to
        // whichever query succeeded.
        FireShockwave(level.collisionPoint);
    }
    else if (shot->distance > range)
    {
        // Out of range the shot just ends, without hit particles.
        EndShot(shot, false);
    }
    else if (targetDistance <= 0.0f)
    {
        // Launched straight over the hand: nothing to fly, the shot lands where it falls.
        shot->position = next;
        EndShot(shot, true);
    }

    // A shot that hit something stays where its last step began, so its burst shows on the near
    // side of the obstacle.
    if (shot->active)
    {
        shot->position = next;
        if (enemy != nullptr && enemy->soundController != nullptr)
            enemy->soundController->SetPosition(SOUND_FLIGHT, next);
        return;
    }
    // Reached once for each shot that ends, in whatever way: the first one already fades the
    // flight sound, and the owner gets one event per shot.
    StopSounds();
    if (enemy != nullptr)
        enemy->OnEvent(GameEvent(GameEvent::TYPE_ENEMY_SKILL_ACTION));
}

void ShadowBossRangedWeapon::Render()
{
    DropDeletedParticleElements();
    for (GeParticleSystem* element : {prepareParticles, moveParticles, hitParticles})
        if (element != nullptr)
            element->Render();
    for (const Shot& shot : shots)
        Render3d::Instance().Render(Sphere(shot.position, SHOT_SPHERE_RADIUS), Color::YELLOW);
}
