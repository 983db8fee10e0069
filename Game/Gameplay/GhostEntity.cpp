/*
 * Implements the shared life, symbol and grab logic of ghosts, and the references that outlive
 * them. Hits lower life; once life is low enough and the player is near, the symbols show, and
 * while the player senses, the ghost becomes rippable. Update polls that state, emits particles
 * and reports the change through a hook. Each ghost enters a global list on construction, which
 * the ray search walks, and its destructor clears the references to it.
 */
#include "Game/Gameplay/GhostEntity.h"

#include "Game/Player/Player.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Debug/Debug.h"
#include "Library/Graphics/2d/Render2d.h"
#include "Library/Graphics/Camera/Camera.h"
#include "Library/Graphics/Camera/CameraManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Vector2.h"
#include "Library/Util/Color.h"
#include "Library/Util/FRect.h"

#include <algorithm>
#include <iterator>

GhostEntity::GhostEntity(EntityType type) : entityType(type)
{
    allEntities.push_back(this);
}

GhostEntity::~GhostEntity()
{
    // References are cleared while the object still exists, so no holder is left with a pointer to
    // freed memory.
    GhostEntityReference::Forget(this);
    const auto it = std::find(allEntities.begin(), allEntities.end(), this);
    if (it != allEntities.end())
        allEntities.erase(it);
}

void GhostEntity::Reset()
{
    symbolsRipped = false;
    // With no physical time left, the next hit on a living ghost calls OnGetPhysical again.
    physicalTime = 0.0f;
    currentLife = maxLife;
}

bool GhostEntity::IsSymbolsVisible() const
{
    if (symbolsRipped)
        return false;
    const Player* player = Player::singletonPointer;
    if (player != nullptr && player->showRipSymbolsAlways)
        return true;
    if (!symbolsRippable)
        return false;
    if (grabbed)
        return true;
    if (currentLife > symbolsVisibleLifeThreshold)
        return false;
    if (symbolString.IsEmpty())
        return false;
    if (player == nullptr)
        return false;
    return (player->GetPosition() - GetEntityPosition()).SquaredLength() <=
           symbolsVisibleDistance * symbolsVisibleDistance;
}

void GhostEntity::RestoreSymbols()
{
    // Visibility fails only above the threshold. With a threshold of 0.5, an enemy restarts at
    // 0.51 and is hidden, while an element restarts at exactly 0.5 and passes the life test at
    // once.
    symbolsRipped = false;
    // An enemy's symbols stay hidden until its next hit.
    currentLife = entityType == ENTITY_ENEMY ? symbolsVisibleLifeThreshold + 0.01f : symbolsVisibleLifeThreshold;
}

bool GhostEntity::CanBeHit() const
{
    return currentLife > 0.0f;
}

// True implies that a player exists, which Update relies on when it uses the player without a null
// check.
bool GhostEntity::IsRippable() const
{
    const Player* player = Player::singletonPointer;
    return IsSymbolsVisible() && player != nullptr && player->IsSensing() && CanBeHit();
}

void GhostEntity::Update(float dt)
{
    const bool rippable = IsRippable();
    if (rippable)
    {
        const Player* player = Player::singletonPointer;
        const Camera* camera = CameraManager::Instance().GetActiveCamera(false);
        const Vector3 position = GetEntityPosition();
        Vector3 towardsCamera = camera != nullptr ? camera->position - position : Vector3::ZERO;
        towardsCamera.Normalize();
        const Vector3 particlePoint = position + towardsCamera * RIPPABLE_PARTICLE_OFFSET;
        // Range picks between two particle effects and does not decide whether the ghost is
        // rippable. A player exactly at the maximum range counts as out of range.
        const float range = player->maxRipRange;
        const MultiParticleSystemEffects::Effects effect =
            (player->GetPosition() - position).SquaredLength() < range * range
                ? MultiParticleSystemEffects::EFFECT_RIPPABLE
                : MultiParticleSystemEffects::EFFECT_RIPPABLE_OUT_OF_RANGE;
        // The emitter's returned time is kept and passed in again with the next frame's dt, so the
        // emission timing continues across frames.
        rippableEmitterTime = MultiParticleSystemEffects::Instance().EmitSingleEffectWithDeltaTime(
            effect, 0, particlePoint, rippableEmitterTime + dt, nullptr);
    }
    // Compared across updates: within one update the answer cannot change.
    if (rippable && !wasRippable)
        OnRippable();
    // Storing the state every frame makes OnRippable fire once per change to rippable; it can fire
    // again after a frame in which the ghost was not.
    wasRippable = rippable;
}

