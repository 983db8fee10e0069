#pragma once
// Moves a point (the character's feet, relative to where they are) through the
// half-spaces of its constraint planes: to the first plane it meets, sliding
// along it or along the crease of two, stopping in corners, and finding a
// valid start when it begins inside planes. One static plane table: one solve
// at a time, main thread only.

#include "Library/Math/Plane.h"
#include "Library/Math/Vector3.h"

#include <vector>

struct SimplexPlane
{
    // A point p is allowed when normal . p + distance >= 0.
    Plane plane;
    int priority = 0;
    // Made vertical because its surface is too steep.
    bool isSlidingPlane = false;
};

struct SimplexPlaneInteraction
{
    bool touched = false;
    bool stopped = false;
};

struct SimplexSolverInput
{
    Vector3 position;
    Vector3 velocity;
    float deltaTime = 0.0f;
    // The iterative solve stops once it has used at least this much time.
    float minDeltaTime = 0.0f;
    float minSlopeDot = 0.0f;
    float wallSlidingMinDot = 0.0f;
    std::vector<SimplexPlane> planes;
};

struct SimplexSolverOutput
{
    Vector3 position;
    Vector3 velocity;
    float deltaTime = 0.0f;
    bool isSlidingAlongWall = false;
    // One per input plane.
    std::vector<SimplexPlaneInteraction> interactions;
};

class SimplexSolver
{
public:
    static constexpr int MAX_PLANES = 20;

    SimplexSolver() = delete;

    // More planes than the table holds are refused: the point stays.
    static void Solve(const SimplexSolverInput& in, SimplexSolverOutput& out);

    static void ConstructPlanes(const SimplexSolverInput& in, SimplexSolverOutput& out);
    static bool IsValidPosition(const Vector3& position);
    // The plane met first moving from start by move (index, or -1).
    static int GetNearestIntersection(const Vector3& start, const Vector3& move, Vector3& hit, float& fraction);
    static void SolveIterative(const SimplexSolverInput& in, SimplexSolverOutput& out);
    static bool ShortCut2Planes(const Vector3& start, const Vector3& vel, float time, const SimplexSolverInput& in,
                                SimplexSolverOutput& out);
    static void TwoPlaneProjection(const Vector3& start, const Vector3& vel, float time, const SimplexSolverInput& in,
                                   SimplexSolverOutput& out, unsigned long first, unsigned long second);
    static bool ShortCutCorner(const Vector3& start, const Vector3& vel, float time, const Vector3& target,
                               const SimplexSolverInput& in, SimplexSolverOutput& out);

private:
    static float Evaluate(int plane, const Vector3& p);
    // The velocity after meeting the plane: along a wall, or horizontally along walkable ground.
    static Vector3 Slide(const Vector3& velocity, int plane, const SimplexSolverInput& in, SimplexSolverOutput& out);
    static bool FindValidStart(const Vector3& start, const Vector3& target, float deepest,
                               const SimplexSolverInput& in, Vector3& valid);
    static void StopAll(SimplexSolverOutput& out);

    static Plane planes[MAX_PLANES];
    static int numPlanes;
};
