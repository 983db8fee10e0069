#pragma once
// Widens the view and shakes the camera while the player runs: the
// intensity follows the player's speed between the minimum and full running
// speed, and after full speed it holds a moment before it falls.

#include "Library/Graphics/Camera/CameraEffect.h"

class CameraRunEffect : public CameraEffect
{
public:
    const char* GetClassName() const override { return "CameraRunEffect"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float dt) override;
    bool Apply(Camera* camera, Vector3& position, Vector3& up, Vector3& direction) override;
    bool Apply(Camera* camera, float& fov) override;
    void OnLevelExit();
    // The intensity the speed asks for, 0 to 1.
    float TargetIntensity() const;

    float playerSpeed = 0.0f;
    float currentIntensity = 0.0f;
    float rotateIntensity = 0.0f;
    float timeSinceFull = 10.0f;
    float runFOV = 0.75f;
    float minSpeed = 2.2f;
    float fullSpeed = 3.0f;
    float intensityChangeSpeed = 2.0f;
    float yAmplitude = 0.003f;
    float yShakeSpeed = 20.0f;
    float coolDownTime = 0.4f;
    float rotateAmplitude = 0.002f;
    float rotateShakeSpeed = 20.0f;
};
