/*
 * Queues sector switches as scheduler tasks and carries them out when the tasks run.
 * SectorLoadTask::Execute gets sector ids from the visibility sets, looks the sectors up in the
 * level, unloads the outgoing ones and leaves loading and reporting to DoLoadSector. The texture
 * saver is a member of the loader, and tasks hold its address, so the loader must outlive every
 * task it has queued. In a switch, the saver is told of the incoming and outgoing sectors between
 * BeginSwitch and EndSwitch, all before the first unload.
 */
#include "Game/World/SectorLoader.h"

#include "Game/PVS/PVS.h"
#include "Game/World/Level.h"
#include "Game/World/Sector.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"

#include <algorithm>

SectorLoader::SectorLoader(Level* level_, PVS* pvs_, const SectorLoadDelegate& delegate_)
    : delegate(delegate_), level(level_), pvs(pvs_)
{
}

void SectorLoader::LoadSector(Sector* sector, Sector* oldSector, const Vector3& sectorIndicator)
{
    // The task copies the position and the delegate, but keeps the sectors, level and visibility
    // data as plain pointers, which must still be valid when it runs.
    ResourceManager::Instance().AddTask(
        new SectorLoadTask(sector, oldSector, sectorIndicator, level, pvs, delegate, &pvsTextureSaver));
}

void SectorLoader::Update(float)
{
    if (pvsTextureSaver.NeedsUpdateCall())
        ResourceManager::Instance().AddTask(new TextureSaverTask(&pvsTextureSaver));
}

void SectorLoader::OnShutdown()
{
    pvsTextureSaver.OnShutdown();
}

SectorLoadTask::SectorLoadTask(Sector* sectorToLoad_, Sector* sectorToUnload_,
                               const Vector3& indicatorPosition_, Level* level_, PVS* pvs_,
                               const SectorLoadDelegate& delegate_, PVSTextureSaver* pvsTextureSaver_)
    : SchedulerTask(nullptr, false, nullptr), sectorToLoad(sectorToLoad_), sectorToUnload(sectorToUnload_),
      indicatorPosition(indicatorPosition_), level(level_), pvs(pvs_), delegate(delegate_),
      pvsTextureSaver(pvsTextureSaver_)
{
}

Sector* SectorLoadTask::SectorOfId(unsigned id) const
{
    // The result can be null, so callers test it and skip such ids.
    return level->GetSector(pvs->GetNameFromId(id));
}

bool SectorLoadTask::Execute()
{
    // The level is being left: touch nothing.
    if (GlobalSyncPoint::OnExitCalled())
        return true;
    std::vector<unsigned> loadSectors;
    if (sectorToUnload != nullptr)
    {
        std::vector<unsigned> toUnload;
        // The old sector's name goes first, the new one's second. loadSectors is declared outside
        // this block because DoLoadSector needs it afterwards.
        pvs->GetDifference(sectorToUnload->GetName(), sectorToLoad->GetName(), loadSectors, toUnload);
        pvsTextureSaver->BeginSwitch();
        for (unsigned id : loadSectors)
            if (Sector* sector = SectorOfId(id))
                pvsTextureSaver->AddLoadSector(sector);
        std::vector<Sector*> unloadList;
        unloadList.reserve(toUnload.size());
        for (unsigned id : toUnload)
        {
            if (Sector* sector = SectorOfId(id))
            {
                unloadList.push_back(sector);
                pvsTextureSaver->AddUnloadSector(sector);
            }
        }
        // EndSwitch gets a safe state of its own, while the outgoing sectors are still loaded.
        GlobalSyncPoint::AcquireSafeState();
        pvsTextureSaver->EndSwitch();
        GlobalSyncPoint::ReleaseSafeState();
        // One sector at a time: the main thread may run between two unloads,
        // and no frame sees a half-unloaded sector.
        for (Sector* sector : unloadList)
        {
            GlobalSyncPoint::AcquireSafeState();
            sector->Unload();
            GlobalSyncPoint::ReleaseSafeState();
        }
    }
    else
    {
        // With no old sector there is nothing to unload or compare, so the whole preload set is
        // loaded and the texture saver is not involved.
        pvs->GetPreloadSet(sectorToLoad->GetName(), loadSectors);
    }
    DoLoadSector(sectorToLoad, indicatorPosition, true, loadSectors);
    return true;
}

void SectorLoadTask::DoLoadSector(Sector* sector, const Vector3& sectorIndicator, bool async,
                                  const std::vector<unsigned>& loadSectors)
{
    SectorLoadResult result;
    result.visibleSectors.push_back(sector);
    result.preloadedSectors.push_back(sector);
    sector->Load(async);

    const char* sectorName = sector->GetName();
    std::vector<unsigned> preloadSet;
    // The result is built from the full preload set, not from loadSectors, which after a switch
    // holds only the difference. If B and C stay loaded and only D is new, D alone is requested
    // below, but all three are reported.
    pvs->GetPreloadSet(sectorName, preloadSet);
    std::vector<const char*> portalNames;
    for (unsigned id : preloadSet)
    {
        Sector* target = SectorOfId(id);
        if (target == nullptr || target == sector)
            continue;
        result.preloadedSectors.push_back(target);
        if (!pvs->IsVisible(sectorName, id))
            continue;
        result.visibleSectors.push_back(target);
        portalNames.clear();
        pvs->GetPortals(sectorName, id, portalNames);
        for (const char* portalName : portalNames)
            result.sectorToPortal.insert(std::make_pair(target, level->GetPortal(String(portalName))));
    }

    std::vector<DistanceItem> visible;
    std::vector<DistanceItem> preloadOnly;
    visible.reserve(DISTANCE_RESERVE);
    preloadOnly.reserve(DISTANCE_RESERVE);
    for (unsigned id : loadSectors)
    {
        Sector* target = SectorOfId(id);
        if (target == nullptr)
            continue;
        // Squared distances give the same order as real ones and save the square root.
        const DistanceItem item{target->boundingBox.GetDistanceSqr(sectorIndicator), target};
        if (pvs->IsVisible(sectorName, target->GetName()))
            visible.push_back(item);
        else
            preloadOnly.push_back(item);
    }
    // Stable: equal distances keep their set order.
    std::stable_sort(visible.begin(), visible.end());
    std::stable_sort(preloadOnly.begin(), preloadOnly.end());
    // Visible sectors go first, however near the others are. With visible ones at squared
    // distances 4 and 100 and a preload-only one at 1, the order is 4, 100, 1.
    for (const DistanceItem& item : visible)
        item.sector->Load(async);
    for (const DistanceItem& item : preloadOnly)
        item.sector->Load(async);

    // The result is a local, so the receiver must copy whatever it keeps.
    if (delegate.IsBound())
        delegate.Call(result);
}

bool TextureSaverTask::Execute()
{
    pvsTextureSaver->Update();
    return true;
}
