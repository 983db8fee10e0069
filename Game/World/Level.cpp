// The level's loading side: construction, sorting of its elements, level of
// detail groups, the start sectors, the forced reload and teardown.

#include "Game/World/Level.h"

#include "Game/GameElements/ModelElement.h"
#include "Game/GameSettings.h"
#include "Game/Gameplay/FogProfileHandler.h"
#include "Game/PVS/PVS.h"
#include "Game/PVS/Portal.h"
#include "Game/Script/ScriptReadTally.h"
#include "Game/VisualFx/Shaders/WaterShader.h"
#include "Game/World/Sector.h"
#include "Game/World/SectorObject.h"
#include "Game/World/StartPosition.h"
#include "Game/World/World.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/FileBuffer.h"
#include "Library/File/FileSystem.h"
#include "Library/GameElements/GameEvent.h"
#include "Library/Graphics/3d/ModelAttributes.h"
#include "Library/Graphics/Lighting/ShadowManager.h"
#include "Library/Main/Cast.h"
#include "Library/Main/CastManager.h"
#include "Library/Main/GameElementContainer.h"
#include "Library/Main/LoadingScreen.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Threads/GlobalSyncPoint.h"

#include <algorithm>
#include <cfloat>

namespace
{

Cast* FindLevelCast(const char* name)
{
    return CastManager::Instance().GetCast(String(name));
}

// If the cast does not take the object, it still gets its name, so it can be identified either
// way.
void AddLevelBlockToCast(const char* castName, Object* object, const char* memberName)
{
    if (!CastManager::Instance().AddToCast(castName, object, memberName))
        object->SetName(memberName);
}


// The visibility data are booked to their own allocation group.
class LevelPvsAllocGroup
{
public:
    LevelPvsAllocGroup() { BeginAllocGroup(ALLOCGROUP_PVS); }
    ~LevelPvsAllocGroup() { EndAllocGroup(); }
    // Not copyable, since a copy would end the group a second time.
    LevelPvsAllocGroup(const LevelPvsAllocGroup&) = delete;
    LevelPvsAllocGroup& operator=(const LevelPvsAllocGroup&) = delete;
};

} // namespace

Level::Level()
{
    SetStatus(STATUS_SKIP_CONTAINER, true);
    ClearStatus(STATUS_FLAG_40, true);
    {
        // The scope covers both the creation and the loading of the visibility data; the blocks
        // made after it are booked outside the group.
        LevelPvsAllocGroup group;
        pvs = new PVS();
        // Both pointers name one object. The destructor releases it through pvsReference, once.
        pvsReference = pvs;
        const String path = FileSystem::Instance().DecodePath(PVS_FILE);
        // Without the file the sets stay empty, as the level allows; it is named all the same.
        if (!FileSystem::Instance().FileExists(path.c_str(), true))
            Warning("Level: the visibility file '%s' is missing; the sectors' visibility sets are empty\n",
                    path.c_str());
        pvs->LoadFromFile(path.c_str(), false);
    }
    startPosition = new StartPosition(this);
    AddLevelBlockToCast("LevelSettings", startPosition, "Start Position");
    // Needs pvs to exist already. The delegate makes the loader report finished loads to
    // OnLoadingFinished.
    loader = new SectorLoader(this, pvs, SectorLoadDelegate(this, &Level::OnLoadingFinished));
    fogProfileHandler = new FogProfileHandler();
    AddLevelBlockToCast("LevelSettings", fogProfileHandler, "Fog Profiles");
    // For a level named Castle this gives <CP>\Castle\Textures\.
    defaultTexturePath = String::Create("<CP>\\%s\\Textures\\", World::Instance().currentLevelName.c_str());
}

