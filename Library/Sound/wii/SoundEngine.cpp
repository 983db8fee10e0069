/*
 * Runs the FMOD event system for the game: it starts and stops it, loads the sound project, hands
 * out events and streams, and returns their memory. Update drives it all each frame: it restarts
 * the engine if it is down, updates FMOD, then events, streams, queued frees and volumes. Managed
 * events belong to their callers and survive a shutdown and restart; unmanaged ones belong to the
 * engine and are deleted once they stop playing. FMOD events and groups are not freed on the spot
 * but queued, since their data may still be loading. Disc errors are waited out and the call
 * repeated.
 */
#include "Library/Sound/SoundEngine.h"

#include "Console/Kits/Sound/SoundKit.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/Cheats.h"
#include "Library/Debug/Debug.h"
#include "Library/Debug/RunAccount.h"
#include "Library/File/FileSystem.h"
#include "Library/File/wii/StdFile.h"
#include "Library/Input/wii/WiiInput.h"
#include "Library/Main/Serializer.h"
#include "Library/Platform/Platform.h"
#include "Library/Sound/SoundCategory.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Sound/SoundGroup.h"
#include "Library/Sound/SoundHandle.h"
#include "Library/Sound/SoundProject.h"
#include "Library/Sound/wii/SoundPlatform.h"
#include "Library/Threads/Thread.h"

#include <algorithm>

namespace
{

// While this cheat is on, Update shuts a running engine down and does not restart it; once it is
// off, the next Update brings the engine back.
constexpr int CHEAT_SOUND_OFF = 120;
constexpr int CHEAT_SPEAKER_INFO = 109;
constexpr int CHEAT_NO_WII_REMOTE_ROUTING = 153;
constexpr int MAX_CHANNELS = 256;
constexpr int FILE_BLOCK_ALIGN = 0x10000;
constexpr unsigned STREAM_BUFFER_SIZE = 0x4000;
constexpr float DVD_ERROR_SLEEP_MS = 100.0f;
constexpr unsigned EJECTED_LOOKUP_SLEEP_US = 500;

// The engine's own events and streams: those still playing are updated, the
// others released and dropped.
template <class T, class Release> void UpdateOwned(std::vector<T*>& items, float dt, Release release)
{
    // The index moves on only when an item stays. After an erase the next item sits at the same
    // index, so advancing there would skip it for this frame.
    for (size_t i = 0; i < items.size();)
    {
        if (items[i]->IsPlaying())
        {
            items[i]->Update(dt);
            ++i;
            continue;
        }
        // The release callback takes the slot by reference and nulls it, so it must run before the
        // erase, while the slot still exists.
        release(items[i]);
        items.erase(items.begin() + static_cast<long>(i));
    }
}

} // namespace

SoundEngine::SoundEngine()
{
    SetName("SoundEngine");
    for (Fader& fader : categoryVolumes)
        fader.SetFade(1.0f);
    soundEventsToFree.reserve(512);
    soundGroupsToFree.reserve(128);
    wiiRemoteEvent.reserve(64);
    loadedSoundGroups.reserve(32);
    // Room for every preset's name: a later reverb never gives the block up.
    currentReverb.Reserve(REVERB_NAME_CAPACITY);
    currentReverb = "none";
}

SoundEngine::~SoundEngine()
{
    Exit(true);
    FreeMemoryBlockForFmod();
}

// Puts volumes, listener, logs and flags back to their starting values. Projects, events and the
// FMOD system are left as they are; taking those down is the work of Exit.
void SoundEngine::ResetState()
{
    area = AREA_BOTH;
    listenerPosition = listenerOrientation = listenerVelocity = Vector3::ZERO;
    currentReverb = "none";
    currentReverbAmount = 0.0f;
    backupLoadedProjects.clear();
    for (Fader& fader : categoryVolumes)
        fader.SetFade(1.0f);
    for (Fader* fader : {&musicUserVolume, &sfxUserVolume, &masterVolume, &gameSoundFactor,
                         &voMasterVolumeFactor, &loadingScreenFactor, &duckAmbienceMusicVolumeFactor})
        fader->SetFade(1.0f);
    debugMasterVolumeFactor = 1.0f;
    allUsedEventNames.clear();
    soundLogLines.clear();
    outOfMemoryHappened = outOfMemHappenedThisLevel = false;
    maxMemSinceLastLevelExit = 0;
    allPaused = disableUntilUpdate = false;
    stayAmbienceMusicDuckedTimer = -1.0f;
    wiiRemoteSpearkerOn = false;
    wiiRemoteEvent.clear();
    wiiRemoteSpeakerTimeout = wiiRemoteSpeakerHoldOpenTime = 0.0f;
    logAudio = false;
}

// ---- Lifecycle ----------------------------------------------------------------

void SoundEngine::AllocMemoryBlockForFmod()
{
    // Has to run before Init, which hands this block to FMOD. A second call keeps the existing
    // block, so the address FMOD works in does not change.
    memoryBlockSize = MEMORY_BLOCK_SIZE;
    if (memoryBlock)
        return;
    // The heap hint and the allocation group apply to whatever is allocated between begin and end,
    // so both are closed again right after this one allocation.
    PushHint(HEAPHINT_MEM2);
    BeginAllocGroup(ALLOCGROUP_SOUND);
    memoryBlock = new unsigned char[memoryBlockSize];
    EndAllocGroup();
    PopHint();
}

// Only valid once the event system is released, because FMOD's own objects live in this block; the
// destructor therefore calls Exit first.
void SoundEngine::FreeMemoryBlockForFmod()
{
    delete[] memoryBlock;
    memoryBlock = nullptr;
}

