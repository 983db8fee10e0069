/*
 * Moves a point through half-spaces for one time step and reports where it ends, its new velocity,
 * the time used and the planes it met. Solve copies the planes into a static table that the other
 * methods read, so ConstructPlanes must run before them. A free target is taken as it is, and a
 * valid start with at most two planes goes to the iterative slide. Otherwise a corner shortcut is
 * tried, then a valid start is found and a single hit resolved.
 */
#include "Game/Physics/CharacterController/SimplexSolver.h"

#include "Library/Collision/CollisionUtil.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/Math.h"
#include "Library/Math/Vector2.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Dot of the unit move direction with a normal: a move less than about 0.17 degrees into a plane
// counts as running along it.
constexpr float MOVING_INTO = -0.003f;
constexpr float BEHIND_START = -0.001f;
constexpr float SAME_FRACTION = 1e-9f;
constexpr float STOP_SQUARED_FRACTION = 0.02f;
constexpr int MAX_ITERATIONS = 100;
constexpr float TWO_PLANE_TOUCH = 0.0001f;
constexpr float TWO_PLANE_PARALLEL = 0.9999f;
constexpr float CORNER_TOUCH = 0.001f;
constexpr float CORNER_MAX_DOT = 0.2f;
constexpr int GRID_SAMPLES = 10;
constexpr int GRID_MAX_EMPTY_PASSES = 5;
constexpr float GRID_MIN_SIZE = 0.001f;
constexpr float GRID_SHIFT = 0.3f;

} // namespace

Plane SimplexSolver::planes[SimplexSolver::MAX_PLANES];
int SimplexSolver::numPlanes = 0;

// Signed distance for a unit normal: normal (0, 1, 0) with distance 0.1 gives -0.1 at y = -0.2,
// which is inside.
float SimplexSolver::Evaluate(int plane, const Vector3& p)
{
    return planes[plane].normal.DotProduct(p) + planes[plane].distance;
}

void SimplexSolver::StopAll(SimplexSolverOutput& out)
{
    for (SimplexPlaneInteraction& interaction : out.interactions)
        interaction.touched = interaction.stopped = true;
}

void SimplexSolver::ConstructPlanes(const SimplexSolverInput& in, SimplexSolverOutput& out)
{
    numPlanes = static_cast<int>(std::min<size_t>(in.planes.size(), MAX_PLANES));
    for (int i = 0; i < numPlanes; ++i)
        planes[i] = in.planes[i].plane;
    out.interactions.resize(in.planes.size());
    // resize keeps old entries, so a reused output would otherwise carry over the flags of the
    // previous solve.
    for (SimplexPlaneInteraction& interaction : out.interactions)
        interaction = SimplexPlaneInteraction();
}

bool SimplexSolver::IsValidPosition(const Vector3& position)
{
    for (int i = 0; i < numPlanes; ++i)
        if (Evaluate(i, position) < -Math::FLOAT_EPSILON)
            return false;
    return true;
}

int SimplexSolver::GetNearestIntersection(const Vector3& start, const Vector3& move, Vector3& hit, float& fraction)
{
    fraction = FLT_MAX;
    Vector3 dir = move;
    dir.Normalize();
    int best = -1;
    float bestDot = 0.0f;
    for (int i = 0; i < numPlanes; ++i)
    {
        const Vector3& n = planes[i].normal;
        const float dot = dir.DotProduct(n);
        if (dot >= MOVING_INTO)
            continue;
        // Share of the move at which the plane is reached: 0.5 above a floor at y = 0, move (0,
        // -1, 0) gives -0.5 / -1 = 0.5. The dot test above keeps the divisor from being zero.
        float s = (-n.DotProduct(start) - planes[i].distance) / n.DotProduct(move);
        // The lower limit is a share of the move, not a length. A start slightly past the plane
        // still hits it, and the clamp to 0 keeps the point from moving backwards.
        if (s <= BEHIND_START || s > 1.0f)
            continue;
        if (s < 0.0f)
            s = 0.0f;
        if (best >= 0 && std::fabs(s - fraction) <= SAME_FRACTION)
        {
            // As near: the more head-on plane.
            if (dot < bestDot)
            {
                best = i;
                bestDot = dot;
                fraction = s;
            }
        }
        else if (s < fraction)
        {
            best = i;
            bestDot = dot;
            fraction = s;
        }
    }
    if (best >= 0)
        hit = start + move * fraction;
    return best;
}

