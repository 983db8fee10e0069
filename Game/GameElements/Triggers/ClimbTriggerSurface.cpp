// Where the wall is: smoothed normals of the level mesh around the climb,
// the player's placement against the wall, which ways he may move, and
// whether a falling or descending player is back on the ground.
#include "Game/GameElements/Triggers/ClimbTrigger.h"

#include "Game/Physics/Physics.h"
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Math/AABB.h"
#include "Library/Math/Math.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{
// The placement point's height above the feet, in player heights.
constexpr float SURFACE_PLACEMENT_HEIGHTS = 0.66f;
constexpr float SURFACE_PLACEMENT_RAY = 100.0f;
// Weight of the face normal at a triangle's centre: 9 * (1/3)^2 = 1.
constexpr float SURFACE_FACE_WEIGHT = 9.0f;
constexpr float SURFACE_PROBE_LENGTH = 1.5f;
constexpr float SURFACE_FEET_CLEARANCE = 0.1f;
constexpr float SURFACE_FEET_SPACING = 0.15f;
constexpr float SURFACE_HEAD_CLEARANCE = 0.4f;
constexpr float SURFACE_HEAD_START_SPACING = 0.15f;
constexpr float SURFACE_HEAD_END_SPACING = 0.1f;
constexpr float SURFACE_PROBE_EXTRA_HEIGHT = 0.5f;
constexpr float SURFACE_PROBE_SPACING = 0.3f;
constexpr float SURFACE_SIDE_CLEARANCE = 0.7f;
constexpr float SURFACE_GROUND_DISTANCE_UP = 0.5f;

// Exact positions in order (0 and -0 are one position, as they compare equal).
struct SurfacePositionLess
{
    // NaN would break this ordering, since it compares unequal to itself; ComputeVertexNormals
    // leaves such positions out before they become keys.
    bool operator()(const Vector3& a, const Vector3& b) const
    {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    }
};

StaticTriangleMesh* ClimbLevelMesh()
{
    const Level* level = World::Instance().activeLevel;
    return level != nullptr ? level->collisionMesh : nullptr;
}

bool ClimbRayHits(const Vector3& from, const Vector3& to, RaycastResult& hit)
{
    return Physics::Instance().FindFirstIntersection(from, to, hit, Physics::COLLISION_FILTER_STATIC);
}

bool ClimbRayHits(const Vector3& from, const Vector3& to)
{
    RaycastResult hit;
    return ClimbRayHits(from, to, hit);
}
} // namespace

// Builds the smoothed normals in three passes: face normals are summed per vertex index, vertices
// at the same position are merged, and the sums are brought to unit length. Without a mesh the
// table stays empty and ComputeInterpolatedNormal falls back to face normals.
void ClimbTrigger::ComputeVertexNormals()
{
    vertexNormals.clear();
    StaticTriangleMesh* mesh = ClimbLevelMesh();
    if (mesh == nullptr)
    {
        Error("Climb Vertex Normal computation got no Collision mesh!");
        return;
    }
    // aabbScale is the half size of the box, taken to both sides of its centre.
    AABB box;
    box.minVertex = aabbPosition - aabbScale;
    box.maxVertex = aabbPosition + aabbScale;
    // Calls back into processTriangle, which fills vertexNormals.
    mesh->EnumTriangles(this, box);

    // Vertices at the same position through different indices share one
    // normal: the sum of their group. (Merging each pair in index order, the
    // first's running sum plus the second's own, gives every member that sum.)
    std::map<Vector3, std::vector<Vector3*>, SurfacePositionLess> groups;
    // The groups point into vertexNormals, so nothing may be added to or removed from it until
    // they have been used.
    for (auto& entry : vertexNormals)
    {
        Vector3 position;
        if (mesh->GetVertex(static_cast<unsigned>(entry.first), position) && !std::isnan(position.x) &&
            !std::isnan(position.y) && !std::isnan(position.z))
            groups[position].push_back(&entry.second);
    }
    for (auto& group : groups)
    {
        if (group.second.size() < 2)
            continue;
        Vector3 sum = Vector3::ZERO;
        for (const Vector3* normal : group.second)
            sum += *normal;
        for (Vector3* normal : group.second)
            *normal = sum;
    }
    // Normals that cancel out, such as (0,0,1) and (0,0,-1), leave a zero sum, which has no
    // direction and must not be normalised.
    for (auto& entry : vertexNormals)
        if (entry.second.SquaredLength() > 0.0f)
            entry.second.Normalize();
}

