#pragma once
// The close over-the-shoulder view of the sensing, free and grabbed cameras:
// eye and look-at point each run along a short path fixed in the player's
// frame, the vertical stick moves both along their paths together, the
// horizontal stick turns the player, the head follows the vertical look and
// the eye is pulled toward the player when level geometry blocks the view.
//
// As a game element it does nothing, and the element container skips it; its
// sub-objects are the path nodes, for the editor. Of its two Object bases the
// view controller's joins casts.

#include "Game/Camera/CameraIntersection.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Graphics/Camera/CameraController.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/NonuniformSpline.h"
#include "Library/Math/Vector3.h"

class Camera;
class PerspectiveController;
class Serializer;

class SensingCameraController : public CameraController, public GameElement
{
public:
    static constexpr unsigned NODE_COUNT = 5;
    // The search for the level view ends here whatever the paths.
    static constexpr int MAX_LEVEL_SEARCH_STEPS = 1001;

    explicit SensingCameraController(PerspectiveController* perspective);

    const char* GetClassName() const override { return "SensingCameraController"; }
    void Serialize(Serializer* serializer, const char* name) override;

    void Update(float dt, Camera* camera) override;
    void OnActivated(Camera* camera) override;
    void Update(float) override {}
    void Render() override {}

    void SetTarget(const Vector3& position, const Vector3& direction);
    void SetDefaultSplines();
    void OnSplineDataChanged();
    // A deflection inside the dead zone gives 0; beyond it the rest is
    // rescaled to the whole range when useSmoothDeadZone.
    float HandleSmoothDeadZone(float deadZone, float value) const;

    // Editor: sub-objects 0 to 4 are the eye nodes, 5 to 9 the look-at nodes, in world space.
    unsigned GetNumPositionableSubObjects() const override { return 2 * NODE_COUNT; }
    void SetSubPosition(const Vector3& position, unsigned index) override;
    Vector3 GetSubPosition(unsigned index) const override;
    Vector3 GetPosition() const override { return GetSubPosition(2); }
    void SetPosition(const Vector3& position) override { SetSubPosition(position, 2); }

    void UpdateXAngle(float dt);
    void UpdateYAngle(float dt);
    void UpdateCamera(float dt, Camera* camera);
    void UpdatePlayerLookAt();

    PerspectiveController* perspectiveController;
    float currentSplineFactor = 0.5f;
    Matrix4 targetMatrix = Matrix4::IDENTITY;
    float xSpeedFactor = 1.0f;
    float ySpeedFactor = 1.0f;
    float deadZoneX = 0.5f;
    float deadZoneY = 0.5f;
    bool useSmoothDeadZone = true;
    Vector3 lookAtPointOffsetBackup = Vector3::ZERO;
    RoundedNonuniformSpline positionSpline;
    RoundedNonuniformSpline targetSpline;
    CameraIntersection intersection;
    float currentOffsetToTarget = 0.0f;
    float intersectionOffsetTarget = 1.8f;
    float intersectionRayOffset = 0.15f;
    float resetSpeedAfterCollision = 1.0f;

    // The last eye and look-at point given to the camera.
    Vector3 currentPosition = Vector3::ZERO;
    Vector3 currentLookAtPoint = Vector3::ZERO;

private:
    void SerializeSpline(Serializer* serializer, const char* section, RoundedNonuniformSpline& spline);
    Vector3 PlayerPosition() const;
};
