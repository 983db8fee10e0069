#pragma once
// What moves a camera: each update it writes one of the camera's matrices
// (the view or the projection). Cameras do not own their controllers; one
// controller may serve several cameras.

#include "Library/Base/Object.h"

class Camera;

class CameraController : public Object
{
public:
    const char* GetClassName() const override { return "CameraController"; }

    // With the frame time, writes the camera's matrix.
    virtual void Update(float deltaTime, Camera* camera) = 0;
    // The camera that uses the controller became active after `previous`.
    virtual void OnActivated(Camera* previous);
    virtual void SetSmoothMovementEnabled(bool enabled);
    virtual bool IsSmoothMovementEnabled() const { return false; }
};
