#pragma once
// A view controller that looks from its position at a target point. With
// smoothing the target follows the points it is given at a limited speed.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Graphics/Camera/SmoothedTarget.h"
#include "Library/Math/Vector3.h"

class LookAtController : public CameraController
{
public:
    const char* GetClassName() const override { return "LookAtController"; }

    void Update(float deltaTime, Camera* camera) override;
    void OnActivated(Camera* previous) override;
    void SetSmoothMovementEnabled(bool enabled) override;
    bool IsSmoothMovementEnabled() const override { return smoothing.smoothenTargetMovement; }
    void Serialize(Serializer* serializer, const char* name) override;

    void SetTarget(const Vector3& point);
    void SetSmoothMovement(bool smooth, float maxPerSecond);

    Vector3 position = Vector3::ZERO;
    Vector3 up = Vector3::Y_AXIS;
    Vector3 target = Vector3::ZERO;
    SmoothedTarget smoothing;
};
