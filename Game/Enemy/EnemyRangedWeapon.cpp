/*
 * Shared base behaviour of enemy weapons: finding the hand bone, marking a launch, and testing
 * shots against the level and a capsule.
 */
#include "Game/Enemy/EnemyRangedWeapon.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Player/Weapon/RangedWeapon.h"
#include "Library/Main/Serializer.h"
#include "Library/Math/Capsule3d.h"
#include "Library/Math/Distance.h"

void EnemyRangedWeapon::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyRangedWeapon", name);
    serializer->SectionEnd();
}

void EnemyRangedWeapon::Update(float)
{
    // Tried again on each update until a bone is found, then not repeated.
    if (weaponBoneIdx < 0 && enemy != nullptr)
        weaponBoneIdx = enemy->FindHandBone();
}

void EnemyRangedWeapon::Launch(const Vector3&)
{
    state = WEAPON_LAUNCHED;
}

bool EnemyRangedWeapon::TestLevelHit(const Vector3& from, const Vector3& to, Vector3& hit)
{
    GhostEntity* entity = nullptr;
    Vector3 point = to;
    if (RangedWeapon::TestShotForHit(from, to, entity, LEVEL_HIT_MASK, nullptr, &point) == RangedWeapon::HITOBJECT_NONE)
        return false;
    // Written only on a hit; a miss leaves the caller's value alone.
    hit = point;
    return true;
}

bool EnemyRangedWeapon::SegmentMeetsCapsule(const Vector3& from, const Vector3& to, const Capsule3d& capsule)
{
    int count = 0;
    Vector3 points[2];
    if (Capsule3d::FindIntersection(Distance::Segment3{from, to - from}, capsule, count, points))
        return true;
    // No crossing: the segment lies wholly inside or wholly outside; its start tells which.
    const float r = capsule.Radius();
    // A segment from the centre to a point half a radius out crosses no surface, yet its start is
    // at distance 0 and counts as a hit.
    return Distance::SqrDistance(from, capsule.Origin(), capsule.Origin() + capsule.Direction()) <= r * r;
}
