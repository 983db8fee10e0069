/*
 * Runs a fixed pool of particles drawn as textured quads. Emission takes slots from a free list
 * and fills them from the emitters, Update ages and moves them and puts expired slots back, and
 * Draw writes one quad for each slot whose timer is above zero. That timer is the sole mark of a
 * live slot; a free one keeps its list link in the bytes of its x position. The particle count and
 * the lifetime emitter must be set before Create, which sizes the pool and the colour table from
 * them. Serialize reads the settings and then rebuilds those resources, while Clone makes a second
 * system with its own pool and a shared texture.
 */
#include "Library/ParticleSystem/FastParticleSystem.h"

#include "Library/Debug/Debug.h"
#include "Library/Graphics/GraphicsManager.h"
#include "Library/Graphics/RenderImmediate.h"
#include "Library/Graphics/Technique.h"
#include "Library/Graphics/Texture.h"
#include "Library/Graphics/TextureManager.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/FastSin.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/FloatEmitter.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/Platform/Platform.h"
#include "Library/Render/RenderObject.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr unsigned TEXTURE_OVERFLOW_ACTION = 7;

// The free list runs through the storage of positionX: pool index + 1.
uint32_t LinkOf(const FastParticle& p)
{
    // Copying the bytes keeps the integer's bits exactly; reading them through a cast pointer
    // would break the aliasing rules.
    uint32_t link;
    std::memcpy(&link, &p.positionX, sizeof(link));
    return link;
}

void SetLink(FastParticle& p, uint32_t link)
{
    // This destroys the x position, so it is only for slots that are not live.
    std::memcpy(&p.positionX, &link, sizeof(link));
}

// One turn at most, which is enough when the angle was in range and one step adds less than a full
// turn: 3.5 becomes about -2.78.
float WrapAngleOnce(float a)
{
    if (a > Math::PI)
        a -= Math::DOUBLE_PI;
    else if (a < -Math::PI)
        a += Math::DOUBLE_PI;
    return a;
}

float WrapAngle(float a)
{
    // Infinity would keep the loops below running for ever, and NaN would pass through them
    // unchanged.
    if (!std::isfinite(a))
        return 0.0f;
    // Far-off values are brought near first: repeated steps would take long.
    if (a > 64.0f * Math::PI || a < -64.0f * Math::PI)
        a = std::remainder(a, Math::DOUBLE_PI);
    while (a > Math::PI)
        a -= Math::DOUBLE_PI;
    while (a < -Math::PI)
        a += Math::DOUBLE_PI;
    return a;
}

Vector3 PositionOf(const FastParticle& p)
{
    return Vector3(p.positionX, p.positionY, p.positionZ);
}

// A weight of 0 gives a and 1 gives b; the weight is not clamped, and PackColor limits the result
// later.
Color Blend(const Color& a, const Color& b, float f)
{
    return Color(a.red * (1.0f - f) + b.red * f, a.green * (1.0f - f) + b.green * f,
                 a.blue * (1.0f - f) + b.blue * f, a.alpha * (1.0f - f) + b.alpha * f);
}

uint32_t Channel(float value)
{
    // Outside 0..1 a channel would spill into its neighbour's byte.
    const float scaled = 255.0f * value;
    // Written as a negation so that NaN also ends here; converting it to an integer would be
    // undefined.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    // Truncates: 0.5 gives 127.5 and so 127.
    return static_cast<uint32_t>(scaled);
}

uint32_t ScaleByte(uint32_t byte, float m)
{
    // Goes through Channel, so a multiplier above 1 saturates: 200 times 2 gives 255.
    return Channel(static_cast<float>(byte) / 255.0f * m);
}

// The look Serialize starts from when there is no presetInfo: white at birth, then opaque black.
const Color DEFAULT_COLORS[4] = {Color::WHITE, Color(0.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 0.0f, 1.0f),
                                 Color(0.0f, 0.0f, 0.0f, 1.0f)};

} // namespace

// With numParticles 0, CreateParticles and CreateColorTable do nothing, so a count has to be set
// before Create.
FastParticleSystem::FastParticleSystem()
    : particleOrientation(0), numParticles(0), numColorTabEntries(0), activeParticles(0)
{
}

FastParticleSystem::~FastParticleSystem()
{
    // Destroy leaves presetInfo alone, because it describes the look and is not part of the
    // running resources; it has to be freed here.
    delete presetInfo;
    presetInfo = nullptr;
    Destroy();
}

// ---- Lifetime ------------------------------------------------------------------

void FastParticleSystem::Create(const String& textureName, Color* colors, float fadeInTimeFactor,
                                float fadeOutTimeFactor)
{
    BeginAllocGroup(ALLOCGROUP_PARTICLES);
    CreateParticles();
    // An empty name keeps the texture already held. Serialize and Reset call Destroy first, so
    // there it means no texture.
    if (!textureName.IsEmpty())
    {
        if (texture != nullptr)
            texture->RemoveReference();
        texture = TextureManager::Instance().Load(textureName.c_str(), 65535, false, true, false,
                                                  REQUEST_PRIORITY_HIGH, HEAPHINT_MEM2, -1, TEXTURE_OVERFLOW_ACTION);
    }
    // The table's length comes from the longest lifetime, so lifeTimeEmitter must be set up by
    // now. Null colours build no table, and particles then draw white.
    CreateColorTable(colors, fadeInTimeFactor, fadeOutTimeFactor);
    EndAllocGroup();
}

// numParticles stays, so a later Create builds a pool of the same size. Calling this twice does no
// harm, since each pointer is nulled after its release.
void FastParticleSystem::Destroy()
{
    delete[] colorTab;
    colorTab = nullptr;
    numColorTabEntries = 0;
    delete[] particles;
    particles = nullptr;
    if (texture != nullptr)
        texture->RemoveReference();
    texture = nullptr;
    // It pointed into the array just deleted.
    freeList = nullptr;
}

