#pragma once
// The perspective projection of a camera. The field of view of a frame is the
// configured one after the camera's effects, widened for letterboxing; the far
// plane of the matrix is fixed (farClip is only reported).

#include "Library/Graphics/Camera/CameraController.h"

class PerspectiveController : public CameraController
{
public:
    // The far plane every projection is built with.
    static constexpr float PROJECTION_FAR_PLANE = 20000.0f;

    PerspectiveController(float fov_, float aspect_, float nearClip_, float farClip_)
        : fov(fov_), setFov(fov_), aspect(aspect_), nearClip(nearClip_), farClip(farClip_)
    {
    }

    const char* GetClassName() const override { return "PerspectiveController"; }
    void Update(float deltaTime, Camera* camera) override;
    void Serialize(Serializer* serializer, const char* name) override;

    // Radians: as configured, and this frame's after the camera's effects.
    float fov;
    float setFov;
    float aspect;
    float nearClip;
    float farClip;
};