Vector3 SimplexSolver::Slide(const Vector3& velocity, int plane, const SimplexSolverInput& in, SimplexSolverOutput& out)
{
    const Vector3& n = planes[plane].normal;
    // Too steep to walk on: upward speed is dropped before projecting, while falling speed is
    // kept. Velocity (1, -5, 0) against normal (-1, 0, 0) becomes (0, -5, 0).
    if (n.y < in.minSlopeDot)
    {
        Vector3 v = velocity;
        if (v.y > 0.0f)
            v.y = 0.0f;
        out.isSlidingAlongWall = true;
        return v - n * n.DotProduct(v);
    }
    // Walkable ground absorbs vertical speed, so falling does not turn into sliding downhill. On
    // normal (-0.6, 0.8, 0), velocity (1, -5, 0) becomes (0.64, 0.48, 0), while a straight fall
    // becomes zero.
    const Vector3 horizontal(velocity.x, 0.0f, velocity.z);
    if (horizontal.SquaredLength() == 0.0f)
        return Vector3::ZERO;
    return horizontal - n * n.DotProduct(horizontal);
}

void SimplexSolver::Solve(const SimplexSolverInput& in, SimplexSolverOutput& out)
{
    out.isSlidingAlongWall = false;
    if (in.planes.size() > static_cast<size_t>(MAX_PLANES))
    {
        Error("SimplexSolver: %zu planes, at most %d are solved\n", in.planes.size(), MAX_PLANES);
        numPlanes = 0;
        out.interactions.assign(in.planes.size(), SimplexPlaneInteraction());
        out.position = in.position;
        out.velocity = Vector3::ZERO;
        out.deltaTime = in.deltaTime;
        return;
    }
    ConstructPlanes(in, out);
    const Vector3 target = in.position + in.velocity * in.deltaTime;
    // The allowed region is convex, so from a valid start a valid end proves the whole path. A
    // start inside a plane is accepted too if the move leads out.
    if (IsValidPosition(target))
    {
        out.position = target;
        out.velocity = in.velocity;
        out.deltaTime = in.deltaTime;
        return;
    }
    float deepest = FLT_MAX;
    bool startValid = true;
    for (int i = 0; i < numPlanes; ++i)
    {
        const float value = Evaluate(i, in.position);
        deepest = std::min(deepest, value);
        if (value < -Math::FLOAT_EPSILON)
            startValid = false;
    }
    if (startValid && numPlanes <= 2)
    {
        SolveIterative(in, out);
        return;
    }
    // Reached when the start is inside a plane or there are more than two planes. A point already
    // in a corner is settled here without the costly grid search.
    if (ShortCutCorner(in.position, in.velocity, in.deltaTime, target, in, out))
        return;

    Vector3 start;
    // With one plane the start must be inside it, so deepest is negative: -0.02 moves the point
    // 0.02 out along the normal.
    if (numPlanes == 1)
        start = in.position - planes[0].normal * deepest;
    else if (!FindValidStart(in.position, target, deepest, in, start))
    {
        // Wedged: the character does not move this frame.
        out.position = in.position;
        out.velocity = Vector3::ZERO;
        out.deltaTime = in.deltaTime;
        return;
    }

    out.deltaTime = in.deltaTime;
    Vector3 hit;
    float fraction = 0.0f;
    // The move is aimed again from the corrected start to the original target, so its length and
    // direction may differ from the input's.
    const int plane = GetNearestIntersection(start, target - start, hit, fraction);
    if (plane < 0)
    {
        out.position = target;
        out.velocity = in.velocity;
        return;
    }
    out.interactions[plane].touched = true;
    out.position = hit;
    const Vector3 velocity = Slide(in.velocity, plane, in, out);
    if (velocity.SquaredLength() < STOP_SQUARED_FRACTION * in.velocity.SquaredLength())
        StopAll(out);
    out.velocity = velocity;
}