void FastParticleSystem::CreateParticles()
{
    if (numParticles == 0)
        return;
    delete[] particles;
    particles = new FastParticle[numParticles];
    // The new array must be cleared before use: this sets the timers to zero and builds the free
    // list.
    ClearParticles();
}

void FastParticleSystem::ClearParticles()
{
    if (particles == nullptr)
        return;
    // Zero timers mark every slot as free, and a zero link ends the list.
    std::memset(static_cast<void*>(particles), 0, sizeof(FastParticle) * numParticles);
    // Slot i points to slot i + 1, stored one higher so that 0 can mean the end. Three slots get
    // the links 2, 3 and 0, the last one left by the memset.
    for (unsigned i = 0; i + 1 < numParticles; ++i)
        SetLink(particles[i], i + 2);
    freeList = &particles[0];
}

// The caller must have checked that freeList is not null. The slot counts as live only once Start
// sets its timer, so a slot taken must also be started or released.
FastParticle* FastParticleSystem::TakeParticle()
{
    FastParticle* p = freeList;
    const uint32_t link = LinkOf(*p);
    // A link beyond the pool ends the list instead of leading outside the array.
    freeList = (link != 0 && link <= numParticles) ? &particles[link - 1] : nullptr;
    return p;
}

// Pushes the slot on the front, so the last one freed is the next one used. If slot 2 heads the
// list, releasing slot 4 stores 3 in it. The timer must have run out already, or Simulate would
// release the slot a second time.
void FastParticleSystem::Release(FastParticle* p)
{
    SetLink(*p, freeList != nullptr ? static_cast<uint32_t>(freeList - particles) + 1 : 0);
    freeList = p;
}

// ---- Emission -----------------------------------------------------------------

void FastParticleSystem::Start(FastParticle* p, const Vector3& start, const Vector3& velocity, float life,
                               bool wrapAngle)
{
    // Overwrites the free-list link, so the slot must already be off the list.
    p->positionX = start.x;
    p->positionY = start.y;
    p->positionZ = start.z;
    p->velocityX = velocity.x;
    p->velocityY = velocity.y;
    p->velocityZ = velocity.z;
    const float angle = angleEmitter->Create();
    p->angle = wrapAngle ? WrapAngle(angle) : angle;
    p->deltaAngle = deltaAngleEmitter->Create();
    p->size = sizeEmitter->Create();
    p->deltaSize = deltaSizeEmitter->Create();
    p->timer = life;
    // Needs a life above zero, which both callers check. GetParticleColor multiplies by this
    // instead of dividing for each particle.
    p->inverseLifeTime = 1.0f / life;
    // A running tally that lets Simulate and Render leave early; Simulate replaces it with a true
    // count.
    if (activeParticles < numParticles)
        activeParticles = activeParticles + 1;
}

FastParticle* FastParticleSystem::EmitParticles(unsigned count, VectorEmitter* emitter)
{
    // Callers get the last particle made, or null when no pass produced one.
    FastParticle* last = nullptr;
    for (unsigned pass = 0; pass < count; ++pass)
    {
        // A full pool drops the remaining passes; they are not made up later.
        if (freeList == nullptr)
            break;
        const float life = lifeTimeEmitter->Create();
        // A lifetime of zero, below zero or NaN uses up the pass without a particle. The test
        // comes before a slot is taken, so nothing has to be given back.
        if (!(life > 0.0f))
            continue;
        Vector3 start;
        if (emitter != nullptr)
        {
            // An emitter passed in replaces the position emitters and takes precedence over linked
            // mode; velocity still comes from velocityEmitter.
            start = emitter->Create();
        }
        else if (HasFlag(FLAG_LINKED))
        {
            // The linked particle draws its own lifetime.
            if (FastParticle* linked = CreateParticleLinkedMode())
                last = linked;
            continue;
        }
        else
        {
            start = positionEmitter.Create(static_cast<unsigned>(positionEmitter.ChooseRandomEmitterIndex(false)));
        }
        FastParticle* p = TakeParticle();
        // The parent counts only at birth: particles are stored in world space and do not follow
        // it afterwards. While there is a parent, the system's own position is not added.
        if (parent != nullptr)
        {
            // Rotation comes before translation, so the start turns about the parent and not about
            // the world origin. With a start of (1,0,0) and a parent at (10,0,0) turned half round
            // the y axis, the particle begins at (9,0,0).
            if (HasFlag(FLAG_ROTATE_POSITION))
                start = parent->GetRotation() * start;
            start += parent->GetPosition();
        }
        else
        {
            start += position;
        }
        Vector3 velocity =
            velocityEmitter.Create(static_cast<unsigned>(velocityEmitter.ChooseRandomEmitterIndex(false)));
        if (parent != nullptr && HasFlag(FLAG_ROTATE_VELOCITY))
            velocity = parent->GetRotation() * velocity;
        Start(p, start, velocity, life, true);
        last = p;
    }
    return last;
}

