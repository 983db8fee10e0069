/*
 * Moves a capsule by remembering nearby surfaces in a manifold, turning them into planes for the
 * simplex solver and sweeping the capsule along the solver's answer until the frame's time is
 * used. Update is what refreshes the manifold. CheckSupport only puts a question to the solver
 * against it, so its answer is as recent as the last Update, whereas SnapToGround and
 * IsInFrontOfStair ask the phantom for fresh contacts. The solver buffers, planeSource and
 * contacts are scratch shared by these methods, so calls must not overlap, not even those to the
 * const CheckSupport.
 */
#include "Game/Physics/CharacterController/CharacterShape.h"

#include "Game/Physics/CollisionObject.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Library/Math/Math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Hits whose surface runs within about half a degree of the motion are dropped as mere grazes.
constexpr float GRAZE_DOT = 0.01f;
// Upper limit of Score for one surface. With equal normals, distances may differ by up to about
// 0.32.
constexpr float SAME_SURFACE = 0.1f;
// Looser than SAME_SURFACE, so a remembered surface is still recognised after the capsule has
// moved and its distance and normal have changed.
constexpr float MATCHING_SURFACE = 1.1f;
constexpr float NORMAL_WEIGHT = 10.0f;
constexpr float LOOK_AHEAD_TOLERANCE = 0.001f;
constexpr float DEFLECTED = 0.99f;
constexpr float STAIR_PROBE_MARGIN = 0.01f;
constexpr float STAIR_SAME_HEIGHT = 0.02f;
constexpr size_t MANIFOLD_ROOM = 64;

} // namespace

CharacterShape::CharacterShape(const CharacterShapeParameters& p, CharacterShapeListener* listener_)
    : velocity(p.velocity), keepDistance(p.keepDistance), shapePhantom(p.shapePhantom),
      shapePhantomOffset(p.shapePhantomOffset), characterRadius(p.characterRadius),
      characterHeight(p.characterHeight), minSlopeDot(std::cos(p.maxSlope)), stairMinDot(p.stairMinDot),
      wallSlidingMinDot(p.wallSlidingMinDot), minStairHeight(p.minStairHeight), maxStairHeight(p.maxStairHeight),
      listener(listener_)
{
    // Goes through the phantom, which must therefore be set, and relies on the offset initialised
    // above.
    SetPosition(p.position);
    // Room is set aside once, so that ordinary frames need not allocate.
    manifold.reserve(MANIFOLD_ROOM);
    castHits.reserve(MANIFOLD_ROOM);
    contacts.reserve(MANIFOLD_ROOM);
    work.reserve(MANIFOLD_ROOM);
    planeScratch.reserve(SimplexSolver::MAX_PLANES);
    planeSource.reserve(SimplexSolver::MAX_PLANES);
    solverInput.planes.reserve(SimplexSolver::MAX_PLANES);
    solverOutput.interactions.reserve(SimplexSolver::MAX_PLANES);
}

void CharacterShape::SetPosition(const Vector3& position)
{
    shapePhantom->SetPosition(position + shapePhantomOffset);
}

Vector3 CharacterShape::GetPosition() const
{
    return shapePhantom->GetPosition() - shapePhantomOffset;
}

void CharacterShape::Reset()
{
    velocity = Vector3::ZERO;
    // Update sweeps along this first, so a stale value would send the sweep in the old direction.
    oldDisplacement = Vector3::ZERO;
    manifold.clear();
}

void CharacterShape::SetUserPlane(bool set, const SimplexPlane* plane)
{
    userPlaneSet = set;
    // Setting with a null plane switches the previously stored one back on.
    if (set && plane != nullptr)
        userPlane = *plane;
}

// Puts the phantom on side A of each contact, so the rest of the code can take B as the world and
// normalOnB as pointing towards the capsule. That is why the normal is negated along with the
// swap.
void CharacterShape::PhantomOnA(std::vector<ContactPoint>& list) const
{
    for (ContactPoint& c : list)
        if (c.objectB == shapePhantom)
        {
            std::swap(c.objectA, c.objectB);
            std::swap(c.meshA, c.meshB);
            std::swap(c.positionOnA, c.positionOnB);
            std::swap(c.triangleIndexA, c.triangleIndexB);
            c.normalOnB = -c.normalOnB;
        }
}

