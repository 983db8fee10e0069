#pragma once
// Turns the stick into where the player should go, read against a reference
// camera: the direction to face, a turn on the spot or a walk backwards, and
// how far to turn. Across camera cuts the old steering blends into the new
// one, and the reference is re-based only once the stick has moved enough.

#include "Library/Math/Vector2.h"
#include "Library/Math/Vector3.h"

class Camera;
class MovingReferenceController;

class PlayerControls
{
public:
    struct TransitionState
    {
        float transitionTime = 0.0f;
        float transitionStartAngle = 0.0f;
        bool isInTransition = false;
        float transitionDuration = 1.0f;
    };

    struct MovementData
    {
        float movementX = 0.0f;
        float movementY = 0.0f;
        bool isTurningMotion = false;
        bool isWalkingBack = false;
        // Signed turn of this update, radians, scaled by the stick's strength.
        float deltaAngle = 0.0f;
        float deltaAngleNormalized = 0.0f;
        // World direction to face.
        Vector3 direction = Vector3::Z_AXIS;
        // Cosine between facing and the wished direction.
        float directionalComponent = 0.0f;
        Camera* referenceCamera = nullptr;
    };

    static constexpr int ACTION_STICK_X = 82;
    static constexpr int ACTION_STICK_Y = 83;
    // A turn is limited to this per update before the stick scales it.
    static constexpr float MAX_DELTA_ANGLE = 0.8f;
    static constexpr float WALK_BACK_DIRECTIONAL_COMPONENT = -0.9f;
    static constexpr float WALK_BACK_MAX_SIDEWAYS = 0.4f;
    // Closer than this to a level camera's pivot, the pivot moves back.
    static constexpr float PIVOT_MIN_DISTANCE = 1.0f;

    void SwitchCamera(Camera* camera, bool smoothTransition, float duration);
    void Update(float dt);
    Vector3 CalcReferenceDirection();
    void UpdateMovements(float x, float y);
    void OnVisualCameraSwitched();
    bool IsSteeringThresholdTriggered(float x, float y) const;
    static Vector2 GetStickPosition(bool normalize);

    const MovementData& GetMovementData() const { return movementData; }

    MovingReferenceController* referenceController = nullptr;
    Vector3 cameraPositionOffset = Vector3::ZERO;
    Vector2 cameraSwitchSteeringDir = Vector2(0.0f, 0.0f);
    Vector3 lastMovingDirection = Vector3::ZERO;
    TransitionState transitionState;
    MovementData movementData;
};