FastParticle* FastParticleSystem::CreateParticleLinkedMode()
{
    if (freeList == nullptr)
        return nullptr;
    const float life = lifeTimeEmitter->Create();
    if (!(life > 0.0f))
        return nullptr;
    // Every way out without a particle lies before TakeParticle, so a failed choice costs no slot.
    const int i = positionEmitter.ChooseRandomEnabledEmitterIndex(true);
    // Entry i stands for secondary parent i - 1.
    if (i < 1 || static_cast<size_t>(i - 1) >= secondaryParents.size())
        return nullptr;
    FastParticle* p = TakeParticle();
    // A copy of the address only: secondaryParents must not change while this reference is in use.
    const SecondaryParent& sp = secondaryParents[static_cast<size_t>(i - 1)];
    const Quaternion rp = sp.parent != nullptr ? sp.parent->GetRotation() : Quaternion::IDENTITY;
    // The entry's own rotation acts first and the parent's second, so the entry turns along with
    // its parent. Without a parent the entry's transform is used as a world transform.
    const Quaternion rotation = rp * Quaternion(sp.transform.GetRotation());
    Vector3 start = positionEmitter.Create(static_cast<unsigned>(i));
    if (HasFlag(FLAG_ROTATE_POSITION))
        start = rotation * start;
    // The entry's offset is turned by the parent alone; its own rotation affects just what the
    // emitter produced.
    start += rp * sp.transform.GetTranslation();
    if (sp.parent != nullptr)
        start += sp.parent->GetPosition();
    // The same index as for the position, so both emitter lists must keep their entries in step
    // with the secondary parents.
    Vector3 velocity = velocityEmitter.Create(static_cast<unsigned>(i));
    if (HasFlag(FLAG_ROTATE_VELOCITY))
        velocity = rotation * velocity;
    Start(p, start, velocity, life, false);
    return p;
}

// ---- Update -------------------------------------------------------------------

void FastParticleSystem::Update(float dt)
{
    // A system flagged as a preset only holds settings for others and is neither updated nor
    // drawn.
    if (particles == nullptr || HasFlag(FLAG_PRESET))
        return;
    fader.Update(dt);
    ParticleWind wind;
    const bool usesWind = HasFlag(FLAG_WIND_SPEED | FLAG_WIND_EMITTER_FADE | FLAG_WIND_ALPHA);
    if (usesWind && readWind != nullptr)
        readWind(wind);
    const bool linked = HasFlag(FLAG_LINKED);
    // Linked mode without secondary parents has nowhere to emit, so emitterTime does not build up
    // either.
    if (HasFlag(FLAG_AUTO_GENERATE) && (!linked || HasSecondaryParents()))
    {
        const float lifeTime = positionEmitterLifeTime.ToFloat();
        // Both updates run before their results are tested; joining the calls with && would leave
        // the velocity emitters behind when the first one fails.
        const bool ok1 = positionEmitter.Update(dt, lifeTime, linked);
        const bool ok2 = velocityEmitter.Update(dt, linked ? lifeTime : 0.0f, linked);
        if (ok1 && ok2)
        {
            float rate;
            // When wind drives the rate, the fader has no influence on it.
            if ((HasFlag(FLAG_WIND_SPEED) && !HasFlag(FLAG_WIND_DIRECTION_ONLY)) || HasFlag(FLAG_WIND_EMITTER_FADE))
            {
                const float s = wind.currentWindStrength;
                const float b = emitterFadeBaseValue.ToFloat();
                // Strength above the base is stretched to 0..1: base 0.2 and strength 0.6 give 0.4
                // / 0.8, half the rate, and strength 0.2 or less gives none. A base of 0 is not
                // clamped, so strength above 1 exceeds emitterSpeed.
                rate = b == 0.0f ? emitterSpeed * s : emitterSpeed * Math::Clamp((s - b) / (1.0f - b), 0.0f, 1.0f);
            }
            else
            {
                rate = emitterSpeed * fader.GetValue();
            }
            // The fraction carries over, so the average rate does not depend on the frame rate. At
            // 25 per second and steps of 0.1, the first update reaches 2.5 and emits 2; the second
            // reaches 3.0 and emits 3.
            emitterTime += dt * rate;
            // A count beyond the pool is no use and must not overflow.
            const float n = std::trunc(emitterTime);
            const unsigned count = n > 0.0f ? (n < static_cast<float>(MAX_PARTICLES) ? static_cast<unsigned>(n)
                                                                                    : MAX_PARTICLES)
                                            : 0;
            // Takes off the whole count even when it was capped, so no backlog bursts out in later
            // updates.
            emitterTime -= n;
            EmitParticles(count, nullptr);
        }
    }
    // Runs without automatic emission too, so particles emitted by hand still move. Particles
    // emitted just above get their first step in this same update.
    Simulate(dt, wind);
}

