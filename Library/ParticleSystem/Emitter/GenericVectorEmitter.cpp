/*
 * Manages a list of owned vector emitters, with the main one at index 0 and its clones behind it.
 * Code here reads entry 0 without a test, which works because the constructor goes through Set and
 * removals spare that entry. Update ages the entries, and the two choosing methods pick an index
 * that can be passed to Create. The list stores raw pointers, so each removal has to delete the
 * emitter as well as the entry.
 */
#include "Library/ParticleSystem/Emitter/GenericVectorEmitter.h"

#include "Library/Main/Serializer.h"
#include "Library/Math/Random.h"
#include "Library/ParticleSystem/Emitter/VectorEmitterFactory.h"

GenericVectorEmitter::GenericVectorEmitter(VectorEmitter* emitter)
{
    Set(emitter);
}

GenericVectorEmitter::~GenericVectorEmitter()
{
    DeleteAll();
}

void GenericVectorEmitter::DeleteAll()
{
    for (EmitterInfo& info : emitters)
        VectorEmitterFactory::Delete(info.emitter);
    emitters.clear();
}

// Everything held is deleted first, so the emitter passed in must not be one of this holder's own.
void GenericVectorEmitter::Set(VectorEmitter* emitter)
{
    DeleteAll();
    EmitterInfo info;
    info.emitter = emitter != nullptr ? emitter : VectorEmitterFactory::CreatePointEmitter(Vector3::ZERO);
    emitters.push_back(info);
}

// Takes ownership; null is ignored, so no empty entry gets into the list.
void GenericVectorEmitter::Add(VectorEmitter* emitter)
{
    if (emitter == nullptr)
        return;
    EmitterInfo info;
    info.emitter = emitter;
    emitters.push_back(info);
}

VectorEmitter* GenericVectorEmitter::Get(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return emitters[static_cast<size_t>(index)].emitter;
}

// An index too large for int turns negative in the cast and is then refused by Get.
Vector3 GenericVectorEmitter::Create(unsigned index)
{
    VectorEmitter* emitter = Get(static_cast<int>(index));
    return emitter != nullptr ? emitter->Create() : Vector3::ZERO;
}

void GenericVectorEmitter::MarkEmitterAsNotAlive(int index)
{
    if (index >= 0 && index < GetCount())
        emitters[static_cast<size_t>(index)].aliveTimer = -1.0f;
}

