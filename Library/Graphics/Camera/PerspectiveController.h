#pragma once
// The projection of a camera. Its field of view, aspect and clip distances can
// be changed after construction. Least form until the camera system is built.

#include "Library/Graphics/Camera/CameraController.h"

class PerspectiveController : public CameraController
{
public:
    const char* GetClassName() const override { return "PerspectiveController"; }

    PerspectiveController(float fov_, float aspect_, float nearClip_, float farClip_)
        : fov(fov_), aspect(aspect_), nearClip(nearClip_), farClip(farClip_)
    {
    }

    float fov;
    float aspect;
    float nearClip;
    float farClip;
};
