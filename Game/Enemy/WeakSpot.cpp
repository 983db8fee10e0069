/*
 * Gives a boss weak spots that sit on its bones and can be sensed while the player stands on their
 * side. A WeakSpot takes its place from the posed bone, tests rays against a sphere there and the
 * player against a flat sector, and reports destroyed symbols and its death to a listener.
 * WeakSpotEnemy owns the spots and is that listener: it answers with events, screen shake and hit
 * states. It also shows the spots through two particle elements that may be deleted before it, so
 * the cached pointers are checked against their GameElementPointers before use.
 */
#include "Game/Enemy/WeakSpot.h"

#include "Game/Enemy/EnemyStateSwitchInfo.h"
#include "Game/Enemy/EnemyUtil.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <cmath>
#include <cstdio>

namespace
{

// Both reactions to a spot share this data: no stun and no knockback, but a teleport at the end.
// The callers pass the new object straight to the state machine and keep no pointer to it.
EnemyHitSwitchInfo* WeakSpotHit(EnemyHitType type)
{
    auto* info = new EnemyHitSwitchInfo();
    info->hitType = type;
    info->teleportOnEnd = true;
    info->stunTime = 0.0f;
    info->fadeOutImmediately = false;
    info->interruptedSkillType = -1;
    info->knockbackDirection = Vector3::ZERO;
    info->knockbackDistance = 0.0f;
    return info;
}

} // namespace

// ---- WeakSpot -----------------------------------------------------------------------------

WeakSpot::WeakSpot(Enemy* enemy_, WeakSpotListener* listener_)
    : GhostEntity(ENTITY_RIPPABLEELEMENT), enemy(enemy_), listener(listener_)
{
    physicalTime = 1.0f;
    physicalTimePerSecond = 0.0f;
    maxLife = DEFAULT_LIFE;
    currentLife = DEFAULT_LIFE;
    // One above the life: life alone never hides the symbols.
    symbolsVisibleLifeThreshold = DEFAULT_LIFE + 1.0f;
}

WeakSpot::~WeakSpot()
{
    // The system was given this spot as a parent, so the spot has to leave it before its memory
    // goes.
    RemoveFromParticleSystem();
}

void WeakSpot::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("WeakSpot", "Unknown");
    GameElement::Serialize(serializer, name);
    GhostEntity::Serialize(serializer, name);
    serializer->Update("Bone Index", &boneIndex);
    // Read into a copy and taken over only when finite, so a NaN or an infinity in the data leaves
    // the old value. On writing, the copy simply carries the current value. Both angles below work
    // the same way.
    float readRadius = radius;
    serializer->Update("Radius", &readRadius);
    if (std::isfinite(readRadius))
        radius = readRadius;
    serializer->Hint("angle", "");
    float readAngle = angleY;
    serializer->Update("angleY", &readAngle);
    if (std::isfinite(readAngle))
        angleY = readAngle;
    serializer->Hint("angle", "");
    float readOpening = opening;
    serializer->Update("angle opening", &readOpening);
    if (std::isfinite(readOpening))
        opening = readOpening;
    serializer->SectionEnd();
}

void WeakSpot::Update(float dt)
{
    GhostEntity::Update(dt);
}

void WeakSpot::Reset()
{
    // After a reset the spot stays out of reach of rays until EnableWeakSpots(true).
    canBeSensed = false;
    GhostEntity::Reset();
}

bool WeakSpot::IsPlaced() const
{
    return enemy != nullptr && enemy->GetModel() != nullptr && boneIndex >= 0;
}

// An unplaced spot answers with the world's origin, which looks like a real place; RayCounts
// therefore asks IsPlaced first.
Vector3 WeakSpot::GetPosition() const
{
    if (!IsPlaced())
        return Vector3::ZERO;
    const GrannyModel* model = enemy->GetModel();
    Matrix4 posed;
    model->GetPosedBoneMatrix(boneIndex, posed);
    // The bone's place is relative to the model, so it is turned with the model before the model's
    // own position is added.
    return model->GetPosition() + model->GetRotation().Rotate(posed.GetTranslation());
}

