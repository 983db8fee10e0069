#pragma once
// A view controller that follows a bone of an animated camera model: the
// bone's whole transformation (position and orientation) becomes the view.
// The model is loaded with the controller and owned by it.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

class AnimationTracker;
class GrannyModel;

class CameraPathController : public CameraController
{
public:
    // A model that cannot be loaded is reported; the controller then does nothing.
    CameraPathController(const char* modelFile, const char* animationFile);
    ~CameraPathController() override;
    CameraPathController(const CameraPathController&) = delete;
    CameraPathController& operator=(const CameraPathController&) = delete;

    const char* GetClassName() const override { return "CameraPathController"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float deltaTime, Camera* camera) override;
    virtual void Render() {}

    // An unknown name keeps (and restarts) the tracker played before.
    void StartAnimation(const char* name, float startTime);
    void StopAnimation();
    float GetDurationLeft() const;
    void SetSpeed(float value);
    void SetCameraBoneName(const char* boneName);

    GrannyModel* GetModel() const { return model; }
    AnimationTracker* GetTracker() const { return tracker; }

    Matrix3 rotation;
    Vector3 position = Vector3::ZERO;
    Vector3 offsetPosition = Vector3::ZERO;
    Quaternion offsetRotation = Quaternion::IDENTITY;
    float speed = 1.0f;
    int loop = 1;
    int boneIdx = 1;

private:
    GrannyModel* model = nullptr;
    AnimationTracker* tracker = nullptr;
};
