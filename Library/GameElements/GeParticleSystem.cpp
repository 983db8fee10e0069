/*
 * Runs a particle system on behalf of a game element, handing settings down from element to system
 * and taking the position back up after an update. Reading settles which system is held, the
 * element's own or a copy of a named preset's, and then pushes the result to the clones. Update
 * ties emission to the element's active state, and Render either draws at once or hands the
 * element to a queue for a later pass. The clone list holds plain pointers that UpdateClones
 * follows, so a clone has to leave it through RemoveFromList before it is deleted.
 */
#include "Library/GameElements/GeParticleSystem.h"

#include "Library/Debug/RunAccount.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/FastParticleSystem.h"
#include "Library/Platform/Platform.h"

#include <algorithm>
#include <cstring>

namespace
{
FactoryRegister<GameElement, GeParticleSystem> registerGeParticleSystem("GeParticleSystem");

// Construct sets these on a new element, but Refresh replaces the status flags as a whole, so a
// clone ends up with its source's flags instead.
constexpr unsigned PARTICLE_STATUS = GameElement::STATUS_TRANSPARENT | GameElement::STATUS_FLAG_100 |
                                     GameElement::STATUS_UPDATE_FRUSTUM_TEST;

// The first element of "Particle Presets" with that name.
GeParticleSystem* FindPreset(const String& name)
{
    // Serialize turns the stored "none" into an empty name, which ends here without a search.
    if (name.IsEmpty())
        return nullptr;
    Cast* cast = CastManager::Instance().GetCast(String("Particle Presets"));
    if (cast == nullptr)
        return nullptr;
    for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
    {
        // The cast may hold elements of other classes; the dynamic_cast yields null for them and
        // they are passed over.
        auto* element = dynamic_cast<GeParticleSystem*>(cast->GetMember(i)->object);
        if (element != nullptr && element->GetName() != nullptr && std::strcmp(element->GetName(), name.c_str()) == 0)
            return element;
    }
    return nullptr;
}
} // namespace

// Starts with "none", whereas reading "none" leaves usedPreset empty. Serialize treats both forms
// as no preset and writes "none" for either.
GeParticleSystem::GeParticleSystem() : usedPreset("none")
{
    BeginAllocGroup(ALLOCGROUP_PARTICLES);
    auto* system = new FastParticleSystem();
    EndAllocGroup();
    Construct(system);
}

// A null system is replaced by a fresh one, because the other methods use particleSystem without
// testing it.
GeParticleSystem::GeParticleSystem(FastParticleSystem* system)
{
    Construct(system != nullptr ? system : new FastParticleSystem());
}

void GeParticleSystem::Construct(FastParticleSystem* system)
{
    particleSystem = system;
    SetStatus(PARTICLE_STATUS, true);
}

GeParticleSystem::~GeParticleSystem()
{
    delete particleSystem;
}

void GeParticleSystem::SetPosition(const Vector3& p)
{
    GameElement::SetPosition(p);
    particleSystem->SetPosition(p);
}

// Without rotateWithGameElement the given rotation is dropped and identity stored, so switching
// the flag on later does not bring it back. The flag has to be set before this call.
void GeParticleSystem::SetRotation(const Quaternion& rotation)
{
    GameElement::SetRotation(rotateWithGameElement ? rotation : Quaternion::IDENTITY);
}

Fader* GeParticleSystem::GetFader()
{
    return &particleSystem->GetFader();
}

// The emission flag is derived from IsActive again on each call, so a value set on the system
// directly lasts until the next update. The position is copied back afterwards, so that a system
// that moved during its update takes the element with it.
void GeParticleSystem::Update(float dt)
{
    particleSystem->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, IsActive());
    particleSystem->Update(dt);
    SetPosition(particleSystem->GetPosition());
}

