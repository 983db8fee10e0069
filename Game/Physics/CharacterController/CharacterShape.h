#pragma once
// The geometric half of the character controller: sweeps the capsule (its
// phantom) through the collision world, keeps the surfaces that touch it,
// turns them into constraint planes for the solver and moves in up to ten
// sub-steps a frame; answers support, ground snapping and stairs.

#include "Game/Physics/CharacterController/SimplexSolver.h"
#include "Game/Physics/Physics.h"

#include <vector>

class CollisionObject;
class StaticTriangleMesh;

struct CharacterShapeParameters
{
    Vector3 position;
    Vector3 velocity;
    CollisionObject* shapePhantom = nullptr;
    // From the feet (the character's position) to the capsule's centre.
    Vector3 shapePhantomOffset;
    float keepDistance = 0.0f;
    float characterRadius = 0.0f;
    float characterHeight = 0.0f;
    float maxSlope = 0.0f;
    float wallSlidingMinDot = 0.0f;
    float minStairHeight = 0.0f;
    float maxStairHeight = 0.0f;
    float stairMinDot = 0.0f;
};

class CharacterShapeListener
{
public:
    virtual ~CharacterShapeListener() = default;
    virtual void OnCollision(const std::vector<ContactPoint>& contacts, float time) = 0;
};

struct GroundInfo
{
    bool isSupported = false;
    Vector3 normal = Vector3(0.0f, 1.0f, 0.0f);
    StaticTriangleMesh* triangleMesh = nullptr;
    int triangleIndex = -1;
    bool forwardPossible = false;
    bool stoppedByChasm = false;
    bool isSlidingAlongWall = false;
};

struct Stair
{
    Vector3 normal;
    float height = 0.0f;
    // Where the feet stand on top of the stair.
    Vector3 savePoint;
};

class CharacterShape
{
public:
    static constexpr int MAX_SUB_STEPS = 10;
    // Room for the user plane in the solver's table.
    static constexpr int MAX_CONTACT_PLANES = SimplexSolver::MAX_PLANES - 1;

    CharacterShape(const CharacterShapeParameters& parameters, CharacterShapeListener* listener);
    virtual ~CharacterShape() = default;
    CharacterShape(const CharacterShape&) = delete;
    CharacterShape& operator=(const CharacterShape&) = delete;

    void SetVelocity(const Vector3& v) { velocity = v; }
    const Vector3& GetVelocity() const { return velocity; }
    void SetPosition(const Vector3& position);
    Vector3 GetPosition() const;
    void Reset();
    void SetUserPlane(bool set, const SimplexPlane* plane);

    void Update(float deltaTime);
    void CheckSupport(const Vector3& direction, GroundInfo& ground, Vector3& surfaceVelocity, float time,
                      Vector3* position) const;
    bool SnapToGround(float distance);
    bool IsInFrontOfStair(Stair& stair, const Vector3& direction);

    const std::vector<ContactPoint>& GetManifold() const { return manifold; }
    // Sub-steps the last Update ran.
    int GetLastSubSteps() const { return lastSubSteps; }

    void SetPositionAndLinearCast(const Vector3& from, const Vector3& to, std::vector<ContactPoint>& castHits,
                                  std::vector<ContactPoint>* contacts);
    int FindSurface(const ContactPoint& contact) const;
    void UpdateManifold(const std::vector<ContactPoint>& contacts, const std::vector<ContactPoint>& castHits);
    void ExtractSurfaceConstraintInfo(const ContactPoint& contact, SimplexPlane& plane, float keepDistance,
                                      bool allowSliding, bool& isSliding) const;
    void ManifoldToConstraints(std::vector<SimplexPlane>& planes, bool isMoving) const;
    bool IsStoppedByChasmPlane(const std::vector<SimplexPlaneInteraction>& interactions) const;

private:
    float Score(const ContactPoint& a, const ContactPoint& b) const;
    // The phantom's contacts with the phantom always on side A.
    void ClosestPoints(float margin, std::vector<ContactPoint>& out);
    void PhantomOnA(std::vector<ContactPoint>& contacts) const;

    Vector3 velocity;
    float keepDistance;
    CollisionObject* shapePhantom;
    Vector3 shapePhantomOffset;
    float characterRadius;
    float characterHeight;
    float minSlopeDot;
    float stairMinDot;
    float radiusForSurfaceDistance = 1.0f;
    float wallSlidingMinDot;
    float minStairHeight;
    float maxStairHeight;
    Vector3 oldDisplacement;
    std::vector<ContactPoint> manifold;
    CharacterShapeListener* listener;
    bool userPlaneSet = false;
    SimplexPlane userPlane;

    // Scratch kept from frame to frame: a steady frame allocates nothing.
    std::vector<ContactPoint> castHits;
    std::vector<ContactPoint> contacts;
    std::vector<ContactPoint> work;
    mutable std::vector<SimplexPlane> planeScratch;
    // The manifold entry of each plane of the last constraint set (-1: the user plane).
    mutable std::vector<int> planeSource;
    mutable SimplexSolverInput solverInput;
    mutable SimplexSolverOutput solverOutput;
    int lastSubSteps = 0;
};
