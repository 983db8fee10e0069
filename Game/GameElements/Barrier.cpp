/*
 * Works out on each Update whether the barrier blocks and drives two things from the answer: a
 * physics box that goes in or out of the collision world at once, and a fader that shows or hides
 * the effect and model over FADE_TIME. Trigger events and parameters feed that decision, so a
 * change to either takes hold by the next Update. The effect type also sets the size of the box,
 * so reading level data rebuilds both model and box. The destructable kind adds a hit count that
 * picks the effect of the current part and sends hits and death as events.
 */
#include "Game/GameElements/Barrier.h"

#include "Game/Assets/AssetManager.h"
#include "Game/GameElements/BarrierParts.h"
#include "Game/GameElements/Triggers/MinigameSupport.h"
#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/MultiParticleSystemEffects.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Graphics/Granny/GrannyScene.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"

#include <cstdio>

static FactoryRegister<GameElement, Barrier> registerBarrier("Barrier");
static FactoryRegister<GameElement, DestructableBarrier> registerDestructableBarrier("DestructableBarrier");

namespace
{
// Below this the barrier is invisible: neither effect nor model is drawn.
constexpr float BARRIER_VISIBLE_FADE = 1.0f / 8388608.0f;

// NO_PARTICLE_EFFECT would fall into the default and show the ground effect, so Render tests for
// it before calling this.
MultiParticleSystemEffects::OnDemandEffects BarrierOnDemandEffect(Barrier::EffectType type)
{
    switch (type)
    {
    case Barrier::AIR_BARRIER_2M: return MultiParticleSystemEffects::ON_DEMAND_BARRIER_AIR_2M;
    case Barrier::AIR_BARRIER_1M: return MultiParticleSystemEffects::ON_DEMAND_BARRIER_AIR_1M;
    case Barrier::GROUND_BARRIER_HIT1: return MultiParticleSystemEffects::ON_DEMAND_BARRIER_GROUND_HIT1;
    case Barrier::GROUND_BARRIER_HIT2: return MultiParticleSystemEffects::ON_DEMAND_BARRIER_GROUND_HIT2;
    default: return MultiParticleSystemEffects::ON_DEMAND_BARRIER_GROUND;
    }
}

// The shared ground effects run while any barrier is enabled.
void ActivateBarrierGroundEffects(bool active)
{
    MultiParticleSystemEffects& effects = MultiParticleSystemEffects::Instance();
    effects.ActivateOnDemandEffect(MultiParticleSystemEffects::ON_DEMAND_BARRIER_GROUND, active);
    effects.ActivateOnDemandEffect(MultiParticleSystemEffects::ON_DEMAND_BARRIER_GROUND_HIT1, active);
}

// An effect number read from a file; false (reported) outside the table.
bool BarrierEffectFromFile(int value, const char* element, Barrier::EffectType& out)
{
    // On failure out stays untouched, so callers pass the field itself and keep its earlier value.
    // The range check must come before the cast, because the number is later used to choose effect
    // and box.
    if (value < 0 || value >= Barrier::EFFECT_TYPE_COUNT)
    {
        Warning("Barrier '%s': particle effect %d is unknown, kept the previous one\n", element, value);
        return false;
    }
    out = static_cast<Barrier::EffectType>(value);
    return true;
}
} // namespace

// Both parameters start false, so a new barrier is open until level data, save data or a script
// sets one.
Barrier::Barrier() : TriggerShape(ALL_TYPES)
{
    parameters.AddParameter("Blocking", false, PARAM_BLOCKING);
    parameters.AddParameter("BlockOnTrigger", false, PARAM_BLOCK_ON_TRIGGER);
}

Barrier::~Barrier()
{
    Destroy();
    ActivateBarrierGroundEffects(false);
}

bool Barrier::IsBlocking() const
{
    // With Blocking false and BlockOnTrigger true the answer follows isInsideTrigger, which
    // OnEvent keeps; with Blocking true the trigger makes no difference.
    return parameters.GetBool(PARAM_BLOCKING) || (parameters.GetBool(PARAM_BLOCK_ON_TRIGGER) && isInsideTrigger);
}

// ---- Level and save data ----------------------------------------------------------------------