void FastParticleSystem::Simulate(float dt, const ParticleWind& wind)
{
    // Whoever starts a particle must raise activeParticles, as Start does, or it would never be
    // moved.
    if (activeParticles == 0)
        return;
    const Vector3 g = gravity * dt;
    activeParticles = 0;
    const bool windSpeed = HasFlag(FLAG_WIND_SPEED);
    const bool strengthOnly = HasFlag(FLAG_WIND_STRENGTH_ONLY);
    const bool directionOnly = HasFlag(FLAG_WIND_DIRECTION_ONLY);
    const float s = wind.currentWindStrength;
    Vector2 w = wind.windSpeedVector;
    // Here the vector only gives a direction, and the particle's own speed sets the distance; an
    // active barrier replaces the wind's direction.
    if (directionOnly)
        w = wind.windBarrierActive ? wind.windBarrierDirection : wind.direction;
    // Half the range of the vertical jitter, which grows with the wind's strength.
    const float v = s * windMaxYVariance.ToFloat();
    const float calm = 1.0f - s * s;
    unsigned live = 0;
    for (unsigned i = 0; i < numParticles; ++i)
    {
        FastParticle& p = particles[i];
        // Free slots must be skipped before their position is touched: changing x would corrupt
        // the list link.
        if (p.timer <= 0.0f)
            continue;
        p.timer -= dt;
        // Expired particles are released before they move, so Draw will not see them again and the
        // slot is ready for the next emission.
        if (p.timer <= 0.0f)
        {
            Release(&p);
            continue;
        }
        ++live;
        // Without FLAG_WIND_SPEED the strength-only and direction-only flags have no effect on
        // motion.
        if (!windSpeed)
        {
            // Position moves with the old velocity and gravity is added after, so a particle
            // starting at rest first moves in its second step.
            p.positionX += p.velocityX * dt;
            p.positionY += p.velocityY * dt;
            p.positionZ += p.velocityZ * dt;
            p.velocityX += g.x;
            p.velocityY += g.y;
            p.velocityZ += g.z;
            p.angle = WrapAngleOnce(p.angle + p.deltaAngle * dt);
            p.size += p.deltaSize * dt;
            continue;
        }
        if (strengthOnly)
        {
            // Per update, not per second.
            p.positionX += p.velocityX * s;
            p.positionY += p.velocityY * s;
            p.positionZ += p.velocityZ * s;
            p.velocityX += g.x;
            p.velocityY += g.y;
            p.velocityZ += g.z;
        }
        else if (directionOnly)
        {
            // The full speed, vertical part included, is sent along the horizontal wind. A
            // velocity of (3,0,4) has speed 5, so with wind (1,0) the particle moves 5 * dt along
            // x.
            const float k = std::sqrt(p.velocityX * p.velocityX + p.velocityY * p.velocityY +
                                      p.velocityZ * p.velocityZ);
            p.positionX += dt * w.x * k;
            p.positionY += dt * p.velocityY;
            // The y of the two-part wind vector is the world's z.
            p.positionZ += dt * w.y * k;
            p.velocityX += g.x;
            p.velocityY += g.y;
            p.velocityZ += g.z;
        }
        else
        {
            // Plain drift: velocityX counts down to the next vertical jitter.
            if (p.velocityX <= 0.0f)
            {
                // A Unit of 1 waits half of the remaining life, so later waits tend to shorten as
                // the particle ages.
                p.velocityX = Random::Unit() * 0.5f * p.timer;
                // Centred on zero: a Unit of 0 gives -v and a Unit of 1 gives v.
                p.velocityY = -v + Random::Unit() * 2.0f * v;
            }
            else
            {
                p.velocityX -= dt;
            }
            // Horizontal motion is the wind's alone. The emitted x velocity serves only as the
            // first countdown, and the z velocity is not read here.
            p.positionX += w.x * dt;
            p.positionY += p.velocityY * dt;
            p.positionZ += w.y * dt;
        }
        p.velocityY += g.y * calm;
        p.angle = WrapAngle(p.angle + p.deltaAngle * dt);
        p.size += p.deltaSize * dt;
    }
    // Written once at the end, after expired slots have dropped out of the count.
    activeParticles = live;
}

// Moves a single particle by hand, with the gravity passed in and not the system's own. It neither
// lowers the timer nor releases the slot, so ageing is up to the caller. The angle may leave
// -pi..pi; Draw wraps it.
void FastParticleSystem::UpdateParticle(FastParticle* p, float dt, const Vector3& gravity)
{
    if (p == nullptr || p->timer <= 0.0f)
        return;
    p->positionX += p->velocityX * dt;
    p->positionY += p->velocityY * dt;
    p->positionZ += p->velocityZ * dt;
    p->velocityX += gravity.x * dt;
    p->velocityY += gravity.y * dt;
    p->velocityZ += gravity.z * dt;
    p->angle += p->deltaAngle * dt;
    p->size += p->deltaSize * dt;
}

// ---- Position, clones, parents ------------------------------------------------

Vector3 FastParticleSystem::GetPosition() const
{
    return parent != nullptr ? parent->GetPosition() : position;
}

void FastParticleSystem::SetPosition(const Vector3& p)
{
    // Particles already alive stay where they are. While there is a parent, GetPosition keeps
    // returning the parent's position.
    position = p;
    for (int i = 0; i < positionEmitter.GetCount(); ++i)
    {
        VectorEmitter* emitter = positionEmitter.Get(i);
        // Spline emitters are told the new position; other kinds keep their own, which emission
        // uses as an offset.
        if (SplineEmitter* spline = emitter ? emitter->AsSpline() : nullptr)
            spline->SetPosition(p);
    }
}

FastParticleSystem* FastParticleSystem::Clone()
{
    auto* clone = new FastParticleSystem();
    // Must come first: the clone has no pool yet, so Refresh also hands it the particle count that
    // CreateParticles needs.
    clone->Refresh(this);
    // Each system drops one reference in Destroy, so the clone needs its own.
    if (texture != nullptr)
        texture->AddReference();
    clone->texture = texture;
    BeginAllocGroup(ALLOCGROUP_PARTICLES);
    clone->CreateParticles();
    if (colorTab != nullptr && numColorTabEntries > 0)
    {
        // A separate copy, since both systems delete their table.
        clone->colorTab = new uint32_t[numColorTabEntries];
        std::memcpy(clone->colorTab, colorTab, sizeof(uint32_t) * numColorTabEntries);
        clone->numColorTabEntries = numColorTabEntries;
    }
    else
    {
        // Refresh copied the source's count, which must not stay without a table behind it.
        clone->numColorTabEntries = 0;
    }
    EndAllocGroup();
    // A fresh pool holds no live particle.
    clone->activeParticles = 0;
    return clone;
}