float WeakSpot::GetCenterAngle() const
{
    const GrannyModel* model = enemy != nullptr ? enemy->GetModel() : nullptr;
    if (model == nullptr)
        return 0.0f;
    // The sum is not wrapped, so it can lie outside one turn; compare directions rather than this
    // number, as IsPlayerInSector does.
    return Math::GetAngleY(model->GetRotation().Rotate(Vector3::Z_AXIS)) + angleY;
}

Quaternion WeakSpot::GetRotation() const
{
    return Quaternion(Vector3::Y_AXIS, GetCenterAngle());
}

// Measured from the model's position, not from the bone, and without regard to height: only x and
// z enter the result.
bool WeakSpot::IsPlayerInSector() const
{
    const Player* player = Player::singletonPointer;
    const GrannyModel* model = enemy != nullptr ? enemy->GetModel() : nullptr;
    if (player == nullptr || model == nullptr)
        return false;
    // The angle between the sector's centre and the way to the player, from
    // the two directions themselves: exactly behind is exactly pi, which a
    // difference of two wrapped angles misses by a rounding.
    // The figure's facing turned by the spot's own angle, as GetCenterAngle measures it.
    const Vector3 facing = model->GetRotation().Rotate(Vector3::Z_AXIS);
    // Turns the facing about the upright axis. Facing (0, 0, 1) with angleY at a quarter turn has
    // c = 0 and s = 1, which gives the centre (1, 0, 0).
    const float c = std::cos(angleY);
    const float s = std::sin(angleY);
    const Vector3 centre(facing.x * c + facing.z * s, 0.0f, facing.z * c - facing.x * s);
    const Vector3 towardsPlayer = player->GetPosition() - model->GetPosition();
    const float cross = centre.z * towardsPlayer.x - centre.x * towardsPlayer.z;
    const float dot = centre.x * towardsPlayer.x + centre.z * towardsPlayer.z;
    // The opening counts to each side of the centre, so 0.5 covers a sector of 1 radian. The
    // border itself is outside. A player exactly at the model's place gives an angle of 0 and is
    // inside for any positive opening.
    return std::fabs(std::atan2(cross, dot)) < opening;
}

// The one test behind both ray queries. The sector is checked for the player, not for the ray's
// origin, and hit is written only on success.
bool WeakSpot::RayCounts(const Ray& ray, Vector3* hit) const
{
    if (!IsPlaced() || !canBeSensed)
        return false;
    const Sphere sphere(GetPosition(), radius);
    Vector3 crossing;
    if (!sphere.Intersects(ray, crossing))
        return false;
    if (!IsPlayerInSector())
        return false;
    // A ray that starts inside the sphere hits where it starts, not where it crosses the surface.
    if (hit != nullptr)
        *hit = sphere.IsInside(ray.origin) ? ray.origin : crossing;
    return true;
}

bool WeakSpot::CanBeSensed(const Ray& ray) const
{
    return RayCounts(ray, nullptr);
}

bool WeakSpot::SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const
{
    const Vector3 along = to - from;
    const float length = along.Length();
    // Keeps the division below from dividing by zero; written this way round, it also turns away a
    // NaN length.
    if (!(length > 0.0f))
        return false;
    // The ray takes a unit direction and a length: from (0, 0, 0) to (0, 0, 4) gives (0, 0, 1) and
    // 4.
    return RayCounts(Ray(from, along * (1.0f / length), length, false), hit);
}

// The player's position is not asked here, only in the ray tests. The showRipSymbolsAlways switch
// skips the enabled and sensing tests, but not the one of GhostEntity.
bool WeakSpot::CanBeHit() const
{
    if (!GhostEntity::CanBeHit())
        return false;
    const Player* player = Player::singletonPointer;
    if (player != nullptr && player->showRipSymbolsAlways)
        return true;
    if (!IsEnabled())
        return false;
    return canBeSensed;
}