void CharacterShape::ClosestPoints(float margin, std::vector<ContactPoint>& out)
{
    shapePhantom->GetClosestPoints(margin, out);
    PhantomOnA(out);
}

// Sweeps the capsule and tidies up the result: the hit normals are recalculated, and grazing hits
// and those behind the capsule are removed. The remaining hits keep their order, which matters
// because Update treats the front one as first.
void CharacterShape::SetPositionAndLinearCast(const Vector3& from, const Vector3& to,
                                              std::vector<ContactPoint>& hits, std::vector<ContactPoint>* found)
{
    shapePhantom->SetPositionAndLinearCast(from + shapePhantomOffset, to + shapePhantomOffset, hits, found, false,
                                           2.0f * keepDistance);
    if (found != nullptr)
        PhantomOnA(*found);
    Vector3 motion = to - from;
    motion.Normalize();
    const Vector3 startCentre = from + shapePhantomOffset;
    size_t kept = 0;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        ContactPoint hit = hits[i];
        // The capsule's own normal at the hit, whatever the sweep reported.
        const Vector3 atHit = from + (to - from) * hit.fraction;
        const Vector3 rel = hit.positionOnB - atHit;
        Vector3 normal;
        // The nearest point of the capsule's axis depends on the height of the hit: the lower
        // cap's centre, the upper cap's centre, or the same height on the side. With radius 0.3, a
        // hit at (0.3,0.1,0) from the feet gives (-0.3,0.2,0), or about (-0.83,0.55,0) once
        // normalized.
        if (rel.y < characterRadius)
            normal = Vector3(0.0f, characterRadius, 0.0f) - rel;
        else if (rel.y > characterHeight - characterRadius)
            normal = Vector3(0.0f, characterHeight - characterRadius, 0.0f) - rel;
        else
            normal = Vector3(-rel.x, 0.0f, -rel.z);
        normal.Normalize();
        hit.normalOnB = normal;
        if (std::fabs(normal.DotProduct(motion)) <= GRAZE_DOT)
            continue;
        Vector3 ahead = hit.positionOnB - startCentre;
        ahead.Normalize();
        // A point behind the capsule's centre cannot block this motion.
        if (motion.DotProduct(ahead) < 0.0f)
            continue;
        // kept never runs ahead of i, so compacting in place overwrites no unread hit.
        hits[kept++] = hit;
    }
    hits.resize(kept);
}

// Measures how different two surfaces are: zero for equal normals and distances, rising with the
// angle and the gap. Contact positions are not compared, so neighbouring triangles of a flat floor
// count as one surface. With equal normals and distances of 0.1 and 0.3 the score is 0.04, below
// SAME_SURFACE.
float CharacterShape::Score(const ContactPoint& a, const ContactPoint& b) const
{
    const float d = a.distance - b.distance;
    return NORMAL_WEIGHT * a.normalOnB.CrossProduct(b.normalOnB).SquaredLength() * radiusForSurfaceDistance *
               radiusForSurfaceDistance +
           d * d;
}