// Copies settings, not particles, texture or table contents, into a system that may already be
// running. Secondary parents are not carried over.
void FastParticleSystem::Refresh(FastParticleSystem* source)
{
    if (source == nullptr || source == this)
        return;
    position = source->position;
    gravity = source->gravity;
    particleOrientation = source->particleOrientation;
    // The pool keeps its size: a size change without a new pool would let
    // the update walk past it.
    if (particles == nullptr)
        numParticles = source->numParticles;
    parent = source->parent;
    activeParticles = source->activeParticles;
    // Same rule as for the pool: a larger count on an existing table would let GetParticleColor
    // read past its end.
    if (colorTab == nullptr)
        numColorTabEntries = source->numColorTabEntries;
    emitterTime = source->emitterTime;
    emitterSpeed = source->emitterSpeed;
    positionEmitterLifeTime = source->positionEmitterLifeTime;
    blendSrc = source->blendSrc;
    blendDest = source->blendDest;
    // Takes over every flag, FLAG_PRESET included; a copy of a preset neither updates nor draws
    // until that flag is cleared.
    boolFlags = source->boolFlags;
    positionEmitter.Refresh(source->positionEmitter);
    velocityEmitter.Refresh(source->velocityEmitter);
    angleEmitter.Refresh(source->angleEmitter);
    deltaAngleEmitter.Refresh(source->deltaAngleEmitter);
    sizeEmitter.Refresh(source->sizeEmitter);
    deltaSizeEmitter.Refresh(source->deltaSizeEmitter);
    lifeTimeEmitter.Refresh(source->lifeTimeEmitter);
}

void FastParticleSystem::Reset()
{
    // Only a system built on a preset can be reset, because the look is read from there.
    if (usedPreset == nullptr || usedPreset->presetInfo == nullptr)
        return;
    const AdditionalPresetInfo info = *usedPreset->presetInfo;
    // All live particles are lost. The emitters and other settings stay as they are.
    Destroy();
    Color colors[4] = {info.colors[0], info.colors[1], info.colors[2], info.colors[3]};
    Create(info.textureName, colors, info.fadeInTimeFactor, info.fadeOutTimeFactor);
    // The look now comes from the preset, so a copy of its own is no longer kept.
    delete presetInfo;
    presetInfo = nullptr;
}

// The first object added belongs to emitter entry 1, the second to entry 2 and so on, so position
// and velocity emitters must be added in the same order.
void FastParticleSystem::AddSecondaryParent(const RenderObject* object)
{
    SecondaryParent sp;
    sp.parent = object;
    secondaryParents.push_back(sp);
}

void FastParticleSystem::RemoveSecondaryParent(const RenderObject* object)
{
    for (auto it = secondaryParents.begin(); it != secondaryParents.end(); ++it)
    {
        // Removes the first match only; later entries move down by one.
        if (it->parent == object)
        {
            secondaryParents.erase(it);
            break;
        }
    }
    // The object's address is the id its emitters are found by. They must go together with the
    // parent, or the later entries would no longer match their parents.
    void* id = const_cast<RenderObject*>(object);
    positionEmitter.DeleteEmitter(id);
    velocityEmitter.DeleteEmitter(id);
}

void FastParticleSystem::SetTransformationOverride(bool on, const Vector3& p, const Quaternion& rotation)
{
    SetFlag(FLAG_TRANSFORM_OVERRIDE, on);
    // Applied while drawing, so stored positions stay untouched and turning the override off
    // brings the old picture back.
    positionOverride = p;
    rotationOverride = rotation;
}

void FastParticleSystem::SetAlphaMultiplier(bool on, float factor)
{
    SetFlag(FLAG_ALPHA_MULTIPLIER, on);
    // Stored whatever the flag says; wind fading in Draw multiplies by it as well.
    alphaMultiplier = half::FromFloat(factor);
}

// ---- Colours ------------------------------------------------------------------

uint32_t FastParticleSystem::PackColor(const Color& c)
{
    // Red is in the top byte and alpha in the lowest: opaque red is 0xFF0000FF. Draw relies on
    // this order when it fades.
    return Channel(c.red) << 24 | Channel(c.green) << 16 | Channel(c.blue) << 8 | Channel(c.alpha);
}

// Entries are ordered by remaining life, since the timer counts down: entry 0 is the colour at
// death and the last entry the colour at birth. c[0] to c[3] run the other way, from birth to
// death.
void FastParticleSystem::CreateColorTable(Color* c, float fadeIn, float fadeOut)
{
    if (numParticles == 0 || c == nullptr)
        return;
    // A negative or missing maximum still gives the two ends.
    const float wanted = 16.0f * lifeTimeEmitter->GetMaxValue();
    // Sixteen entries for each second of the longest life, so 2.5 seconds give 40. Comparing as a
    // float first keeps a huge lifetime from overflowing the conversion.
    unsigned n = wanted >= static_cast<float>(MAX_COLOR_TAB_ENTRIES) ? MAX_COLOR_TAB_ENTRIES
                 : wanted > 0.0f                                     ? static_cast<unsigned>(wanted)
                                                                     : 0;
    // Two entries at least, which also keeps n - 1 from being a zero divisor.
    if (n < 2)
        n = 2;
    delete[] colorTab;
    colorTab = new uint32_t[n];
    numColorTabEntries = n;
    const float step = 1.0f / static_cast<float>(n - 1);
    // The elapsed share of life, starting at its end for entry 0.
    float t = 1.0f;
    for (unsigned i = 0; i < n; ++i, t -= step)
    {
        Color color;
        // Repeated subtraction can leave the last t slightly below 0, so this branch can be
        // reached even with a fadeIn of 0; hence the check before dividing.
        if (t < fadeIn)
        {
            color = Blend(c[0], c[1], fadeIn != 0.0f ? t / fadeIn : 0.0f);
        }
        else if (t < 1.0f - fadeOut)
        {
            // Length of the middle stretch. With both factors 0.25 it is 0.5, and t = 0.5 blends
            // c[1] and c[2] half and half.
            const float d = 1.0f - fadeOut - fadeIn;
            color = Blend(c[1], c[2], d != 0.0f ? (t - fadeIn) / d : 0.0f);
        }
        else
        {
            // With a fadeOut of 0 the particle ends on c[2], and c[3] is not used.
            color = Blend(c[2], c[3], fadeOut != 0.0f ? (t - (1.0f - fadeOut)) / fadeOut : 0.0f);
        }
        colorTab[i] = PackColor(color);
    }
}

