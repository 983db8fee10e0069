#pragma once
// A view controller that rides a bone of an animated camera model and looks at
// a point the game gives. Least form until animated models are built: it
// keeps its settings and target, writes no matrix and has no animation left
// to play.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Graphics/Camera/SmoothedTarget.h"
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
    void OnActivated(Camera*) override { smoothing.OnActivated(); }
    void SetSmoothMovementEnabled(bool enabled) override { smoothing.SetEnabled(enabled); }
    bool IsSmoothMovementEnabled() const override { return smoothing.smoothenTargetMovement; }

    void StartAnimation(const char*, float) {}
    void StopAnimation() {}
    float GetDurationLeft() const { return 0.0f; }
    void SetSpeed(float value) { speed = value; }
    void SetTargetPosition(const Vector3& point) { smoothing.SetGoal(point, targetPosition); }

    Vector3 offsetPosition = Vector3::Z_AXIS;
    Quaternion offsetRotation = Quaternion::IDENTITY;
    Vector3 targetPosition = Vector3::ZERO;
    Vector3 up = Vector3::Y_AXIS;
    float speed = 1.0f;
    int loop = 0;
    int boneIdx = 1;
    SmoothedTarget smoothing;
    String modelFile;
    String animationFile;
};
