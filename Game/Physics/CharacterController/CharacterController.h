/*
 * Declares the controller, which owns a character shape, its collision object and its capsule, and
 * receives the shape's contacts through OnCollision. Init builds these three and may be called
 * again with other settings; Exit frees them, and the destructor calls it if needed. Update drives
 * the character frame by frame, while CanWalk and Move answer or apply a single displacement. The
 * render object is moved along but not owned.
 */
#pragma once
// Moves one walking character through the collision world: on ground or in
// the air, the desired displacement turned into a velocity along the ground's
// slope, swept and slid by the character shape, snapped back onto the ground
// after steps and slopes; the ground's attribute bytes under the feet.

#include "Game/Physics/CharacterController/CharacterShape.h"
#include "Library/Math/Capsule3d.h"

class CollisionShape;
class RenderObject;

class CharacterController : public CharacterShapeListener
{
public:
    struct InitParams
    {
        float maxSlopeRadians = 0.0f;
        // Counts both round ends, so it should be at least twice the radius.
        float height = 1.0f;
        float radius = 1.0f;
        // Position of the feet, not of the capsule's centre.
        Vector3 startPos;
        Vector3 gravity;
        Vector3 airGravity;
        float maxJumpDown = 1.0f;
        float keepDistance = 0.0f;
        // Steps are accepted from half of this height above the feet up to stairHeightHigh.
        float stairHeightLow = 0.0f;
        float stairHeightHigh = 0.0f;
        float wallSlidingMinDot = 0.0f;
    };

    struct MovementInput
    {
        // Share of the velocity difference corrected in one call: 1 on the ground, far less in the
        // air.
        float gain = 1.0f;
        Vector3 forward;
        Vector3 up;
        Vector3 surfaceNormal;
        Vector3 currentVelocity;
        // A speed.
        float desiredVelocity = 0.0f;
        float maxVelocityDelta = 0.0f;
        Vector3 surfaceVelocity;
        float deltaTime = 0.0f;
        // Multiplied by deltaTime before it is added, so it acts as an acceleration.
        Vector3 currentForce;
    };

    struct CharacterStateInput
    {
        Vector3 position;
        Vector3 velocity;
        Vector3 deltaPosition;
        float deltaTime = 0.0f;
        GroundInfo ground;
    };

    struct CharacterStateOutput
    {
        Vector3 velocity;
    };

    // Has to stay above zero, because Update's clamped time is used as a divisor.
    static constexpr float MIN_FRAME_TIME = 1.0f / 120.0f;
    static constexpr float MAX_FRAME_TIME = 0.125f;

    CharacterController(RenderObject* character, bool enableSimulation);
    ~CharacterController() override;
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    void Init(const InitParams& params);
    void Exit();
    void EnableSimulation(bool enable);

    void Update(float deltaTime, const Vector3& deltaPosition);
    void ForcePosition(const Vector3& position);
    bool CanWalk(const Vector3& direction, bool& isStair, Stair& stair);
    // Moves the shape, not the character element: the caller does.
    bool Move(const Vector3& displacement);
    bool SnapToGround(const Vector3& direction);

    void ClearForce() { currentForce = Vector3::ZERO; }
    // Uses the same limit as UpdateForce, so a force that counts here is also one that UpdateForce
    // keeps.
    bool IsUnderForce() const { return currentForce.SquaredLength() >= minForceSqrLength; }
    void UpdateForce(float deltaTime);
    void OnCollision(const std::vector<ContactPoint>& contacts, float time) override;

    void ClearGroundAttributes();
    void UpdateGroundAttrBytes(StaticTriangleMesh* mesh, long triangle);
    bool GetCurrentGroundAttr(unsigned char* bytes, float* weights) const;

    // Null never matches, even before Init, when collisionObject is null too.
    bool IsCharacter(const CollisionObject* object) const { return object != nullptr && object == collisionObject; }
    Capsule3d GetCharacterCapsule() const;

    bool IsOnGround() const { return onGround; }
    const GroundInfo& GetGroundInfo() const { return groundInfo; }
    // Null before Init; the pointer is good only until Exit or the next Init.
    CharacterShape* GetShape() const { return shape; }
    CollisionObject* GetCollisionObject() const { return collisionObject; }
    float GetMinSlopeDot() const { return minSlopeDot; }
    // The capsule floats this far above the ground.
    float GetKeepDistance() const { return keepDistance; }

    // Works from its input alone and reads no member state.
    void CalculateMovement(const MovementInput& in, Vector3& out) const;

    // CanWalk and Move clear it on each call, before their early returns.
    bool shouldStagger = false;
    Vector3 currentForce;

private:
    void StateOnGround(const CharacterStateInput& in, CharacterStateOutput& out);
    void StateInAir(const CharacterStateInput& in, CharacterStateOutput& out);
    MovementInput MakeMovementInput(const CharacterStateInput& in, float gain) const;

    bool isInit = false;
    // May be null, in which case only the collision shape moves.
    RenderObject* character;
    CharacterShape* shape = nullptr;
    CollisionObject* collisionObject = nullptr;
    CollisionShape* collisionShape = nullptr;
    float height = 1.0f;
    float radius = 1.0f;
    Vector3 gravity;
    Vector3 airGravity;
    float minSlopeDot = 0.0f;
    float keepDistance = 0.0f;
    float maxJumpDown = 1.0f;
    // Applied once per near contact, not per second, so several contacts in one frame weaken the
    // force repeatedly.
    float forceFalloff = 0.95f;
    // A squared length, compared without taking a root.
    float minForceSqrLength = 40.0f;
    bool onGround = false;
    // Held as int so that -1 can mean no attributes, which no byte value can.
    int currentGroundAttrBytes[3] = {-1, -1, -1};
    float currentGroundAttrWeights[3] = {0.0f, 0.0f, 0.0f};
    GroundInfo groundInfo;
    // Kept even while no collision object exists, so that Init can apply it.
    bool simulationEnabled = false;
    Vector3 lastGroundNormal;
};