const String& GhostEntity::RipSymbols()
{
    // The flag is set before the hook, so OnSymbolsRipped already sees the symbols as ripped. The
    // string itself is kept, which lets RestoreSymbols bring the same symbols back.
    symbolsRipped = true;
    OnSymbolsRipped();
    return symbolString;
}

void GhostEntity::Grab(bool grab)
{
    // The hooks run only on a change and before the member is updated: inside OnGrabbed, grabbed
    // is still false. Repeating the same value calls nothing.
    if (!grabbed && grab)
        OnGrabbed();
    else if (grabbed && !grab)
        OnReleased();
    grabbed = grab;
}

void GhostEntity::Kill(bool deathFlag)
{
    // Twice the maximum is more than any life up to maxLife, and the damage-only type avoids the
    // sliver that other hits leave an immortal ghost. An immortal ghost whose symbols are not
    // rippable still loses nothing, because Hit skips its damage.
    Hit(0.0f, 2.0f * maxLife, Vector3::ZERO, HITTYPE_DAMAGE_ONLY, 0.0f, deathFlag);
}

void GhostEntity::RestoreHealth(float amount)
{
    currentLife = std::min(currentLife + amount, maxLife);
}

void GhostEntity::Hit(float physicalTimeToAdd, float damage, const Vector3& position, GhostEntityHitType type,
                      float strength, bool deathFlag)
{
    // A dead ghost ignores further hits, so OnDeath is not repeated unless its life is raised
    // again. The negated comparison also turns away a life that is not a number.
    if (!(currentLife > 0.0f))
        return;
    // Tested before the time is added, so the hook runs only for a hit that finds the ghost
    // without physical time.
    if (physicalTime <= 0.0f)
        OnGetPhysical();
    physicalTime += physicalTimeToAdd;
    // An immortal ghost without rippable symbols skips the damage but still gains physical time
    // and receives OnHit.
    if (!(isImmortal && !symbolsRippable))
    {
        // An immortal ghost keeps a sliver of life against melee, ranged and symbol hits.
        const float low = isImmortal && type != HITTYPE_DAMAGE_ONLY ? 0.01f : 0.0f;
        // An immortal ghost at 0.3 that takes 1.0 from melee ends at 0.01 and gets OnHit; the same
        // damage as damage-only ends at 0 and calls OnDeath. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp requires.
        currentLife = std::clamp(currentLife - damage, low, std::max(low, maxLife));
    }
    if (currentLife > 0.0f)
        OnHit(type, damage, strength, position);
    else
        OnDeath(deathFlag);
}

// Fills the string so that no two neighbouring symbols are equal, by drawing again after a repeat.
// For a count of 2, draws of 2, 2 and 0 give "ca". A symbol may return later, as in "aba".
void GhostEntity::BuildRandomSymbolsString(String& out, int count, int maxSymbol)
{
    symbolCount = count;
    out.Clear();
    if (count <= 0)
        return;
    out.Reserve(static_cast<unsigned>(count) + 1);
    // A string of one kind of symbol would never end without repeating.
    if (maxSymbol < 1)
    {
        AttachSymbol(out, 0);
        symbolCount = 1;
        return;
    }
    // No symbol has the number -1, so the first draw is not taken for a repeat.
    int previous = -1;
    for (int appended = 0; appended < count;)
    {
        const int symbol = Random::Int(0, maxSymbol + 1);
        if (symbol == previous)
            continue;
        AttachSymbol(out, symbol);
        previous = symbol;
        ++appended;
    }
}

void GhostEntity::AttachSymbol(String& out, int symbol)
{
    static const char* const symbols[] = {"a", "b", "c", "d"};
    // A number outside 0..3 appends nothing, so a larger maxSymbol could leave the string shorter
    // than symbolCount.
    if (symbol >= 0 && symbol < 4)
        out += symbols[symbol];
}

