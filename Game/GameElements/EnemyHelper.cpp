#include "Game/GameElements/EnemyHelper.h"

#include "Game/GameElements/EnemyWalkAreas.h"
#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

#include <algorithm>
#include <cmath>

static FactoryRegister<GameElement, EnemyHelper> registerEnemyHelper("EnemyHelper");

EnemyHelper::EnemyHelper()
{
    enemyHelpers.push_back(this);
}

EnemyHelper::~EnemyHelper()
{
    enemyHelpers.erase(std::remove(enemyHelpers.begin(), enemyHelpers.end(), this), enemyHelpers.end());
    if (enemyHelpers.empty())
        std::vector<EnemyHelper*>().swap(enemyHelpers);
}

void EnemyHelper::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyHelper", name);
    TriggerElement::Serialize(serializer, name);
    serializer->Hint("Type", "combobox [Portal]");
    serializer->Update("Type", &helperType);
    serializer->SectionEnd();
}

void EnemyHelper::GetHelpersInWalkArea(std::vector<EnemyHelper*>& out, EnemyWalkAreas* areas, int mask)
{
    out.clear();
    if (areas == nullptr)
        return;
    for (EnemyHelper* helper : enemyHelpers)
        if ((helper->helperType & mask) != 0 && areas->IsInside(helper->GetPosition()))
            out.push_back(helper);
}

bool EnemyHelper::GetNearestHelperInWalkArea(EnemyWalkAreas* areas, const Vector3& point, EnemyHelper*& helper,
                                             float& distanceSqr, Vector3& closest, int mask)
{
    std::vector<EnemyHelper*> candidates;
    GetHelpersInWalkArea(candidates, areas, mask);
    if (candidates.empty())
        return false;
    EnemyHelper* best = candidates[0];
    Vector3 bestClosest = Vector3::ZERO;
    float bestDistance = best->GetSquaredDistance(point, &bestClosest);
    for (size_t i = 1; i < candidates.size(); ++i)
    {
        Vector3 candidateClosest = Vector3::ZERO;
        const float distance = candidates[i]->GetSquaredDistance(point, &candidateClosest);
        if (distance >= 0.0f && distance < bestDistance)
        {
            best = candidates[i];
            bestDistance = distance;
            bestClosest = candidateClosest;
        }
    }
    closest = bestClosest;
    helper = best;
    distanceSqr = bestDistance;
    return true;
}

float EnemyHelper::GetSquaredDistance(Vector3 point, Vector3* closest) const
{
    const Shape* volume = GetShape();
    if (volume == nullptr)
        return -1.0f;
    switch (volume->GetType())
    {
    case TYPE_BOX:
    {
        const Box& box = static_cast<const TriggerBox*>(volume)->box;
        const Vector3 centre = box.matrix.GetTranslation();
        const Vector3 axes[3] = {box.matrix.GetRight(), box.matrix.GetUp(), box.matrix.GetDir()};
        const float extents[3] = {box.extent.x, box.extent.y, box.extent.z};
        Vector3 nearest = centre;
        for (int i = 0; i < 3; ++i)
        {
            const float along = std::clamp((point - centre).DotProduct(axes[i]), -extents[i], extents[i]);
            nearest = nearest + axes[i] * along;
        }
        if (closest != nullptr)
            *closest = nearest;
        const Vector3 offset = point - nearest;
        return offset.DotProduct(offset);
    }
    case TYPE_SPHERE:
    {
        const float d = (point - GetPosition()).Length() - static_cast<const TriggerSphere*>(volume)->sphere.radius;
        return d * d;
    }
    default: return -1.0f;
    }
}

bool EnemyHelper::IsInside(const Vector3& point) const
{
    const Shape* volume = GetShape();
    return volume != nullptr && volume->IsInside(point);
}
