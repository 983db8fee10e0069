/*
 * Shows and blocks a wall along a spline by putting that spline into particle emitters that the
 * barriers share. OneTimeInit builds the three shared systems with their emitters, and OneTimeExit
 * takes them down again. For each barrier, the first enabled Update adds the spline to the ground
 * emitter and builds the wall; later ones switch the warning and hazard emitters by the player's
 * horizontal distance. The three flags record which emitters hold this barrier's spline, and
 * DisableEffects, reached from SetEnabled, Reset and the destructor, takes the spline out and
 * removes the wall.
 */
#include "Game/GameElements/MagicalBarrier.h"

#include "Editor/EditableSpline.h"
#include "Game/GameElements/BarrierParts.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Library/GameElements/GeParticleSystem.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/ParticleSystem/Emitter/VectorEmitter.h"
#include "Library/ParticleSystem/FastParticleSystem.h"

static FactoryRegister<GameElement, MagicalBarrier> registerMagicalBarrier("MagicalBarrier");

namespace
{
constexpr unsigned MAGICAL_SPLINE_ROOM = 32;

// Holds the addresses of the class's static pointers, not their values, so that the loops in
// OneTimeInit and OneTimeExit can fill and clear those members through one table.
struct SharedEffect
{
    GeParticleSystem** system;
    SplineEmitter** emitter;
    const char* name;
};

const SharedEffect MAGICAL_EFFECTS[] = {
    {&MagicalBarrier::groundEffectPS, &MagicalBarrier::groundEffect, "MagicalBarrier|GroundEffect"},
    {&MagicalBarrier::warningEffectPS, &MagicalBarrier::warningEffect, "MagicalBarrier|WarningEffect"},
    {&MagicalBarrier::hazardEffectPS, &MagicalBarrier::hazardEffect, "MagicalBarrier|HazardEffect"},
};

Cast* MagicalGlobalCast()
{
    return CastManager::Instance().GetCast(String("Global"));
}
} // namespace

void MagicalBarrierSettings::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("MagicalBarrierSettings", name);
    serializer->Update("GroundEffect Offset", &groundEffectOffset);
    serializer->Update("WarningEffect Offset", &warningEffectOffset);
    serializer->Update("HazardEffect Offset", &hazardEffectOffset);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // The two arrays pair by index. A null emitter is passed over, so a read before OneTimeInit
    // has made them changes only the fields of the settings.
    const Vector3 offsets[] = {groundEffectOffset, warningEffectOffset, hazardEffectOffset};
    SplineEmitter* emitters[] = {MagicalBarrier::groundEffect, MagicalBarrier::warningEffect,
                                 MagicalBarrier::hazardEffect};
    for (int i = 0; i < 3; ++i)
        if (emitters[i] != nullptr)
            emitters[i]->offset = offsets[i];
}

// ---- The shared effects -----------------------------------------------------------------------

void MagicalBarrier::OneTimeInit()
{
    Cast* global = MagicalGlobalCast();
    globalSettings = new MagicalBarrierSettings();
    if (global != nullptr)
        global->AddMember(globalSettings, "MagicalBarrier|Settings", true, false);
    for (const SharedEffect& effect : MAGICAL_EFFECTS)
    {
        GeParticleSystem* system = new GeParticleSystem();
        FastParticleSystem* particles = system->GetParticleSystem();
        particles->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, true);
        particles->positionEmitter.Reserve(2);
        system->SetVisible(true);
        system->SetPosition(Vector3::ZERO);
        particles->positionEmitter.MarkEmitterAsNotAlive(0);
        // Drawn and updated wherever the camera looks: the splines lie anywhere.
        system->ClearStatus(STATUS_RENDER_FRUSTUM_TEST | STATUS_UPDATE_FRUSTUM_TEST, true);
        if (global != nullptr)
            global->AddMember(system, effect.name, true, false);
        *effect.system = system;
        *effect.emitter = GetSplineEmitter(system);
    }
}

void MagicalBarrier::OneTimeExit()
{
    Cast* global = MagicalGlobalCast();
    for (const SharedEffect& effect : MAGICAL_EFFECTS)
    {
        // Each system leaves the cast before it is deleted, so that the cast keeps no pointer to
        // freed memory. The statics are then nulled, which the null checks in SwitchEffect and
        // DisableEffects need if a barrier outlives this call.
        if (global != nullptr && *effect.system != nullptr)
            global->RemoveMember(*effect.system);
        delete *effect.system;
        *effect.system = nullptr;
        *effect.emitter = nullptr;
    }
    if (global != nullptr && globalSettings != nullptr)
        global->RemoveMember(globalSettings);
    delete globalSettings;
    globalSettings = nullptr;
}

