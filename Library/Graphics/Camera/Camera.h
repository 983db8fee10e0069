#pragma once
// A camera: a view controller and a projection controller, applied to the
// graphics matrices. Least form until the camera system is built: it keeps
// its controllers and counts updates.

#include "Library/Debug/CallTrace.h"
#include "Library/Graphics/Camera/BaseCamera.h"

class CameraController;

class Camera : public BaseCamera
{
public:
    const char* GetClassName() const override { return "Camera"; }

    void SetViewController(CameraController* controller) { viewController = controller; }
    void SetProjectionController(CameraController* controller) { projectionController = controller; }
    CameraController* GetViewController() const { return viewController; }
    CameraController* GetProjectionController() const { return projectionController; }
    void Update(float)
    {
        CallTrace::Record("Camera::Update");
        ++updateCount;
    }

    unsigned updateCount = 0;

private:
    CameraController* viewController = nullptr;
    CameraController* projectionController = nullptr;
};
