/*
 * Shows a wind effect in one of two ways, chosen by isWindAlwaysOn. When it is set, Render
 * requests the shared effect at the element's placement and no clones are made. Otherwise reading
 * the properties builds private clones, which Update and Render run and which EnableWindEffects
 * switches on and off together. The clones belong to the effect type they were made from, so that
 * type is needed again to remove them.
 */
#include "Game/GameElements/WindElement.h"

#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

static FactoryRegister<GameElement, WindElement> registerWindElement("WindElement");

namespace
{
using Fx = MultiParticleSystemEffects;

// Guards the two tables below: NO_EFFECT and EFFECT_TYPE_COUNT lie past their four entries.
bool IsWindEffect(int type)
{
    return type >= WindElement::WIND_BIG && type <= WindElement::WIND_V3;
}

// The index is not checked here; callers must pass a type that IsWindEffect accepts.
Fx::Effects ClonedWindEffect(int type)
{
    static constexpr Fx::Effects effects[] = {Fx::EFFECT_WINDBLOW_BIG, Fx::EFFECT_WINDBLOW_V1,
                                              Fx::EFFECT_WINDBLOW_V2, Fx::EFFECT_WINDBLOW_V3};
    return effects[type];
}

Fx::OnDemandEffects OnDemandWindEffect(int type)
{
    static constexpr Fx::OnDemandEffects effects[] = {Fx::ON_DEMAND_WINDBLOW_BIG, Fx::ON_DEMAND_WINDBLOW_V1,
                                                      Fx::ON_DEMAND_WINDBLOW_V2, Fx::ON_DEMAND_WINDBLOW_V3};
    return effects[type];
}
} // namespace

WindElement::~WindElement()
{
    DestroyParticleFx(effectType);
}

void WindElement::Serialize(Serializer* serializer, const char* name)
{
    // Kept because the existing clones must be removed under the type they were cloned from, and
    // effectType is overwritten below.
    const EffectType previous = effectType;
    serializer->Section("Wind Element", name);
    GameElement::Serialize(serializer, name);
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    int type = static_cast<int>(effectType);
    serializer->Update("Wind Effect", &type);
    serializer->Update("Wind emitter box width", &windEmitterSize);
    serializer->Update("Always enable Wind", &isWindAlwaysOn);
    serializer->SectionEnd();
    // Writing changes nothing in the element, so placement and clones are left as they are.
    if (!serializer->IsReading())
        return;
    // Values beyond the table make no effect (read as the count).
    effectType = type >= WIND_BIG && type <= NO_EFFECT ? static_cast<EffectType>(type) : EFFECT_TYPE_COUNT;
    SetPosition(position);
    SetRotation(rotation);
    // Old clones go before new ones are made in the same list.
    DestroyParticleFx(previous);
    CreateParticleFx();
}

void WindElement::OnEvent(const GameEvent& event)
{
    if (event.type == GameEvent::TYPE_INIT)
        Init();
}

void WindElement::Init()
{
    // Brings freshly made clones in line with the flag, which is false unless the effects were
    // enabled before.
    if (!isWindAlwaysOn)
        EnableWindEffects(areWindblowEffectsEnabled);
}

void WindElement::Reset()
{
    GameElement::Reset();
    EnableWindEffects(false);
    areWindblowEffectsEnabled = false;
}

void WindElement::EnableWindEffects(bool enabled)
{
    for (GeParticleSystem* clone : windParticleSystems)
        clone->SetActive(enabled);
    areWindblowEffectsEnabled = enabled;
}

void WindElement::Update(float deltaTime)
{
    if (isWindAlwaysOn)
        return;
    for (GeParticleSystem* clone : windParticleSystems)
        clone->Update(deltaTime);
}

void WindElement::Render()
{
    if (isWindAlwaysOn)
    {
        // The effect is requested anew with each Render, so it follows a changed position or
        // rotation without further work.
        if (IsWindEffect(effectType))
            Fx::Instance().RenderOnDemandEffect(OnDemandWindEffect(effectType), GetPosition(), GetRotation(), 1.0f);
        return;
    }
    for (GeParticleSystem* clone : windParticleSystems)
        clone->Render();
}

void WindElement::CreateParticleFx()
{
    if (isWindAlwaysOn || !IsWindEffect(effectType))
        return;
    Fx::Instance().CloneEffect(windParticleSystems, ClonedWindEffect(effectType));
    for (GeParticleSystem* clone : windParticleSystems)
    {
        clone->SetVisible(true);
        FastParticleSystem* system = clone->GetParticleSystem();
        // Such a clone stays in the list and is still updated and drawn, but has no emitter to set
        // up.
        if (system == nullptr)
            continue;
        // The parent and the two rotation flags tie both the spawn positions and the velocities of
        // the particles to this element's placement.
        system->parent = this;
        system->SetFlag(FastParticleSystem::FLAG_ROTATE_POSITION, true);
        system->SetFlag(FastParticleSystem::FLAG_ROTATE_VELOCITY, true);
        if (auto* box = dynamic_cast<BoxEmitter*>(system->positionEmitter.Get(0)))
        {
            // Half of the x component goes to both sides: a width of 6 gives 3 in x and 3 in z.
            // The box keeps its own height, and the y and z of windEmitterSize are not used.
            box->size.x = windEmitterSize.x * 0.5f;
            box->size.z = windEmitterSize.x * 0.5f;
        }
    }
}

void WindElement::DestroyParticleFx(EffectType type)
{
    // With the always-on option just read in, clones from the earlier setting may still be in the
    // list; they must go, so the option alone is no reason to return.
    if (isWindAlwaysOn && windParticleSystems.empty())
        return;
    if (IsWindEffect(type))
        Fx::Instance().RemoveClone(windParticleSystems, ClonedWindEffect(type));
}