SplineEmitter* MagicalBarrier::GetSplineEmitter(GeParticleSystem* system)
{
    if (system == nullptr)
        return nullptr;
    GenericVectorEmitter& emitters = system->GetParticleSystem()->positionEmitter;
    emitters.isSerializable = false;
    for (int i = 0; i < emitters.GetCount(); ++i)
        if (auto* spline = dynamic_cast<SplineEmitter*>(emitters.Get(i)))
            return spline;
    auto* made = new SplineEmitter(Vector3::ZERO);
    made->splines.reserve(MAGICAL_SPLINE_ROOM);
    // Starting offset, 1 unit up, until a read of the global settings replaces it with the
    // effect's own.
    made->offset = Vector3(0.0f, 1.0f, 0.0f);
    emitters.Add(made);
    return made;
}

// ---- The element --------------------------------------------------------------------------------

MagicalBarrier::~MagicalBarrier()
{
    // The shared emitters are not tied to this barrier's life, so its spline has to be out of
    // them, and the wall removed, before the mesh is freed.
    DisableEffects();
    delete collision;
}

void MagicalBarrier::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Magical Barrier", name);
    EditableSplineElement::Serialize(serializer, name);
    serializer->SectionEnd();
    BarrierParts::OnPropertiesRead(serializer, *this, *spline);
}

void MagicalBarrier::SerializeSaveData(Serializer* serializer, const char* name)
{
    BarrierParts::StatusSaveData(serializer, "MagicalBarrier", name, *this);
}

// Does nothing while the flag already matches, so Update can call it each frame and the spline is
// still added just once. The flag follows the request even when the emitter is null.
void MagicalBarrier::SwitchEffect(SplineEmitter* emitter, GeParticleSystem* system, bool& active, bool on)
{
    if (on == active)
        return;
    if (emitter != nullptr)
    {
        if (on)
            emitter->AddSpline(spline);
        else
            emitter->RemoveSpline(spline);
    }
    // Switching off leaves generation running, because other barriers may still have splines in
    // the same system.
    if (on && system != nullptr)
        system->GetParticleSystem()->SetFlag(FastParticleSystem::FLAG_AUTO_GENERATE, true);
    active = on;
}

void MagicalBarrier::Update(float dt)
{
    if (!IsEnabled())
        return;
    EditableSplineElement::Update(dt);
    // The ground flag stands for the whole set-up: it is false before the first enabled update and
    // again after DisableEffects, so the wall is built together with the ground effect, player or
    // not.
    if (!isGroundEffectActive)
    {
        SwitchEffect(groundEffect, groundEffectPS, isGroundEffectActive, true);
        CreateCollision();
    }
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return;
    Vector3 closest;
    const float d = BarrierParts::HorizontalDistance(*spline, player->GetPosition(), closest);
    // Both limits are inclusive and the zones are nested: at 2 m only the warning is on, at 1 m
    // warning and hazard both are.
    SwitchEffect(warningEffect, warningEffectPS, isWarningEffectActive, d <= WARNING_REACH);
    SwitchEffect(hazardEffect, hazardEffectPS, isHazardEffectActive, d <= HAZARD_REACH);
}

void MagicalBarrier::DisableEffects()
{
    // Update sets the ground flag before the other two can be set, so this one test covers the
    // three emitters.
    if (isGroundEffectActive)
    {
        for (SplineEmitter* emitter : {groundEffect, warningEffect, hazardEffect})
            if (emitter != nullptr)
                emitter->RemoveSpline(spline);
        isGroundEffectActive = false;
        isWarningEffectActive = false;
        isHazardEffectActive = false;
    }
    WindSystem& wind = WindSystem::Instance();
    if (wind.isPaused)
        wind.SetBaseStrength(0.0f);
    DestroyCollision();
}

void MagicalBarrier::CreateCollision()
{
    BarrierParts::AddWall(collision, isCollisionAdded, *spline, WALL_ATTRIBUTE);
}

void MagicalBarrier::DestroyCollision()
{
    BarrierParts::RemoveWall(collision, isCollisionAdded);
}

void MagicalBarrier::Reset()
{
    // The enabled state is tested after the base reset, so what that leaves decides; a barrier
    // still enabled keeps its effects and wall.
    EditableSplineElement::Reset();
    if (!IsEnabled())
        DisableEffects();
}

void MagicalBarrier::SetEnabled(bool enabled)
{
    EditableSplineElement::SetEnabled(enabled);
    // Enabling starts nothing here: the next Update does, since DisableEffects has cleared the
    // ground flag.
    if (!enabled)
        DisableEffects();
}