// Both parameters are ignored. On failure isInitalised stays false and eventSystem is null, which
// is the state that makes the next Update try again through RestartEngine.
void SoundEngine::Init(bool, unsigned)
{
    if (isInitalised)
        return;
    memoryBlockSize = MEMORY_BLOCK_SIZE;
    usingMemoryBlock = true;
    // FMOD accepts a memory pool only before its first object is created, so this comes ahead of
    // FMOD_EventSystem_Create.
    FMOD_Memory_Initialize(memoryBlock, static_cast<int>(memoryBlockSize), nullptr, nullptr, nullptr);
    FMOD_Debug_SetLevel(0);
    FMOD_RESULT result = FMOD_EventSystem_Create(&eventSystem);
    if (result != FMOD_OK)
    {
        FmodErrorCheck(result);
        eventSystem = nullptr;
        return;
    }
    System* system = nullptr;
    eventSystem->getSystemObject(&system);
    // Null callbacks keep FMOD's own file access; only the block alignment is changed, to 0x10000
    // = 65536 bytes. This and the stream buffer size are set before init so that they hold from
    // the first file opened.
    system->setFileSystem(nullptr, nullptr, nullptr, nullptr, FILE_BLOCK_ALIGN);
    system->setStreamBufferSize(STREAM_BUFFER_SIZE, FMOD_TIMEUNIT_RAWBYTES);
    FMOD_WII_EXTRADRIVERDATA driver = {{1, 0, 0}};
    result = eventSystem->init(MAX_CHANNELS, FMOD_INIT_NORMAL, &driver, FMOD_EVENT_INIT_NORMAL);
    SoundPlatform::SetCompressor(false);
    if (result != FMOD_OK)
    {
        FmodErrorCheck(result);
        // Released, so that the next Update can start over.
        eventSystem->release();
        eventSystem = nullptr;
        return;
    }
    eventSystem->setMediaPath(MEDIA_PATH);
    system->set3DRolloffCallback(SoundEvent::Rectangular_Roloff);
    // Set only after every step that can fail: nearly all other methods take this flag as proof
    // that eventSystem can be used.
    isInitalised = true;
    const CommonSettings& settings = CommonSettings::Instance();
    logAudio = settings.logSoundEvents || settings.autoWalk;
    outOfMemoryHappened = false;
}

// ReleaseEventUnmanaged deletes each event and nulls its slot but leaves the slot in the list,
// hence the clear afterwards.
void SoundEngine::ReleaseAllUnmanaged()
{
    for (SoundEvent*& event : unmanagedEvents)
        ReleaseEventUnmanaged(event);
    unmanagedEvents.clear();
    wiiRemoteEvent.clear();
}

// Takes everything down in order of dependence: events and stream handles first, then categories
// and projects, and the event system last, since the others hold pointers into it. With clear
// false the managed events stay registered, so that RestartEngine can revive them.
void SoundEngine::Exit(bool clear)
{
    // Runs even when the engine is down, so that level timers and queues are reset in that case
    // too. It must come before the projects are deleted, because it frees queued event data
    // through their groups.
    OnLevelExit();
    if (!isInitalised)
        return;
    allUsedEventNames.clear();
    ClearAllPreloadedEvents();
    if (clear)
    {
        // The events stay with their owners, but none keeps a handle into the
        // kit that goes now (a later instance could sit at the same place).
        for (auto it = managedEvents.Begin(); it != managedEvents.End(); ++it)
            it.GetKey()->Shutdown();
        managedEvents.Clear();
    }
    ReleaseAllUnmanaged();
    for (SoundHandle*& handle : unmanagedDirectSounds)
        ReleaseSoundHandle(handle);
    unmanagedDirectSounds.clear();
    for (SoundCategory* category : soundCategories)
        delete category;
    soundCategories.clear();
    loadedSoundGroups.clear();
    for (SoundProject* project : loadedProjects)
        delete project;
    loadedProjects.clear();
    soundEventsToFree.clear();
    soundGroupsToFree.clear();
    loadedSounds.clear(); // the kit drops its sounds with the event system
    eventSystem->release();
    eventSystem = nullptr;
    isInitalised = false;
    allEventNames.clear();
    soundEventComboboxString = "";
    duckAmbienceMusicVolumeFactor.SetFade(1.0f);
}

// Stops the engine in a way that can be undone. Managed events are shut down but stay listed, and
// the project paths are noted for RestartEngine; unmanaged events are deleted by Exit and do not
// come back.
void SoundEngine::ShutdownEngine()
{
    if (!isInitalised)
        return;
    for (auto it = managedEvents.Begin(); it != managedEvents.End(); ++it)
        it.GetKey()->Shutdown();
    for (SoundEvent* event : unmanagedEvents)
        event->Shutdown();
    // The paths have to be copied before Exit, which deletes the projects.
    for (SoundProject* project : loadedProjects)
        backupLoadedProjects.push_back(project->GetPath());
    Exit(false);
}

// Counterpart of ShutdownEngine, and also the way Update starts the engine. If Init fails, the
// backup paths are kept for the next attempt.
void SoundEngine::RestartEngine()
{
    if (isInitalised)
        return;
    Init(false, 0);
    if (!isInitalised)
        return;
    // Projects come before events, because an event can only be looked up once its project is
    // loaded.
    for (const String& path : backupLoadedProjects)
        AddSoundProject(path.c_str(), false);
    backupLoadedProjects.clear();
    for (auto it = managedEvents.Begin(); it != managedEvents.End(); ++it)
        it.GetKey()->Restart();
    // ShutdownEngine leaves this list empty, but HandEventControlToSoundEngine can add events
    // while the engine is down, and those are restarted here.
    for (SoundEvent* event : unmanagedEvents)
        event->Restart();
}