void GhostEntity::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("GhostEntity", name);
    serializer->Update("decrease physical/second", &physicalTimePerSecond);
    serializer->Update("life energy", &maxLife);
    if (serializer->IsReading())
        currentLife = maxLife;
    serializer->Update("symbols visible life", &symbolsVisibleLifeThreshold);
    const bool wasRandom = randomSymbolString;
    serializer->Update("randomSymbolString", &randomSymbolString);
    if (wasRandom != randomSymbolString)
        serializer->Hint("changed", "");
    if (randomSymbolString)
    {
        // Read into a local, so a refused count leaves the member as it was.
        int count = symbolCount;
        serializer->Update("symbolCount", &count);
        if (count < 0 || count > MAX_SYMBOL_COUNT)
            Error("GhostEntity '%s': \"symbolCount\" %d is outside 0..%d; %d stays\n", name ? name : "", count,
                  MAX_SYMBOL_COUNT, symbolCount);
        else
            symbolCount = count;
    }
    else
    {
        serializer->Update("symbols", symbolString);
    }
    serializer->Update("symbolsVisibleDistance", &symbolsVisibleDistance);
    serializer->Update("symbols rippable", &startSymbolsRippable);
    serializer->Update("immortal", &isImmortal);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // The string and the count are brought into line after reading. A random ghost gets a new
    // string on each read, using symbols a to d; a fixed one takes its count from the string's
    // length.
    if (randomSymbolString)
        BuildRandomSymbolsString(symbolString, symbolCount, 3);
    else
        symbolCount = symbolString.Length();
    // The setting is copied to a separate runtime flag, and only that flag goes into the save
    // data, so play can change it without altering the setting.
    symbolsRippable = startSymbolsRippable;
}

void GhostEntity::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("GhostEntity", name);
    serializer->Update("symbolsRipped", &symbolsRipped);
    serializer->Update("life", &currentLife);
    serializer->Update("physicalTime", &physicalTime);
    serializer->Update("symbolsRippable", &symbolsRippable);
    serializer->SectionEnd();
}

void GhostEntity::DebugRender2d(const Vector2& screenPosition) const
{
    Render2d& render = Render2d::Instance();
    const float alpha = opacity;
    // The check avoids dividing by a zero maxLife. A life of 0.5 out of 2 gives a bar 25 wide.
    const float life = maxLife > 0.0f ? std::clamp(currentLife / maxLife, 0.0f, 1.0f) : 0.0f;
    const float physical = std::clamp(physicalTime, 0.0f, 1.0f);
    render.RenderBox(FRect(screenPosition.x, screenPosition.y, 100.0f, 10.0f), Color(0.0f, 0.0f, 0.0f, alpha), true);
    render.RenderBox(FRect(screenPosition.x, screenPosition.y + 10.0f, 100.0f * life, 10.0f),
                     Color(1.0f, 0.0f, 0.0f, alpha), true);
    render.RenderBox(FRect(screenPosition.x, screenPosition.y + 20.0f, 100.0f * physical, 10.0f),
                     Color(0.0f, 0.0f, 1.0f, alpha), true);
}

GhostEntity* GhostEntity::GetNearestRippableIntersectingRay(const Ray& ray, Vector3* hit)
{
    const Vector3 origin = ray.origin;
    const Vector3 end = origin + ray.direction * ray.length;
    GhostEntity* nearest = nullptr;
    float nearestDistance = 0.0f;
    Vector3 nearestPoint;
    for (GhostEntity* entity : allEntities)
    {
        Vector3 point;
        if (entity->entityType != ENTITY_RIPPABLEELEMENT || !entity->CanBeHit() ||
            !entity->SegmentIntersectsEntity(origin, end, &point))
            continue;
        // Nearness is measured to the entity's position, not to the point where the ray meets it,
        // so the returned hit point need not be the closest one.
        const float distance = (entity->GetEntityPosition() - origin).SquaredLength();
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = entity;
            nearestDistance = distance;
            nearestPoint = point;
        }
    }
    // On a miss the caller's hit point is left untouched.
    if (nearest != nullptr && hit != nullptr)
        *hit = nearestPoint;
    return nearest;
}

std::vector<GhostEntityReference*>& GhostEntityReference::Live()
{
    // Created on first use, so references constructed during static initialisation find the list
    // ready.
    static std::vector<GhostEntityReference*>* live = new std::vector<GhostEntityReference*>();
    return *live;
}

GhostEntityReference::~GhostEntityReference()
{
    std::vector<GhostEntityReference*>& live = Live();
    // Searched from the back, where the newest references are, so short-lived ones are found
    // quickly.
    const auto it = std::find(live.rbegin(), live.rend(), this);
    // A reverse iterator's base lies one element further on, so stepping once first gives the
    // forward position of the match. For the last of three entries that is begin + 2.
    if (it != live.rend())
        live.erase(std::next(it).base());
}

void GhostEntityReference::Forget(const GhostEntity* entity)
{
    for (GhostEntityReference* reference : Live())
        if (reference->entity == entity)
            reference->entity = nullptr;
}