void Barrier::SerializeBarrier(Serializer* serializer, const char* name)
{
    TriggerShape::Serialize(serializer, name);
    serializer->Update("modelName: ", modelName);
    int effect = effectType;
    // The order of the entries must match the numbers of EffectType, since the number is what gets
    // stored: "Air 2m" stands at 1 and "None" at 3.
    serializer->Hint("Particle Effect",
                     "combobox [Ground][Air 2m][Air 1m][None][Ground hit 1][Ground hit 2]");
    serializer->Update("Particle Effect", &effect);
    if (serializer->IsReading())
        BarrierEffectFromFile(effect, GetName(), effectType);
    parameters.Serialize(serializer, "Parameters", false);
}

void Barrier::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Barrier", name);
    SerializeBarrier(serializer, name);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Properties can be read again on a live barrier, and Create overwrites the model pointer, so
    // the old model has to be deleted first.
    Destroy();
    Create();
    // Create places the box but not the model. Setting the element's own position and rotation
    // again passes them on to the new model.
    SetPosition(GetPosition());
    SetRotation(GetRotation());
}

void Barrier::SerializeBarrierSaveData(Serializer* serializer)
{
    bool blockOnTrigger = parameters.GetBool(PARAM_BLOCK_ON_TRIGGER);
    bool blocking = parameters.GetBool(PARAM_BLOCKING);
    serializer->Update("Block on Trigger", &blockOnTrigger);
    serializer->Update("Is Blocking", &blocking);
    const BarrierParts::SavedStatus status = BarrierParts::ExchangeStatus(serializer, *this);
    if (!serializer->IsReading())
        return;
    // The parameters go in before the status, because ApplyStatus calls SetEnabled, which runs
    // UpdateCollision, and that asks IsBlocking. The other way round the box would be judged by
    // the old parameters.
    parameters.SetValue(PARAM_BLOCK_ON_TRIGGER, blockOnTrigger);
    parameters.SetValue(PARAM_BLOCKING, blocking);
    BarrierParts::ApplyStatus(*this, status);
}

void Barrier::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("Barrier", name);
    SerializeBarrierSaveData(serializer);
    serializer->SectionEnd();
}

// ---- Model and collision ----------------------------------------------------------------------

void Barrier::Create()
{
    // An empty name means a barrier without a model. A failed load is only reported: model stays
    // null, every use checks for that, and the box is still made, so the barrier can block unseen.
    if (!modelName.IsEmpty())
    {
        BeginAllocGroup(ALLOCGROUP_PROPS);
        model = AssetManager::Instance().CreateGrannyModel(modelName.c_str(), nullptr, GrannyScene::LOADFLAG_DEFAULT);
        EndAllocGroup();
        if (model == nullptr)
            Warning("Barrier '%s': model '%s' could not be loaded\n", GetName(), modelName.c_str());
    }
    CreateCollision();
}

void Barrier::Destroy()
{
    DestroyCollision();
    delete model;
    model = nullptr;
}

void Barrier::SetCornersFromEffect()
{
    // The ground and 2M effects get a box 4 wide, 2.2 high and 0.2 thick that stands on the
    // element's origin. Without an effect the scale serves as half extents round the origin, so a
    // scale of (3, 1, 1) gives a box of 6 by 2 by 2.
    switch (effectType)
    {
    case GROUND_BARRIER:
    case GROUND_BARRIER_HIT1:
    case GROUND_BARRIER_HIT2:
    case AIR_BARRIER_2M:
        collisionMinVertex = Vector3(-2.0f, 0.0f, -0.1f);
        collisionMaxVertex = Vector3(2.0f, 2.2f, 0.1f);
        break;
    case AIR_BARRIER_1M:
        collisionMinVertex = Vector3(-1.0f, 0.0f, -0.1f);
        collisionMaxVertex = Vector3(1.0f, 2.2f, 0.1f);
        break;
    case NO_PARTICLE_EFFECT:
        collisionMaxVertex = GetScale();
        collisionMinVertex = -collisionMaxVertex;
        break;
    default: break;
    }
}

Vector3 Barrier::CollisionCenterAt(const Vector3& position, const Quaternion& rotation) const
{
    // For a ground barrier half is (2, 1.1, 0.1), and min + half gives (0, 1.1, 0): the centre
    // lies 1.1 above the element and is rotated with it. Without an effect the offset is zero.
    const Vector3 half = (collisionMaxVertex - collisionMinVertex) * 0.5f;
    return position + rotation.Rotate(collisionMinVertex + half);
}

Vector3 Barrier::GetCollisionCenter() const
{
    return CollisionCenterAt(GetPosition(), GetRotation());
}

