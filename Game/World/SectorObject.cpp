/*
 * On destruction, takes an object out of the sector it belongs to.
 */
#include "Game/World/SectorObject.h"

#include "Game/World/Sector.h"

SectorObject::SectorObject()
{
    SetStatus(STATUS_SKIP_CONTAINER, true);
}

SectorObject::~SectorObject()
{
    if (sector != nullptr)
        sector->RemoveSectorObject(this);
}
