#pragma once
// A camera that its controllers move: each update the view controller writes
// the view matrix and the projection controller the projection matrix; the
// attached effects may shake the eye and change the field of view on the
// way. The camera owns neither its controllers nor its effects.

#include "Library/Base/Object.h"
#include "Library/Graphics/Camera/BaseCamera.h"
#include "Library/Math/Plane.h"

#include <vector>

class CameraController;
class CameraEffect;

class Camera : public BaseCamera, public Object
{
public:
    Camera() = default;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    const char* GetClassName() const override { return "Camera"; }

    void Update(float deltaTime) override;

    void SetViewController(CameraController* controller) { viewController = controller; }
    void SetProjectionController(CameraController* controller) { projectionController = controller; }
    CameraController* GetViewController() const { return viewController; }
    CameraController* GetProjectionController() const { return projectionController; }

    // Tells the controllers that this camera became the active one after
    // the given (previously active) camera.
    void OnActivated(Camera* previous);

    void AddCameraEffect(CameraEffect* effect);
    void RemoveCameraEffect(CameraEffect* effect);
    const std::vector<CameraEffect*>& GetCameraEffects() const { return cameraEffects; }
    // Every effect in list order, each seeing the previous ones' changes;
    // true if any changed something.
    bool ApplyCameraEffects(Vector3& eye, Vector3& upVector, Vector3& viewDirection);
    bool ApplyCameraEffects(float& fov);

    // The perspective's near clip, else 0.1.
    float GetNearDistance() const;
    Plane GetNearPlane() const;
    // The perspective's values; other projections leave the outputs as they
    // are and give 0.
    void GetNearFarDistance(float& nearDistance, float& farDistance) const;
    float GetFov() const;
    float GetAspect() const;

    // Detaches every effect.
    void Reset();

    void Serialize(Serializer* serializer, const char* name) override;
    // The attached effects by name.
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    // Effects read from save data beyond this are taken as corrupt.
    static constexpr int MAX_SAVED_EFFECTS = 256;

private:
    const class PerspectiveController* GetPerspective() const;

    CameraController* viewController = nullptr;
    CameraController* projectionController = nullptr;
    std::vector<CameraEffect*> cameraEffects;
};