void Barrier::CreateCollision()
{
    // The old box goes first, since its pointers are overwritten below. The new one is only placed
    // here; UpdateCollision decides whether it joins the world.
    DestroyCollision();
    SetCornersFromEffect();
    const Vector3 half = (collisionMaxVertex - collisionMinVertex) * 0.5f;
    collisionShape = PhysicsUtil::CreateCollisionShapeBox(half);
    collisionBox = PhysicsUtil::CreateCollisionObject(collisionShape);
    collisionBox->SetPosition(GetCollisionCenter());
    collisionBox->SetRotation(GetRotation());
}

void Barrier::DestroyCollision()
{
    PhysicsUtil::DestroyCollisionObject(collisionBox, collisionShape, addedCollisionToPhysics);
}

void Barrier::UpdateCollision()
{
    const Player* player = Player::singletonPointer;
    // All four conditions must hold, so without a player the box stays out. The fader plays no
    // part: a barrier that opens can be walked through while its effect is still fading.
    const bool wanted = player != nullptr && player->IsInRange(this, COLLISION_RANGE) && IsBlocking() && IsEnabled();
    PhysicsUtil::SetInWorld(collisionBox, addedCollisionToPhysics, wanted, Physics::COLLISION_FILTER_STATIC);
}

void Barrier::SetPosition(const Vector3& position)
{
    // The base must take the new position first, because GetCollisionCenter reads it back to place
    // the box.
    TriggerShape::SetPosition(position);
    if (model != nullptr)
        model->SetPosition(position);
    if (collisionBox != nullptr)
        collisionBox->SetPosition(GetCollisionCenter());
}

void Barrier::SetRotation(const Quaternion& rotation)
{
    TriggerShape::SetRotation(rotation);
    if (model != nullptr)
        model->SetRotation(rotation);
    if (collisionBox == nullptr)
        return;
    // The box's centre lies off the origin: it turns with the element.
    collisionBox->SetRotation(rotation);
    collisionBox->SetPosition(GetCollisionCenter());
}

void Barrier::SetScale(const Vector3& scale)
{
    TriggerShape::SetScale(scale);
    if (collisionBox == nullptr)
        return;
    // Read before CreateCollision, which destroys the old box. A box that was in the world is then
    // put back at once, if it still qualifies, instead of being missing until the next Update.
    const bool wasInWorld = addedCollisionToPhysics;
    CreateCollision();
    if (wasInWorld)
        UpdateCollision();
}

// ---- Play -------------------------------------------------------------------------------------

void Barrier::SetEnabled(bool enabled)
{
    // The base comes first so that IsEnabled already gives the new state in UpdateCollision;
    // disabling therefore takes the box out without waiting for Update.
    TriggerShape::SetEnabled(enabled);
    UpdateCollision();
    if (enabled)
        ActivateBarrierGroundEffects(true);
}

void Barrier::Update(float dt)
{
    TriggerShape::Update(dt);
    if (model != nullptr)
        model->Update(dt);
    fader.Update(dt);
    const float wanted = IsBlocking() ? 1.0f : 0.0f;
    RunAccount& account = RunAccount::Instance();
    // Compared before FadeTo replaces the requested value, so a change is noted once and not on
    // every Update. The name is checked because it is formatted with %s.
    if (wanted != fader.GetRequestedValue() && account.IsEnabled() && GetName() != nullptr)
        account.Note(String::Create("barrier %s %s", GetName(), wanted > 0.0f ? "blocks" : "opens").c_str());
    fader.FadeTo(wanted, FADE_TIME);
    UpdateCollision();
}

void Barrier::Render()
{
    // Effect and model share this one value, so they appear and vanish together.
    const float f = fader.GetValue();
    if (f <= BARRIER_VISIBLE_FADE)
        return;
    if (effectType != NO_PARTICLE_EFFECT)
        MultiParticleSystemEffects::Instance().RenderOnDemandEffect(BarrierOnDemandEffect(effectType), GetPosition(),
                                                                    GetRotation(), f);
    if (model != nullptr)
        MinigameSupport::RenderTranslucent(*model, f);
}

void Barrier::Reset()
{
    TriggerShape::Reset();
    parameters.CopyStartToDynamicValues();
    // The box leaves the world whatever the start values say; the next Update adds it again if
    // they block and the player is near.
    PhysicsUtil::SetInWorld(collisionBox, addedCollisionToPhysics, false, Physics::COLLISION_FILTER_STATIC);
}

