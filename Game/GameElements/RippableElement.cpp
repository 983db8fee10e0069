/*
 * Joins a model that sensing fades in and out with a ghost entity that can be hit, sensed and
 * ripped. Loading rebuilds the model and the box from the values read, then puts the element in
 * place. Update moves both fades on and puts the blocking box into the collision world or takes it
 * out, while Render chooses the direction of the sensing fade that the next Update carries on. The
 * ghost-entity callbacks pass hits, ripping and death to the script as events. The model is drawn
 * with the sensing fade multiplied by the script's fader.
 */
#include "Game/GameElements/RippableElement.h"

#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/VisualFx/VisualFxSensing.h"
#include "Library/Debug/RunAccount.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/GameElements/ScriptParameter.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Ray.h"

#include <cmath>

static FactoryRegister<GameElement, RippableElement> registerRippableElement("RippableElement");

RippableElement::RippableElement() : GhostEntity(ENTITY_RIPPABLEELEMENT), script(this)
{
    parameters.AddParameter("Blocking", false, PARAM_BLOCKING);
    parameters.CopyStartToDynamicValues();
    SetStatus(STATUS_TRANSPARENT, true);
    SetFixedGhostValues();
}

// The box goes here because the base destructor's call to Destroy runs the base version, which
// knows nothing of it. It leaves the collision world before it is deleted, and the shape goes last
// because the box was made from it.
RippableElement::~RippableElement()
{
    RemoveCollision();
    delete collisionBox;
    delete collisionShape;
}

// The threshold 100001 lies above the life 100000, so the life stays under it. Called again after
// each load and Reset, because the ghost-entity part handles its own state there and these values
// must have the last word.
void RippableElement::SetFixedGhostValues()
{
    physicalTime = 1.0f;
    physicalTimePerSecond = 0.0f;
    maxLife = FIXED_LIFE;
    currentLife = FIXED_LIFE;
    symbolsVisibleLifeThreshold = FIXED_SYMBOLS_VISIBLE_LIFE;
}

// ---- Level and save data

void RippableElement::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("RippableElement", name);
    // Held in locals until the end: the base class reads a position of its own and applies it, and
    // the SetPosition call after Create overrides that with this one.
    Vector3 position = GetPosition();
    Quaternion rotation = GetRotation();
    serializer->Update("Position", &position);
    serializer->Update("Rotation", &rotation);
    serializer->Update("Collision Min Coords", &collisionMinVertex);
    serializer->Update("Collision Max Coords", &collisionMaxVertex);
    serializer->Hint("script", "");
    serializer->Update("Script", &script);
    // Files hold the plain distance while the tests compare squares: the default 100 is written as
    // 10, and a 10 read back is squared to 100 again.
    float distance = std::sqrt(squaredMaxSensingDistance);
    serializer->Update("Max Sensing Distance", &distance);
    serializer->Update("Do Collision Ray Test", &doCollisionRayTest);
    parameters.Serialize(serializer, "Parameters", false);
    SensibleElement::Serialize(serializer, name);
    GhostEntity::Serialize(serializer, name);
    serializer->Update("Never kill symbols", &neverKillSymbols);
    serializer->SectionEnd();
    if (!serializer->IsReading())
        return;
    // Create keeps a box that already exists, so the old one must go first for newly read corners
    // to take effect.
    Destroy();
    Create();
    SetPosition(position);
    SetRotation(rotation);
    squaredMaxSensingDistance = distance * distance;
    SetFixedGhostValues();
}

void RippableElement::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("RippableElement", name);
    SensibleElement::SerializeSaveData(serializer, name);
    GhostEntity::SerializeSaveData(serializer, name);
    serializer->Update("IsAlive", &isAlive);
    fader.Serialize(serializer, name);
    script.SerializeSaveData(serializer, name);
    serializer->SectionEnd();
    // Restarts the script once its saved state has been read.
    if (serializer->IsReading())
        script.Reset();
}

// ---- Model and collision

Vector3 RippableElement::GetBoxCentreOffset() const
{
    return collisionMinVertex + (collisionMaxVertex - collisionMinVertex) * 0.5f;
}

Vector3 RippableElement::GetEntityPosition() const
{
    return GetPosition() + GetRotation() * GetBoxCentreOffset();
}

