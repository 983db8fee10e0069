#pragma once
// A view controller that rides a bone of an animated camera model and looks at
// a point the game gives. Least form until animated models are built: it
// keeps its settings and target, writes no matrix and has no animation left
// to play.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

class CameraPathLookAtController : public CameraController
{
public:
    CameraPathLookAtController(const char* modelFile_, const char* animationFile_)
        : modelFile(modelFile_), animationFile(animationFile_)
    {
    }

    const char* GetClassName() const override { return "CameraPathLookAtController"; }
    void Update(float, Camera*) override {}
    void OnActivated(Camera*) override { justGotActivated = true; }
    void SetSmoothMovementEnabled(bool enabled) override
    {
        smoothenTargetMovement = enabled;
        justGotActivated = enabled;
    }
    bool IsSmoothMovementEnabled() const override { return smoothenTargetMovement; }

    void StartAnimation(const char*, float) {}
    void StopAnimation() {}
    float GetDurationLeft() const { return 0.0f; }
    void SetSpeed(float value) { speed = value; }
    void SetTargetPosition(const Vector3& point) { targetPosition = point; }

    Vector3 offsetPosition = Vector3::Z_AXIS;
    Quaternion offsetRotation = Quaternion::IDENTITY;
    Vector3 targetPosition = Vector3::ZERO;
    Vector3 up = Vector3::Y_AXIS;
    float speed = 1.0f;
    int loop = 0;
    int boneIdx = 1;
    bool smoothenTargetMovement = false;
    bool justGotActivated = false;
    String modelFile;
    String animationFile;
};