// Takes the level down in order: the sectors are unloaded and resources flushed while the loader
// and the lists still exist, then the sectors are detached, and last the owned blocks are deleted.
// Moving a delete further up could leave an earlier step using freed memory.
Level::~Level()
{
    for (Sector* sector : sectors)
        sector->Unload();
    GlobalSyncPoint::OnExit();
    ResourceManager::Instance().Flush(true);
    loader->OnShutdown();
    UnloadCollision();

    // The sectors must not call back into a level that is going away.
    for (Sector* sector : sectors)
        if (sector->level == this)
            sector->level = nullptr;
    sectors.clear();
    portals.clear();
    objectsToLoad.clear();
    if (pvsReference != nullptr)
        pvsReference->RemoveReference();
    pvsReference = nullptr;
    pvs = nullptr;

    // Removed from the cast before the delete, so the cast holds no pointer to a freed block; the
    // fog profiles below follow the same order.
    CastManager::Instance().RemoveFromCast("LevelSettings", startPosition);
    delete startPosition;
    startPosition = nullptr;
    delete loader;
    loader = nullptr;
    CastManager::Instance().RemoveFromCast("LevelSettings", fogProfileHandler);
    fogProfileHandler->Exit();
    delete fogProfileHandler;
    fogProfileHandler = nullptr;
    WaterShader::Exit();
}

// Sorts the members of the Level cast into sectors, portals and objects to load with the level. It
// may run again: the lists start empty and each sector found overwrites its own map entries.
// Without the cast the lists stay empty.
void Level::ParseChildren()
{
    sectors.clear();
    portals.clear();
    objectsToLoad.clear();
    Cast* cast = FindLevelCast("Level");
    if (cast == nullptr)
        return;
    for (unsigned i = 0; i < cast->GetMemberCount(); ++i)
    {
        Object* object = cast->GetMember(i)->object;
        if (Sector* sector = dynamic_cast<Sector*>(object))
        {
            // Cached here so that GetLodGroup can compare ids without taking the names apart
            // again.
            sectorLodId[sector] = GetLodId(sector);
            std::vector<ModelAttributes*>& models = sectorToModels[sector];
            models.clear();
            sector->level = this;
            sector->ParseChildren(models);
            sectors.push_back(sector);
        }
        else if (Portal* portal = dynamic_cast<Portal*>(object))
        {
            portals.push_back(portal);
        }
        else if (SectorObject* sectorObject = dynamic_cast<SectorObject*>(object))
        {
            // Sector objects without this setting are not kept here, and LoadData does not load
            // them.
            if (sectorObject->IsLoadWithLevel())
                objectsToLoad.push_back(sectorObject);
        }
    }
}

// ParseChildren must have run before, as it fills the list walked here.
void Level::LoadData()
{
    ShadowManager::Instance().AddReceiver(this);
    for (SectorObject* object : objectsToLoad)
        object->Load(true);
}

// A name that follows no level-of-detail pattern serves as its own id, which keeps such a sector
// apart from sectors with other names.
String Level::GetLodId(Sector* sector) const
{
    bool isLodName = false;
    String id = World::GetLodId(sector->GetName(), isLodName);
    return isLodName ? id : String(sector->GetName());
}

// Appends one item for each listed sector with the same id, the given one included if it is
// listed, together with the distance range its models cover. The list is not emptied first, so a
// caller who wants just this group passes an empty one.
void Level::GetLodGroup(Sector* sector, std::vector<LodItem>& items) const
{
    std::map<Sector*, String>::const_iterator own = sectorLodId.find(sector);
    // A sector that was not parsed has no cached id, so its id is worked out from the name.
    const String id = own != sectorLodId.end() ? own->second : GetLodId(sector);
    for (Sector* s : sectors)
    {
        std::map<Sector*, String>::const_iterator entry = sectorLodId.find(s);
        if (entry == sectorLodId.end() || entry->second != id)
            continue;
        // The range starts inside out so that the first model sets both ends.
        float minDist = FLT_MAX;
        float maxDist = -FLT_MAX;
        bool anyLod = false;
        std::map<Sector*, std::vector<ModelAttributes*>>::const_iterator models = sectorToModels.find(s);
        if (models != sectorToModels.end())
        {
            for (const ModelAttributes* model : models->second)
            {
                BaseAttributes::VisibilityFlag flag;
                float nearDist = 0.0f;
                float farDist = 0.0f;
                model->GetVisibilityData(flag, nearDist, farDist);
                if (flag != BaseAttributes::VF_VISIBLE_LOD)
                    continue;
                anyLod = true;
                minDist = std::min(minDist, nearDist);
                // A negative far distance means no limit. Models covering 0 to 50 and 30 to -1
                // give a range of 0 to FLT_MAX.
                if (farDist < 0.0f)
                    farDist = FLT_MAX;
                maxDist = std::max(maxDist, farDist);
            }
        }
        // Without a level-of-detail model the range would still be inside out and match no
        // distance, so the sector counts as visible at all distances.
        if (!anyLod)
        {
            minDist = 0.0f;
            maxDist = FLT_MAX;
        }
        items.push_back(LodItem{s, minDist, maxDist});
    }
}