Box RippableElement::GetWorldBox() const
{
    return Box(Matrix4(GetEntityPosition(), GetRotation()), (collisionMaxVertex - collisionMinVertex) * 0.5f);
}

// Only builds the box and places it; UpdateCollision decides when it enters the collision world.
// The base call guards its model in the same way, so a second Create makes neither anew.
void RippableElement::Create()
{
    SensibleElement::Create();
    if (collisionBox != nullptr)
        return;
    collisionShape = PhysicsUtil::CreateCollisionShapeBox((collisionMaxVertex - collisionMinVertex) * 0.5f);
    collisionShape->SetMargin(BOX_MARGIN);
    collisionBox = PhysicsUtil::CreateCollisionObject(collisionShape);
    collisionBox->SetPosition(GetEntityPosition());
    collisionBox->SetRotation(GetRotation());
}

// Does nothing to the physics unless the flag says the box is in, so repeated calls are harmless.
// The box itself stays allocated and can be added again.
void RippableElement::RemoveCollision()
{
    if (collisionBox != nullptr && addedCollisionToPhysics)
        Physics::Instance().RemoveCollisionObject(collisionBox);
    addedCollisionToPhysics = false;
}

void RippableElement::Destroy()
{
    SensibleElement::Destroy();
    RemoveCollision();
    delete collisionBox;
    collisionBox = nullptr;
    delete collisionShape;
    collisionShape = nullptr;
}

// Acts only when the wanted state and the flag differ, so the box is added or removed once per
// change. Without a player it is not wanted and comes out.
void RippableElement::UpdateCollision()
{
    if (collisionBox == nullptr)
        return;
    const Player* player = Player::singletonPointer;
    const bool wanted =
        player != nullptr && player->IsInRange(this, BLOCKING_RANGE) && IsBlocking() && IsEnabled();
    if (wanted && !addedCollisionToPhysics)
    {
        Physics& physics = Physics::Instance();
        // The flag stays false here, so the next call tries again.
        if (!physics.IsInitialized())
            return;
        physics.AddCollisionObject(collisionBox, false);
        collisionBox->SetCollisionFilter(Physics::COLLISION_FILTER_RIPPABLES);
        addedCollisionToPhysics = true;
    }
    else if (!wanted && addedCollisionToPhysics)
    {
        RemoveCollision();
    }
}

void RippableElement::SetPosition(const Vector3& position)
{
    SensibleElement::SetPosition(position);
    if (collisionBox != nullptr)
        collisionBox->SetPosition(GetEntityPosition());
}

void RippableElement::SetRotation(const Quaternion& rotation)
{
    SensibleElement::SetRotation(rotation);
    // The box turns about the element, not in place: it stays where the element is hit and sensed
    // (GetEntityPosition), as a barrier's and a model element's box do.
    if (collisionBox != nullptr)
    {
        collisionBox->SetPosition(GetEntityPosition());
        collisionBox->SetRotation(rotation);
    }
}

void RippableElement::SetEnabled(bool enabled)
{
    SensibleElement::SetEnabled(enabled);
    UpdateCollision();
}

// ---- Running

void RippableElement::Reset()
{
    SensibleElement::Reset();
    parameters.CopyStartToDynamicValues();
    script.Reset();
    fader.Reset();
    RemoveCollision();
    GhostEntity::Reset();
    isAlive = true;
    SetFixedGhostValues();
}

void RippableElement::OnEvent(const GameEvent& event)
{
    script.OnEvent(event);
}

// The opacity is taken after the fader has moved, so Render multiplies by this frame's value.
void RippableElement::Update(float dt)
{
    SensibleElement::Update(dt);
    UpdateCollision();
    fader.Update(dt);
    SensibleElement::opacity = fader.GetValue();
    GhostEntity::Update(dt);
}

