#include "Game/GameElements/Fly/Fly.h"

#include "Game/GameElements/Fly/FlyManager.h"
#include "Game/Player/Player.h"
#include "Library/Math/Math.h"
#include "Library/Math/Random.h"

#include <cmath>

namespace
{
// v at unit length; a vector of no length keeps the fallback.
Vector3 FlyUnitOr(const Vector3& v, const Vector3& fallback)
{
    const float length = v.Length();
    if (!(length > Math::FLOAT_EPSILON))
        return fallback;
    return v * (1.0f / length);
}
} // namespace

bool Fly::IsActive() const
{
    return fadeDirection == FD_IN || (state != STATE_INACTIVE && fade > Math::FLOAT_EPSILON);
}

bool Fly::IsFullyFadedIn() const
{
    return std::fabs(fade - 1.0f) <= Math::FLOAT_EPSILON;
}

void Fly::FadeIn()
{
    if (state == STATE_INACTIVE || fade <= Math::FLOAT_EPSILON)
    {
        position = FlyManager::Instance().CalcInitPosition();
        target = position;
    }
    fadeDirection = FD_IN;
}

void Fly::PickTarget()
{
    target = FlyManager::Instance().CalcRandomFlyTarget(this);
}

Vector3 Fly::Randomize(const Vector3& v, const Vector3& fallback)
{
    const float factor = FlyManager::Instance().GetProperties().randomizeFactor;
    const float rz = Random::Unit() - 0.5f;
    const float ry = Random::Unit() - 0.5f;
    const float rx = Random::Unit() - 0.5f;
    return FlyUnitOr(v + Vector3(rx, ry, rz) * factor, fallback);
}

void Fly::CalcDirectionToTarget()
{
    const float smoothness = FlyManager::Instance().GetProperties().smoothness;
    // A fly on its target keeps its heading.
    const Vector3 toTarget = FlyUnitOr(target - position, direction);
    const Vector3 blended = FlyUnitOr(direction * smoothness + toTarget * (1.0f - smoothness), toTarget);
    direction = Randomize(blended, blended);
}

void Fly::AvoidPlayer(const Vector3& player)
{
    const FlyManager::FlyProperties& properties = FlyManager::Instance().GetProperties();
    Vector3 nearest = player;
    if (position.y >= player.y && position.y <= player.y + PLAYER_HEIGHT)
        nearest.y = position.y; // level with the body: the distance is horizontal
    else if (position.y > player.y + PLAYER_HEIGHT)
        nearest.y = player.y + PLAYER_HEIGHT;
    const Vector3 away = position - nearest;
    const float limit = properties.avoidPlayerDistance;
    if (away.SquaredLength() < limit * limit)
    {
        // A fly on the body's axis keeps its heading.
        const Vector3 unit = FlyUnitOr(away, direction);
        const Vector3 flee = Randomize(unit, unit);
        target = position + flee * (0.1f + 0.3f * Random::Unit());
        CalcDirectionToTarget();
        state = STATE_FLEE;
        currentSpeed = properties.maxSpeed * properties.fleeSpeedFactor;
    }
    else if (state == STATE_FLEE)
    {
        state = STATE_MOVING_TO_TARGET;
        currentSpeed = properties.maxSpeed;
    }
}

void Fly::Update(float dt)
{
    const FlyManager::FlyProperties& properties = FlyManager::Instance().GetProperties();
    if (fadeDirection == FD_IN)
    {
        if (fade <= Math::FLOAT_EPSILON)
        {
            PickTarget();
            state = STATE_MOVING_TO_TARGET;
            currentSpeed = properties.maxSpeed;
        }
        // A fade time of zero or less fades at once.
        fade = properties.fadeInTime > 0.0f ? fade + dt / properties.fadeInTime : 1.0f;
        if (fade >= 1.0f)
        {
            fade = 1.0f;
            fadeDirection = FD_CONSTANT;
        }
    }
    else if (fadeDirection == FD_OUT)
    {
        fade = properties.fadeOutTime > 0.0f ? fade - dt / properties.fadeOutTime : 0.0f;
        if (fade <= 0.0f)
        {
            fade = 0.0f;
            fadeDirection = FD_CONSTANT;
            state = STATE_INACTIVE;
        }
    }
    if (state == STATE_INACTIVE)
        return;

    const Player* player = Player::singletonPointer;
    if (state == STATE_MOVING_TO_TARGET)
    {
        if (player != nullptr)
            AvoidPlayer(player->GetPosition());
        const float reach = properties.targetReachedDistance;
        if ((target - position).SquaredLength() <= reach * reach)
            PickTarget();
        CalcDirectionToTarget();
    }
    else
    {
        if (player != nullptr)
            AvoidPlayer(player->GetPosition());
        CalcDirectionToTarget();
    }
    position += direction * (currentSpeed * dt);
}
