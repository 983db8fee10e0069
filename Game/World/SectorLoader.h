#pragma once
// Switches the loaded sectors of a level on the loader thread. The level asks
// for a switch when its active sector changes; the loader wraps it in a
// SectorLoadTask for the resource manager's scheduler. The task works out
// from the visibility sets which sectors to load and which to unload, unloads
// the old ones one at a time while the main thread is parked in the global
// safe state, requests the new ones nearest first, and hands the new visible
// and preloaded sets back to the level. The loader owns the texture saver
// that keeps textures shared by outgoing and incoming sectors.

#include "Game/World/PVSTextureSaver.h"
#include "Library/Events/Delegate.h"
#include "Library/Math/Vector3.h"
#include "Library/Streaming/SchedulerTask.h"

#include <map>
#include <vector>

class Level;
class Portal;
class PVS;
class Sector;

// The outcome of a switch, copied by the level.
struct SectorLoadResult
{
    // The new active sector first, then the sectors visible from it.
    std::vector<Sector*> visibleSectors;
    // The new active sector first, then every sector of its preload set.
    std::vector<Sector*> preloadedSectors;
    // For each visible sector, the portals through which the active sector sees it.
    std::multimap<Sector*, Portal*> sectorToPortal;
};

using SectorLoadDelegate = Delegate<void, const SectorLoadResult&>;

class SectorLoader
{
public:
    SectorLoader(Level* level, PVS* pvs, const SectorLoadDelegate& delegate);
    virtual ~SectorLoader() = default;
    SectorLoader(const SectorLoader&) = delete;
    SectorLoader& operator=(const SectorLoader&) = delete;

    // Main thread: queues a switch to sector (a full load of its set when
    // oldSector is null). Returns at once.
    void LoadSector(Sector* sector, Sector* oldSector, const Vector3& sectorIndicator);
    // Main thread, once per level update: queues a texture release while
    // textures are held.
    void Update(float deltaTime);
    void OnShutdown();

    PVSTextureSaver& GetTextureSaver() { return pvsTextureSaver; }

private:
    SectorLoadDelegate delegate;
    Level* level;
    PVS* pvs;
    PVSTextureSaver pvsTextureSaver;
};

class SectorLoadTask : public SchedulerTask
{
public:
    struct DistanceItem
    {
        float distanceSqr;
        Sector* sector;
        bool operator<(const DistanceItem& other) const { return distanceSqr < other.distanceSqr; }
    };

    static constexpr unsigned DISTANCE_RESERVE = 20;

    SectorLoadTask(Sector* sectorToLoad, Sector* sectorToUnload, const Vector3& indicatorPosition,
                   Level* level, PVS* pvs, const SectorLoadDelegate& delegate,
                   PVSTextureSaver* pvsTextureSaver);

    // The switch; always done.
    bool Execute() override;
    bool IsCancelable() override { return false; }
    // The load half of the switch and the hand-over.
    void DoLoadSector(Sector* sector, const Vector3& sectorIndicator, bool async,
                      const std::vector<unsigned>& loadSectors);

private:
    Sector* SectorOfId(unsigned id) const;

    Sector* sectorToLoad;
    Sector* sectorToUnload;
    Vector3 indicatorPosition;
    Level* level;
    PVS* pvs;
    SectorLoadDelegate delegate;
    PVSTextureSaver* pvsTextureSaver;
};

// Releases the textures the saver holds, once their incoming sectors are ready.
class TextureSaverTask : public SchedulerTask
{
public:
    explicit TextureSaverTask(PVSTextureSaver* saver)
        : SchedulerTask(nullptr, false, nullptr), pvsTextureSaver(saver)
    {
    }
    bool Execute() override;
    bool IsCancelable() override { return false; }

private:
    PVSTextureSaver* pvsTextureSaver;
};
