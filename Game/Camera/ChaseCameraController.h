#pragma once
// The view controller of the normal play camera: keeps the eye a set
// distance behind and above the player, looks at a point above and ahead of
// it, swings back behind it when it turns, pitches with the slope and away
// from obstacles, pulls in when level geometry blocks the view, and blends
// between the camera profiles scripts push and pop.
//
// It is also a game element that does nothing as one. It holds two Object
// bases: the view controller's is the one that joins casts (convert through
// CameraController), the element's stays unnamed.

#include "Game/Camera/CameraIntersection.h"
#include "Game/Camera/CameraTilt.h"
#include "Game/Camera/MovingReferenceController.h"
#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Accelerated1DAnimation.h"
#include "Library/Util/Fader.h"

class Camera;
class PerspectiveController;
class Serializer;

class ChaseCameraController : public MovingReferenceController, public GameElement
{
public:
    // x: side offset of the look-at point, y: its height, z: the follow distance.
    struct Profile
    {
        Vector3 offset = Vector3::ZERO;

        static Profile Interpolate(const Profile& from, const Profile& to, float t);
        void Serialize(Serializer* serializer, const char* name);
    };

    static constexpr int MAX_PROFILES = 8;
    static constexpr int TARGET_RING_SIZE = 10;
    // Ten-second steps settle the camera in a few; this many never end otherwise.
    static constexpr int MAX_ACTIVATION_STEPS = 1000;

    explicit ChaseCameraController(PerspectiveController* perspective);

    const char* GetClassName() const override { return "ChaseCameraController"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }

    void Update(float dt, Camera* camera) override;
    void Update(float) override {}
    void Render() override {}
    void SetTarget(const Vector3& position, const Vector3& direction) override;
    void OnActivated(Camera* previous) override;
    void ForceCameraReset() override { DoActivate(); }
    const Vector3& GetStearingDirection() override { return realDirection; }
    const Vector3& GetCurrentLookAtPoint() override { return currentLAP; }

    void EnableAutoTilt(bool enabled) { tilt.autoTiltEnabled = enabled; }
    void TriggerCenterBehindPlayer();
    // A ninth profile is refused; a pop with none pushed returns to the default.
    void PushProfile(const Profile& profile, float time);
    void PopProfile(float time);
    void ResetProfile();
    void OnLevelExit();

    PerspectiveController* perspectiveController;
    CameraIntersection intersection;
    CameraTilt tilt;
    Vector3 currentPosition = Vector3::ZERO;
    Vector3 currentDirection = Vector3::Z_AXIS;
    Vector3 tiltPosition = Vector3::ZERO;
    Vector3 effectPosition = Vector3::ZERO;
    Vector3 effectDirection = Vector3::Z_AXIS;
    Vector3 effectUp = Vector3::Y_AXIS;
    Vector3 realPosition = Vector3::ZERO;
    Vector3 realDirection = Vector3::ZERO;
    Vector3 currentLAP = Vector3::ZERO;
    Vector3 targetPosition = Vector3::ZERO;
    struct TargetRing
    {
        Vector3 data[TARGET_RING_SIZE];
        int writeIndex = 0;
        int capacity = TARGET_RING_SIZE;
        int count = 0;
    };
    TargetRing targetPositionSmoother;
    Vector3 targetDirection = Vector3::ZERO;
    bool isMovingToAvgPoint = false;
    bool targetSet = false;
    bool currentValuesSet = false;
    float currentOffsetToTarget = 0.0f;
    float currentTilt = 0.0f;
    // The share of the pitch an enemy holds (see Enemy::UpdatePlayerCamera),
    // kept apart so that the animation toward the ground and obstacle tilt
    // does not pull it back every frame.
    float enemyTilt = 0.0f;
    bool isResetting = false;
    float resettingTargetAngle = 0.0f;
    float resettingSpeedFactor = 0.0f;
    float resettingAccel = 1.5f;
    float currentResetSpeed = 0.0f;
    float resetStartDistance = 0.0f;
    Fader lapToEyeYOffsetFader{1.0f};
    bool gotActivatedThisFrame = false;
    Vector3 lapOffset{0.0f, 1.0f, 1.0f};
    float lapToEyeYOffset = 1.0f;
    Vector3 positionAnimationSpeed{1.0f, 1.0f, 1.0f};
    float resetSpeed = 6.0f;
    float minDistToTarget = 2.5f;
    float intersectionOffsetTarget = 1.8f;
    float intersectionOffsetEye = 0.5f;
    float intersectionRayOffset = 0.2f;
    float resetSpeedAfterCollision = 1.0f;
    float minResetSpeedAfterCollision = 0.4f;
    float tiltAnimationSpeed = 3.0f;
    float minDistForTilt = 2.0f;
    float slopeDownTiltWeight = 0.5f;
    float slopeUpTiltWeight = 0.7f;
    Vector3 tiltUpShift{0.0f, 3.3f, -2.0f};
    Vector3 tiltDownShift{0.0f, -1.0f, -2.0f};
    float sectorBorderAngle0 = 1.3962634f;
    float sectorBorderAngle1 = 2.9146998f;
    float resetCenterAngleDiff = 0.7853982f;
    float minStickMoveForCenter = 0.1f;
    float autoCenterTime = 1.0f;
    Profile defaultProfile;
    Profile startProfile;
    Profile endProfile;
    Accelerated1DAnimation profileAnimator;
    Profile profileStack[MAX_PROFILES];
    int numProfiles = 0;

private:
    void DoActivate();
    Vector3 CalcLAP() const;
    void UpdateTilt(float dt);
    void UpdateCurrentData(float dt, Camera* camera);
    void HandleReset(float dt);
    void HandleCollision(float dt);
    void ConvertCurrentToReal();
    Vector3 ApplyXOffset(const Vector3& point, const Vector3& direction) const;
    Vector3 RemoveXOffset(const Vector3& point, const Vector3& direction) const;
    void ApplyProfile(float time);
    void StartProfileAnimation(float time);
    void HandleProfileAnimation(float dt);
    void ProfileToValues(const Profile& profile);
    Profile ValuesToProfile() const;
};
