#pragma once
// The view controller of the climbing cameras (no projection of its own).
// Least form until the camera system is built.

#include "Library/Graphics/Camera/CameraController.h"

class ClimbCameraController : public CameraController
{
public:
    const char* GetClassName() const override { return "ClimbCameraController"; }
};