// The order matters: clearing the preloaded events only queues them, and the forced updates after
// it do the freeing.
void SoundEngine::OnLevelExit()
{
    ReleaseAllUnmanaged();
    ClearAllPreloadedEvents();
    UpdateToFreeSoundEvents(0.0f, true);
    UpdateToFreeSoundGroups(0.0f, true);
    duckAmbienceMusicVolumeFactor.SetFade(1.0f);
    stayAmbienceMusicDuckedTimer = -1.0f;
    // Whatever could not be freed is dropped here. When the engine is down the two updates above
    // return at once, and this clear is what empties the queues.
    soundEventsToFree.clear();
    soundGroupsToFree.clear();
    if (outOfMemHappenedThisLevel)
        Warning("OUT OF SOUNDMEM HAPPENED THIS LEVEL!!!\n");
    outOfMemHappenedThisLevel = false;
    maxMemSinceLastLevelExit = 0;
    wiiRemoteSpeakerTimeout = 0.0f;
}

void SoundEngine::Render()
{
}

// Ducking advances even while sound is paused or the engine is down. FMOD itself is still updated
// during a pause; events, queued frees and the other faders are not.
void SoundEngine::Update(float dt)
{
    if (disableUntilUpdate)
    {
        disableUntilUpdate = false;
        if (!allPaused)
            PauseAll(false);
    }
    duckAmbienceMusicVolumeFactor.Update(dt);
    // A value above zero counts down. The step that reaches zero or less starts the fade back to
    // 1, and later frames skip this block, so the fade starts once. With 0.02 left and dt 0.03 the
    // timer becomes -0.01 and the fade begins.
    if (stayAmbienceMusicDuckedTimer > 0.0f)
    {
        stayAmbienceMusicDuckedTimer -= dt;
        if (stayAmbienceMusicDuckedTimer <= 0.0f)
            duckAmbienceMusicVolumeFactor.FadeTo(1.0f, 1.0f);
    }
    Cheats& cheats = Cheats::Instance();
    if (!isInitalised && !cheats.CheckCheat(CHEAT_SOUND_OFF))
        RestartEngine();
    if (!isInitalised)
        return;

    eventSystem->update();
    if (allPaused)
        return;

    UpdateOwned(unmanagedEvents, dt, [this](SoundEvent*& event) { ReleaseEventUnmanaged(event); });
    for (SoundProject* project : loadedProjects)
        project->Update(dt);
    // Managed events are only updated here. One that has finished stays until its owner calls
    // ReleaseEvent or hands it over.
    for (auto it = managedEvents.Begin(); it != managedEvents.End(); ++it)
        it.GetKey()->Update(dt);
    UpdateOwned(unmanagedDirectSounds, dt, [this](SoundHandle*& handle) { ReleaseSoundHandle(handle); });

    // Done after the event loops, so no loop has its list emptied under it. The two calls that
    // follow check isInitalised themselves and return when the engine has just gone down.
    if (cheats.CheckCheat(CHEAT_SOUND_OFF) && isInitalised)
        ShutdownEngine();
    UpdateToFreeSoundEvents(dt, false);
    UpdateToFreeSoundGroups(dt, false);

    for (Fader& fader : categoryVolumes)
        fader.Update(dt);
    for (Fader* fader : {&sfxUserVolume, &musicUserVolume, &masterVolume, &voMasterVolumeFactor,
                         &loadingScreenFactor, &gameSoundFactor})
        fader->Update(dt);
    // Comes after the faders have moved, so the volumes applied are those of this frame.
    ApplyAllStoredVolumes();

    int current = 0;
    int peak = 0;
    FMOD_Memory_GetStats(&current, &peak);
    // Built from the current use sampled on each update, since this maximum starts again at zero
    // on every level exit. FMOD's own peak is read but not used for it.
    maxMemSinceLastLevelExit = std::max(maxMemSinceLastLevelExit, current);

    UpdateWiiRemoteSpeaker(dt);
    if (cheats.CheckCheat(CHEAT_SPEAKER_INFO))
    {
        OnScreenMessage(wiiRemoteSpearkerOn ? "Wii remote speaker flag ON\n"
                                            : "Wii remote speaker flag OFF\n");
        OnScreenMessage(WiiInput::Instance().IsSpeakerEnabled(0) ? "Wii remote speaker enabled\n"
                                                                 : "Wii remote speaker disabled\n");
    }
}

void SoundEngine::Serialize(Serializer* serializer, const char* name)
{
    serializer->Section("SoundEngine", name);
    serializer->SectionEnd();
}

