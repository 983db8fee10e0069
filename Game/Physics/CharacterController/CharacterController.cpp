/*
 * Turns the displacement wanted for a frame into a velocity for a capsule and keeps that capsule
 * on walkable ground. Update probes straight down for support, lets the ground or the air handler
 * pick a velocity according to onGround, has the shape sweep and slide with it, then snaps down
 * and refreshes the ground attributes. CanWalk and Move bypass that path and test or apply a
 * displacement directly. currentForce is shared state: CalculateMovement adds it to the velocity,
 * and contacts reported while the shape moves weaken or clear it. Init has to run first, since
 * Update, ForcePosition, CanWalk and Move return early without it.
 */
#include "Game/Physics/CharacterController/CharacterController.h"

#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix3.h"
#include "Library/Render/RenderObject.h"

#include <algorithm>
#include <cmath>

namespace {

// The support probe treats its unit down vector as a velocity, so this time makes it look about
// 0.017 units below the shape.
constexpr float SUPPORT_TIME = 1.0f / 60.0f;
constexpr float CAPSULE_MARGIN = 0.1f;
constexpr float STAIR_MAX_SLOPE_COS = 0.8660254f; // cos 30 degrees
// Square of 0.02 units. A shorter displacement counts as standing still when Update decides
// whether to snap after the move.
constexpr float MOVED_SQUARED = 0.0004f;
// Surfaces whose normal has a smaller vertical part are handled as upright walls. Scaling the
// speed by normal.y, as done for slopes, would bring the character almost to a halt there.
constexpr float VERTICAL_SURFACE = 0.01f;
constexpr float MAX_VELOCITY_DELTA = 100.0f;
// In the air only a twentieth of the velocity difference is applied per update, so the heading
// turns gradually.
constexpr float AIR_GAIN = 0.05f;
constexpr float SNAP_HEIGHT_FRACTION = 0.06f;
constexpr float SNAP_DOWNHILL = 0.34f;
// Cosine between force and surface normal; below it the force points within about 37 degrees of
// straight into the surface.
constexpr float FORCE_HEAD_ON = -0.8f;
constexpr float FORCE_CONTACT_REACH = 1.5f;
// Multiplies minForceSqrLength. With the default 40 the limit is 2000, so a force that a contact
// has weakened below a length of about 44.7 is dropped.
constexpr float FORCE_CLEAR_FACTOR = 50.0f;

Vector3 Vertical(const Vector3& v)
{
    return Vector3(0.0f, v.y, 0.0f);
}

} // namespace

CharacterController::CharacterController(RenderObject* character_, bool enableSimulation) : character(character_)
{
    // No collision object exists yet, so this only records the flag; Init acts on it once the
    // object is there.
    EnableSimulation(enableSimulation);
}

CharacterController::~CharacterController()
{
    if (isInit)
        Exit();
}

void CharacterController::Init(const InitParams& params)
{
    // The flag is kept because the next call clears it. It is restored only after the new
    // collision object exists, which is when enabling can really add that object to the world.
    const bool wasEnabled = simulationEnabled;
    EnableSimulation(false);
    if (isInit)
        Exit();
    ClearGroundAttributes();
    ClearForce();
    onGround = false;
    height = params.height;
    radius = params.radius;
    gravity = params.gravity;
    airGravity = params.airGravity;
    maxJumpDown = params.maxJumpDown;
    keepDistance = params.keepDistance;
    // A ground normal whose y is below this cosine is steeper than allowed: a limit of 60 degrees
    // gives 0.5.
    minSlopeDot = std::cos(params.maxSlopeRadians);
    // The straight part of the capsule leaves out both round ends: height 1.8 with radius 0.3
    // gives 1.2.
    collisionShape = PhysicsUtil::CreateCollisionShapeCapsule(radius, height - 2.0f * radius);
    collisionShape->SetMargin(CAPSULE_MARGIN);
    collisionObject = new CollisionObject(collisionShape, false, true);
    CharacterShapeParameters shapeParams;
    shapeParams.position = params.startPos;
    shapeParams.velocity = Vector3::ZERO;
    shapeParams.shapePhantom = collisionObject;
    // Shape positions are at the feet while the phantom sits at the capsule's centre, half the
    // height above them.
    shapeParams.shapePhantomOffset = Vector3(0.0f, height * 0.5f, 0.0f);
    shapeParams.keepDistance = keepDistance;
    shapeParams.characterRadius = radius;
    shapeParams.characterHeight = height;
    shapeParams.maxSlope = params.maxSlopeRadians;
    shapeParams.wallSlidingMinDot = params.wallSlidingMinDot;
    shapeParams.minStairHeight = params.stairHeightLow;
    shapeParams.maxStairHeight = params.stairHeightHigh;
    shapeParams.stairMinDot = STAIR_MAX_SLOPE_COS;
    shape = new CharacterShape(shapeParams, this);
    isInit = true;
    EnableSimulation(wasEnabled);
    // Also resets the shape and moves the render object, so both start from the same place.
    ForcePosition(params.startPos);
}