// Works from the triangle index alone and looks it up in the active level's mesh, so the
// enumeration must run over that same mesh.
void ClimbTrigger::processTriangle(btVector3*, int, int triangleIndex)
{
    StaticTriangleMesh* mesh = ClimbLevelMesh();
    unsigned int corners[3];
    if (mesh == nullptr || triangleIndex < 0 ||
        !mesh->GetTriangleIndices(static_cast<unsigned long>(triangleIndex), corners[0], corners[1], corners[2]))
        return;
    const Vector3 normal = mesh->GetTriangleNormal(static_cast<unsigned long>(triangleIndex));
    for (unsigned int corner : corners)
        vertexNormals[static_cast<int>(corner)] += normal;
}

// Blends the face normal with the corners' smoothed normals, so the player turns gradually as he
// passes from one triangle to the next. When the triangle cannot be looked up, the face normal is
// the answer.
Vector3 ClimbTrigger::ComputeInterpolatedNormal(int triangle, const Vector3& point, const Vector3& faceNormal,
                                                StaticTriangleMesh* mesh)
{
    Vector3 corner[3];
    unsigned int index[3];
    if (mesh == nullptr || triangle < 0 ||
        !mesh->GetTriangleCorners(static_cast<unsigned long>(triangle), corner[0], corner[1], corner[2]) ||
        !mesh->GetTriangleIndices(static_cast<unsigned long>(triangle), index[0], index[1], index[2]))
        return faceNormal;
    float b[3];
    Math::GetBarycentric(point, corner[0], corner[1], corner[2], b[0], b[1], b[2]);
    // The smallest coordinate tells how near the point is to an edge. At the centre it is 1/3 and
    // the face normal counts fully; at 1/6 the weight is 9/36, a quarter; on an edge it is 0,
    // leaving the smoothed normals, which neighbouring triangles share.
    const float m = std::min({1.0f, b[0], b[1], b[2]});
    const float w = SURFACE_FACE_WEIGHT * m * m;
    Vector3 smoothed = Vector3::ZERO;
    // A corner without a smoothed normal (outside the box, or no mesh when the
    // settings were read) takes the face normal: a zero there would pull the
    // player onto the wall and leave his frame undefined near an edge.
    for (int i = 0; i < 3; ++i)
    {
        const auto found = vertexNormals.find(static_cast<int>(index[i]));
        smoothed += b[i] * (found != vertexNormals.end() ? found->second : faceNormal);
    }
    return w * faceNormal + (1.0f - w) * smoothed;
}

// Builds a frame that looks along direction. For (0,0,1) right becomes (1,0,0) and up (0,1,0). The
// direction must not be vertical, as its cross product with the Y axis would then be zero.
Matrix3 ClimbTrigger::GetPlaneFromVector(const Vector3& direction)
{
    Vector3 right = Vector3::Y_AXIS.CrossProduct(direction);
    right.Normalize();
    Vector3 up = direction.CrossProduct(right);
    up.Normalize();
    Matrix3 frame;
    frame.SetRightVector(right);
    frame.SetUpVector(up);
    frame.SetLookVector(direction);
    return frame;
}

// Casts a ray along lookVector and places the player off the wall at the point it hits, facing it.
// The output is written only on success.
bool ClimbTrigger::ComputePlayerPosition(const Vector3& point, ClimbPositionData& data, bool measuredFromFeet)
{
    const float raise = SURFACE_PLACEMENT_HEIGHTS * playerHeight;
    const Vector3 from = measuredFromFeet ? point + Vector3(0.0f, raise, 0.0f) : point;
    RaycastResult hit;
    if (!ClimbRayHits(from, from + SURFACE_PLACEMENT_RAY * lookVector, hit))
        return false;
    StaticTriangleMesh* level = ClimbLevelMesh();
    // vertexNormals is indexed by the vertices of the level's mesh, so a hit on any other mesh
    // cannot be used with it.
    if (hit.mesh == nullptr || hit.mesh != level)
    {
        Error("Climb '%s': Player is on no valid collision geometry!", GetName());
        return false;
    }
    const Vector3 normal = ComputeInterpolatedNormal(hit.triangleIndex, hit.collisionPoint, hit.collisionNormal, level);
    // The normal points out of the wall, and the player looks into it.
    const Matrix3 frame = GetPlaneFromVector(-normal);
    data.rotation = Quaternion(frame);
    data.position = hit.collisionPoint + playerWallOffset * normal;
    // The ray started higher up by this amount. Going back along the wall's own up axis, not the
    // world's, sets the feet along a leaning wall. A height of 2 gives 1.32.
    if (measuredFromFeet)
        data.position -= raise * frame.GetUpVector();
    return true;
}

