/*
 * Holds a collision wall along the spline and drives the wind system's barrier while the player is
 * near. Update adds the wall when it is absent, measures the player's horizontal distance to the
 * spline and turns it into a push strength and direction. isActive remembers that this element has
 * switched the wind barrier on, so that the calls to switch it on or off are made only on a
 * change. Disabling the element takes the wall away, and the next enabled Update puts it back.
 */
#include "Game/GameElements/WindBarrier.h"

#include "Editor/EditableSpline.h"
#include "Game/GameElements/BarrierParts.h"
#include "Game/Gameplay/WindSystem.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector2.h"

#include <algorithm>

static FactoryRegister<GameElement, WindBarrier> registerWindBarrier("WindBarrier");

WindBarrier::~WindBarrier()
{
    // Update can no longer switch the wind barrier off once the element is gone, so it is done
    // here.
    if (isActive)
        WindSystem::Instance().DeactivateWindBarrier();
    DestroyCollision();
    delete collision;
}

void WindBarrier::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("Wind Barrier", name);
    EditableSplineElement::Serialize(serializer, name);
    serializer->Update("Minimum wind strength", &minimumWindStrength);
    serializer->Update("No Wind Effects", &noWindEffects);
    serializer->SectionEnd();
    BarrierParts::OnPropertiesRead(serializer, *this, *spline);
}

void WindBarrier::SerializeSaveData(Serializer* serializer, const char* name)
{
    BarrierParts::StatusSaveData(serializer, "WindBarrier", name, *this);
}

void WindBarrier::CreateCollision()
{
    BarrierParts::AddWall(collision, isCollisionAdded, *spline, 0);
}

void WindBarrier::DestroyCollision()
{
    BarrierParts::RemoveWall(collision, isCollisionAdded);
}

// Falls linearly: 1 at 0.1 m, about 0.51 at 1.8 m (3.5 - 1.7 over 3.5) and 0 from 3.6 m on. Nearer
// than 0.1 m it slightly exceeds 1, which Update clamps.
float WindBarrier::StrengthAt(float distance)
{
    const float inside = distance - NEAR_OFFSET;
    return inside < REACH ? (REACH - inside) / REACH : 0.0f;
}

void WindBarrier::Update(float dt)
{
    if (!IsEnabled())
        return;
    EditableSplineElement::Update(dt);
    if (!isCollisionAdded)
        CreateCollision();
    const Player* player = Player::singletonPointer;
    if (noWindEffects || player == nullptr)
        return;
    Vector3 closest;
    const float d = BarrierParts::HorizontalDistance(*spline, player->GetPosition(), closest);
    Vector2 toward(closest.x - player->GetPosition().x, closest.z - player->GetPosition().z);
    // Dividing by the distance gives a unit direction; on the spline itself the vector stays zero,
    // as there is nothing to divide by.
    if (d > 0.0f)
        toward = Vector2(toward.x / d, toward.y / d);
    float s = StrengthAt(d);
    WindSystem& wind = WindSystem::Instance();
    // Beyond 3.5 m the barrier is released, so the minimum strength below applies only within
    // reach.
    if (d > REACH)
    {
        if (isActive)
            wind.DeactivateWindBarrier();
        isActive = false;
    }
    else if (!isActive)
    {
        wind.ActivateWindBarrier(false);
        isActive = true;
    }
    if (!isActive)
        return;
    // A gust holds 0.99 for 1.5 seconds even if the player is pushed back meanwhile. It starts
    // above 0.95, which is nearer than about 0.275 m, and the frame that starts it still uses the
    // strength of the distance.
    if (timer > 0.0f)
    {
        timer -= dt;
        s = GUST_STRENGTH;
    }
    else if (s > GUST_THRESHOLD)
    {
        timer = GUST_TIME;
    }
    s = std::max(s, minimumWindStrength);
    // The negated direction points from the spline to the player.
    wind.SetWindBarrierVariables(Vector2(-toward.x, -toward.y), Math::Clamp(s, 0.0f, 1.0f));
}

void WindBarrier::Reset()
{
    EditableSplineElement::Reset();
    if (!IsEnabled())
        DestroyCollision();
}

void WindBarrier::SetEnabled(bool enabled)
{
    EditableSplineElement::SetEnabled(enabled);
    if (!enabled)
        DestroyCollision();
}
