#pragma once
// Keeps the textures that outgoing and incoming sectors share across a sector
// switch: during the switch it takes one extra reference on every texture of
// the outgoing sectors whose file the incoming sectors also need, and lets
// them go once every incoming sector has its textures. The sector loader owns
// one; its work runs on the loader thread, except the question whether a
// release is due.

#include "Library/Threads/CriticalSection.h"

#include <cstddef>
#include <vector>

class Sector;
class Texture;

class PVSTextureSaver
{
public:
    PVSTextureSaver() = default;
    virtual ~PVSTextureSaver();
    PVSTextureSaver(const PVSTextureSaver&) = delete;
    PVSTextureSaver& operator=(const PVSTextureSaver&) = delete;

    void BeginSwitch() { isInBeginEnd = true; }
    void AddLoadSector(Sector* sector) { sectorsToLoad.push_back(sector); }
    void AddUnloadSector(Sector* sector) { sectorsToUnload.push_back(sector); }
    // Inside the global safe state: holds the shared textures.
    void EndSwitch();
    // Main thread: textures are held, so a release task is due.
    bool NeedsUpdateCall() const;
    // Loader thread: releases the held textures once every incoming sector
    // has its textures.
    void Update();
    // Releases every held texture at once and forgets the incoming sectors.
    void OnShutdown();

    // Host additions (tests).
    bool IsInBeginEnd() const { return isInBeginEnd; }
    size_t GetLoadSectorCount() const { return sectorsToLoad.size(); }

private:
    bool isInBeginEnd = false;
    std::vector<Sector*> sectorsToLoad;
    std::vector<Sector*> sectorsToUnload;
    std::vector<Texture*> referencedTextures;
    mutable CriticalSection lock;
};
