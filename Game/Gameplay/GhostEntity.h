#pragma once
// The base of ghosts and enemies. Least form until the enemies are built: the
// list of all entities and the query for the nearest rippable one along a ray
// (there are none yet).

#include <vector>

class Ray;
class Vector3;

class GhostEntity
{
public:
    virtual ~GhostEntity() = default;

    // The nearest rippable entity the ray meets and the hit point, or null.
    static GhostEntity* GetNearestRippableIntersectingRay(const Ray&, Vector3*) { return nullptr; }

    static inline std::vector<GhostEntity*> allEntities;
};
