#pragma once
// A view controller that looks at a target point from an offset turned about
// the vertical axis; the turn follows its wanted angle at a set rate.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Graphics/Camera/SmoothedTarget.h"
#include "Library/Math/Vector3.h"

class LookDirController : public CameraController
{
public:
    const char* GetClassName() const override { return "LookDirController"; }

    void Update(float deltaTime, Camera* camera) override;
    void OnActivated(Camera* previous) override;
    void SetSmoothMovementEnabled(bool enabled) override;
    bool IsSmoothMovementEnabled() const override { return smoothing.smoothenTargetMovement; }
    void Serialize(Serializer* serializer, const char* name) override;

    void SetTargetPosition(const Vector3& point);
    void SetSmoothMovement(bool smooth, float maxPerSecond);

    // Recomputed each update.
    Vector3 position = Vector3::ZERO;
    Vector3 up = Vector3::Y_AXIS;
    // Added to the target position: the point looked at.
    Vector3 targetOffset = Vector3::Y_AXIS;
    // The eye's offset from the point looked at, before the turn.
    Vector3 cameraOffset = Vector3(5.0f, 1.5f, 0.0f);
    Vector3 targetPosition = Vector3::ZERO;
    float angleY = 0.0f;
    float targetAngleY = 0.0f;
    float angleInterpolationSpeed = 0.028f;
    SmoothedTarget smoothing;
};
