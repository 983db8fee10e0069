#pragma once
// A placed element that, while attached to a camera, changes the camera's
// eye, up vector and viewing direction, or its field of view, on the way from
// the view controller to the view matrix. Scripts attach and detach effects
// by name; the base changes nothing.

#include "Library/GameElements/GameElement.h"

class Camera;

class CameraEffect : public GameElement
{
public:
    // Never culled for rendering.
    CameraEffect();
    ~CameraEffect() override;

    const char* GetClassName() const override { return "CameraEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Render() override {}
    void Update(float) override {}

    // True when it changed something.
    virtual bool Apply(Camera* camera, Vector3& position, Vector3& up, Vector3& direction);
    virtual bool Apply(Camera* camera, float& fov);
};
