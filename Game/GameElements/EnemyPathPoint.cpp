#include "Game/GameElements/EnemyPathPoint.h"

#include "Library/Main/FactoryRegister.h"
#include "Library/Main/Serializer.h"

#include <algorithm>

static FactoryRegister<GameElement, EnemyPathPoint> registerEnemyPathPoint("EnemyPathPoint");

EnemyPathPoint::EnemyPathPoint()
{
    pathPoints.push_back(this);
}

EnemyPathPoint::~EnemyPathPoint()
{
    pathPoints.erase(std::remove(pathPoints.begin(), pathPoints.end(), this), pathPoints.end());
}

void EnemyPathPoint::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("EnemyPathPoint", name);
    GameElement::Serialize(serializer, name);
    Vector3 position = GetPosition();
    serializer->Update("Position", &position);
    serializer->SectionEnd();
    if (serializer->IsReading())
        SetPosition(position);
}

void EnemyPathPoint::GetPathPoints(Vector3 centre, float radius, std::vector<EnemyPathPoint*>& out)
{
    for (EnemyPathPoint* point : pathPoints)
    {
        const Vector3 offset = point->GetPosition() - centre;
        if (offset.DotProduct(offset) < radius * radius)
            out.push_back(point);
    }
}
