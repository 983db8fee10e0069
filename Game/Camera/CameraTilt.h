#pragma once
// The pitch a chase-style camera adds to its view: a ground tilt following
// the slope under the player in the facing direction, and an automatic tilt
// lowering the view while something blocks the line from eye to character.

#include "Library/Math/Vector3.h"

class CameraIntersection;

class CameraTilt
{
public:
    static constexpr unsigned GROUND_NORMAL_CAPACITY = 100;

    CameraTilt();
    ~CameraTilt();
    CameraTilt(const CameraTilt&) = delete;
    CameraTilt& operator=(const CameraTilt&) = delete;

    // dt does not enter the computation.
    void Update(float dt, const Vector3& groundNormal, const Vector3& targetDirection, const Vector3& cameraDirection,
                float pullIn, const CameraIntersection& intersection, const Vector3& eyePosition,
                const Vector3& targetPosition, float eyeYOffset, float targetYOffset, float slopeDownWeight,
                float slopeUpWeight);
    // The first normal after construction or a level exit fills every slot.
    void AddGroundNormal(const Vector3& normal);
    // The normalised mean of the stored normals.
    Vector3 GetGroundNormal() const;
    // The angle wrapped into [-pi, pi] over pi.
    static float CalcCheckTilt(float angle);
    void OnLevelExit() { groundNormalBuffer.count = 0; }
    // The ground under the player's capsule, zero without one.
    static Vector3 GetPlayerGroundNormal();

    float autoTilt = 0.0f;
    float groundTilt = 0.0f;
    float targetTilt = 0.0f;
    bool autoTiltEnabled = true;

    struct GroundNormalBuffer
    {
        Vector3* data = nullptr;
        unsigned writeIndex = 0;
        unsigned capacity = 0;
        unsigned count = 0;
    };
    GroundNormalBuffer groundNormalBuffer;
};