void Barrier::OnEvent(const GameEvent& event)
{
    TriggerShape::OnEvent(event);
    switch (event.type)
    {
    // Without a player at this moment nothing is registered, and this handler does not try again
    // later.
    case GameEvent::TYPE_INIT:
        if (Player::singletonPointer != nullptr)
            RegisterNotify(this, Player::singletonPointer);
        break;
    case GameEvent::TYPE_TRIGGERENTER: isInsideTrigger = true; break;
    case GameEvent::TYPE_TRIGGERLEAVE: isInsideTrigger = false; break;
    default: break;
    }
}

// ---- Destructable barrier -----------------------------------------------------------------------

DestructableBarrier::DestructableBarrier() : script(this)
{
    SetStatus(STATUS_TRANSPARENT, true);
}

void DestructableBarrier::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("DestructableBarrier", name);
    Barrier::Serialize(serializer, name);
    const bool reading = serializer->IsReading();
    int parts = GetPartCount();
    serializer->Update("HitCount", &parts);
    if (reading)
    {
        // Only the upper end needs a cap. A negative count resizes nothing and skips the loop
        // below, and the list keeps at least the one part it was created with.
        if (parts > MAX_PARTS)
        {
            Warning("DestructableBarrier '%s': HitCount %d capped at %d\n", GetName(), parts, MAX_PARTS);
            parts = MAX_PARTS;
        }
        // The list never shrinks: parts a level once had keep their effects.
        if (parts > GetPartCount())
            effectTypes.resize(static_cast<size_t>(parts), GROUND_BARRIER);
    }
    // Runs over the file's count, not the list's: with 2 in the file and 4 parts in the list,
    // parts 0 and 1 are read and the other two keep their effects.
    for (int i = 0; i < parts; ++i)
    {
        char key[32];
        std::snprintf(key, sizeof(key), "Part %d Effect", i);
        int effect = effectTypes[static_cast<size_t>(i)];
        serializer->Update(key, &effect);
        if (reading)
            BarrierEffectFromFile(effect, GetName(), effectTypes[static_cast<size_t>(i)]);
    }
    serializer->Update("Script", &script);
    serializer->SectionEnd();
    if (reading)
        ChangeParticleSystem(0);
}

void DestructableBarrier::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("DestructableBarrier", name);
    serializer->Section("Barrier", name);
    SerializeBarrierSaveData(serializer);
    serializer->SectionEnd();
    serializer->Update("hitCount", &hitCount);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // A count outside 0..parts is corrupt: taken as whole or as destroyed.
    if (hitCount < 0)
        hitCount = 0;
    if (hitCount > GetPartCount())
        hitCount = GetPartCount();
    // A destroyed barrier has a hitCount equal to the part count, which is no valid part, so its
    // effect is left alone.
    if (!IsDestroyed())
        ChangeParticleSystem(hitCount);
}

void DestructableBarrier::Reset()
{
    // The base restores the parameters before the script is reset, and the effect returns to that
    // of the first part.
    Barrier::Reset();
    hitCount = 0;
    script.Reset();
    ChangeParticleSystem(0);
}

void DestructableBarrier::OnEvent(const GameEvent& event)
{
    Barrier::OnEvent(event);
    script.OnEvent(event);
}

void DestructableBarrier::OnHit()
{
    ++hitCount;
    const int remaining = GetPartCount() - hitCount;
    ScriptParameter parameter;
    parameter.SetInt(remaining);
    // With 3 parts the first two hits send TYPE_OBJECT_HIT with 2 and 1 remaining and switch to
    // effects 1 and 2; the third sends TYPE_OBJECT_DEAD with 0. Testing for equality sends the
    // death once per run of hits. Blocking is not changed here; that is left to whatever handles
    // the event.
    OnEvent(GameEvent(hitCount == GetPartCount() ? GameEvent::TYPE_OBJECT_DEAD : GameEvent::TYPE_OBJECT_HIT,
                      parameter));
    if (!IsDestroyed())
        ChangeParticleSystem(hitCount);
}

void DestructableBarrier::ChangeParticleSystem(int part)
{
    // A part out of range keeps the current effect. Only effectType changes, not the box; the
    // three ground effects share one box size, so switching among them needs no new collision.
    if (part >= 0 && part < GetPartCount())
        effectType = effectTypes[static_cast<size_t>(part)];
}
