#include "Game/Enemy/EnemyUtil.h"

#include "Game/Enemy/Enemy.h"
#include "Game/Enemy/EnemyClassParameters.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Physics/Physics.h"
#include "Game/Player/Player.h"
#include "Game/World/Level.h"
#include "Game/World/World.h"
#include "Game/VisualFx/ImageSpaceParameters.h"
#include "Game/VisualFx/VisualFxImageSpace.h"
#include "Library/Graphics/Granny/GrannyModel.h"
#include "Library/Math/Cylinder.h"
#include "Library/Math/Math.h"
#include "Library/Math/Matrix4.h"
#include "Library/Math/Quaternion.h"
#include "Library/Math/Ray.h"
#include "Library/Math/Sphere.h"

#include <cmath>
#include <utility>
#include <vector>

namespace EnemyUtilValues
{
// The ground search ends this far below the position.
constexpr float GROUND_SEARCH_DOWN = 5.0f;
// Ground no steeper than 70 degrees: the hit normal's y above cos 70°.
const float MIN_GROUND_NORMAL_Y = std::cos(Math::ToRadians(70.0f));
// The one level whose ground needs collision attributes.
constexpr unsigned ATTRIBUTED_GROUND_LEVEL = 915;
constexpr float TURN_FADE_TIME = 0.3f;
} // namespace EnemyUtilValues

void EnemyUtil::UpdateMovementOffsets()
{
    EnemyManager& manager = EnemyManager::Instance();
    if (manager.activeEnemy == nullptr)
        return;
    for (unsigned i = 0; i < manager.GetActiveEnemyCount(); ++i)
        if (Enemy* enemy = manager.GetActiveEnemy(i))
            enemy->movementOffset = Vector3::ZERO;
}

bool EnemyUtil::GetGroundHeight(const Vector3& position, float& height, float searchUp, Enemy* enemy)
{
    using namespace EnemyUtilValues;
    Vector3 from = position;
    if (enemy != nullptr && enemy->groundSearchUpDistance >= 0.0f)
    {
        searchUp = enemy->groundSearchUpDistance;
        from.y = enemy->origin.y;
    }
    // Reused from query to query: the bosses ask every frame.
    static thread_local std::vector<RaycastResult> hits;
    if (!Physics::Instance().FindAllIntersections(from + Vector3(0.0f, searchUp, 0.0f),
                                                  from - Vector3(0.0f, GROUND_SEARCH_DOWN, 0.0f), hits, true,
                                                  Physics::COLLISION_FILTER_STATIC))
        return false;
    const World& world = World::Instance();
    const Level* level = world.currentLevelId == ATTRIBUTED_GROUND_LEVEL ? world.activeLevel : nullptr;
    const bool needsAttributes = world.currentLevelId == ATTRIBUTED_GROUND_LEVEL;
    const float playerHeight =
        Player::singletonPointer != nullptr ? Player::singletonPointer->GetPosition().y : position.y;
    bool found = false;
    float bestDistance = 0.0f;
    for (const RaycastResult& hit : hits)
    {
        if (!(hit.collisionNormal.y > MIN_GROUND_NORMAL_Y))
            continue;
        if (needsAttributes)
        {
            unsigned char a = 0;
            unsigned char b = 0;
            unsigned char c = 0;
            if (level == nullptr || hit.triangleIndex < 0 ||
                !level->GetCollisionAttributeBytes(static_cast<unsigned long>(hit.triangleIndex), a, b, c) ||
                (a == 0 && b == 0 && c == 0))
                continue;
        }
        const float distance = std::fabs(hit.collisionPoint.y - playerHeight);
        if (!found || distance < bestDistance)
        {
            found = true;
            bestDistance = distance;
            height = hit.collisionPoint.y;
        }
    }
    return found;
}

Vector3 EnemyUtil::UnitOrFacing(const Vector3& v, const Enemy* enemy)
{
    // Far below what any two places a frame apart differ by.
    constexpr float NO_LENGTH_SQR = 1e-10f;
    if (v.SquaredLength() > NO_LENGTH_SQR)
    {
        Vector3 unit = v;
        unit.Normalize();
        return unit;
    }
    return enemy->GetRotation().Rotate(Vector3::Z_AXIS);
}

void EnemyUtil::FaceGhostToTarget(Enemy* enemy, float dt, bool instant, const Vector3& target)
{
    if (enemy == nullptr)
        return;
    Vector3 toTarget = target - enemy->GetPosition();
    toTarget.Normalize();
    const float wanted = Math::GetAngleY(toTarget);
    const float current = enemy->GetOrientationAngleY();
    const float difference = Math::ShiftAngle(wanted - current);
    float step = difference;
    if (!instant)
    {
        const EnemyClassParameters* parameters = EnemySettings::Instance().GetClassParameters(enemy);
        const float degreesPerSecond =
            parameters != nullptr ? parameters->GetFloat(PARAM_TURN_ANGLE_PER_SECOND) : 0.0f;
        const float limit = dt * degreesPerSecond * Math::PI / 180.0f;
        if (std::fabs(step) > limit)
            step = step < 0.0f ? -limit : limit;
        enemy->turnAmountFader.FadeTo(step, EnemyUtilValues::TURN_FADE_TIME);
        enemy->turnSetLastFrame = true;
    }
    enemy->SetRotation(Quaternion(Vector3::Y_AXIS, current + step));
}