// Samples a cube of points around the start for the allowed one nearest the target, then repeats
// on a smaller cube around the best. On false, valid has not been written.
bool SimplexSolver::FindValidStart(const Vector3& start, const Vector3& target, float deepest,
                                   const SimplexSolverInput& in, Vector3& valid)
{
    const float travel = in.velocity.Length() * in.deltaTime;
    // Reaches twice the depth or the whole travel to either side of the start: depth 0.02 and
    // travel 0.1 give a side of 0.2.
    float side = 2.0f * std::max(2.0f * std::fabs(deepest), travel);
    const float stopSize = std::max(GRID_MIN_SIZE, GRID_MIN_SIZE * travel);
    int samples = GRID_SAMPLES;
    Vector3 centre = start;
    bool found = false;
    float bestDistance = FLT_MAX;
    int passes = 0;
    while (side > stopSize)
    {
        const float step = side / static_cast<float>(samples - 1);
        const Vector3 origin = centre - Vector3(side, side, side) * 0.5f;
        Vector3 low = origin;
        Vector3 high = centre + Vector3(side, side, side) * 0.5f + Vector3(step, step, step) * 0.1f;
        // Counted samples: a step too small to move a coordinate cannot stall the scan.
        for (int iz = 0; iz < samples; ++iz)
        {
            const float z = origin.z + step * static_cast<float>(iz);
            if (z < low.z)
                continue;
            if (z > high.z)
                break;
            for (int iy = 0; iy < samples; ++iy)
            {
                const float y = origin.y + step * static_cast<float>(iy);
                if (y < low.y)
                    continue;
                if (y > high.y)
                    break;
                for (int ix = 0; ix < samples; ++ix)
                {
                    const float x = origin.x + step * static_cast<float>(ix);
                    // Past the target in X by more than the best, a row only moves away.
                    if (x > high.x || (found && x - target.x > bestDistance))
                        break;
                    if (x < low.x)
                        continue;
                    const Vector3 p(x, y, z);
                    const float distance = (p - target).Length();
                    if (distance >= bestDistance || !IsValidPosition(p))
                        continue;
                    valid = p;
                    bestDistance = distance;
                    found = true;
                    // A better sample must lie within bestDistance of the target on each axis, so
                    // the scan box shrinks to that, with half a step of slack.
                    const float reach = bestDistance + step * 0.5f;
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        low[axis] = std::max(low[axis], target[axis] - reach);
                        high[axis] = std::min(high[axis], target[axis] + reach);
                    }
                }
            }
        }
        ++passes;
        if (found)
        {
            // The next cube spans one step either side of the best point: with 10 samples, side
            // 0.9 has step 0.1 and becomes 0.2. bestDistance carries over, so later passes can
            // only improve the result.
            centre = valid;
            side = 2.0f * step;
        }
        else
        {
            if (passes >= GRID_MAX_EMPTY_PASSES)
                break;
            // An empty pass keeps the size but adds a sample and shifts the centre, so the next
            // grid tries different points.
            const float shift = GRID_SHIFT * step;
            ++samples;
            centre += Vector3(shift, shift, shift);
        }
    }
    return found;
}

// Expects a valid start and at most two planes, as Solve ensures. Each pass moves to the next hit,
// spends that share of the remaining time and slides: with 0.02 left, a hit at fraction 0.25 uses
// 0.005 and leaves 0.015.
void SimplexSolver::SolveIterative(const SimplexSolverInput& in, SimplexSolverOutput& out)
{
    Vector3 pos = in.position;
    Vector3 vel = in.velocity;
    float left = in.deltaTime;
    out.deltaTime = 0.0f;
    out.position = pos;
    out.velocity = vel;
    int passes = 0;
    while (out.deltaTime < in.minDeltaTime)
    {
        if (ShortCut2Planes(pos, vel, left, in, out))
            return;
        Vector3 hit;
        float fraction = 0.0f;
        const int plane = GetNearestIntersection(pos, vel * left, hit, fraction);
        if (plane < 0)
        {
            out.position = pos + vel * left;
            out.velocity = vel;
            out.deltaTime = in.deltaTime;
            return;
        }
        out.interactions[plane].touched = true;
        out.deltaTime += fraction * left;
        pos = hit;
        out.position = hit;
        left -= fraction * left;
        vel = Slide(vel, plane, in, out);
        // Speed is compared with the input velocity, so small losses over several passes add up.
        // The pass limit ends slides that keep hitting at fraction 0 and use no time.
        if (vel.SquaredLength() < STOP_SQUARED_FRACTION * in.velocity.SquaredLength() || ++passes > MAX_ITERATIONS)
        {
            out.deltaTime = in.deltaTime;
            out.velocity = Vector3::ZERO;
            out.interactions[plane].stopped = true;
            return;
        }
        out.velocity = vel;
    }
}

bool SimplexSolver::ShortCut2Planes(const Vector3& start, const Vector3& vel, float time, const SimplexSolverInput& in,
                                    SimplexSolverOutput& out)
{
    if (numPlanes != 2)
        return false;
    const Vector3 end = start + vel * time;
    // Both planes must be touched at the start and still at the end, so the move leaves neither.
    // Nearly parallel normals are excluded because their cross product gives no reliable crease.
    if (Evaluate(0, start) > TWO_PLANE_TOUCH || Evaluate(1, start) > TWO_PLANE_TOUCH ||
        std::fabs(planes[0].normal.DotProduct(planes[1].normal)) > TWO_PLANE_PARALLEL ||
        Evaluate(0, end) > TWO_PLANE_TOUCH || Evaluate(1, end) > TWO_PLANE_TOUCH)
        return false;
    TwoPlaneProjection(start, vel, time, in, out, 0, 1);
    return true;
}