uint32_t FastParticleSystem::GetParticleColor(const FastParticle& p) const
{
    // White leaves the texture's own colours unchanged when the two are multiplied.
    if (colorTab == nullptr || numColorTabEntries == 0)
        return 0xFFFFFFFFu;
    const float last = static_cast<float>(numColorTabEntries - 1);
    // Remaining share of life times the last index: with 40 entries, a life of 2 and 1 second left
    // give 19.5, so entry 19. A newborn particle gets entry 39.
    const float at = p.inverseLifeTime * (last * p.timer);
    // A timer beyond its lifetime (set by hand) must not leave the table.
    const unsigned index = at > 0.0f ? (at < last ? static_cast<unsigned>(at) : numColorTabEntries - 1) : 0;
    return colorTab[index];
}

// ---- Drawing ------------------------------------------------------------------

unsigned FastParticleSystem::CountLiveParticles() const
{
    // Counts timers rather than trusting activeParticles, which may be out of date between
    // updates. Draw announces its vertex count from this, so the test must agree with the one in
    // its loop.
    unsigned live = 0;
    for (unsigned i = 0; particles != nullptr && i < numParticles; ++i)
        live += particles[i].timer > 0.0f ? 1 : 0;
    return live;
}

Vector3 FastParticleSystem::MeanLivePosition() const
{
    Vector3 sum = Vector3::ZERO;
    unsigned live = 0;
    for (unsigned i = 0; particles != nullptr && i < numParticles; ++i)
        if (particles[i].timer > 0.0f)
        {
            sum += Vector3(particles[i].positionX, particles[i].positionY, particles[i].positionZ);
            ++live;
        }
    // Without live particles there is no mean and the division would fail, so the system's
    // position stands in.
    return live > 0 ? sum * (1.0f / static_cast<float>(live)) : GetPosition();
}

void FastParticleSystem::Render(Technique* technique)
{
    if (particles == nullptr || texture == nullptr || HasFlag(FLAG_PRESET) || activeParticles == 0)
        return;
    // The view matrix is used only by orientation 0, to turn the quads towards the camera.
    DoRender(GraphicsManager::Instance().GetMatrix(MATRIXSTACK_VIEW), technique);
}

void FastParticleSystem::DoRender(const Matrix4& view, Technique* technique)
{
    // Without any of these effects the shorter route gives the same picture.
    if (!HasFlag(FLAG_TRANSFORM_OVERRIDE | FLAG_ALPHA_MULTIPLIER | FLAG_WIND_ALPHA))
    {
        DoRenderFast(view, technique);
        return;
    }
    Draw(view, technique, true);
}

void FastParticleSystem::DoRenderFast(const Matrix4& view, Technique* technique)
{
    // Ignores the transform override and both kinds of fading, even when their flags are set.
    Draw(view, technique, false);
}

