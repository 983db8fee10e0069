/*
 * Works out the camera's tilt as the sum of two parts: one that follows the slope of the ground
 * and one that turns down step by step while something blocks the view. Each Update stores a
 * ground normal in a ring buffer and uses the average, so a single odd normal moves the tilt only
 * a little. The automatic part keeps its value between calls and never ends an Update above zero.
 */
#include "Game/Camera/CameraTilt.h"

#include "Game/Camera/CameraIntersection.h"
#include "Game/Physics/CharacterController/CharacterController.h"
#include "Game/Player/Player.h"
#include "Library/Math/Math.h"

#include <cmath>

CameraTilt::CameraTilt()
{
    groundNormalBuffer.capacity = GROUND_NORMAL_CAPACITY;
    groundNormalBuffer.data = new Vector3[GROUND_NORMAL_CAPACITY];
    // Gives the buffer a valid upright normal, so an average asked for before the first sample
    // points up.
    for (unsigned i = 0; i < GROUND_NORMAL_CAPACITY; ++i)
        groundNormalBuffer.data[i] = Vector3::Y_AXIS;
}

CameraTilt::~CameraTilt()
{
    delete[] groundNormalBuffer.data;
}

void CameraTilt::AddGroundNormal(const Vector3& normal)
{
    GroundNormalBuffer& ring = groundNormalBuffer;
    // The first sample fills the whole ring, so the average matches the real ground at once and
    // does not drift there from upright.
    if (ring.count == 0)
    {
        for (unsigned i = 0; i < ring.capacity; ++i)
            ring.data[i] = normal;
        ring.count = ring.capacity;
        return;
    }
    ring.data[ring.writeIndex] = normal;
    ring.writeIndex = (ring.writeIndex + 1) % ring.capacity;
    if (ring.count < ring.capacity)
        ++ring.count;
}

Vector3 CameraTilt::GetGroundNormal() const
{
    const GroundNormalBuffer& ring = groundNormalBuffer;
    // The order of samples does not matter for a sum, so the write position plays no part.
    Vector3 sum = ring.data[0];
    for (unsigned i = 1; i < ring.count; ++i)
        sum += ring.data[i];
    sum.Normalize();
    return sum;
}

Vector3 CameraTilt::GetPlayerGroundNormal()
{
    const Player* player = Player::singletonPointer;
    if (player == nullptr || player->characterController == nullptr)
        return Vector3::ZERO;
    return player->characterController->GetGroundInfo().normal;
}

// Wraps an angle into one turn and scales it to -1 to 1: 1.5 pi becomes -0.5 pi and returns -0.5.
// Infinity would never leave the loops below, so it returns 0 first.
float CameraTilt::CalcCheckTilt(float angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    // Far-off angles come near first, so the steps below stay few.
    if (std::fabs(angle) > 4.0f * Math::DOUBLE_PI)
        angle = std::fmod(angle, Math::DOUBLE_PI);
    while (angle > Math::PI)
        angle -= Math::DOUBLE_PI;
    while (angle < -Math::PI)
        angle += Math::DOUBLE_PI;
    return angle / Math::PI;
}

void CameraTilt::Update(float, const Vector3& groundNormal, const Vector3& targetDirection,
                        const Vector3& cameraDirection, float pullIn, const CameraIntersection& intersection,
                        const Vector3& eyePosition, const Vector3& targetPosition, float eyeYOffset,
                        float targetYOffset, float slopeDownWeight, float slopeUpWeight)
{
    AddGroundNormal(groundNormal);
    const Vector3 n = GetGroundNormal();
    Vector3 facing(targetDirection.x, 0.0f, targetDirection.z);
    facing.Normalize();
    float d = n.DotProduct(facing);
    // Slopes under about 5.7 degrees along the facing direction count as level.
    if (std::fabs(d) < 0.1f)
        d = 0.0f;
    // Rounding can carry the product of two unit vectors past one.
    d = Math::Clamp(d, -1.0f, 1.0f);
    // Angle by which the normal leans towards the facing direction: d = 0.5 gives 90 - 60 = 30
    // degrees. Positive means the ground falls away ahead, hence the downhill weight below.
    const float raw = Math::HALF_PI - std::acos(d);
    const float delta = raw - groundTilt;
    groundTilt = raw > 0.0f ? raw * slopeDownWeight : raw * slopeUpWeight;
    // Fades the ground part as the camera turns off the target's direction: 0.5 leaves a quarter,
    // and a negative product leaves none.
    const float m = targetDirection.DotProduct(cameraDirection);
    if (m < 0.0f)
        groundTilt = 0.0f;
    else
        groundTilt *= m * m;

    if (autoTilt < 0.0f && delta < 0.0f)
    {
        // Both are negative, so this raises autoTilt: -0.3 with a delta of -0.1 becomes -0.2. The
        // ground part takes over that share of the downward tilt.
        autoTilt -= delta;
        if (autoTilt > 0.0f)
            autoTilt = 0.0f;
    }
    if (pullIn != 0.0f || !autoTiltEnabled)
        autoTilt = 0.0f;
    else if (intersection.IsObstacleAbove(autoTilt, eyePosition, targetPosition, eyeYOffset, targetYOffset))
        autoTilt -= Math::DEG_TO_RAD;
    else
    {
        autoTilt += Math::DEG_TO_RAD;
        if (autoTilt > 0.0f)
            autoTilt = 0.0f;
    }
    targetTilt = autoTilt + groundTilt;
}