void CharacterController::Exit()
{
    // The object has to leave the physics world before it is deleted. The deletions then run in
    // reverse order of creation, because the shape uses the collision object and that object uses
    // the collision shape.
    EnableSimulation(false);
    delete shape;
    shape = nullptr;
    delete collisionObject;
    collisionObject = nullptr;
    delete collisionShape;
    collisionShape = nullptr;
    isInit = false;
}

void CharacterController::EnableSimulation(bool enable)
{
    // Without this check a repeated call would add or remove the same object twice.
    if (enable == simulationEnabled)
        return;
    simulationEnabled = enable;
    if (collisionObject == nullptr)
        return;
    if (enable)
        Physics::Instance().AddCollisionObject(collisionObject, false);
    else
        Physics::Instance().RemoveCollisionObject(collisionObject);
}

void CharacterController::Update(float deltaTime, const Vector3& deltaPosition)
{
    if (!isInit)
        return;
    // The wanted speed is found by dividing by this time, so the lower bound also rules out a
    // division by zero. A frame of 0.5 seconds is simulated as 0.125.
    const float time = Math::Clamp(deltaTime, MIN_FRAME_TIME, MAX_FRAME_TIME);
    UpdateForce(time);
    if (deltaPosition.SquaredLength() <= Math::FLOAT_EPSILON)
        shape->SetUserPlane(false, nullptr);

    CharacterStateInput in;
    in.position = shape->GetPosition();
    in.velocity = shape->GetVelocity();
    in.deltaPosition = deltaPosition;
    in.deltaTime = time;
    CharacterStateOutput out;
    Vector3 surfaceVelocity;
    shape->CheckSupport(Vector3(0.0f, -1.0f, 0.0f), groundInfo, surfaceVelocity, SUPPORT_TIME, nullptr);
    // The handlers and the attribute update read this copy; groundInfo itself is measured again
    // after the move.
    in.ground = groundInfo;

    if (onGround)
        StateOnGround(in, out);
    else
        StateInAir(in, out);

    shape->SetVelocity(out.velocity);
    shape->Update(time);
    if (character != nullptr)
        character->SetPosition(shape->GetPosition());

    // Tested again because the handler may have changed it: a character that just landed is
    // snapped here, one that just lost the ground is not.
    if (onGround)
    {
        shape->CheckSupport(Vector3(0.0f, -1.0f, 0.0f), groundInfo, surfaceVelocity, SUPPORT_TIME, nullptr);
        // A pushed character is not pulled down, or the force could never lift it. Without a
        // force, snapping is needed after real movement or when the move ended without support.
        if (!IsUnderForce() && (deltaPosition.SquaredLength() > MOVED_SQUARED || !groundInfo.isSupported))
        {
            Vector3 direction = deltaPosition;
            direction.Normalize();
            if (SnapToGround(direction) && character != nullptr)
                character->SetPosition(shape->GetPosition());
        }
        UpdateGroundAttrBytes(in.ground.triangleMesh, in.ground.triangleIndex);
    }
    else
        currentGroundAttrBytes[0] = -1;
}

CharacterController::MovementInput CharacterController::MakeMovementInput(const CharacterStateInput& in,
                                                                          float gain) const
{
    MovementInput move;
    move.gain = gain;
    move.forward = in.deltaPosition;
    move.forward.Normalize();
    move.up = Vector3(0.0f, 1.0f, 0.0f);
    move.surfaceNormal = in.ground.normal;
    move.currentVelocity = in.velocity;
    // A displacement turned into a speed: 0.05 units in 0.02 seconds is 2.5 units per second.
    move.desiredVelocity = in.deltaPosition.Length() / in.deltaTime;
    move.maxVelocityDelta = MAX_VELOCITY_DELTA;
    move.surfaceVelocity = Vector3::ZERO;
    move.deltaTime = in.deltaTime;
    move.currentForce = currentForce;
    return move;
}

void CharacterController::StateOnGround(const CharacterStateInput& in, CharacterStateOutput& out)
{
    Vector3 forward = in.deltaPosition;
    forward.Normalize();
    // Losing support does not yet mean falling, as the ground may lie just below after a step or a
    // crest. SnapToGround moves the shape when it succeeds, so it is tried last and not at all
    // under a force.
    if (!in.ground.isSupported && (IsUnderForce() || !SnapToGround(forward)))
    {
        // Only the vertical velocity is carried into the fall.
        out.velocity = Vertical(in.velocity);
        onGround = false;
        return;
    }
    CalculateMovement(MakeMovementInput(in, 1.0f), out.velocity);
    // Ground steeper than the limit lets gravity pull the character; on walkable ground gravity
    // stays out of the velocity.
    if (in.ground.normal.y < minSlopeDot)
        out.velocity += gravity * in.deltaTime;
    // Read by SnapToGround on a later call, when the current probe may have found nothing.
    lastGroundNormal = in.ground.normal;
}

