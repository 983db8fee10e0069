#pragma once
// A view controller that rides a bone of an animated camera model and looks
// at a point the game gives (smoothed like the look-at controller's). The
// model is loaded with the controller and owned by it.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Graphics/Camera/SmoothedTarget.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

class AnimationTracker;
class GrannyModel;

class CameraPathLookAtController : public CameraController
{
public:
    CameraPathLookAtController(const char* modelFile, const char* animationFile);
    ~CameraPathLookAtController() override;
    CameraPathLookAtController(const CameraPathLookAtController&) = delete;
    CameraPathLookAtController& operator=(const CameraPathLookAtController&) = delete;

    const char* GetClassName() const override { return "CameraPathLookAtController"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float deltaTime, Camera* camera) override;
    void OnActivated(Camera*) override { smoothing.OnActivated(); }
    void SetSmoothMovementEnabled(bool enabled) override { smoothing.SetEnabled(enabled); }
    bool IsSmoothMovementEnabled() const override { return smoothing.smoothenTargetMovement; }

    // Null: the model's first tracker; an unknown name leaves none.
    void StartAnimation(const char* name, float startTime);
    void StopAnimation();
    float GetDurationLeft() const;
    void SetSpeed(float value);
    void SetTargetPosition(const Vector3& point) { smoothing.SetGoal(point, targetPosition); }

    GrannyModel* GetModel() const { return model; }
    AnimationTracker* GetTracker() const { return tracker; }

    Vector3 offsetPosition = Vector3::Z_AXIS;
    Quaternion offsetRotation = Quaternion::IDENTITY;
    Vector3 targetPosition = Vector3::ZERO;
    Vector3 up = Vector3::Y_AXIS;
    float speed = 1.0f;
    int loop = 0;
    int boneIdx = 1;
    SmoothedTarget smoothing;

private:
    GrannyModel* model = nullptr;
    AnimationTracker* tracker = nullptr;
};