// Gives the index of the closest match in the manifold, or -1 when none scores below SAME_SURFACE.
int CharacterShape::FindSurface(const ContactPoint& contact) const
{
    int best = -1;
    float bestScore = SAME_SURFACE;
    for (size_t i = 0; i < manifold.size(); ++i)
    {
        const float score = Score(contact, manifold[i]);
        if (score < bestScore)
        {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Carries the manifold over to the new contacts: surfaces found again are refreshed, those not
// found are dropped, near new ones and the first sweep hit are added, and duplicates are merged at
// the end.
void CharacterShape::UpdateManifold(const std::vector<ContactPoint>& found, const std::vector<ContactPoint>& hits)
{
    work.assign(found.begin(), found.end());
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (size_t i = manifold.size(); i-- > 0;)
    {
        int best = -1;
        float bestScore = MATCHING_SURFACE;
        for (size_t j = 0; j < work.size(); ++j)
        {
            const float score = Score(manifold[i], work[j]);
            if (score < bestScore)
            {
                bestScore = score;
                best = static_cast<int>(j);
                if (score < Math::FLOAT_EPSILON)
                    break;
            }
        }
        if (best >= 0)
        {
            manifold[i] = work[best];
            // Each found contact may refresh only one surface; what is left over is a candidate
            // for a new one.
            work.erase(work.begin() + best);
        }
        else
            manifold.erase(manifold.begin() + static_cast<long>(i));
    }
    for (const ContactPoint& c : work)
        if (c.distance < keepDistance && FindSurface(c) == -1)
            manifold.push_back(c);
    // The first hit lies in the path, so it is taken regardless of distance; the solver then has
    // its plane in the next step.
    if (!hits.empty())
    {
        const int index = FindSurface(hits[0]);
        if (index >= 0)
            manifold[index] = hits[0];
        else
            manifold.push_back(hits[0]);
    }
    // Refreshing can make two entries describe one surface; the later one is removed.
    for (size_t i = manifold.size(); i-- > 1;)
        for (size_t j = 0; j < i; ++j)
            if (Score(manifold[i], manifold[j]) < SAME_SURFACE)
            {
                manifold.erase(manifold.begin() + static_cast<long>(i));
                break;
            }
}

void CharacterShape::ExtractSurfaceConstraintInfo(const ContactPoint& contact, SimplexPlane& plane, float keep,
                                                  bool allowSliding, bool& isSliding) const
{
    Vector3 normal = contact.normalOnB;
    normal.Normalize();
    plane.plane.normal = normal;
    // The solver may use up only the gap beyond the distance to keep: a contact at 0.05 with keep
    // 0.02 leaves 0.03.
    plane.plane.distance = contact.distance - keep;
    plane.priority = 0;
    plane.isSlidingPlane = false;
    isSliding = false;
    // Ground too steep to walk becomes an upright wall, so pushing against it cannot carry the
    // character up. With a limit of 0.7, the normal (0.8,0.6,0) turns into (1,0,0).
    if (allowSliding && normal.y < minSlopeDot)
    {
        Vector3 wall(normal.x, 0.0f, normal.z);
        // A ceiling has no horizontal part to stand up as a wall.
        if (wall.SquaredLength() > Math::FLOAT_EPSILON)
        {
            wall.Normalize();
            plane.plane.normal = wall;
            plane.isSlidingPlane = true;
            isSliding = true;
        }
    }
}

// Fills planes and planeSource in step: entry i of planeSource is the manifold index behind plane
// i, or -1 for the user plane. CheckSupport and IsStoppedByChasmPlane rely on the two matching.
void CharacterShape::ManifoldToConstraints(std::vector<SimplexPlane>& planes, bool isMoving) const
{
    planes.clear();
    planeSource.clear();
    // The solver's table is bounded: the nearest surfaces are kept.
    for (size_t i = 0; i < manifold.size(); ++i)
    {
        if (planeSource.size() < static_cast<size_t>(MAX_CONTACT_PLANES))
        {
            planeSource.push_back(static_cast<int>(i));
            continue;
        }
        size_t farthest = 0;
        for (size_t k = 1; k < planeSource.size(); ++k)
            if (manifold[planeSource[k]].distance > manifold[planeSource[farthest]].distance)
                farthest = k;
        // Once the table is full, a surface gets in only by replacing the farthest one held.
        if (manifold[i].distance < manifold[planeSource[farthest]].distance)
        {
            planeSource.erase(planeSource.begin() + static_cast<long>(farthest));
            planeSource.push_back(static_cast<int>(i));
        }
    }
    bool allSliding = !planeSource.empty();
    for (int source : planeSource)
    {
        SimplexPlane plane;
        bool sliding = false;
        ExtractSurfaceConstraintInfo(manifold[source], plane, keepDistance, true, sliding);
        allSliding = allSliding && sliding;
        planes.push_back(plane);
    }
    // Standing still on steep ground: held by the real surfaces.
    if (!isMoving && allSliding)
        for (size_t i = 0; i < planes.size(); ++i)
        {
            bool sliding = false;
            ExtractSurfaceConstraintInfo(manifold[planeSource[i]], planes[i], keepDistance, false, sliding);
        }
    if (userPlaneSet)
    {
        planes.push_back(userPlane);
        planeSource.push_back(-1);
    }
}

// Reports whether a plane that stopped the motion comes from a triangle with a zero among its
// three attribute bytes. The interactions must belong to the planes last built, since planeSource
// maps them back to contacts.
bool CharacterShape::IsStoppedByChasmPlane(const std::vector<SimplexPlaneInteraction>& interactions) const
{
    for (size_t i = 0; i < interactions.size() && i < planeSource.size(); ++i)
    {
        if (!interactions[i].touched || !interactions[i].stopped || planeSource[i] < 0)
            continue;
        const ContactPoint& c = manifold[planeSource[i]];
        unsigned char a = 0;
        unsigned char b = 0;
        unsigned char d = 0;
        if (c.meshB != nullptr && c.triangleIndexB >= 0 &&
            c.meshB->GetCollisionAttributeBytes(static_cast<unsigned long>(c.triangleIndexB), a, b, d) &&
            (a == 0 || b == 0 || d == 0))
            return true;
    }
    return false;
}

// Spends the frame's time in sub-steps: solve against the known surfaces, sweep to the solver's
// target, and if something new is in the way stop there and solve again with it. At most
// MAX_SUB_STEPS are made, and time left after that is dropped.
void CharacterShape::Update(float deltaTime)
{
    Vector3 pos = GetPosition();
    // Sweeps along the previous displacement as a guess at this frame's motion, and gathers the
    // contacts at the starting position as well.
    SetPositionAndLinearCast(pos, pos + oldDisplacement, castHits, &contacts);
    if (listener != nullptr)
        listener->OnCollision(contacts, 0.0f);
    float remaining = deltaTime;
    int step = 0;
    Vector3 lastVelocity = Vector3::ZERO;
    while (remaining > Math::FLOAT_EPSILON && step < MAX_SUB_STEPS)
    {
        UpdateManifold(contacts, castHits);
        ManifoldToConstraints(solverInput.planes, velocity.x != 0.0f || velocity.z != 0.0f);
        // The solver works relative to the current position, so pos is added to its result below.
        solverInput.position = Vector3::ZERO;
        solverInput.velocity = velocity;
        solverInput.deltaTime = remaining;
        const float speed = velocity.Length();
        // Time to cover half the kept distance at the current speed, but no more than what is
        // left: 0.1 at speed 5 gives 0.01 seconds. A resting shape has no such time and uses all
        // that remains.
        solverInput.minDeltaTime = speed > 0.0f ? std::min(0.5f * keepDistance / speed, remaining) : remaining;
        solverInput.minSlopeDot = minSlopeDot;
        solverInput.wallSlidingMinDot = wallSlidingMinDot;
        // One interaction per plane, sized before the solver fills them in.
        solverOutput.interactions.resize(solverInput.planes.size());
        SimplexSolver::Solve(solverInput, solverOutput);
        const Vector3 target = pos + solverOutput.position;
        const float elapsed = deltaTime - remaining;
        if (step == 0)
        {
            // The look-ahead sweep serves when the motion did not change.
            if (!solverOutput.position.Equals(oldDisplacement, LOOK_AHEAD_TOLERANCE))
            {
                SetPositionAndLinearCast(pos, target, castHits, nullptr);
                if (listener != nullptr)
                    listener->OnCollision(castHits, elapsed);
            }
            oldDisplacement = solverOutput.position;
        }
        else
        {
            SetPositionAndLinearCast(pos, target, castHits, &contacts);
            if (listener != nullptr)
                listener->OnCollision(contacts, elapsed);
        }
        // Hits on surfaces already in the manifold were taken into account by the solver and must
        // not stop the step. The front hit that remains, if any, is a new surface.
        while (!castHits.empty() && FindSurface(castHits.front()) >= 0)
            castHits.erase(castHits.begin());
        if (castHits.empty())
        {
            remaining -= solverOutput.deltaTime;
            pos = target;
        }
        else
        {
            const float fraction = castHits.front().fraction;
            // Stops at the new surface and pays only for the part travelled: a solver step of 0.02
            // seconds hit at fraction 0.25 costs 0.005. The next round adds the hit to the
            // manifold.
            pos = pos + (target - pos) * fraction;
            remaining -= solverOutput.deltaTime * fraction;
        }
        lastVelocity = solverOutput.velocity;
        ++step;
    }
    lastSubSteps = step;
    // If the time was too short for even one step, the velocity ends up zero.
    velocity = lastVelocity;
    SetPosition(pos);
}

// Asks what would happen if the shape moved along direction for the given time, without moving it.
// position, when given, receives the offset the solver reached.
void CharacterShape::CheckSupport(const Vector3& direction, GroundInfo& ground, Vector3& surfaceVelocity, float time,
                                  Vector3* position) const
{
    // Passing true keeps steep surfaces as upright walls. Their normals have no part against a
    // straight down probe, so they do not count as support.
    ManifoldToConstraints(solverInput.planes, true);
    solverInput.position = Vector3::ZERO;
    solverInput.velocity = direction;
    solverInput.deltaTime = time;
    solverInput.minDeltaTime = time;
    solverInput.minSlopeDot = minSlopeDot;
    solverInput.wallSlidingMinDot = wallSlidingMinDot;
    solverOutput.interactions.resize(solverInput.planes.size());
    SimplexSolver::Solve(solverInput, solverOutput);
    if (position != nullptr)
        *position = solverOutput.position;
    surfaceVelocity = solverOutput.velocity;
    ground.forwardPossible = solverOutput.velocity.SquaredLength() > Math::FLOAT_EPSILON;
    ground.isSlidingAlongWall = solverOutput.isSlidingAlongWall;
    const float along = direction.DotProduct(solverOutput.velocity);
    bool touched = false;
    for (const SimplexPlaneInteraction& interaction : solverOutput.interactions)
        touched = touched || interaction.touched;
    // For a unit direction an unhindered result gives 1, above the 0.99 limit, while a blocked one
    // gives 0. Touching a plane is enough too, but the result is withdrawn below if no touched
    // plane faces the direction.
    ground.isSupported = along * along < DEFLECTED * direction.SquaredLength() || touched;

    Vector3 unit = direction;
    unit.Normalize();
    Vector3 sum = Vector3::ZERO;
    float mostAgainst = 0.0f;
    int best = -1;
    for (size_t i = 0; i < solverOutput.interactions.size(); ++i)
    {
        if (!solverOutput.interactions[i].touched)
            continue;
        const Vector3& n = solverInput.planes[i].plane.normal;
        const float dot = n.DotProduct(unit);
        // Planes that do not oppose the direction say nothing about support.
        if (dot >= 0.0f)
            continue;
        sum += n;
        // The triangle comes from the single plane most opposed to the direction, while the normal
        // is blended from all the opposing ones.
        if (dot < mostAgainst)
        {
            mostAgainst = dot;
            best = static_cast<int>(i);
        }
    }
    ground.triangleMesh = nullptr;
    ground.triangleIndex = -1;
    // A user plane has no contact behind it, so it leaves the mesh null and the index at -1.
    if (best >= 0 && planeSource[best] >= 0)
    {
        const ContactPoint& c = manifold[planeSource[best]];
        ground.triangleMesh = c.meshB;
        ground.triangleIndex = c.triangleIndexB;
    }
    // With no opposing plane, ground.normal keeps whatever the caller had in it.
    if (sum.SquaredLength() > 0.0f)
    {
        sum.Normalize();
        ground.normal = sum;
    }
    else
        ground.isSupported = false;
    ground.stoppedByChasm = ground.forwardPossible ? false : IsStoppedByChasmPlane(solverOutput.interactions);
}

// Lowers the shape onto walkable ground within the given reach and returns whether it ends up
// standing. On false the position is unchanged.
bool CharacterShape::SnapToGround(float distance)
{
    ClosestPoints(distance, contacts);
    const Vector3 feet = GetPosition();
    bool found = false;
    float drop = FLT_MAX;
    for (const ContactPoint& c : contacts)
    {
        // Contacts above the centre of the lower cap are walls or ceilings, not ground under the
        // feet.
        if (c.positionOnB.y > feet.y + characterRadius)
            continue;
        // Already as close as keepDistance allows, so nothing needs to move.
        if (c.distance - keepDistance <= Math::FLOAT_EPSILON)
            return true;
        if (c.normalOnB.y < minSlopeDot)
            continue;
        const Vector3 offset(c.positionOnB.x - feet.x, 0.0f, c.positionOnB.z - feet.z);
        // Ground outside the capsule's footprint is not beneath it.
        if (offset.Length() > characterRadius)
            continue;
        // The gap is measured along the normal but the shape drops vertically: 0.08 on a normal
        // with y 0.8 needs a drop of 0.1. The smallest drop wins, or the capsule would sink into
        // the nearer surface.
        const float candidate = (c.distance - keepDistance) / c.normalOnB.y;
        if (candidate < drop)
        {
            drop = candidate;
            found = true;
        }
    }
    if (!found)
        return false;
    SetPosition(feet - Vector3(0.0f, drop, 0.0f));
    return true;
}

// Places the capsule one radius ahead and looks for a step it would overlap there. The phantom
// really is moved for this, so each way out has to put it back at orig. stair is written only on
// success.
bool CharacterShape::IsInFrontOfStair(Stair& stair, const Vector3& direction)
{
    const Vector3 orig = GetPosition();
    Vector3 unit = direction;
    unit.Normalize();
    const Vector3 probe = orig + unit * characterRadius;
    SetPosition(probe);
    ClosestPoints(STAIR_PROBE_MARGIN, contacts);
    // Anything lower is no stair: a minimum height of 0.2 ignores contacts less than 0.1 above the
    // feet.
    const float low = orig.y + 0.5f * minStairHeight;
    const float high = orig.y + maxStairHeight;
    bool candidate = false;
    float candidateHeight = 0.0f;
    Vector3 candidateNormal;
    for (const ContactPoint& c : contacts)
    {
        // Tries the same spot raised by the full step height. An object still in the way there is
        // too tall to step onto, which rules out the stair altogether.
        SetPosition(Vector3(probe.x, high, probe.z));
        const bool taller = c.objectB != nullptr && shapePhantom->Intersects(c.objectB);
        SetPosition(probe);
        if (taller)
        {
            SetPosition(orig);
            return false;
        }
        if (c.distance >= Math::FLOAT_EPSILON || c.positionOnB.y < low)
            continue;
        if (c.positionOnB.y > high)
        {
            SetPosition(orig);
            return false;
        }
        Vector3 tread(0.0f, 1.0f, 0.0f);
        if (c.meshB != nullptr && c.triangleIndexB >= 0)
        {
            tread = c.meshB->GetTriangleNormal(static_cast<unsigned long>(c.triangleIndexB));
            // Turned upwards so that the triangle's winding does not affect the slope test.
            if (tread.y < 0.0f)
                tread = -tread;
        }
        const float y = c.positionOnB.y;
        // The highest tread wins, but within 0.02 of the same height the flatter one does: between
        // contacts at 0.30 and 0.31, the one with the larger normal y is taken.
        if (!candidate || (std::fabs(y - candidateHeight) <= STAIR_SAME_HEIGHT ? tread.y > candidateNormal.y
                                                                                : y > candidateHeight))
        {
            candidate = true;
            candidateHeight = y;
            candidateNormal = tread;
        }
    }
    SetPosition(orig);
    // A tread steeper than stairMinDot allows is a slope rather than a step.
    if (!candidate || candidateNormal.y < stairMinDot)
        return false;
    stair.height = candidateHeight - orig.y;
    stair.normal = candidateNormal;
    // The probe position raised to the tread, where the feet would stand on the step.
    stair.savePoint = probe + Vector3(0.0f, stair.height, 0.0f);
    return true;
}
