#include "Game/GameElements/EnemyInfluencePoint.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

#include <algorithm>
#include <cmath>

static FactoryRegister<GameElement, EnemyInfluencePoint> registerEnemyInfluencePoint("EnemyInfluencePoint");

EnemyInfluencePoint::EnemyInfluencePoint()
{
    parameters.AddParameter("Make Enemies visible", false, INFLUENCE_MAKE_ENEMIESVISIBLE);
    parameters.AddParameter("Slowdown enemies", false, INFLUENCE_SLOWDOWN);
    influencePoints.push_back(this);
}

EnemyInfluencePoint::~EnemyInfluencePoint()
{
    influencePoints.erase(std::remove(influencePoints.begin(), influencePoints.end(), this), influencePoints.end());
    if (influencePoints.empty())
        std::vector<EnemyInfluencePoint*>().swap(influencePoints);
}

void EnemyInfluencePoint::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyInfluencePoint", name);
    GameElement::Serialize(serializer, name);
    Vector3 position = GetPosition();
    serializer->Update("Position", &position);
    serializer->Update("Outer radius", &outerRadius);
    serializer->Update("Inner radius", &innerRadius);
    serializer->Update("Value", &value);
    parameters.Serialize(serializer, "Parameters", false);
    serializer->SectionEnd();
    if (serializer->IsReading())
        SetPosition(position);
}

bool EnemyInfluencePoint::IsInfluenceActive(Influence influence) const
{
    return IsEnabled() && parameters.GetBool(influence);
}

float EnemyInfluencePoint::GetInfluenceAmount(float distanceSqr) const
{
    if (distanceSqr > outerRadius * outerRadius)
        return 0.0f;
    if (distanceSqr < innerRadius * innerRadius)
        return 1.0f;
    // Equal radii leave no fall-off: the boundary itself still counts whole.
    const float span = outerRadius - innerRadius;
    if (span <= 0.0f)
        return 1.0f;
    return 1.0f - (std::sqrt(distanceSqr) - innerRadius) / span;
}

void EnemyInfluencePoint::GetActiveInfluences(const Vector3& point, Influence influence,
                                              std::vector<EnemyInfluencePoint*>& out)
{
    for (EnemyInfluencePoint* candidate : influencePoints)
    {
        const Vector3 offset = candidate->GetPosition() - point;
        if (candidate->IsInfluenceActive(influence) &&
            offset.DotProduct(offset) < candidate->outerRadius * candidate->outerRadius)
            out.push_back(candidate);
    }
}
