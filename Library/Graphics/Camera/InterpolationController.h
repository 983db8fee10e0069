#pragma once
// Blends a camera between two transformations: by default along half a cosine
// over the time; with ease times, at a speed that rises linearly, holds and
// falls linearly so that the blend is complete at the end of the time.

#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Vector3.h"

class Matrix4;

class InterpolationController : public CameraController
{
public:
    enum State
    {
        STATE_EASEIN = 0,
        STATE_FULL_SPEED = 1,
        STATE_EASEOUT = 2,
    };

    const char* GetClassName() const override { return "InterpolationController"; }

    // Without a camera only the blend advances.
    void Update(float deltaTime, Camera* camera) override;
    void Serialize(Serializer* serializer, const char* name) override;

    void Reset();
    void SetInterpolationStart(const Matrix4& transformation);
    void SetInterpolationEnd(const Matrix4& transformation);
    // A cosine blend over the time.
    void SetInterpolationTime(float time);
    // An eased blend over the time.
    void SetInterpolationTime(float time, float easeIn, float easeOut);
    bool IsInterpolationFinished() const { return timer >= interpolationTime; }
    // The blend factor of the last update, 0 to 1.
    float GetFactor() const { return factor; }

    Quaternion quatFrom = Quaternion::ZERO;
    Vector3 translationFrom = Vector3::ZERO;
    Quaternion quatTo = Quaternion::ZERO;
    Vector3 translationTo = Vector3::ZERO;
    float timer = 0.0f;
    float interpolationTime = 0.0f;
    State state = STATE_EASEIN;
    float fadeTime = 0.0f;
    float easeInTime = 0.0f;
    float easeOutTime = 0.0f;
    float currentSpeed = 0.0f;
    // Greater than 0 selects the eased blend.
    float fullSpeed = 0.0f;
    float currentInterpolationFactor = 0.0f;

private:
    float factor = 0.0f;
};