void GenericVectorEmitter::DeleteEmitter(void* id)
{
    // Starts at 1 so that the main emitter stays even if its identifier matches.
    for (size_t i = 1; i < emitters.size(); ++i)
    {
        if (emitters[i].emitter->identifier == id)
        {
            VectorEmitterFactory::Delete(emitters[i].emitter);
            emitters.erase(emitters.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

VectorEmitter* GenericVectorEmitter::CloneEmitter(void* id)
{
    VectorEmitter* main = emitters[0].emitter;
    VectorEmitter* clone = VectorEmitterFactory::CreateEmitter(VectorEmitter::GetType(main));
    clone->identifier = id;
    // Set separately because not every kind copies its position in CopySettings; the spline
    // emitter does not.
    clone->SetPosition(main->GetPosition());
    main->CopySettings(clone);
    return clone;
}

VectorEmitter* GenericVectorEmitter::CloneAndAddEmitter(void* id)
{
    VectorEmitter* clone = CloneEmitter(id);
    Add(clone);
    return clone;
}

// The source must be another holder, because each emitter here is deleted before its counterpart
// is read. Surplus emitters are deleted before the resize, which would otherwise drop the last
// pointers to them.
void GenericVectorEmitter::Refresh(GenericVectorEmitter& source)
{
    const size_t oldCount = emitters.size();
    for (size_t i = source.emitters.size(); i < oldCount; ++i)
        VectorEmitterFactory::Delete(emitters[i].emitter);
    emitters.resize(source.emitters.size());
    for (size_t i = 0; i < emitters.size(); ++i)
    {
        const EmitterInfo& from = source.emitters[i];
        emitters[i].aliveTimer = from.aliveTimer;
        VectorEmitterFactory::Delete(emitters[i].emitter);
        emitters[i].emitter = VectorEmitterFactory::CreateEmitter(VectorEmitter::GetType(from.emitter));
        emitters[i].emitter->Refresh(from.emitter);
    }
}

void GenericVectorEmitter::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Emitter", name);
    serializer->Hint("Type", VectorEmitterFactory::hints);
    int type = VectorEmitter::GetType(emitters[0].emitter);
    serializer->Update("Type", &type);
    const bool reading = serializer->IsReading();
    if (reading && VectorEmitterFactory::EnsureType(&emitters[0].emitter, static_cast<VectorEmitter::Type>(type)))
        serializer->Hint("Type", "changed");
    serializer->Hint("", "notitle");
    serializer->Update("", emitters[0].emitter);
    if (reading)
    {
        // Clones take the new settings (and type) of the main emitter.
        const size_t count = emitters.size();
        // Holds the old clones while the list is cut down to the main emitter. Each old clone is
        // deleted only after its identifier has been handed to the replacement, which starts with
        // a fresh timer and enabled.
        std::vector<EmitterInfo> former(emitters.begin() + 1, emitters.end());
        emitters.resize(1);
        emitters.reserve(count);
        for (EmitterInfo& info : former)
        {
            CloneAndAddEmitter(info.emitter->identifier);
            VectorEmitterFactory::Delete(info.emitter);
        }
    }
    serializer->SectionEnd();
}

bool GenericVectorEmitter::Update(float dt, float lifeTime, bool keepEntries)
{
    // Without a time limit a living main emitter settles the answer at once, and its timer is held
    // at 0.
    if (lifeTime == 0.0f && MainIsAlive())
    {
        emitters[0].aliveTimer = 0.0f;
        return true;
    }
    bool result = false;
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        EmitterInfo& info = emitters[static_cast<size_t>(i)];
        // The exact comparison works because -1 is assigned as a marker and not reached by adding
        // time.
        if (info.aliveTimer == -1.0f || !info.emitter->CanEmit())
            continue;
        if (lifeTime == 0.0f)
            return true;
        info.aliveTimer += dt;
        // With lifeTime 2, a timer of 1.9 and dt 0.2 the sum is about 2.1, so the emitter expires.
        // The main entry is only marked, since it must keep existing; a clone is erased unless
        // keepEntries is set.
        if (info.aliveTimer >= lifeTime)
        {
            if (i == 0 || keepEntries)
            {
                info.aliveTimer = -1.0f;
            }
            else
            {
                VectorEmitterFactory::Delete(info.emitter);
                emitters.erase(emitters.begin() + i);
            }
            // The info reference may be invalid after the erase, so it is not touched again.
            continue;
        }
        result = true;
    }
    return result;
}

// A lone main emitter is chosen even when it is excluded or no longer alive. With two entries and
// the main one out, the answer is 1 without a random draw.
int GenericVectorEmitter::ChooseRandomEmitterIndex(bool excludeMain) const
{
    const int count = GetCount();
    if (count == 1)
        return 0;
    if (!MainIsAlive() || excludeMain)
        return count == 2 ? 1 : Random::Int(1, count);
    return Random::Int(count);
}

int GenericVectorEmitter::ChooseRandomEnabledEmitterIndex(bool excludeMain) const
{
    const size_t first = (!MainIsAlive() || excludeMain) ? 1 : 0;
    int enabled = 0;
    for (size_t i = first; i < emitters.size(); ++i)
        enabled += emitters[i].enabled ? 1 : 0;
    if (enabled == 0)
        return -1;
    // Picks among the enabled entries by counting down: with flags on, off, on, on and pick 1,
    // entry 0 lowers pick to 0, entry 1 is skipped without counting, and entry 2 is returned.
    int pick = Random::Int(enabled);
    for (size_t i = first; i < emitters.size(); ++i)
        if (emitters[i].enabled && pick-- == 0)
            return static_cast<int>(i);
    return -1;
}