// Saves which sound groups are loaded and how many times, and on reading brings the loaded set in
// line with that list. Keys are numbered from 0, such as SoundGroups0 with loadedXTimes0.
void SoundEngine::SerializeSaveData(Serializer* serializer, const char* name)
{
    // Earlier builds wrote both sections with type and name the other way round.
    serializer->SectionOrEarlier("SoundEngine", name, name, "SoundEngine");
    serializer->SectionOrEarlier("Loaded soundgroups", "Unknown", "Unknown", "Loaded soundgroups");
    if (serializer->IsWriting())
    {
        int count = static_cast<int>(loadedSoundGroups.size());
        serializer->Update("numSoundGroups", &count);
        for (int i = 0; i < count; ++i)
        {
            SoundGroup* group = loadedSoundGroups[static_cast<size_t>(i)];
            String path;
            for (SoundProject* project : loadedProjects)
                if (project->GetProjectName() == group->GetParentProjectName())
                    path = project->GetCompletePathForGroup(group);
            int times = group->eventDataLoadedCount;
            serializer->Update(String::Create("SoundGroups%d", i).c_str(), path);
            serializer->Update(String::Create("loadedXTimes%d", i).c_str(), &times);
        }
    }
    else
    {
        // Playing and preloaded events go first, so that they do not hold on to data of groups
        // about to be unloaded.
        ClearUnmanagedSoundEvents(false);
        ClearAllPreloadedEvents();
        int count = 0;
        serializer->Update("numSoundGroups", &count);
        // A negative count is treated as an empty list, so every group loaded now is set to zero
        // below.
        if (count < 0)
        {
            Error("SoundEngine: %d loaded sound groups read; none taken\n", count);
            count = 0;
        }
        std::vector<std::pair<SoundGroup*, int>> listed;
        for (int i = 0; i < count; ++i)
        {
            String path;
            int times = 0;
            serializer->Update(String::Create("SoundGroups%d", i).c_str(), path);
            serializer->Update(String::Create("loadedXTimes%d", i).c_str(), &times);
            // Both values of an entry are read before the lookup, so skipping an unknown group
            // leaves the reading position right for the next one.
            SoundGroup* group = GetSoundGroup(path.c_str());
            if (!group)
            {
                Error("tried loading soundgroup %s, not found!!!\n", path.c_str());
                continue;
            }
            listed.emplace_back(group, times);
        }
        // The loop runs over a copy, because a group going to zero may be taken out of
        // loadedSoundGroups while the loop is still running.
        const std::vector<SoundGroup*> loaded = loadedSoundGroups;
        for (SoundGroup* group : loaded)
        {
            const bool kept =
                std::any_of(listed.begin(), listed.end(),
                            [group](const std::pair<SoundGroup*, int>& g) { return g.first == group; });
            if (!kept)
                group->SetXTimesLoaded(0);
        }
        // Forced, so that memory of dropped groups is back before new ones load. Groups on both
        // lists are not unloaded in between. With A and B loaded and B twice, C once in the save:
        // A goes to 0, the queues are flushed, then B is set to 2 and C to 1.
        UpdateToFreeSoundEvents(0.0f, true);
        UpdateToFreeSoundGroups(0.0f, true);
        for (const auto& [group, times] : listed)
            group->SetXTimesLoaded(times);
    }
    serializer->SectionEnd();
    serializer->SectionEnd();
    // A saved game may be loaded in the middle of a ducked passage; without this reset the volumes
    // would stay lowered with no timer left to raise them.
    if (serializer->IsReading())
    {
        voMasterVolumeFactor.SetFade(1.0f);
        duckAmbienceMusicVolumeFactor.SetFade(1.0f);
        stayAmbienceMusicDuckedTimer = -1.0f;
        wiiRemoteSpeakerTimeout = 0.0f;
    }
}

// ---- Projects and groups ------------------------------------------------------

bool SoundEngine::AddSoundProject(const char* path, bool load)
{
    if (!isInitalised || !path)
        return false;
    // Any loaded project counts as success, whatever path was asked for. To change projects,
    // unload the old one first.
    if (!loadedProjects.empty())
        return true; // one project at a time
    const String file = String::Create("/wii/Sfx/projects/%s", path);
    // A missing file is reported once and loading is still tried; the result of the load decides.
    if (!missingReported && !FileSystem::Instance().FileExists(file.c_str(), false))
    {
        Warning("SoundEngine: the sound project '%s' is missing\n", file.c_str());
        missingReported = true;
    }
    const String decoded = FileSystem::Instance().DecodePath(path);
    EventProject* project = nullptr;
    FMOD_RESULT result;
    // Repeats for as long as the disc is out. IsDvdError sleeps between attempts, so this blocks
    // the caller until the disc can be read or another result comes back.
    do
        result = eventSystem->load(decoded.c_str(), nullptr, &project);
    while (IsDvdError(result));
    if (result != FMOD_OK)
    {
        Error("Error - AddSoundProject: %s, %s\n", FMOD_ErrorString(result), path);
        return false;
    }
    loadedProjects.push_back(new SoundProject(project, decoded));
    if (load)
        loadedProjects.back()->LoadProjectIntoMemory();
    soundEventComboboxString = "";
    return true;
}

// Finds the project by looking for its name anywhere in the decoded path, and returns false if
// none matches.
bool SoundEngine::UnloadSoundProject(const char* path)
{
    if (!isInitalised || !path)
        return false;
    const String decoded = FileSystem::Instance().DecodePath(path);
    for (size_t i = 0; i < loadedProjects.size(); ++i)
    {
        SoundProject* project = loadedProjects[i];
        if (decoded.FindReverse(project->GetProjectName().c_str()) < 0)
            continue;
        // Its groups go with it: none may stay listed as loaded.
        const String& projectName = project->GetProjectName();
        // Must happen before the project is deleted: the test calls into the groups, and
        // projectName is a reference into the project.
        loadedSoundGroups.erase(std::remove_if(loadedSoundGroups.begin(), loadedSoundGroups.end(),
                                               [&projectName](SoundGroup* group)
                                               { return group->GetParentProjectName() == projectName; }),
                                loadedSoundGroups.end());
        delete project;
        loadedProjects.erase(loadedProjects.begin() + static_cast<long>(i));
        // Entries still queued may point into the project just deleted, and the next update would
        // call FMOD with them.
        soundEventsToFree.clear();
        soundGroupsToFree.clear();
        return true;
    }
    return false;
}

SoundGroup* SoundEngine::GetSoundGroup(const char* path)
{
    for (SoundProject* project : loadedProjects)
        if (SoundGroup* group = project->GetGroupFromPath(path))
            return group;
    return nullptr;
}

void SoundEngine::GetAllSoundGroups(std::vector<String>& out, int maxDepth, const char*)
{
    for (SoundProject* project : loadedProjects)
        project->CollectAllGroups(out, maxDepth);
}

// Appends to out without clearing it. The full list is collected on the first call and reused
// until Exit empties it; a null prefix matches every name.
void SoundEngine::GetAllEventNames(std::vector<String>& out, const char* prefix)
{
    if (allEventNames.empty())
        for (SoundProject* project : loadedProjects)
            project->CollectAllEventsFromSubGroup(nullptr, allEventNames);
    for (const String& name : allEventNames)
        if (!prefix || name.StartsWith(prefix))
            out.push_back(name);
}

