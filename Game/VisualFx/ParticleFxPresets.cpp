/*
 * Builds the shared particle elements, files them in the "Effects" cast if there is one, and hands
 * them out by name. Init creates them, OnStartup readies them for use, and Exit unregisters and
 * deletes them. An element and its name share one index in effects and effectNames, so both arrays
 * must keep the same order.
 */
#include "Game/VisualFx/ParticleFxPresets.h"

#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

#include <cstring>

const char* const ParticleFxPresets::effectNames[EFFECT_COUNT] = {"PickItem", "IncenseStick"};

void ParticleFxPresets::Init()
{
    Cast* cast = CastManager::Instance().GetCast(String("Effects"));
    for (int i = 0; i < EFFECT_COUNT; ++i)
    {
        delete effects[i];
        effects[i] = new GeParticleSystem();
        // The cast name carries the class as a prefix, for example "ParticleFxPresets|PickItem",
        // while GetEffect expects the bare "PickItem".
        const String name = String::Create("ParticleFxPresets|%s", effectNames[i]);
        if (cast != nullptr)
            cast->AddMember(effects[i], name.c_str(), false, false);
        else
            effects[i]->SetName(name.c_str());
        effects[i]->ReserveClones(8);
        effects[i]->GetParticleSystem()->positionEmitter.Reserve(32);
    }
}

void ParticleFxPresets::OnStartup()
{
    for (GeParticleSystem* element : effects)
    {
        // Slots are null before Init and after Exit.
        if (element == nullptr)
            continue;
        element->SetActive(true);
        element->SetVisible(true);
        element->SetPosition(Vector3::ZERO);
        // Emitter 0 is the element's own; marked as not alive, it leaves only emitters added by
        // others to produce particles.
        element->GetParticleSystem()->positionEmitter.MarkEmitterAsNotAlive(0);
    }
}

GeParticleSystem* ParticleFxPresets::GetEffect(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < EFFECT_COUNT; ++i)
    {
        if (effects[i] != nullptr && std::strcmp(effectNames[i], name) == 0)
        {
            // Cleared at each successful lookup rather than once in Init, so the flag is off for
            // the caller even if it was set in between.
            effects[i]->ClearStatus(GeParticleSystem::FRUSTUM_TESTS, true);
            return effects[i];
        }
    }
    return nullptr;
}

void ParticleFxPresets::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("ParticleFxPresets", name);
    serializer->Update("Time to fade", &timeToFade);
    serializer->SectionEnd();
}

void ParticleFxPresets::Exit()
{
    Cast* cast = CastManager::Instance().GetCast(String("Effects"));
    // Iterates by reference so that the null written below reaches the array; with a copy, a
    // second Exit would delete the same element twice.
    for (GeParticleSystem*& element : effects)
    {
        // Removal comes before the delete, so that the cast is not left with a pointer to a freed
        // element.
        if (element != nullptr && cast != nullptr)
            cast->RemoveMember(element);
        delete element;
        element = nullptr;
    }
}