bool WeakSpot::IsSymbolsVisible() const
{
    if (!GhostEntity::IsSymbolsVisible())
        return false;
    const Player* player = Player::singletonPointer;
    if (player != nullptr && player->showRipSymbolsAlways)
        return true;
    if (enemy == nullptr || enemy->GetModel() == nullptr)
        return false;
    return IsPlayerInSector();
}

void WeakSpot::OnRippable()
{
    OnEvent(GameEvent(GameEvent::TYPE_GHOSTENTITY_RIPPABLE));
}

void WeakSpot::OnHit(GhostEntityHitType type, float, float, const Vector3&)
{
    if (type == HITTYPE_SYMBOL_DESTROYED && listener != nullptr)
        listener->OnWeakSpotSymbolDestroyed(this);
}

void WeakSpot::OnDeath(bool)
{
    if (listener != nullptr)
        listener->OnWeakSpotDeath(this);
}

void WeakSpot::AddToParticleSystem(GeParticleSystem* element)
{
    FastParticleSystem* system = element != nullptr ? element->GetParticleSystem() : nullptr;
    // Joining the same system twice would add a second pair of emitters for this spot.
    if (system == nullptr || system == particleSystem)
        return;
    // A spot remembers a single system, so it must leave the old one before the pointer is
    // overwritten.
    RemoveFromParticleSystem();
    particleSystem = system;
    RenderObject* self = this;
    system->AddSecondaryParent(self);
    // Emitted places and speeds turn with the spot.
    system->SetFlag(FastParticleSystem::FLAG_ROTATE_POSITION | FastParticleSystem::FLAG_ROTATE_VELOCITY, true);
    system->positionEmitter.CloneAndAddEmitter(self);
    system->velocityEmitter.CloneAndAddEmitter(self);
    element->SetActive(true);
}

void WeakSpot::RemoveFromParticleSystem()
{
    if (particleSystem != nullptr)
        particleSystem->RemoveSecondaryParent(this);
    // Cleared so that a second call, for instance from the destructor, does nothing.
    particleSystem = nullptr;
}

// ---- WeakSpotEnemy ------------------------------------------------------------------------

WeakSpotEnemy::WeakSpotEnemy(EnemySettings::EnemyType type, const char* animLibraryName,
                             const char* soundPresetName)
    : Enemy(type, animLibraryName, soundPresetName)
{
    // The loop variable is a reference to the pointer, so the new spots land in the array. Each
    // gets this boss both as its enemy and as its listener.
    for (WeakSpot*& spot : weakSpots)
        spot = new WeakSpot(this, this);
}

WeakSpotEnemy::~WeakSpotEnemy()
{
    // A particle element deleted before the boss must not be reached by its spots.
    DropDeletedParticleElements();
    for (WeakSpot* spot : weakSpots)
        delete spot;
}

bool WeakSpotEnemy::CanBeSensed(const Ray& ray) const
{
    int passed = -1;
    // Runs through all spots without stopping, so the highest index wins: if 0 and 1 both pass, 1
    // is remembered. When none passes, the last sensed spot stays as it was.
    for (int i = 0; i < NUM_WEAK_SPOTS; ++i)
        if (weakSpots[i]->CanBeSensed(ray))
            passed = i;
    if (passed < 0)
        return false;
    lastSensedWeakSpot = passed;
    return true;
}

void WeakSpotEnemy::DoRender()
{
    Enemy::DoRender();
    RenderWeakSpots();
}

void WeakSpotEnemy::OnDeath(bool deathFlag)
{
    // The spots stop being sensed and leave their particle systems before the base class handles
    // the death.
    EnableWeakSpots(false);
    Enemy::OnDeath(deathFlag);
}