void Level::DetermineSector0Lods()
{
    for (Sector* sector : sectors)
        sector->DetermineLod0Sector();
}

void Level::FinishStartLoading()
{
    SoundEngine::Instance().SetMasterVolume(1.0f, 1.0f);
    RunAccount::Instance().StartLoadingFinished();
    ScriptReadTally::Report(World::Instance().currentLevelId);
    GameElementContainer::Instance().SendEventToAllGameElements(GameEvent(GameEvent::TYPE_FINISHED_LOADING));
    // The pause is lifted just when a loading screen is up; otherwise the pause state stays as it
    // was.
    if (LoadingScreen::Instance().IsActive())
        GameSettings::Instance().SetGamePaused(false, false);
}

// Fallback for a missing start sector: queues the first sector of the list, if there is one, and
// ends the start loading without waiting for it.
void Level::StartWithoutStartSector()
{
    if (!sectors.empty())
        QueueSectorLoad(sectors.front(), nullptr, startPosition->GetPosition());
    activeSector = nullptr;
    {
        // The lock is dropped before FinishStartLoading, whose event goes to all game elements, so
        // their handlers do not run while it is held. The flag is already set when they ask for
        // it.
        ScopedLock<CriticalSection> guard(lock);
        startSectorLoadingFinished = true;
    }
    // The start loading counts as over: everything that ends it is done too.
    FinishStartLoading();
}

// Picks the first sector to load. With ignoreStartPosition set, the sector around sectorIndicator
// is tried first; if none lies there, a warning is given and the start position's named sector is
// used as in the normal case. If that fails too, StartWithoutStartSector takes over, so each path
// ends with a sector active or the loading marked as finished.
void Level::LoadStartSector(bool ignoreStartPosition)
{
    if (ignoreStartPosition)
    {
        if (Sector* sector = GetSectorFromPosition(sectorIndicator))
        {
            QueueSectorLoad(sector, nullptr, sectorIndicator);
            RunAccount::Instance().ActiveSector(sector->GetName(), "from the saved indicator");
            activeSector = sector;
            activeSectorId = pvs->GetID(sector->GetName());
            return;
        }
        Warning("Savegame contained invalid sectorIndicater (no sector found)");
    }
    const String& name = startPosition->GetStartSector();
    if (name.IsEmpty())
    {
        // Waiting for a start sector that is never named would never end.
        Error("Level has no start sector set\n");
        StartWithoutStartSector();
        return;
    }
    Sector* start = GetSector(name.c_str());
    RunAccount::Instance().StartSector(name.c_str(), start != nullptr);
    if (Sector* sector = start)
    {
        QueueSectorLoad(sector, nullptr, startPosition->GetPosition());
        RunAccount::Instance().ActiveSector(sector->GetName(), "from the start position");
        activeSector = sector;
        activeSectorId = pvs->GetID(sector->GetName());
        return;
    }
    if (!sectors.empty())
        Error("activeSector is zero - searching for sector %s\n", name.c_str());
    else
        Error("Start sector '%s' not found\n", name.c_str());
    StartWithoutStartSector();
}

// Blocks until the start sector and its models are ready. It runs the level, resource and file
// updates itself, because the caller is held here and loading would stand still without them. Time
// advances by a fixed step per turn, and there is no time limit.
void Level::WaitForStartSectorLoading()
{
    for (;;)
    {
        GlobalSyncPoint::SetSafeState(START_WAIT_STEP);
        Update(START_WAIT_STEP);
        ResourceManager::Instance().Update();
        FileBuffer::Instance().Update();
        if (!IsStartSectorLoadingFinished())
            continue;
        bool modelsReady = true;
        for (unsigned i = 0; i < ModelElement::GetModelElementCount(); ++i)
        {
            const ModelElement* element = ModelElement::GetModelElement(i);
            // Models not marked as loaded are left out, or the loop would wait for ones that
            // nobody asked for.
            if (element->isLoaded && !element->IsReady())
                modelsReady = false;
        }
        if (modelsReady)
            return;
    }
}