// Keeps each group in the list at most once, since RemoveLoadedSoundGroup erases a single entry.
void SoundEngine::AddLoadedSoundGroup(SoundGroup* group)
{
    if (std::find(loadedSoundGroups.begin(), loadedSoundGroups.end(), group) != loadedSoundGroups.end())
    {
        Error("Group already added to loaded soundgroups: %s\n", group->GetName().c_str());
        return;
    }
    loadedSoundGroups.push_back(group);
}

void SoundEngine::RemoveLoadedSoundGroup(SoundGroup* group)
{
    const auto found = std::find(loadedSoundGroups.begin(), loadedSoundGroups.end(), group);
    if (found == loadedSoundGroups.end())
    {
        Error("Group should be free'd but was not loaded?: %s\n", group->GetName().c_str());
        return;
    }
    loadedSoundGroups.erase(found);
}

// ---- Events --------------------------------------------------------------------

SoundEvent* SoundEngine::CreateEvent(const char* path, bool forceAlwaysReal)
{
    // The returned event belongs to the caller, who gives it back with ReleaseEvent or
    // HandEventControlToSoundEngine. It is not started here. Null comes back for an empty path, an
    // unknown event or a stopped engine.
    if (!isInitalised || !path || !*path)
        return nullptr;
    // Info only: this finds the event's description and creates no playing instance.
    Event* info = CreateFmodEvent(path, true);
    if (!info)
    {
        Error("SoundEngine::CreateEvent - Event could not be created!\n");
        // The next missing event is found at once by its name.
        Error("SoundEngine::CreateEvent - the event: %s\n", path);
        return nullptr;
    }
    SoundEvent* event = new SoundEvent(info, false, forceAlwaysReal);
    // The system ID is stored beside the event, so IsSystemIDPlaying can compare numbers without
    // asking FMOD.
    managedEvents.Add(event, GetEventUniqueIdFromEventName(path));
    LogAudioEventToPlay(path);
    return event;
}

SoundEvent* SoundEngine::CreateEvent(int id, bool forceAlwaysReal)
{
    if (id < 0 || !isInitalised)
        return nullptr;
    Event* info = CreateFmodEventBySystemID(id, true);
    if (!info)
        return nullptr;
    SoundEvent* event = new SoundEvent(info, false, forceAlwaysReal);
    managedEvents.Add(event, id);
    LogAudioEventToPlay(id);
    return event;
}

// Plays and forgets: the engine owns the event and Update deletes it once it no longer plays. An
// unknown event is passed over silently.
void SoundEngine::PlayEvent(const char* path, const Vector3& position)
{
    if (!isInitalised || !path || !*path)
        return;
    Event* info = CreateFmodEvent(path, true);
    if (!info)
        return;
    SoundEvent* event = new SoundEvent(info, true, true);
    // Set before Play, so the sound does not start at a default position.
    event->SetPosition(position);
    unmanagedEvents.push_back(event);
    event->Play();
}

void SoundEngine::PlayEvent(int id, const Vector3& position)
{
    if (!isInitalised || id < 0)
        return;
    Event* info = CreateFmodEventBySystemID(id, true);
    if (!info)
        return;
    SoundEvent* event = new SoundEvent(info, true, true);
    event->SetPosition(position);
    unmanagedEvents.push_back(event);
    event->Play();
}

// Also when the engine is not running: the event is the caller's to give
// back, and keeping it would lose it.
void SoundEngine::ReleaseEvent(SoundEvent*& event)
{
    if (!event)
        return;
    // Taken out before the delete; otherwise the next Update would call into a deleted event.
    managedEvents.Remove(event);
    delete event;
    event = nullptr;
}

// Does not remove the entry from unmanagedEvents. The caller has to erase it or clear the list, or
// a null pointer stays behind for the next loop.
void SoundEngine::ReleaseEventUnmanaged(SoundEvent*& event)
{
    if (!event)
        return;
    // With the engine down there is no FMOD instance left to stop.
    if (isInitalised)
        event->Stop(true);
    delete event;
    event = nullptr;
}

// Moves ownership without stopping the sound. The caller's pointer is nulled, and the event plays
// on until Update finds it finished and deletes it.
void SoundEngine::HandEventControlToSoundEngine(SoundEvent*& event)
{
    if (!event)
        return;
    managedEvents.Remove(event);
    unmanagedEvents.push_back(event);
    event = nullptr;
}

void SoundEngine::ClearUnmanagedSoundEvents(bool)
{
    ReleaseAllUnmanaged();
}

// Returns -1 for an empty path, an unknown event or a failed query. The ID overloads reject
// negative values, so the result can be passed on unchecked.
int SoundEngine::GetEventUniqueIdFromEventName(const char* path)
{
    if (!path || !*path)
        return -1;
    Event* info = CreateFmodEvent(path, true);
    if (!info)
        return -1;
    FMOD_EVENT_INFO eventInfo = {};
    if (info->getInfo(nullptr, nullptr, &eventInfo) != FMOD_OK)
        return -1;
    return static_cast<int>(eventInfo.systemid);
}

String SoundEngine::GetEventNameFromUniqueId(int id)
{
    Event* info = CreateFmodEventBySystemID(id, true);
    char* name = nullptr;
    if (!info || info->getInfo(nullptr, &name, nullptr) != FMOD_OK || !name)
        return String("");
    return String(name);
}

String SoundEngine::GetEventPathFromUniqueId(int id)
{
    Event* info = CreateFmodEventBySystemID(id, true);
    return info ? SoundProject::GetCompletePathForEvent(info) : String("");
}

