#include "Game/World/Level.h"

Level::Level()
{
    SetStatus(STATUS_SKIP_CONTAINER, true);
    ClearStatus(STATUS_FLAG_40, true);
}

void Level::Render() {}

void Level::Update(float) {}

// The collision mesh comes with the level loading.
bool Level::Intersect(const Ray&, Vector3&, Sector*&) const
{
    return false;
}