// Triangles that Player::IsClimbCollision reports are the blockers. A hit without a mesh or
// triangle counts as blocked too.
bool ClimbTrigger::CheckIsDirectionClimbable(StaticTriangleMesh* mesh, int triangle)
{
    return mesh != nullptr && triangle >= 0 && !Player::IsClimbCollision(mesh, static_cast<unsigned long>(triangle));
}

// Decides in two stages: short rays look for obstacles right beside the body, then probes towards
// the wall check the surface the move leads to. With the cheat, with collision checks ignored or
// without a player, each direction is allowed.
bool ClimbTrigger::CanClimbDirection(const Vector3& up, const Vector3& right, const Vector3& look, ClimbInput input)
{
    if (Cheats::Instance().CheckCheat(CHEAT_IGNORE_CLIMB_COLLISION) || ignoreCollisionChecks)
        return true;
    const Player* player = Player::singletonPointer;
    if (player == nullptr)
        return true;
    const Vector3 p = player->GetPosition();
    Vector3 flatLook = look;
    flatLook.Normalize();
    flatLook.y = 0.0f;
    const Vector3 base = p - climbCollRayStartOffset * flatLook;
    const Vector3 probe = SURFACE_PROBE_LENGTH * climbCollRayStartOffset * flatLook;
    Vector3 probeStart;
    switch (input)
    {
    case CLIMB_DOWN:
    {
        // Three short rays, from the middle and both sides of the feet; a single hit means there
        // is no room below.
        const Vector3 below = SURFACE_FEET_CLEARANCE * up;
        for (const Vector3& from : {p, p + SURFACE_FEET_SPACING * right, p - SURFACE_FEET_SPACING * right})
            if (ClimbRayHits(from, from - below))
                return false;
        probeStart = base - SURFACE_PROBE_EXTRA_HEIGHT * up;
        break;
    }
    case CLIMB_UP:
    {
        // The outer rays start 0.15 to each side of the head and end 0.1 out, so they lean
        // slightly inwards.
        const Vector3 head = p + playerHeight * up;
        const Vector3 top = head + SURFACE_HEAD_CLEARANCE * Vector3::Y_AXIS;
        if (ClimbRayHits(head, top) ||
            ClimbRayHits(head + SURFACE_HEAD_START_SPACING * right, top + SURFACE_HEAD_END_SPACING * right) ||
            ClimbRayHits(head - SURFACE_HEAD_START_SPACING * right, top - SURFACE_HEAD_END_SPACING * right))
            return false;
        probeStart = base + (playerHeight + SURFACE_PROBE_EXTRA_HEIGHT) * up;
        break;
    }
    case CLIMB_LEFT:
    case CLIMB_RIGHT:
    {
        const Vector3 side = input == CLIMB_LEFT ? -right : right;
        // Feet, middle and head are each tested 0.7 to the side.
        for (const Vector3& from : {p, p + 0.5f * playerHeight * up, p + playerHeight * up})
            if (ClimbRayHits(from, from + SURFACE_SIDE_CLEARANCE * side))
                return false;
        // Probes the wall a full unit to the side, at the height ComputePlayerPosition uses for
        // its ray.
        const Vector3 start = base + side + SURFACE_PLACEMENT_HEIGHTS * playerHeight * up;
        RaycastResult hit;
        if (ClimbRayHits(start, start + probe, hit))
            return CheckIsDirectionClimbable(hit.mesh, hit.triangleIndex);
        return true;
    }
    default:
        return true;
    }
    // An open wall counts as climbable; only a blocker in front stops the move.
    bool climbable = true;
    // One probe that meets a blocker is enough to refuse the move, even when the other two are
    // clear.
    for (const Vector3& from :
         {probeStart, probeStart + SURFACE_PROBE_SPACING * right, probeStart - SURFACE_PROBE_SPACING * right})
    {
        RaycastResult hit;
        if (ClimbRayHits(from, from + probe, hit))
            climbable = climbable && CheckIsDirectionClimbable(hit.mesh, hit.triangleIndex);
    }
    return climbable;
}

// For a descent, true once the height covered comes within climbDownEndDistance of targetHeight:
// with 10 and 1, beyond 9 from the centre. Without a player that height counts as 0. Otherwise the
// climbed height must lie within 0.5 of the climb's centre, above or below.
bool ClimbTrigger::HasHitGround() const
{
    if (climbDown)
    {
        const Player* player = Player::singletonPointer;
        const float playerY = player != nullptr ? player->GetPosition().y : climbCenterPosition.y;
        return targetHeight < climbDownEndDistance + std::fabs(climbCenterPosition.y - playerY);
    }
    return std::fabs(climbedDistance.y) < SURFACE_GROUND_DISTANCE_UP;
}