void WeakSpotEnemy::OnWeakSpotDeath(WeakSpot*)
{
    // Counts dead spots and does not say which one died. The event carries the count with this
    // death included, and is sent for the last spot too.
    ++currentWeakSpot;
    ScriptParameter count;
    count.SetInt(currentWeakSpot);
    OnEvent(GameEvent(GameEvent::TYPE_ENEMY_WEAKSPOT_DEAD, count));
    if (currentWeakSpot == NUM_WEAK_SPOTS)
    {
        // The last spot brings no shake and no hit state from here; what follows is up to this
        // call.
        OnAllWeakSpotsDestroyed();
        return;
    }
    EnemyUtil::ShakeScreenFrom(1.0f, DEATH_SHAKE_TIME);
    // The boss may still be in STATE_HIT from a destroyed symbol, so the state is restarted for
    // the new hit.
    stateMachine->SetStateAndRestartIfCurrentState(EnemyStateMachine::STATE_HIT,
                                                   WeakSpotHit(HIT_TYPE_WEAKSPOT_DESTROYED));
}

void WeakSpotEnemy::OnWeakSpotSymbolDestroyed(WeakSpot*)
{
    // Going through idle lets STATE_HIT be entered from another state even if the boss was already
    // in it.
    SetState(EnemyStateMachine::STATE_IDLE, nullptr);
    SetState(EnemyStateMachine::STATE_HIT, WeakSpotHit(HIT_TYPE_ONSYMBOL_DESTROY));
    EnemyUtil::ShakeScreenFrom(1.0f, SYMBOL_SHAKE_TIME);
}

void WeakSpotEnemy::EnableWeakSpots(bool on)
{
    // Sensing is switched before the particles are looked at, so it works without them as well.
    for (WeakSpot* spot : weakSpots)
        spot->canBeSensed = on;
    CheckParticlePtr();
    // The two elements are used as a pair: if one is missing, no spot is shown by either.
    const bool bothNamed = geWeakSpotActiveParticles != nullptr && geWeakSpotDestroyedParticles != nullptr;
    if (on)
    {
        if (!bothNamed)
            return;
        // Called again after a spot has died, this moves it from the active to the destroyed
        // system, while spots already in the right one stay untouched.
        for (WeakSpot* spot : weakSpots)
            spot->AddToParticleSystem(spot->currentLife > 0.0f ? geWeakSpotActiveParticles
                                                               : geWeakSpotDestroyedParticles);
        return;
    }
    if (bothNamed)
    {
        geWeakSpotActiveParticles->SetActive(false);
        geWeakSpotDestroyedParticles->SetActive(false);
    }
    for (WeakSpot* spot : weakSpots)
        spot->RemoveFromParticleSystem();
}

void WeakSpotEnemy::SerializeWeakSpots(Serializer* serializer)
{
    // New names may follow: the spots leave the systems they were shown by
    // while those are known to be alive.
    if (serializer->IsReading())
    {
        DropDeletedParticleElements();
        for (WeakSpot* spot : weakSpots)
            spot->RemoveFromParticleSystem();
    }
    for (int i = 0; i < NUM_WEAK_SPOTS; ++i)
    {
        // The keys are "weakSpots0", "weakSpots1" and so on; changing the pattern would cut off
        // data already saved.
        char key[32];
        std::snprintf(key, sizeof(key), "weakSpots%d", i);
        serializer->Hint("popup", "");
        serializer->Update(key, weakSpots[i]);
    }
    serializer->Update("Weak Spot Active", weakSpotActiveSystem);
    serializer->Update("Weak spot Destroyed", weakSpotDestroyedSystem);
    // Resolved again on next use.
    geWeakSpotActiveParticles = nullptr;
    geWeakSpotDestroyedParticles = nullptr;
    // The system addresses go together with the elements, since DropDeletedParticleElements relies
    // on the pairs matching.
    resolvedSystems[0] = nullptr;
    resolvedSystems[1] = nullptr;
}

void WeakSpotEnemy::ResetWeakSpots()
{
    for (WeakSpot* spot : weakSpots)
        spot->Reset();
    currentWeakSpot = 0;
    // -1 means that no spot has been sensed yet; 0 would name the first spot.
    lastSensedWeakSpot = -1;
}