// Throws away the loaded sectors and models and starts the level's loading again. On the main
// thread it returns when the start sector is ready; on another thread it returns earlier, with the
// game paused.
void Level::ForcePVSReload()
{
    const bool onMainThread = IsMainThread();
    // Another thread must hold the safe state before it unloads what the main thread may be using.
    if (!onMainThread)
        GlobalSyncPoint::AcquireSafeState();
    for (Sector* sector : sectors)
        sector->Unload();
    for (unsigned i = 0; i < ModelElement::GetModelElementCount(); ++i)
        ModelElement::GetModelElement(i)->Unload(true);
    ResourceManager::Instance().Flush(false);
    loader->OnShutdown();
    FileBuffer::Instance().Clear();
    forcePVSReload = true;
    ModelElement::OnLevelLoaded();
    {
        ScopedLock<CriticalSection> guard(lock);
        preloadedSectors.clear();
        // Must be cleared before the wait below, which would otherwise see the old value and stop
        // waiting for the sector.
        startSectorLoadingFinished = false;
    }
    if (!onMainThread)
    {
        // Paused before the safe state is released, so the main thread does not go on with a
        // running game while its sectors are gone.
        GameSettings::Instance().SetGamePaused(true, true);
        GlobalSyncPoint::ReleaseSafeState();
    }
    else
    {
        WaitForStartSectorLoading();
    }
}

// The start and end distances glide to the profile's values over fadeTime, while fog mode and
// colour switch at once. A number outside 0 to count - 1 leaves the current fog unchanged.
void Level::FadeToFogProfile(int profile, float fadeTime)
{
    if (profile < 0 || profile >= fogProfileHandler->GetNumberOfProfiles())
    {
        Error("Invalid Fog Profile chosen. Maybe it has been deleted?");
        return;
    }
    const FogProfile* fog = fogProfileHandler->GetProfile(profile);
    if (fog == nullptr)
        return;
    fogModeWii = fog->fogModeWii;
    fogStartFader.FadeTo(fog->fogStartWii, fadeTime);
    fogEndFader.FadeTo(fog->fogEndWii, fadeTime);
    fogColorWii = fog->fogColorWii;
}

// LoadStartSector(true) looks for its sector at this point, so it has to move along with the start
// position. The null test covers a call after the destructor has cleared the pointer.
void Level::OnStartPositionChanged()
{
    if (startPosition != nullptr)
        sectorIndicator = startPosition->GetPosition();
}

Vector3 Level::GetLevelStartPosition() const
{
    return startPosition->GetPosition();
}

float Level::GetLevelStartRotation() const
{
    return startPosition->GetRotationY();
}

// Takes the sector out of the list without deleting it. Its map entries stay, but GetLodGroup
// walks the list and so no longer returns it. An unknown sector is ignored.
void Level::RemoveSector(Sector* sector)
{
    std::vector<Sector*>::iterator it = std::find(sectors.begin(), sectors.end(), sector);
    if (it != sectors.end())
        sectors.erase(it);
}

// A null name or one without a match gives null; among sectors of the same name the first in the
// list wins.
Sector* Level::GetSector(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (Sector* sector : sectors)
        if (sector->HasName(name))
            return sector;
    return nullptr;
}

Portal* Level::GetPortal(const String& name) const
{
    for (Portal* portal : portals)
        if (portal->HasName(name.c_str()))
            return portal;
    return nullptr;
}

bool Level::IsStartSectorLoadingFinished() const
{
    ScopedLock<CriticalSection> guard(lock);
    return startSectorLoadingFinished;
}

bool Level::IsSectorLoadPending() const
{
    ScopedLock<CriticalSection> guard(lock);
    return sectorLoadsPending != 0;
}

// Returns a copy made under the lock, so the caller can walk it while loading changes the
// original. It shows the state at the call and may be out of date afterwards. The two getters
// below work the same way.
std::vector<Sector*> Level::GetVisibleSectors() const
{
    ScopedLock<CriticalSection> guard(lock);
    return visibleSectors;
}

std::vector<Sector*> Level::GetPreloadedSectors() const
{
    ScopedLock<CriticalSection> guard(lock);
    return preloadedSectors;
}

std::multimap<Sector*, Portal*> Level::GetSectorToPortal() const
{
    ScopedLock<CriticalSection> guard(lock);
    return sectorToPortal;
}