float EnemyUtil::ComputeInfluenceValue(const Vector3& position, EnemyInfluencePoint::Influence influence,
                                       bool subtract)
{
    std::vector<EnemyInfluencePoint*> points;
    EnemyInfluencePoint::GetActiveInfluences(position, influence, points);
    float value = subtract ? 1.0f : 0.0f;
    for (const EnemyInfluencePoint* point : points)
    {
        const float amount =
            point->GetInfluenceValueAmount((position - point->GetPosition()).SquaredLength());
        value += subtract ? -amount : amount;
    }
    return value;
}

Cylinder EnemyUtil::GetSenseCylinder(const Enemy* enemy)
{
    const EnemyClassParameters* parameters = EnemySettings::Instance().GetClassParameters(enemy->GetType());
    const float yOffset = parameters != nullptr ? parameters->GetFloat(PARAM_SENSE_CYLINDER_YOFFSET) : 0.0f;
    const float height = parameters != nullptr ? parameters->GetFloat(PARAM_SENSE_CYLINDER_HEIGHT) : 0.0f;
    const float radius = parameters != nullptr ? parameters->GetFloat(PARAM_SENSE_CYLINDER_RADIUS) : 0.0f;
    Vector3 centre = enemy->GetPosition() + Vector3(0.0f, yOffset + 0.5f * height, 0.0f);
    const GrannyModel* model = enemy->GetModel();
    if (enemy->senseCylinderBoneIdx > -1 && model != nullptr)
    {
        Matrix4 posed;
        model->GetPosedBoneMatrix(enemy->senseCylinderBoneIdx, posed);
        const Vector3 scale = model->GetScale();
        const Vector3 local = posed.GetTranslation();
        const Vector3 bone =
            enemy->GetMatrix() * Vector3(local.x * scale.x, local.y * scale.y, local.z * scale.z);
        centre.x = bone.x;
        centre.z = bone.z;
    }
    return Cylinder(centre, Vector3::Y_AXIS, radius, height);
}

bool EnemyUtil::SegmentIntersectsRippable(const Vector3& from, const Vector3& to, Enemy* enemy, Vector3* hit)
{
    if (enemy == nullptr)
        return false;
    const Cylinder cylinder = GetSenseCylinder(enemy);
    if ((to - from).SquaredLength() == 0.0f)
    {
        // No direction: only a point inside counts.
        if (!cylinder.IsInside(from))
            return false;
        if (hit != nullptr)
            *hit = from;
        return true;
    }
    Ray ray;
    ray.FromPoints(from, to);
    const float length = ray.length;
    float t[2] = {0.0f, 0.0f};
    const int count = cylinder.GetIntersection(ray, t);
    float at = 0.0f;
    if (count == 1)
    {
        if (t[0] < 0.0f || t[0] > length)
            return false;
        at = t[0];
    }
    else if (count == 2)
    {
        // Nearer first, so that a segment from inside reports where it leaves.
        if (t[1] < t[0])
            std::swap(t[0], t[1]);
        const bool firstIn = t[0] >= 0.0f && t[0] <= length;
        const bool secondIn = t[1] >= 0.0f && t[1] <= length;
        if (!firstIn && !secondIn)
            return false;
        at = t[0] >= 0.0f && t[0] < t[1] ? t[0] : t[1];
    }
    else
    {
        return false;
    }
    if (hit != nullptr)
        *hit = from + ray.direction * at;
    return true;
}

bool EnemyUtil::SphereIntersectsEnemy(const Sphere& sphere, Enemy* enemy)
{
    if (enemy == nullptr)
        return false;
    const Vector3 centre = GetSenseCylinder(enemy).GetCenter();
    const float r = sphere.radius;
    if (std::fabs(sphere.position.y - centre.y) > r)
        return false;
    const float dx = sphere.position.x - centre.x;
    const float dz = sphere.position.z - centre.z;
    return dx * dx + dz * dz <= r * r;
}

Enemy* EnemyUtil::GetNearestEnemyInViewingAngle(const Vector3& origin, const Vector3& viewDirection,
                                                float angle, float maxDistance, Vector3* direction)
{
    const EnemyManager& manager = EnemyManager::Instance();
    const float minimumCosine = std::fabs(std::cos(angle));
    Enemy* taken = nullptr;
    float takenCosine = 0.0f;
    for (unsigned i = 0; i < manager.GetActiveEnemyCount(); ++i)
    {
        Enemy* enemy = manager.GetActiveEnemy(i);
        if (enemy == nullptr)
            continue;
        Vector3 v = enemy->GetPosition() - origin;
        if (!(v.SquaredLength() < maxDistance * maxDistance))
            continue;
        v.Normalize();
        const float k = v.DotProduct(viewDirection);
        if (!(k >= minimumCosine))
            continue;
        // The most central enemy wins, as the melee attack turning towards it expects.
        if (taken == nullptr || k > takenCosine)
        {
            taken = enemy;
            takenCosine = k;
            if (direction != nullptr)
                *direction = v;
        }
    }
    return taken;
}

void EnemyUtil::ShakeScreenTo(float value, float seconds)
{
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
        parameters->SetAdditionalScreenShake(value, seconds);
}

void EnemyUtil::ShakeScreenFrom(float strength, float seconds)
{
    if (ImageSpaceParameters* parameters = VisualFxImageSpace::Instance().GetParameters())
    {
        parameters->SetAdditionalScreenShake(strength, 0.0f);
        parameters->SetAdditionalScreenShake(0.0f, seconds);
    }
}