void RippableElement::Render()
{
    const float faded = fader.GetValue();
    constexpr float NOTHING = 1.0f / 8388608.0f; // 2^-23
    // The shadow pass looks at the script's fader alone, so a model that sensing has not revealed
    // still casts a shadow. It returns before the fade decisions, which belong to the normal pass.
    if (HasStatus(STATUS_RENDERING_SHADOW))
    {
        if (IsVisible() && model != nullptr && faded > NOTHING)
            model->Render();
        return;
    }
    const Player* player = Player::singletonPointer;
    if (player != nullptr)
    {
        const float distance = (player->GetPosition() - GetPosition()).SquaredLength();
        if (distance < squaredMaxSensingDistance)
            VisualFxSensing::Instance().isRippableObjectInRange = true;
        // Distances are squared: with the default limit of 100, a player 12 away gives 144 and
        // starts a fade-out, while one 8 away gives 64 and starts a fade-in if sensing. At exactly
        // 100 neither starts. A script fader at 0 also fades out an element that is fully in, so
        // it must be sensed again once the fader rises.
        if ((faded <= 0.0f && isFadedIn) || distance > squaredMaxSensingDistance)
            Fade(FADE_OUT);
        else if (faded > 0.0f && !isFadedIn && player->IsSensing() && distance < squaredMaxSensingDistance)
            Fade(FADE_IN);
    }
    RenderSensibleModel();
    GhostEntity::Render();
}

// ---- Ghost-entity answers

bool RippableElement::CanBeHit() const
{
    return GhostEntity::CanBeHit() && IsEnabled() && !disabled;
}

// The tests run from cheap to dear: life and enabled state, player distance, ray against the
// turned box, and last the optional ray through the collision world. Without a player the distance
// test is skipped.
bool RippableElement::CanBeSensed(const Ray& ray) const
{
    if (!(currentLife > 0.0f) || !IsEnabled())
        return false;
    const Player* player = Player::singletonPointer;
    if (player != nullptr &&
        (player->GetPosition() - GetPosition()).SquaredLength() > squaredMaxSensingDistance)
        return false;
    Vector3 hit;
    if (!GetWorldBox().Intersects(ray, hit, false))
        return false;
    if (doCollisionRayTest)
    {
        RaycastResult blocked;
        Physics& physics = Physics::Instance();
        // The line runs to the box centre, not to the point the ray hit, so an element whose
        // centre is behind static geometry is not sensed even if a corner shows. With physics not
        // initialised nothing counts as in the way.
        if (physics.IsInitialized() && physics.FindFirstIntersection(ray.origin, GetEntityPosition(), blocked,
                                                                     Physics::COLLISION_FILTER_STATIC))
            return false;
    }
    return true;
}

// The hit point is written only when the result is true, and hit may be null.
bool RippableElement::SegmentIntersectsEntity(const Vector3& from, const Vector3& to, Vector3* hit) const
{
    const Box box = GetWorldBox();
    const Vector3 along = to - from;
    const float length = along.Length();
    // A segment of no length meets the box where its point lies inside.
    if (!(length > 0.0f))
    {
        const bool inside = box.IsInside(from);
        if (inside && hit != nullptr)
            *hit = from;
        return inside;
    }
    const Ray ray(from, along, length, true);
    Vector3 point;
    if (!box.Intersects(ray, point, false))
        return false;
    if (hit != nullptr)
        *hit = point;
    return true;
}

// Takes no life and ignores the damage given; the script gets the current life with the event.
void RippableElement::OnHit(GhostEntityHitType, float, float, const Vector3&)
{
    ScriptParameter life;
    life.SetFloat(currentLife);
    OnEvent(GameEvent(GameEvent::TYPE_GHOSTENTITY_HIT, life));
}

void RippableElement::OnRippable()
{
    OnEvent(GameEvent(GameEvent::TYPE_GHOSTENTITY_RIPPABLE));
}

void RippableElement::OnSymbolsRipped()
{
    RunAccount::Instance().Note(
        String::Create("rippable %s: symbols \"%s\" ripped", GetName(), symbolString.c_str()).c_str());
    // The script hears of the ripping before the symbols are given back.
    OnEvent(GameEvent(GameEvent::TYPE_OBJECT_HIT));
    if (neverKillSymbols)
        RestoreSymbols();
}

// With neverKillSymbols the method returns before Disable, so the fade and the life stay as they
// are. Otherwise Disable drops the fade to 0 at once and makes CanBeHit false, and the zero life
// makes CanBeSensed false.
void RippableElement::OnDeath(bool)
{
    RunAccount::Instance().Note(String::Create("rippable %s dead", GetName()).c_str());
    isAlive = false;
    OnEvent(GameEvent(GameEvent::TYPE_OBJECT_DEAD));
    if (neverKillSymbols)
    {
        RestoreSymbols();
        return;
    }
    Disable(true);
    currentLife = 0.0f;
}
