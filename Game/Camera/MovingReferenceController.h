#pragma once
// A view controller that follows a target and tells the player's steering
// which way the stick points in the world.

#include "Library/Graphics/Camera/CameraController.h"

class Vector3;

class MovingReferenceController : public CameraController
{
public:
    // The direction the stick input is read against.
    virtual const Vector3& GetStearingDirection() = 0;
    virtual const Vector3& GetCurrentLookAtPoint() = 0;
    // Places the camera behind the target at once.
    virtual void ForceCameraReset() = 0;
    virtual void SetTarget(const Vector3& position, const Vector3& direction) = 0;
};
