#pragma once
// A view controller that looks from its position at a point. Least form until
// the camera system is built.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Vector3.h"

class LookAtController : public CameraController
{
public:
    const char* GetClassName() const override { return "LookAtController"; }

    void SetTarget(const Vector3& point) { target = point; }

    Vector3 position = Vector3::ZERO;
    Vector3 target = Vector3::ZERO;
};