void GeParticleSystem::Render()
{
    FastParticleSystem& s = *particleSystem;
    if (!s.HasPool() || s.GetTexture() == nullptr || s.HasFlag(FastParticleSystem::FLAG_PRESET) ||
        s.GetActiveParticles() == 0)
        return;
    if (useSenseModeAlpha)
    {
        // Without a senseFadeAmount callback the amount is 0 and the element stays undrawn. This
        // test comes before the queueing below, so a faded-out element is not queued either.
        const float f = senseFadeAmount != nullptr ? senseFadeAmount() : 0.0f;
        if (f <= 0.0f)
            return;
        s.SetAlphaMultiplier(true, f);
    }
    // The two later modes pass through here twice: outside the particle pass the element is queued
    // and nothing is drawn, then the call made during the pass falls through to the drawing. With
    // no queue callback, such an element is skipped outside the pass.
    const bool inEnemyPass = isInParticleRendering != nullptr && isInParticleRendering();
    if (renderMode != RENDER_NORMAL && !inEnemyPass)
    {
        if (queueParticles != nullptr)
            queueParticles(this, renderMode);
        return;
    }
    s.Render(nullptr);
    NoteDrawn();
}

void GeParticleSystem::NoteDrawn() const
{
    RunAccount& account = RunAccount::Instance();
    if (!account.IsEnabled() || particleSystem == nullptr)
        return;
    // The drift is the horizontal offset of the particles from their emitter, with height left
    // out: a mean of (3, 1, 5) and an emitter at (1, 0, 1) give a drift of (2, 4).
    const FastParticleSystem& s = *particleSystem;
    const Vector3 mean = s.MeanLivePosition();
    const Vector3 emitter = s.GetPosition();
    const float at[3] = {mean.x, mean.y, mean.z};
    const float drift[2] = {mean.x - emitter.x, mean.z - emitter.z};
    account.ParticlesDrawn(GetName(), s.CountLiveParticles(), at, drift);
}

// The constructor takes over the copied system, then Refresh brings the element's settings across.
// Refresh copies neither position nor rotation, so placing the clone is left to the caller.
GeParticleSystem* GeParticleSystem::Clone()
{
    auto* clone = new GeParticleSystem(particleSystem->Clone());
    clone->usedPreset = usedPreset;
    clone->particleSystem->usedPreset = particleSystem->usedPreset;
    clone->Refresh(this);
    clones.push_back(clone);
    return clone;
}

void GeParticleSystem::RemoveFromList(GeParticleSystem* clone)
{
    auto it = std::find(clones.begin(), clones.end(), clone);
    if (it != clones.end())
        clones.erase(it);
}

// Copies the element's settings but not the system's, apart from the bounding sphere; UpdateClones
// refreshes the system separately.
void GeParticleSystem::Refresh(GeParticleSystem* source)
{
    if (source == nullptr || source == this)
        return;
    boundingSphere = source->boundingSphere;
    boundingBox = source->boundingBox;
    sectorId = source->sectorId;
    startStatusFlags = source->startStatusFlags;
    statusFlags = source->statusFlags;
    renderMode = source->renderMode;
    useSenseModeAlpha = source->useSenseModeAlpha;
    // Shadow data is copied by content, because both elements own theirs and delete it themselves.
    // A source without any removes the clone's.
    if (source->shadowData != nullptr)
    {
        if (shadowData == nullptr)
            shadowData = new ShadowData();
        *shadowData = *source->shadowData;
    }
    else
    {
        delete shadowData;
        shadowData = nullptr;
    }
    particleSystem->boundingSphere = boundingSphere;
}

// Reaches the direct clones; Refresh does not pass the change on to clones made from a clone.
void GeParticleSystem::UpdateClones()
{
    for (GeParticleSystem* clone : clones)
    {
        clone->Refresh(this);
        clone->particleSystem->Refresh(particleSystem);
    }
}