void CharacterController::StateInAir(const CharacterStateInput& in, CharacterStateOutput& out)
{
    if (in.ground.isSupported)
    {
        // Landing only switches the state; ground movement is calculated from the next Update on.
        onGround = true;
        return;
    }
    CalculateMovement(MakeMovementInput(in, AIR_GAIN), out.velocity);
    // Steering supplies the horizontal part only. The vertical part comes from the previous
    // velocity plus gravity, so falling speed builds up from frame to frame.
    out.velocity = Vector3(out.velocity.x, 0.0f, out.velocity.z) + Vertical(in.velocity) + airGravity * in.deltaTime;
}

// Builds a frame lying on the surface, expresses the current velocity in it, moves that towards
// the wanted forward speed by the gain and turns the result back to world space. Only the
// direction of that result is used; the length is set afterwards from the wanted speed.
void CharacterController::CalculateMovement(const MovementInput& in, Vector3& out) const
{
    if (in.forward.SquaredLength() < Math::FLOAT_EPSILON)
        out = Vector3::ZERO;
    else if (std::fabs(in.surfaceNormal.y) < VERTICAL_SURFACE)
        out = in.forward * in.desiredVelocity;
    else
    {
        Vector3 side = in.forward.CrossProduct(in.up);
        // A forward vector pointing straight up or down gives no side axis, and out is left as the
        // caller passed it.
        if (side.SquaredLength() < Math::FLOAT_EPSILON)
            return;
        side.Normalize();
        // Both axes are perpendicular to the normal and so follow the slope. With forward (0,0,1)
        // on flat ground side is (-1,0,0), look is (0,0,1) and right is (1,0,0).
        const Vector3 look = in.surfaceNormal.CrossProduct(side);
        const Vector3 right = in.surfaceNormal.CrossProduct(look);
        Matrix3 frame;
        frame.SetRightVector(right);
        frame.SetUpVector(in.surfaceNormal);
        frame.SetLookVector(look);
        Vector3 local = frame.Inverse() * (in.currentVelocity - in.surfaceVelocity);
        const Vector3 wanted(0.0f, 0.0f, in.desiredVelocity);
        Vector3 change = wanted - local;
        // Caps the correction: with gain 1 a change of 150 is cut to 100.
        if (in.gain * change.SquaredLength() > in.maxVelocityDelta * in.maxVelocityDelta)
        {
            change.Normalize();
            change *= in.maxVelocityDelta / in.gain;
        }
        local += change * in.gain;
        Vector3 world = frame * local;
        world.Normalize();
        // Steeper ground slows the character: a speed of 5 on a normal with y 0.8 becomes 4.
        out = world * (in.desiredVelocity * in.surfaceNormal.y) + in.surfaceVelocity;
    }
    // Added last, so the force is not limited by the wanted speed. A force of 60 over 0.05 seconds
    // adds 3.
    out += in.currentForce * in.deltaTime;
}

void CharacterController::ForcePosition(const Vector3& position)
{
    if (!isInit)
        return;
    shape->SetPosition(position);
    // Drops the velocity and the remembered surfaces, which belong to the old place and would
    // still constrain the next move.
    shape->Reset();
    if (character != nullptr)
        character->SetPosition(shape->GetPosition());
}

bool CharacterController::SnapToGround(const Vector3& direction)
{
    // The reach grows with the character: a height of 1.8 gives 0.108.
    float distance = SNAP_HEIGHT_FRACTION * height;
    const float downhill = lastGroundNormal.DotProduct(direction);
    if (downhill < 0.0f)
        distance += SNAP_DOWNHILL * std::fabs(downhill);
    return shape->SnapToGround(distance);
}

// Tests a direction without leaving the shape moved. A clear way gives true. A blocked way gives
// false, with isStair telling whether a step is the obstacle. A way that slides along a wall gives
// true only if no stair is there. stair is filled only when isStair is set.
bool CharacterController::CanWalk(const Vector3& direction, bool& isStair, Stair& stair)
{
    shouldStagger = false;
    isStair = false;
    if (!isInit)
        return false;
    if (direction.SquaredLength() <= Math::FLOAT_EPSILON)
    {
        shape->SetUserPlane(false, nullptr);
        return true;
    }
    GroundInfo ground;
    Vector3 surfaceVelocity;
    shape->CheckSupport(direction, ground, surfaceVelocity, 1.0f, nullptr);
    if (ground.forwardPossible && !ground.isSlidingAlongWall)
        return true;
    isStair = shape->IsInFrontOfStair(stair, direction);
    if (!ground.forwardPossible)
        return false;
    return !isStair;
}

