#pragma once
// A marked spot passive enemies wander between.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"

#include <algorithm>
#include <vector>

// Least form until the helper elements are built: a listed position, no level keys.
class EnemyPathPoint : public GameElement
{
public:
    EnemyPathPoint() { pathPoints.push_back(this); }
    ~EnemyPathPoint() override
    {
        pathPoints.erase(std::remove(pathPoints.begin(), pathPoints.end(), this), pathPoints.end());
    }

    const char* GetClassName() const override { return "EnemyPathPoint"; }
    void Update(float) override {}
    void Render() override {}

    // Appends every point closer than the radius to the centre, in list order.
    static void GetPathPoints(Vector3 centre, float radius, std::vector<EnemyPathPoint*>& out)
    {
        for (EnemyPathPoint* point : pathPoints)
        {
            const Vector3 offset = point->GetPosition() - centre;
            if (offset.DotProduct(offset) < radius * radius)
                out.push_back(point);
        }
    }

    static inline std::vector<EnemyPathPoint*> pathPoints;
};