void FastParticleSystem::Draw(const Matrix4& view, Technique* technique, bool full)
{
    const unsigned live = CountLiveParticles();
    if (live == 0)
        return;
    float m = alphaMultiplier.ToFloat();
    if (full && HasFlag(FLAG_WIND_ALPHA))
    {
        ParticleWind wind;
        if (readWind != nullptr)
            readWind(wind);
        m *= wind.currentWindStrengthExp;
    }
    switch (particleOrientation)
    {
    case 0:
        // The inverse view's rotation holds the camera's axes in world space, so quads built from
        // them face the camera.
        viewRotation = view.Inverse().GetRotation();
        break;
    case 1:
        viewRotation = Matrix3(0, 1, 0, 0, 0, 1, 1, 0, 0);
        break;
    case 2:
        viewRotation = Matrix3(0, 0, 1, 1, 0, 0, 0, 1, 0);
        break;
    case 3:
        viewRotation = Matrix3(0, 1, 0, 1, 0, 0, 0, 0, 1);
        break;
    case 4:
        // Without a parent there is nothing to follow: the matrix stays.
        if (parent != nullptr)
        {
            // The quads lie across the parent's z axis and turn with it.
            Vector3 look = parent->GetRotation() * Vector3::Z_AXIS;
            Vector3 u;
            Vector3 v;
            Vector3::GenerateOrthonormalBasis(u, v, look);
            viewRotation.SetRightVector(u);
            viewRotation.SetUpVector(-v);
            viewRotation.SetLookVector(look);
        }
        break;
    // Other codes keep the matrix as it is, for instance as SetViewRotationFromVelocity left it
    // after reading.
    default:
        break;
    }

    GraphicsManager& graphics = GraphicsManager::Instance();
    RenderStatesBuffer states;
    states.Set(RenderStates::TEXTURE, texture, 0);
    states.Set(RenderStates::ZWRITE, HasFlag(FLAG_Z_WRITE) ? 1 : 0);
    states.Set(RenderStates::ZTEST, HasFlag(FLAG_Z_TEST) ? 1 : 0);
    // Quads can be seen from behind with a fixed orientation, so both sides are drawn.
    states.Set(RenderStates::CULLING, 0);
    // Without a technique the fixed stages multiply vertex colour by texture, for colour and alpha
    // alike. Stage 1 is disabled so that nothing further is mixed in.
    if (technique == nullptr)
    {
        states.Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_MODULATE), 0);
        states.Set(RenderStates::COMBINER_COLORARG1, static_cast<int>(RenderStates::COMBINERARG_COLOR), 0);
        states.Set(RenderStates::COMBINER_COLORARG2, static_cast<int>(RenderStates::COMBINERARG_TEXTURE), 0);
        states.Set(RenderStates::COMBINER_ALPHAOP, static_cast<int>(RenderStates::COMBINEROP_MODULATE), 0);
        states.Set(RenderStates::COMBINER_ALPHAARG1, static_cast<int>(RenderStates::COMBINERARG_COLOR), 0);
        states.Set(RenderStates::COMBINER_ALPHAARG2, static_cast<int>(RenderStates::COMBINERARG_TEXTURE), 0);
        states.Set(RenderStates::COMBINER_COLOROP, static_cast<int>(RenderStates::COMBINEROP_DISABLE), 1);
        states.Set(RenderStates::COMBINER_ALPHAOP, static_cast<int>(RenderStates::COMBINEROP_DISABLE), 1);
    }
    states.Set(RenderStates::ALPHA_BLENDING, 1);
    states.Set(RenderStates::SOURCE_BLEND, blendSrc);
    states.Set(RenderStates::DESTINATION_BLEND, blendDest);
    if (!HasFlag(FLAG_FOG))
        states.Set(RenderStates::FOG, 0);

    graphics.PushMatrix(MATRIXSTACK_WORLD);
    // Positions are already in world space; a world matrix left by an earlier object would shift
    // them.
    graphics.SetMatrix(Matrix4::IDENTITY, MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    RenderImmediate::SetVertexFormat(Vertex3f_ColorRGBA8_TexCoord2f);
    if (technique != nullptr)
        technique->PreRender(&states);
    graphics.FlushRenderStates();
    // Exactly four vertices for each live particle must follow before End.
    RenderImmediate::Begin(PRIMITIVETYPE_QUADS, 0, 4 * live);

    const bool override = full && HasFlag(FLAG_TRANSFORM_OVERRIDE);
    const bool fade = full && HasFlag(FLAG_ALPHA_MULTIPLIER | FLAG_WIND_ALPHA);
    const Vector3 right = viewRotation.GetRightVector();
    const Vector3 up = viewRotation.GetUpVector();
    for (unsigned i = 0; i < numParticles; ++i)
    {
        const FastParticle& p = particles[i];
        if (p.timer <= 0.0f)
            continue;
        Vector3 at = PositionOf(p);
        // Moves the centre only; the quad keeps its orientation.
        if (override)
            at = rotationOverride * at + positionOverride;
        uint32_t color = GetParticleColor(p);
        if (fade)
        {
            // With a source factor of one, alpha does not weaken the colour added to the screen,
            // so the colour bytes are scaled instead. Otherwise scaling alpha is enough.
            if (blendSrc == RenderStates::BLEND_ONE)
                color = ScaleByte(color >> 24, m) << 24 | ScaleByte((color >> 16) & 0xFF, m) << 16 |
                        ScaleByte((color >> 8) & 0xFF, m) << 8 | (color & 0xFF);
            else
                color = (color & 0xFFFFFF00u) | ScaleByte(color & 0xFF, m);
        }
        // Stored angles may be out of range, after UpdateParticle for example.
        const float angle = WrapAngle(p.angle);
        const float sn = FastSin::Sin(angle);
        const float cs = FastSin::Cos(angle);
        // Two perpendicular half diagonals of length size. At angle 0 the corners lie right, up,
        // left and down of the centre, and with size 1 a side is about 1.41 long.
        const Vector3 a = (right * cs + up * sn) * p.size;
        const Vector3 b = (up * cs - right * sn) * p.size;
        // The corners go round in order; swapping two of them would cross the quad over itself.
        WriteVertex(at + a, color, 0.0f, 0.0f);
        WriteVertex(at + b, color, 1.0f, 0.0f);
        WriteVertex(at - a, color, 1.0f, 1.0f);
        WriteVertex(at - b, color, 0.0f, 1.0f);
    }
    RenderImmediate::End();
    if (technique != nullptr)
        technique->PostRender();
    // Puts back the caller's world matrix, and applies it so that later drawing does not use the
    // identity.
    graphics.PopMatrix(MATRIXSTACK_WORLD);
    graphics.ApplyMatrices();
    states.Reset();
}

// ---- Settings -----------------------------------------------------------------

int FastParticleSystem::BlendToFileCode(int blend)
{
    switch (blend)
    {
    case RenderStates::BLEND_ZERO:
        return 0;
    case RenderStates::BLEND_ONE:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    case RenderStates::BLEND_SOURCEALPHA:
        return 6;
    case RenderStates::BLEND_INVSOURCEALPHA:
        return 7;
    case RenderStates::BLEND_DESTINATIONALPHA:
        return 8;
    case RenderStates::BLEND_INVDESTINATIONALPHA:
        return 9;
    // A blend without a file code is written as -1, which BlendFromFileCode reads as BLEND_ONE.
    default:
        return -1;
    }
}

int FastParticleSystem::BlendFromFileCode(int code)
{
    switch (code)
    {
    case 0:
        return RenderStates::BLEND_ZERO;
    case 1:
        return RenderStates::BLEND_ONE;
    // Two codes share one blend, so after reading it is no longer known which one the file held.
    case 2:
    case 4:
        return RenderStates::BLEND_SOURCECOLOR;
    case 3:
    case 5:
        return RenderStates::BLEND_INVSOURCECOLOR;
    case 6:
        return RenderStates::BLEND_SOURCEALPHA;
    case 7:
        return RenderStates::BLEND_INVSOURCEALPHA;
    case 8:
        return RenderStates::BLEND_DESTINATIONALPHA;
    case 9:
        return RenderStates::BLEND_INVDESTINATIONALPHA;
    default:
        return RenderStates::BLEND_ONE;
    }
}

