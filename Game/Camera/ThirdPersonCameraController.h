#pragma once
// A follow camera with a dead zone: it rests while the character's look-at
// box centre stays inside its own box, and once it leaves turns to the
// character's yaw, follows its position, tilts with the slope and pulls in at
// walls until it has settled again. Its settings carry the shared projection
// settings of the player's cameras.
//
// As a game element it does nothing, and the element container skips it. Of
// its two Object bases the view controller's joins casts.

#include "Game/Camera/CameraIntersection.h"
#include "Game/Camera/CameraTilt.h"
#include "Game/Camera/MovingReferenceController.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Math/Box.h"
#include "Library/Math/Vector3.h"

class Camera;
class PerspectiveController;
class Serializer;

class ThirdPersonCameraController : public MovingReferenceController, public GameElement
{
public:
    explicit ThirdPersonCameraController(PerspectiveController* perspective) : perspectiveController(perspective)
    {
        SetStatus(STATUS_SKIP_CONTAINER, true);
    }

    const char* GetClassName() const override { return "ThirdPersonCameraController"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Update(float dt, Camera* camera) override;
    void Update(float) override {}
    void Render() override {}
    void SetTarget(const Vector3& position, const Vector3& direction) override;
    void OnActivated(Camera*) override { DoActivate(0.0f); }
    void ForceCameraReset() override { DoActivate(0.0f); }
    const Vector3& GetStearingDirection() override { return currentStearingDirection; }
    const Vector3& GetCurrentLookAtPoint() override { return currentLAP; }

    virtual void UpdateCurrentDirection(float dt);
    virtual void UpdateCurrentPosition(float dt);
    void CalcLookAtPointBox(const Vector3& direction, const Vector3& position, Box& box) const;
    Vector3 CalcCurrentPosition() const;
    float GetCurrentDistanceToTarget() const;

    PerspectiveController* perspectiveController;
    Vector3 targetPosition = Vector3::ZERO;
    Vector3 targetDirection = Vector3::ZERO;
    float targetAngleY = 0.0f;
    bool targetSet = false;
    Vector3 currentPosition = Vector3::ZERO;
    Vector3 currentDirection = Vector3::Z_AXIS;
    Vector3 currentStearingDirection = Vector3::ZERO;
    float currentAngleY = 0.0f;
    Box currentLAPBox{Matrix4::IDENTITY, Vector3::ZERO};
    Vector3 currentLAP = Vector3::ZERO;
    Vector3 currentTargetPosition = Vector3::ZERO;
    float currentOffsetToTarget = 0.0f;
    bool currentValuesSet = false;
    bool isMoving = false;
    float distToLAP = 1.0f;
    float currentTilt = 0.0f;
    CameraIntersection intersection;
    CameraTilt tilt;
    Vector3 lookAtPointOffset{0.0f, 2.0f, -5.0f};
    Vector3 lookAtPointMin{-1.0f, 0.5f, 0.5f};
    Vector3 lookAtPointMax{1.0f, 2.0f, 1.5f};
    Vector3 positionAnimationSpeed{5.0f, 5.0f, 5.0f};
    float rotationAnimationSpeed = 4.0f;
    float tiltAnimationSpeed = 2.0f;
    float resetSpeedAfterCollision = 1.0f;
    float minDistToTarget = 0.1f;
    float minDistForTilt = 2.0f;
    float slopeDownTiltWeight = 0.5f;
    float slopeUpTiltWeight = 1.0f;
    Vector3 tiltUpShift = Vector3::ZERO;
    Vector3 tiltDownShift = Vector3::ZERO;
    float intersectionOffsetEye = 0.5f;
    float intersectionOffsetTarget = 0.1f;
    float intersectionRayOffset = 0.2f;

private:
    void DoActivate(float dt);
    // The eye's test against the walls between it and the raised target.
    bool TestEye(float& distance) const;
};