// The order of steps matters: the preset decides which system object exists, the system's keys are
// then read into it, and position and rotation follow because their setters need the final system
// and rotation flag.
void GeParticleSystem::Serialize(Serializer* serializer, const char* name)
{
    const bool reading = serializer->IsReading();
    serializer->Section("GeParticleSystem", name);
    GameElement::Serialize(serializer, name);

    const bool wasPreset = isPreset;
    serializer->Update("Is Preset", &isPreset);
    if (reading && wasPreset != isPreset)
        serializer->Hint("Is Preset", "changed");
    particleSystem->SetFlag(FastParticleSystem::FLAG_PRESET, isPreset);

    // Stays null when writing, when this element is itself a preset, and when the name finds
    // nothing; the later steps use it to tell whether the system came from a preset.
    GeParticleSystem* preset = nullptr;
    if (!isPreset)
    {
        String stored = usedPreset.IsEmpty() ? String("none") : usedPreset;
        const String before = stored;
        serializer->Update("used preset", stored);
        if (reading)
        {
            usedPreset = stored == String("none") ? String() : stored;
            if (!(stored == before))
                serializer->Hint("used preset", "changed");
            preset = FindPreset(usedPreset);
            // An element that names itself counts as having no preset, and keeps the system it
            // has.
            if (preset != nullptr && preset != this)
            {
                FastParticleSystem* clone = preset->particleSystem->Clone();
                delete particleSystem;
                particleSystem = clone;
                particleSystem->usedPreset = preset->particleSystem;
                // Render skips systems that carry this flag, so a copy taken from a preset must
                // have it cleared to be drawn.
                particleSystem->SetFlag(FastParticleSystem::FLAG_PRESET, false);
            }
            else
            {
                preset = nullptr;
                particleSystem->usedPreset = nullptr;
            }
        }
    }

    float radius = boundingSphere.radius;
    Vector3 center = boundingSphere.position;
    serializer->Hint("Bounding sphere radius", "hide");
    serializer->Update("Bounding sphere radius", &radius);
    serializer->Hint("Bounding sphere position", "hide");
    serializer->Update("Bounding sphere position", &center);
    serializer->Hint("AABB Min", "hide");
    serializer->Update("AABB Min", &boundingBox.minVertex);
    serializer->Hint("AABB Max", "hide");
    serializer->Update("AABB Max", &boundingBox.maxVertex);
    if (reading)
    {
        boundingSphere.radius = radius;
        boundingSphere.position = center;
    }

    // Binary data holds the system's keys even when a preset is used, so they are read over the
    // copy. In the other formats a found preset wins and the stored system is skipped.
    if (serializer->IsBinary())
    {
        bool available = true;
        serializer->Update("PartSysAvail", &available);
        if (available)
            serializer->Update("particle system", particleSystem);
    }
    else if (!(reading && preset != nullptr))
    {
        serializer->Hint("particle system", "popup");
        serializer->Update("particle system", particleSystem);
    }
    if (reading && preset != nullptr)
        particleSystem->Reset();

    serializer->Update("rotate with gameelement", &rotateWithGameElement);
    Vector3 p = GetPosition();
    serializer->Update("Position", &p);
    Quaternion rotation = GetRotation();
    serializer->Hint("Rotation", "hide");
    serializer->Update("Rotation", &rotation);
    if (reading)
    {
        SetPosition(p);
        SetRotation(rotation);
    }
    int mode = static_cast<int>(renderMode);
    serializer->Hint("Render Mode", "combobox [Normal][After Desaturation][After Enemies]");
    serializer->Update("Render Mode", &mode);
    // A number outside 0 to 2 falls back to normal rendering, so 3 or -1 both become
    // RENDER_NORMAL.
    if (reading)
        renderMode = (mode >= RENDER_NORMAL && mode < RENDER_COUNT) ? static_cast<RenderMode>(mode) : RENDER_NORMAL;
    serializer->Update("Use Sense Mode Alpha", &useSenseModeAlpha);
    serializer->SectionEnd();

    // The system may be a different object from the one held before reading, so its bounds, parent
    // and rotation flags are set again here.
    if (reading)
    {
        UpdateClones();
        particleSystem->boundingSphere = boundingSphere;
        particleSystem->parent = this;
        particleSystem->SetFlag(FastParticleSystem::FLAG_ROTATE_POSITION | FastParticleSystem::FLAG_ROTATE_VELOCITY,
                                rotateWithGameElement);
    }
}

void GeParticleSystem::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("GeParticleSystem", name);
    int flags = static_cast<int>(statusFlags);
    serializer->Update("statusFlags", &flags);
    bool autoGen = IsActive();
    serializer->Update("autoGen", &autoGen);
    serializer->SectionEnd();
    // Particles themselves are not among the saved keys, so the old ones are cleared and the
    // restored system starts empty.
    if (serializer->IsReading())
    {
        statusFlags = static_cast<unsigned>(flags);
        particleSystem->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, autoGen);
        particleSystem->ClearParticles();
    }
}