// True as soon as an event object with this ID exists. It does not ask whether the event is
// audible: a managed event that was created but never started counts too.
bool SoundEngine::IsSystemIDPlaying(int id)
{
    for (SoundEvent* event : unmanagedEvents)
        if (event->systemID == id)
            return true;
    for (auto it = managedEvents.Begin(); it != managedEvents.End(); ++it)
        if (it.GetValue() == id)
            return true;
    return false;
}

// Prepares an event so that it can start later without waiting for its data. Returns false if it
// is already preloaded, if an event object with this ID exists, or if it cannot be created.
bool SoundEngine::PreloadFmodEventBySystemID(int id)
{
    // This check has to come before the creation below, which would otherwise take the waiting
    // instance out of the list and hand it back as new.
    for (const auto& entry : preloadedSoundEvents)
        if (entry.first == id)
            return false;
    if (IsSystemIDPlaying(id))
        return false;
    Event* instance = CreateFmodEventBySystemID(id, false);
    if (!instance)
        return false;
    // Starting makes FMOD load the data, and pausing at once keeps it from being heard. Whoever
    // receives this instance later gets it started and paused.
    instance->start();
    instance->setPaused(true);
    preloadedSoundEvents.emplace_back(id, instance);
    ReportPreload("preloaded", id);
    return true;
}

void SoundEngine::ReportPreload(const char* what, int id)
{
    RunAccount& account = RunAccount::Instance();
    if (account.IsEnabled())
        account.Sound(String::Create("sound event %s %s", GetEventNameFromUniqueId(id).c_str(), what).c_str());
}

// Hands the instance over and forgets it; from then on the receiver has to stop or free it.
Event* SoundEngine::GetPreloadedEvent(int id)
{
    for (size_t i = 0; i < preloadedSoundEvents.size(); ++i)
        if (preloadedSoundEvents[i].first == id)
        {
            Event* instance = preloadedSoundEvents[i].second;
            preloadedSoundEvents.erase(preloadedSoundEvents.begin() + static_cast<long>(i));
            return instance;
        }
    return nullptr;
}

bool SoundEngine::CancelPreloadedEventBySystemID(int id)
{
    for (size_t i = 0; i < preloadedSoundEvents.size(); ++i)
        if (preloadedSoundEvents[i].first == id)
        {
            AddFmodSoundToFree(preloadedSoundEvents[i].second);
            preloadedSoundEvents.erase(preloadedSoundEvents.begin() + static_cast<long>(i));
            ReportPreload("preload cancelled", id);
            return true;
        }
    return false;
}

// Only queues the instances; their data is freed by UpdateToFreeSoundEvents.
void SoundEngine::ClearAllPreloadedEvents()
{
    for (auto& entry : preloadedSoundEvents)
        AddFmodSoundToFree(entry.second);
    preloadedSoundEvents.clear();
}

// Takes an instance off the main speakers if its event has the property wiiRemote set to 1 and the
// remote can play it. Events without that property fail the query and stay as they are.
void SoundEngine::RouteToWiiRemote(Event* instance, const char*, int)
{
    if (Cheats::Instance().CheckCheat(CHEAT_NO_WII_REMOTE_ROUTING))
        return;
    int onRemote = 0;
    if (instance->getProperty("wiiRemote", &onRemote) != FMOD_OK || onRemote != 1 ||
        !CanPlayEventsOnWiiRemote())
        return;
    int off = 0;
    // The last argument limits the change to this instance, so other instances of the same event
    // keep their speakers.
    instance->setPropertyByIndex(FMOD_EVENTPROPERTY_WII_MAINSPEAKER, &off, true);
    FMOD_EVENT_INFO info = {};
    Event* infoHandle = nullptr;
    // The list gets an info handle and not the instance, together with the time the remote's
    // speaker is to be held for it.
    if (instance->getInfo(nullptr, nullptr, &info) == FMOD_OK &&
        eventSystem->getEventBySystemID(info.systemid, FMOD_EVENT_INFOONLY, &infoHandle) == FMOD_OK)
        wiiRemoteEvent.emplace_back(infoHandle, WII_REMOTE_HOLD_TIME);
}

// With infoOnly the result is a description for queries. Without it a real instance is made,
// loading in the background, so it may not be ready when this returns.
Event* SoundEngine::CreateFmodEvent(const char* path, bool infoOnly)
{
    if (!isInitalised || !path)
        return nullptr;
    Event* event = nullptr;
    FMOD_RESULT result;
    if (infoOnly)
        result = eventSystem->getEvent(path, FMOD_EVENT_INFOONLY, &event);
    else
    {
        do
            result = eventSystem->getEvent(path, FMOD_EVENT_NONBLOCKING, &event);
        while (IsDvdError(result));
    }
    if (result != FMOD_OK || !event)
        return nullptr;
    if (!infoOnly)
        RouteToWiiRemote(event, path, -1);
    return event;
}

