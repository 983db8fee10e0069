#pragma once
// A marked spot passive enemies wander between.

#include "Library/GameElements/GameElement.h"
#include "Library/Math/Vector3.h"

#include <vector>

class EnemyPathPoint : public GameElement
{
public:
    EnemyPathPoint();
    ~EnemyPathPoint() override;

    const char* GetClassName() const override { return "EnemyPathPoint"; }
    void Serialize(Serializer* serializer, const char* name) override;
    void Update(float) override {}
    void Render() override {}

    // Appends every point closer than the radius to the centre, in list order.
    static void GetPathPoints(Vector3 centre, float radius, std::vector<EnemyPathPoint*>& out);

    static inline std::vector<EnemyPathPoint*> pathPoints;
};