void SimplexSolver::TwoPlaneProjection(const Vector3& start, const Vector3& vel, float time,
                                       const SimplexSolverInput& in, SimplexSolverOutput& out, unsigned long first,
                                       unsigned long second)
{
    const Vector3 axis = planes[first].normal.UnitCrossProduct(planes[second].normal);
    Vector3 horizontal(vel.x, 0.0f, vel.z);
    if (horizontal.SquaredLength() != 0.0f)
    {
        horizontal.Normalize();
        Vector3 crease(axis.x, 0.0f, axis.z);
        // A vertical crease has no horizontal way along it.
        float sine = 1.0f;
        if (crease.SquaredLength() > Math::FLOAT_EPSILON)
        {
            crease.Normalize();
            sine = horizontal.CrossProduct(crease).Length();
        }
        // The limit is compared with the sine of the angle between horizontal motion and crease:
        // 0.5 stops the point beyond 30 degrees. A vertical crease counts as 1, so horizontal
        // motion stops there for limits below 1, while a pure fall skips the test.
        if (sine > std::fabs(in.wallSlidingMinDot))
        {
            out.deltaTime = in.deltaTime;
            out.position = start;
            out.velocity = Vector3::ZERO;
            StopAll(out);
            return;
        }
    }
    const Vector3 projected = axis * vel.DotProduct(axis);
    for (SimplexPlaneInteraction& interaction : out.interactions)
        interaction.touched = true;
    out.deltaTime = in.deltaTime;
    out.position = start + projected * time;
    out.velocity = projected;
    out.isSlidingAlongWall = in.planes[first].isSlidingPlane || in.planes[second].isSlidingPlane;
}

// Puts the point straight into the corner of exactly two sliding planes, at ground height, and
// stops it. The start must touch both walls or be behind them; velocity and target play no part.
bool SimplexSolver::ShortCutCorner(const Vector3& start, const Vector3&, float, const Vector3&,
                                   const SimplexSolverInput& in, SimplexSolverOutput& out)
{
    int walls[2];
    int wallCount = 0;
    for (int i = 0; i < numPlanes; ++i)
        if (in.planes[i].isSlidingPlane)
        {
            if (wallCount == 2)
                return false;
            walls[wallCount++] = i;
        }
    if (wallCount != 2)
        return false;
    const Vector3& a = planes[walls[0]].normal;
    const Vector3& b = planes[walls[1]].normal;
    if (a.DotProduct(b) > CORNER_MAX_DOT || Evaluate(walls[0], start) > CORNER_TOUCH ||
        Evaluate(walls[1], start) > CORNER_TOUCH)
        return false;
    // Treats the vertical walls as lines seen from above, with z held in Vector2's y. Normals (1,
    // 0, 0) and (0, 0, 1) with distances 0.1 and 0.2 meet at x = -0.1, z = -0.2.
    const Vector2 pointA(-planes[walls[0]].distance * a.x, -planes[walls[0]].distance * a.z);
    const Vector2 pointB(-planes[walls[1]].distance * b.x, -planes[walls[1]].distance * b.z);
    const Vector2 dirA(-a.z, a.x);
    const Vector2 dirB(-b.z, b.x);
    float ta = 0.0f;
    float tb = 0.0f;
    if (!CollisionUtil::IntersectVectorsDirs(pointA, dirA, pointB, dirB, &ta, &tb))
        return false;
    const float cx = pointA.x + dirA.x * ta;
    const float cz = pointA.y + dirA.y * ta;
    bool found = false;
    float highest = -FLT_MAX;
    for (int i = 0; i < numPlanes; ++i)
    {
        if (in.planes[i].isSlidingPlane)
            continue;
        const Vector3& n = planes[i].normal;
        if (std::fabs(n.y) <= Math::FLOAT_EPSILON)
            continue;
        // Solves the plane equation for y at the corner. Of floors at 0 and 0.2 the higher is
        // taken, since the lower would leave the point inside the other.
        const float y = -(n.x * cx + n.z * cz + planes[i].distance) / n.y;
        if (y > highest)
        {
            highest = y;
            found = true;
        }
    }
    if (!found)
        return false;
    out.position = Vector3(cx, highest, cz);
    out.velocity = Vector3::ZERO;
    out.deltaTime = in.deltaTime;
    StopAll(out);
    return true;
}