// Like CreateFmodEvent but by ID, and a real instance is taken from the preloaded list when one
// waits there. When the engine is down or the ID is negative, resultOut is not written.
Event* SoundEngine::CreateFmodEventBySystemID(int id, bool infoOnly, FMOD_RESULT* resultOut, bool)
{
    if (!isInitalised || id < 0)
        return nullptr;
    Event* event = nullptr;
    FMOD_RESULT result;
    if (infoOnly)
    {
        for (;;)
        {
            result = eventSystem->getEventBySystemID(static_cast<unsigned>(id), FMOD_EVENT_INFOONLY, &event);
            FMOD_EVENT_STATE state = 0;
            // The lookup can succeed while the event itself reports an ejected disc. Its data is
            // then freed and pending reads cancelled before the next attempt, so that the load
            // starts afresh and does not keep the failed state.
            if (result != FMOD_OK || event->getState(&state) != FMOD_ERR_FILE_DISKEJECTED)
                break;
            EventGroup* group = nullptr;
            if (event->getParentGroup(&group) == FMOD_OK && group)
                group->freeEventData(event, true);
            SoundPlatform::CancelDiscReads();
            SoundPlatform::SleepMicroseconds(EJECTED_LOOKUP_SLEEP_US);
            IsDvdError(FMOD_ERR_FILE_DISKEJECTED);
        }
    }
    else
    {
        event = GetPreloadedEvent(id);
        result = event ? FMOD_OK
                       : eventSystem->getEventBySystemID(static_cast<unsigned>(id), FMOD_EVENT_NONBLOCKING,
                                                         &event);
        if (result != FMOD_OK)
        {
            // This calls back into the same method, but with infoOnly true, which does not reach
            // this branch, so the recursion ends after one step.
            const String name = GetEventNameFromUniqueId(id);
            const String message = String::Create("Error-CreateFmodevent: %s, name: %s (%d)\n",
                                                  FMOD_ErrorString(result), name.c_str(), id);
            Debug::Instance().AddSoundDebugMessage(message.c_str());
            Error("%s", message.c_str());
            Error("Error-CreateFmodevent: %s, name: %s\n", FMOD_ErrorString(result), name.c_str());
            FmodErrorCheck(result);
        }
        else
            RouteToWiiRemote(event, nullptr, id);
    }
    if (resultOut)
        *resultOut = result;
    return result == FMOD_OK ? event : nullptr;
}

// The caller's pointer is nulled in every case, so it cannot be used after the event is queued. A
// duplicate is reported and not queued twice, as it would be freed twice.
void SoundEngine::AddFmodSoundToFree(Event*& event)
{
    if (!event)
        return;
    if (std::find(soundEventsToFree.begin(), soundEventsToFree.end(), event) != soundEventsToFree.end())
        Error("Fmod sound already added to free!!!\n");
    else
        soundEventsToFree.push_back(event);
    event = nullptr;
}

void SoundEngine::AddFmodGroupToFree(EventGroup* group)
{
    if (group && !IsFmodGroupAddedToFree(group))
        soundGroupsToFree.push_back(group);
}

bool SoundEngine::IsFmodGroupAddedToFree(EventGroup* group) const
{
    return std::find(soundGroupsToFree.begin(), soundGroupsToFree.end(), group) != soundGroupsToFree.end();
}