// Works on addresses alone: a cached element may already be deleted, so it is compared with what
// its pointer still holds and never followed.
void WeakSpotEnemy::DropDeletedParticleElements()
{
    const GameElementPointer* pointers[2] = {&weakSpotActiveSystem, &weakSpotDestroyedSystem};
    GeParticleSystem** resolved[2] = {&geWeakSpotActiveParticles, &geWeakSpotDestroyedParticles};
    for (int k = 0; k < 2; ++k)
    {
        const GameElementPointer& pointer = *pointers[k];
        GeParticleSystem*& element = *resolved[k];
        // The pointer drops an element when it is deleted; so does the cache, and the spots its system.
        if (element == nullptr || (pointer.GetCount() > 0 && pointer.GetGameElement(0) == element))
            continue;
        // The system's address was stored when it was resolved, because a deleted element can no
        // longer be asked for it. The spots forget the system instead of leaving it, as leaving
        // would call into it.
        for (WeakSpot* spot : weakSpots)
            if (spot->particleSystem == resolvedSystems[k])
                spot->ForgetParticleSystem();
        element = nullptr;
        resolvedSystems[k] = nullptr;
    }
}

// Keeps elements that are still alive and looks up only empty slots, so one that is missing now is
// found on a later call once it exists.
void WeakSpotEnemy::CheckParticlePtr()
{
    DropDeletedParticleElements();
    GameElementPointer* pointers[2] = {&weakSpotActiveSystem, &weakSpotDestroyedSystem};
    GeParticleSystem** resolved[2] = {&geWeakSpotActiveParticles, &geWeakSpotDestroyedParticles};
    for (int k = 0; k < 2; ++k)
    {
        GeParticleSystem*& element = *resolved[k];
        if (element != nullptr)
            continue;
        GameElementPointer& pointer = *pointers[k];
        pointer.ResolveGameElements();
        // An empty list and an element of another kind both end as null, which the users of the
        // cache test for.
        element = pointer.GetCount() > 0 ? dynamic_cast<GeParticleSystem*>(pointer.GetGameElement(0)) : nullptr;
        resolvedSystems[k] = element != nullptr ? element->GetParticleSystem() : nullptr;
    }
}

void WeakSpotEnemy::InitializeWeakSpotParticles()
{
    if (weakSpotParticlesInitialized)
        return;
    weakSpotParticlesInitialized = true;
    CheckParticlePtr();
    for (GeParticleSystem* element : {geWeakSpotActiveParticles, geWeakSpotDestroyedParticles})
        TakeOverParticleElement(element);
}

void WeakSpotEnemy::TakeOverParticleElement(GeParticleSystem* element)
{
    if (element == nullptr)
        return;
    // Stays off until AddToParticleSystem activates it for the first spot that joins.
    element->SetActive(false);
    // Updated and drawn by the boss, not by the element container.
    element->SetStatus(STATUS_SKIP_CONTAINER, true);
    if (FastParticleSystem* system = element->GetParticleSystem())
        system->SetFlag(FastParticleSystem::FLAG_LINKED, true);
}

// With the container skipping these elements, their particles advance only through this call, so
// the boss has to make it every frame.
void WeakSpotEnemy::UpdateWeakSpotParticles(float dt)
{
    CheckParticlePtr();
    for (GeParticleSystem* element : {geWeakSpotActiveParticles, geWeakSpotDestroyedParticles})
        if (element != nullptr)
            element->Update(dt);
}

void WeakSpotEnemy::RenderWeakSpotParticles()
{
    // Checked again before drawing, because an element may have been deleted since the update.
    CheckParticlePtr();
    for (GeParticleSystem* element : {geWeakSpotActiveParticles, geWeakSpotDestroyedParticles})
        if (element != nullptr)
            element->Render();
}

void WeakSpotEnemy::RenderWeakSpots()
{
    for (WeakSpot* spot : weakSpots)
        spot->Render();
    RenderWeakSpotParticles();
}
