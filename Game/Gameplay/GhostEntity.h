#pragma once
// The base of ghosts and enemies. Least form until the enemies are built: the
// list of all entities.

#include <vector>

class GhostEntity
{
public:
    static inline std::vector<GhostEntity*> allEntities;
};
