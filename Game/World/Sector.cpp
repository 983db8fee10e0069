#include "Game/World/Sector.h"

Sector::Sector()
{
    // The level updates and draws its sectors.
    SetStatus(STATUS_SKIP_CONTAINER | STATUS_FLAG_80, true);
    ClearStatus(STATUS_FLAG_40, true);
}

void Sector::Render() {}

void Sector::Update(float) {}