bool CharacterController::Move(const Vector3& displacement)
{
    shouldStagger = false;
    if (!isInit)
        return false;
    if (displacement.SquaredLength() <= Math::FLOAT_EPSILON)
    {
        shape->SetUserPlane(false, nullptr);
        return true;
    }
    GroundInfo ground;
    Vector3 surfaceVelocity;
    Vector3 position;
    // With a time of 1 the displacement serves as the velocity, so position receives the part of
    // it that the known surfaces allow.
    shape->CheckSupport(displacement, ground, surfaceVelocity, 1.0f, &position);
    if (!ground.forwardPossible)
        return false;
    if (ground.isSlidingAlongWall)
    {
        Stair stair;
        // A step that merely deflects the move refuses it, rather than letting the character slide
        // along the step.
        if (shape->IsInFrontOfStair(stair, displacement))
            return false;
    }
    shape->SetPosition(shape->GetPosition() + position);
    return true;
}

void CharacterController::UpdateForce(float)
{
    // At the default of 40 this drops forces shorter than about 6.3.
    if (currentForce.SquaredLength() < minForceSqrLength)
        currentForce = Vector3::ZERO;
}

// The shape calls this during its own Update, possibly several times a frame, and each near
// contact weakens the force in turn. A force of 100 along (0.8,-0.6,0) on a flat floor loses its
// vertical part and is then multiplied by 0.95, leaving 76 along the floor.
void CharacterController::OnCollision(const std::vector<ContactPoint>& contacts, float)
{
    if (!IsUnderForce())
        return;
    // The check above means the length is not zero here.
    float length = currentForce.Length();
    Vector3 dir = currentForce / length;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        const ContactPoint& c = contacts[i];
        if (c.distance > FORCE_CONTACT_REACH * keepDistance)
            continue;
        if (dir.DotProduct(c.normalOnB) < FORCE_HEAD_ON)
        {
            ClearForce();
            return;
        }
        dir = dir - c.normalOnB * dir.DotProduct(c.normalOnB);
        currentForce = dir * length * forceFalloff;
        if (currentForce.SquaredLength() < FORCE_CLEAR_FACTOR * minForceSqrLength)
        {
            ClearForce();
            return;
        }
        // The next contact must work on the force as already weakened, so length and direction are
        // taken anew.
        if (i + 1 < contacts.size())
        {
            length = currentForce.Length();
            dir = currentForce / length;
        }
    }
}

void CharacterController::ClearGroundAttributes()
{
    for (int i = 0; i < 3; ++i)
    {
        currentGroundAttrBytes[i] = -1;
        currentGroundAttrWeights[i] = 0.0f;
    }
}

void CharacterController::UpdateGroundAttrBytes(StaticTriangleMesh* mesh, long triangle)
{
    unsigned char bytes[3];
    // The order matters: the mesh is asked only once the pointer and index are known to be usable,
    // and bytes is read below only if that call succeeded.
    if (mesh == nullptr || triangle < 0 ||
        !mesh->GetCollisionAttributeBytes(static_cast<unsigned long>(triangle), bytes[0], bytes[1], bytes[2]))
    {
        // The first slot alone marks the whole set as absent, because GetCurrentGroundAttr tests
        // only that one.
        currentGroundAttrBytes[0] = -1;
        return;
    }
    for (int i = 0; i < 3; ++i)
        currentGroundAttrBytes[i] = bytes[i];
    Vector3 a;
    Vector3 b;
    Vector3 c;
    if (mesh->GetTriangleCorners(static_cast<unsigned long>(triangle), a, b, c))
        Math::GetBarycentric(shape->GetPosition(), a, b, c, currentGroundAttrWeights[0], currentGroundAttrWeights[1],
                             currentGroundAttrWeights[2]);
}

// Both arrays need room for three entries. They are left untouched when false is returned.
bool CharacterController::GetCurrentGroundAttr(unsigned char* bytes, float* weights) const
{
    if (currentGroundAttrBytes[0] == -1)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        bytes[i] = static_cast<unsigned char>(currentGroundAttrBytes[i]);
        weights[i] = currentGroundAttrWeights[i];
    }
    return true;
}

Capsule3d CharacterController::GetCharacterCapsule() const
{
    const Vector3 feet = shape != nullptr ? shape->GetPosition() : Vector3::ZERO;
    return Capsule3d(feet, Vector3(0.0f, height, 0.0f), radius);
}
