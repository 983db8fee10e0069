#pragma once
// A view controller that follows a bone of an animated camera model. Least
// form until animated models are built: it keeps its settings, writes no
// matrix and has no animation left to play.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Matrix3.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/String.h"

class CameraPathController : public CameraController
{
public:
    CameraPathController(const char* modelFile_, const char* animationFile_)
        : modelFile(modelFile_), animationFile(animationFile_)
    {
    }

    const char* GetClassName() const override { return "CameraPathController"; }
    void Update(float, Camera*) override {}
    virtual void Render() {}

    void StartAnimation(const char*, float) {}
    void StopAnimation() {}
    float GetDurationLeft() const { return 0.0f; }
    void SetSpeed(float value) { speed = value; }
    void SetCameraBoneName(const char*) {}

    Matrix3 rotation;
    Vector3 position = Vector3::ZERO;
    Vector3 offsetPosition = Vector3::ZERO;
    Quaternion offsetRotation = Quaternion::IDENTITY;
    float speed = 1.0f;
    int loop = 1;
    int boneIdx = 1;
    String modelFile;
    String animationFile;
};
