/*
 * Implements a spherical fly space together with the sound at its centre. The manager's questions
 * about volume, distance and random points are all answered from the one sphere member, while the
 * sound keeps its own copy of the position, so each path that moves the sphere here must also move
 * the sound.
 */
#include "Game/GameElements/Fly/FlySphere.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"

#include <algorithm>
#include <cmath>

static FactoryRegister<GameElement, FlySphere> registerFlySphere("FlySphere");

FlySphere::FlySphere()
{
    // The sphere updates its sound; the container must not do it again.
    flysound.SetStatus(STATUS_SKIP_CONTAINER, true);
    flysound.eventName = DEFAULT_SOUND_EVENT;
    flysound.SetMinMaxDistance(1.0f, 5.0f);
}

void FlySphere::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("FlySphere", name);
    serializer->Update("Density", &density);
    serializer->Update("Position", &sphere.position);
    serializer->Update("Radius", &sphere.radius);
    serializer->Update("Color", &color);
    serializer->Update("FlySound", &flysound);
    serializer->SectionEnd();
    // Reading writes sphere.position directly, bypassing SetPosition, so the sound has to be moved
    // here.
    if (serializer->IsReading())
        flysound.SetPosition(sphere.position);
}

void FlySphere::Update(float dt)
{
    flysound.Update(dt);
}

void FlySphere::Render()
{
    flysound.Render();
}

void FlySphere::SetPosition(const Vector3& position)
{
    sphere.position = position;
    flysound.SetPosition(position);
}

Vector3 FlySphere::GetScale() const
{
    return Vector3(sphere.radius, sphere.radius, sphere.radius);
}

// Only x counts: a scale of (2, 3, 4) gives radius 2, and GetScale then returns (2, 2, 2).
void FlySphere::SetScale(const Vector3& scale)
{
    sphere.radius = scale.x;
}

Vector3 FlySphere::GetRandomPosition() const
{
    const float theta = Math::DOUBLE_PI * Random::Unit();
    const float phi = Math::PI * Random::Unit();
    const float u = Random::Unit();
    // Cubing u pushes points towards the surface: u = 0.5 gives 0.875 of the radius, u = 0 the
    // surface itself and u = 1 the centre.
    const float r = sphere.radius * (1.0f - u * u * u);
    const float sinPhi = std::sin(phi);
    return sphere.position + Vector3(std::sin(theta) * sinPhi, std::cos(phi), std::cos(theta) * sinPhi) * r;
}

float FlySphere::GetVolume() const
{
    return 4.0f / 3.0f * Math::PI * sphere.radius * sphere.radius * sphere.radius;
}

float FlySphere::GetDistance(const Vector3& point) const
{
    return std::max(0.0f, (point - sphere.position).Length() - sphere.radius);
}

// Gap between the surfaces, 0 when they touch or overlap: radii 1 and 2 with centres 5 apart give
// 2.
float FlySphere::GetDistance(FlySpace* other) const
{
    if (other == this)
        return 0.0f;
    // Only spheres are placed; any other space counts by its distance to the centre.
    if (const auto* otherSphere = dynamic_cast<const FlySphere*>(other))
        return std::max(0.0f, (sphere.position - otherSphere->sphere.position).Length() - sphere.radius -
                                  otherSphere->sphere.radius);
    // A null space counts as distance 0.
    return other != nullptr ? std::max(0.0f, other->GetDistance(sphere.position) - sphere.radius) : 0.0f;
}