// Works through the queue and frees event data where nothing else needs it. With force FMOD waits
// until the data is ready to be freed; without it, an event still loading stays queued for the
// next frame.
void SoundEngine::UpdateToFreeSoundEvents(float, bool force)
{
    if (!isInitalised)
        return;
    for (size_t i = 0; i < soundEventsToFree.size();)
    {
        Event* event = soundEventsToFree[i];
        FMOD_EVENT_INFO info = {};
        EventGroup* group = nullptr;
        event->getInfo(nullptr, nullptr, &info);
        event->getParentGroup(&group);
        bool drop = false;
        if (info.instancesactive > 0)
        {
            event->setUserData(nullptr);
            event->stop(true);
            drop = true; // other instances still use the data
        }
        else if (!group)
            drop = true;
        else
        {
            event->stop(true);
            void* data = nullptr;
            group->getUserData(&data);
            // A group loaded as a whole keeps its data for as long as its count is above zero, so
            // the event is only stopped.
            const SoundGroup* soundGroup = static_cast<SoundGroup*>(data);
            if (soundGroup && soundGroup->eventDataLoadedCount > 0)
                drop = true;
            else
            {
                const FMOD_RESULT result = group->freeEventData(event, force);
                // An ejected disc counts as done, as trying again would not help. Not ready means
                // try again next frame, unless the handle has become invalid, in which case
                // nothing is left to free. Any other error also keeps the entry.
                if (result == FMOD_OK || result == FMOD_ERR_FILE_DISKEJECTED)
                    drop = true;
                else if (result == FMOD_ERR_NOTREADY)
                {
                    FMOD_EVENT_STATE state = 0;
                    drop = event->getState(&state) == FMOD_ERR_INVALID_HANDLE;
                }
            }
        }
        if (drop)
            soundEventsToFree.erase(soundEventsToFree.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

void SoundEngine::UpdateToFreeSoundGroups(float, bool force)
{
    if (!isInitalised)
        return;
    for (size_t i = 0; i < soundGroupsToFree.size();)
    {
        // Passing no event frees the data of the whole group. Any result but FMOD_OK keeps the
        // group queued.
        if (soundGroupsToFree[i]->freeEventData(nullptr, force) == FMOD_OK)
            soundGroupsToFree.erase(soundGroupsToFree.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

// Keeps the lines in memory and writes no file. When SOUND_LOG_LINES are held, the oldest goes
// before the new one is added.
void SoundEngine::WriteSoundLogFile(const char* line)
{
    if (line == nullptr)
        return;
    if (soundLogLines.size() >= SOUND_LOG_LINES)
        soundLogLines.erase(soundLogLines.begin());
    soundLogLines.emplace_back(line);
}

void SoundEngine::LogAudioEventToPlay(int id)
{
    if (!CommonSettings::Instance().logSoundEvents || id < 0)
        return;
    // Each event is listed once, however often it plays; the search also saves the name lookup for
    // known IDs.
    for (const auto& entry : allUsedEventNames)
        if (entry.first == id)
            return;
    allUsedEventNames.emplace_back(id, GetEventNameFromUniqueId(id));
}

void SoundEngine::LogAudioEventToPlay(const char* path)
{
    if (!path || String(path) == "None" || !CommonSettings::Instance().logSoundEvents)
        return;
    // An unknown path gives -1, which the ID version ignores.
    LogAudioEventToPlay(GetEventUniqueIdFromEventName(path));
}

// ---- Streams -------------------------------------------------------------------

SoundHandle* SoundEngine::CreateStream(const char* path, bool loop, bool onWiiRemote)
{
    // Handles to one path share a single FMOD sound, and numChannels counts them. Two calls bring
    // it to 2; the two releases take it to 1 and then 0, when the sound is released. The loop flag
    // matters only when the sound is opened: a later handle gets it as it is.
    if (!isInitalised || !path)
        return nullptr;
    const String fullPath = String("") + FileSystem::Instance().DecodePath(path);
    auto found = loadedSounds.find(fullPath);
    if (found == loadedSounds.end() || found->second.numChannels <= 0)
    {
        if (!FileSystem::Instance().FileExists(fullPath.c_str(), false))
            return nullptr;
        System* system = nullptr;
        eventSystem->getSystemObject(&system);
        FMOD_CREATESOUNDEXINFO exinfo = {};
        exinfo.cbsize = 108;
        exinfo.decodebuffersize = 102400;
        Sound* sound = nullptr;
        FMOD_RESULT result;
        do
            result = system->createStream(fullPath.c_str(),
                                          (loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | FMOD_NONBLOCKING,
                                          &exinfo, &sound);
        while (IsDvdError(result));
        if (result != FMOD_OK)
            return nullptr;
        FmodSoundInfo& info = loadedSounds[fullPath];
        info.sound = sound;
        info.numChannels = 0;
        found = loadedSounds.find(fullPath);
    }
    // The handle is named with the same string that keys loadedSounds, because ReleaseSoundHandle
    // finds the shared entry by that name.
    SoundHandle* handle =
        new SoundHandle(found->second.sound, fullPath, onWiiRemote && CanPlayEventsOnWiiRemote());
    ++found->second.numChannels;
    return handle;
}

// The handle is deleted even if its path is no longer listed; only the count is skipped then.
void SoundEngine::ReleaseSoundHandle(SoundHandle*& handle)
{
    if (!handle)
        return;
    const auto found = loadedSounds.find(handle->GetName());
    if (found != loadedSounds.end())
    {
        if (--found->second.numChannels == 0)
        {
            if (found->second.sound)
                found->second.sound->release();
            loadedSounds.erase(found);
        }
    }
    delete handle;
    handle = nullptr;
}

// The result is not entered in loadedSounds, so the caller has to keep and release it. It opens in
// the background and may not be playable yet.
Sound* SoundEngine::CreateFmodSound(const char* path, bool stream, bool loop)
{
    if (!isInitalised || !path || !FileSystem::Instance().FileExists(path, false))
        return nullptr;
    System* system = nullptr;
    eventSystem->getSystemObject(&system);
    Sound* sound = nullptr;
    const FMOD_MODE mode = (loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | FMOD_NONBLOCKING;
    FMOD_RESULT result;
    do
        result = stream ? system->createStream(path, mode, nullptr, &sound)
                        : system->createSound(path, mode, nullptr, &sound);
    while (IsDvdError(result));
    return result == FMOD_OK ? sound : nullptr;
}

// Replaces the sound behind a handle with a newly opened stream that does not loop. The count
// stays the same, since the number of handles does not change. If opening fails, both entry and
// handle get null.
void SoundEngine::RecreateSoundSourceForSoundHandle(Sound* sound, SoundHandle* handle)
{
    if (!sound || !handle)
        return;
    const auto found = loadedSounds.find(handle->GetName());
    if (found == loadedSounds.end())
        return;
    if (found->second.sound)
        found->second.sound->release();
    found->second.sound = CreateFmodSound(handle->GetName().c_str(), true, false);
    handle->SetSoundSource(found->second.sound);
}

// Returns false without an error message while the sound is still opening, which is normal for
// sounds opened with FMOD_NONBLOCKING; the caller can simply try again later. The handle's channel
// is only set on success.
bool SoundEngine::TryCreateChannelToSound(SoundHandle* handle, Sound* sound, bool onWiiRemote)
{
    if (!isInitalised || !handle || !sound)
        return false;
    System* system = nullptr;
    eventSystem->getSystemObject(&system);
    Channel* channel = nullptr;
    const FMOD_RESULT result = system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    if (result != FMOD_OK)
    {
        if (result != FMOD_ERR_NOTREADY)
            FmodErrorCheck(result);
        return false;
    }
    if (onWiiRemote && CanPlayEventsOnWiiRemote())
        FMOD_Channel_SetControllerSpeaker(channel, 1);
    handle->channel = channel;
    return true;
}

// ---- Errors --------------------------------------------------------------------

bool SoundEngine::FmodErrorCheck(const FMOD_RESULT& result)
{
    // Returns true only for FMOD_OK. Running out of memory also sets two flags: one is reported
    // and reset on level exit, the other lasts until the next successful Init or ResetState.
    if (result == FMOD_OK)
        return true;
    if (result == FMOD_ERR_MEMORY)
    {
        outOfMemoryHappened = true;
        outOfMemHappenedThisLevel = true;
        OnScreenMessage("Fmod: FMOD_ERR_MEMORY - out of resources\n");
    }
    Error("FMOD error! (%d) %s\n", static_cast<int>(result), FMOD_ErrorString(result));
    return false;
}

// More than a test: on an ejected disc it sleeps, checks the drive and then returns true, meaning
// try again. That is why it serves as the condition of the retry loops. Any other result returns
// false at once and is left to the caller.
bool SoundEngine::IsDvdError(FMOD_RESULT result)
{
    if (result != FMOD_ERR_FILE_DISKEJECTED)
        return false;
    Thread::Sleep(DVD_ERROR_SLEEP_MS);
    const int status = SoundPlatform::DriveStatus();
    StdFile::CheckDvdDriveWithDummyIO(StdFile::DUMMY_IO_FILENAME, false, !StdFile::IsDvdError(status));
    return true;
}
