/*
 * Judges a collision triangle by its three corner attribute bytes, once for walking and once for
 * climbing.
 */
#include "Game/Physics/StaticTriangleMesh.h"
#include "Game/Player/Player.h"

// Without attribute data the triangle counts as walkable; otherwise one zero corner refuses it, so
// 5, 0, 5 fails.
bool Player::IsTriangleWalkable(StaticTriangleMesh* mesh, unsigned long triangle)
{
    if (mesh == nullptr || !mesh->HasAttributeBytes())
        return true;
    unsigned char a = 0;
    unsigned char b = 0;
    unsigned char c = 0;
    if (!mesh->GetCollisionAttributeBytes(triangle, a, b, c))
        return true;
    return a != 0 && b != 0 && c != 0;
}

bool Player::IsClimbCollision(StaticTriangleMesh* mesh, unsigned long triangle)
{
    constexpr unsigned char CLIMB_BLOCKER = 26;
    unsigned char a = 0;
    unsigned char b = 0;
    unsigned char c = 0;
    if (mesh == nullptr || !mesh->GetCollisionAttributeBytes(triangle, a, b, c))
        return false;
    // One corner carrying the value is enough.
    return a == CLIMB_BLOCKER || b == CLIMB_BLOCKER || c == CLIMB_BLOCKER;
}
