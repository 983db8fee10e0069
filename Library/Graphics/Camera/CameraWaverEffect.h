#pragma once
// A sway of the eye along sine waves per axis, with a matching roll, that any
// camera can be given (the camera element has the same motion built in).

#include "Library/Graphics/Camera/CameraEffect.h"

class CameraWaverEffect : public CameraEffect
{
public:
    const char* GetClassName() const override { return "CameraWaverEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;
    // Runs while the element is updated, attached or not.
    void Update(float deltaTime) override { waverTimer += deltaTime; }

    using CameraEffect::Apply;
    bool Apply(Camera* camera, Vector3& position, Vector3& up, Vector3& direction) override;

    float waverTimer = 0.0f;
    // Radians (degrees in the settings).
    float waverMaxTilt = 0.0f;
    Vector3 waverExtend = Vector3::ZERO;
    // Radians per second per axis.
    Vector3 waverSpeed = Vector3::ZERO;
};