void FastParticleSystem::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("FastParticleSystem", name);
    // A working copy for both directions; when reading, it becomes the new presetInfo only after
    // all keys are in.
    AdditionalPresetInfo look;
    for (int i = 0; i < 4; ++i)
        look.colors[i] = DEFAULT_COLORS[i];
    if (presetInfo != nullptr)
        look = *presetInfo;
    String textureName = look.textureName;
    // A system based on a preset takes its settings from there and has no keys of its own, unless
    // it is a preset itself.
    const bool ownKeys = usedPreset == nullptr || HasFlag(FLAG_PRESET);
    if (ownKeys)
    {
        const auto flagKey = [&](const char* key, unsigned flag) {
            // Flags share one word, so each passes through a bool; it is stored back only when
            // reading, and writing leaves the system unchanged.
            bool on = HasFlag(flag);
            serializer->Update(key, &on);
            if (reading)
                SetFlag(flag, on);
        };
        flagKey("autoGenerateParticles", FLAG_AUTO_GENERATE);
        flagKey("Use Wind for Alpha fade", FLAG_WIND_ALPHA);
        flagKey("Use wind for Emitter fade", FLAG_WIND_EMITTER_FADE);
        flagKey("Use Wind for Speed and Emitter fade", FLAG_WIND_SPEED);
        serializer->Update("Base value for emitter fade", &emitterFadeBaseValue);
        flagKey("But use only Wind Strength", FLAG_WIND_STRENGTH_ONLY);
        flagKey("But use only Wind direction", FLAG_WIND_DIRECTION_ONLY);
        flagKey("Use Fog", FLAG_FOG);
        serializer->Update("Wind max Y variance", &windMaxYVariance);
        int count = static_cast<int>(numParticles);
        serializer->Update("numParticles", &count);
        if (reading)
        {
            // The negative test comes first, because the cast would turn -1 into a huge count.
            if (count < 0 || static_cast<unsigned>(count) > MAX_PARTICLES)
            {
                Error("FastParticleSystem \"%s\": numParticles %d outside 0..%u, the system stays empty\n",
                      GetName() != nullptr ? GetName() : (name != nullptr ? name : ""), count, MAX_PARTICLES);
                count = 0;
            }
            numParticles = static_cast<unsigned>(count);
        }
        serializer->Update("emitter", &emitterSpeed);
        serializer->Update("PositionEmitter LifeTime", &positionEmitterLifeTime);
        int orientation = static_cast<int>(particleOrientation);
        serializer->Update("Particle orientation", &orientation);
        // Keeps the low three bits, so a stored 9 becomes 1.
        if (reading)
            particleOrientation = static_cast<unsigned>(orientation) & 7u;
        if (positionEmitter.isSerializable)
            serializer->Update("position", &positionEmitter);
        serializer->Update("velocity", &velocityEmitter);
        serializer->Update("angle", &angleEmitter);
        serializer->Update("deltaAngle", &deltaAngleEmitter);
        serializer->Update("size", &sizeEmitter);
        serializer->Update("deltaSize", &deltaSizeEmitter);
        serializer->Update("lifeTime", &lifeTimeEmitter);
        serializer->Update("gravity", &gravity);
        serializer->Update("fadeInTimeFactor", &look.fadeInTimeFactor);
        serializer->Update("fadeOutTimeFactor", &look.fadeOutTimeFactor);
        serializer->Update("Color 1", &look.colors[0]);
        serializer->Update("Color 2", &look.colors[1]);
        serializer->Update("Color 3", &look.colors[2]);
        serializer->Update("Color 4", &look.colors[3]);
        serializer->Section("Billboard", name);
        if (reading)
            PushHint(HEAPHINT_MEM1_TEMP);
        serializer->Update("texture", textureName);
        if (reading)
            PopHint();
        int src = BlendToFileCode(blendSrc);
        serializer->Update("Blend Src", &src);
        int dest = BlendToFileCode(blendDest);
        serializer->Update("Blend Dest", &dest);
        if (reading)
        {
            blendSrc = BlendFromFileCode(src);
            blendDest = BlendFromFileCode(dest);
        }
        flagKey("Z Write", FLAG_Z_WRITE);
        flagKey("Z Test", FLAG_Z_TEST);
        serializer->SectionEnd();
    }
    serializer->SectionEnd();
    // What follows rebuilds resources and would throw away the live particles, so writing must
    // stop here.
    if (!reading)
        return;

    delete presetInfo;
    presetInfo = nullptr;
    if (ownKeys)
    {
        look.textureName = textureName;
        presetInfo = new AdditionalPresetInfo(look);
    }
    // Must precede Create: an empty texture name would otherwise keep the old texture, and a count
    // of 0 the old pool.
    Destroy();
    // A preset needs no pool or texture; its presetInfo is what Reset reads for the systems that
    // use it.
    if (!HasFlag(FLAG_PRESET))
        Create(textureName, look.colors, look.fadeInTimeFactor, look.fadeOutTimeFactor);
    SetViewRotationFromVelocity();
}

void FastParticleSystem::SetViewRotationFromVelocity()
{
    // Draws one sample, so with a random velocity emitter the orientation may differ from one load
    // to the next. Draw replaces the result for orientations 0 to 3, and for 4 when there is a
    // parent.
    Vector3 look =
        velocityEmitter.Create(static_cast<unsigned>(velocityEmitter.ChooseRandomEmitterIndex(false)));
    look.Normalize();
    const Vector3 reference = look.DotProduct(Vector3::Y_AXIS) > 0.9f ? Vector3::X_AXIS : Vector3::Y_AXIS;
    const Vector3 right = look.CrossProduct(reference);
    const Vector3 up = right.CrossProduct(look);
    viewRotation.SetRightVector(right);
    viewRotation.SetUpVector(up);
    viewRotation.SetLookVector(look);
}
