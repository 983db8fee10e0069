/*
 * Loads and frees a list of sound groups according to the listener's distance from a position.
 * Update compares that distance with two radii and calls LoadGroups or FreeGroups, while
 * ForceLoad, Deactivate and Reset act without a distance check. The groupsLoaded flag ties these
 * together: a load happens only while it is clear and a free only while it is set, so each group's
 * load count goes up and down by one per cycle. The list therefore has to stay the same between a
 * load and its free.
 */
#include "Library/Sound/SoundPreloadModule.h"

#include "Library/Debug/Debug.h"
#include "Library/Main/Serializer.h"
#include "Library/Sound/SoundEngine.h"
#include "Library/Sound/SoundGroup.h"

SoundPreloadModule::~SoundPreloadModule()
{
    // Gives back the loads this module still holds; groups that can't be found are passed over
    // silently here.
    if (groupsLoaded)
        FreeGroups(false);
    preloadGroups.clear();
}

void SoundPreloadModule::LoadGroups()
{
    SoundEngine& engine = SoundEngine::Instance();
    for (const String& path : preloadGroups)
    {
        if (SoundGroup* group = engine.GetSoundGroup(path.c_str()))
            group->LoadEventData(false);
        else
            Error("couldn't find SoundGroup %s\n", path.c_str());
    }
    // Set even if some group was not found, so Update doesn't retry and repeat the error every
    // frame.
    groupsLoaded = true;
}

void SoundPreloadModule::FreeGroups(bool reportMissing)
{
    SoundEngine& engine = SoundEngine::Instance();
    for (const String& path : preloadGroups)
    {
        if (SoundGroup* group = engine.GetSoundGroup(path.c_str()))
            group->FreeEventData(false);
        else if (reportMissing)
            Error("couldn't find SoundGroup %s\n", path.c_str());
    }
    groupsLoaded = false;
}

void SoundPreloadModule::Update(float)
{
    const float d = (SoundEngine::Instance().listenerPosition - position).Length();
    // The gap between the radii stops loading and freeing from alternating at a border. With 20
    // and 30, groups load at 20 or nearer, stay as they are up to 30 and are freed beyond it.
    if (unloadRadius > preloadRadius)
    {
        if (d <= preloadRadius && !groupsLoaded && active)
        {
            LoadGroups();
            unloadImmediately = false;
        }
        else if ((d > unloadRadius || unloadImmediately) && groupsLoaded)
            FreeGroups(true);
        return;
    }
    // The reverse case, also taken for equal radii: with a load radius of 30 and an unload radius
    // of 20, groups load at 30 or farther and are freed nearer than 20.
    if (d >= preloadRadius && !groupsLoaded && active)
    {
        LoadGroups();
        unloadImmediately = false;
    }
    else if ((d < unloadRadius || unloadImmediately) && groupsLoaded)
        FreeGroups(true);
}

// Stops Update from loading again. Without unloadNow, groups already loaded stay until the
// listener crosses the unload radius.
void SoundPreloadModule::Deactivate(bool unloadNow)
{
    active = false;
    unloadImmediately = unloadNow;
    if (unloadNow && groupsLoaded)
        FreeGroups(true);
}

// Loads regardless of distance and of active; a later Update can still free the groups by
// distance.
void SoundPreloadModule::ForceLoad()
{
    if (groupsLoaded)
        return;
    SoundEngine& engine = SoundEngine::Instance();
    for (const String& path : preloadGroups)
    {
        if (SoundGroup* group = engine.GetSoundGroup(path.c_str()))
            group->LoadEventData(false);
        else
            Error("FMOD: Failed to load preload module '%s'!\n", path.c_str());
    }
    groupsLoaded = true;
}

void SoundPreloadModule::Reset()
{
    if (groupsLoaded)
        FreeGroups(true);
}

void SoundPreloadModule::ClearAllPreloadGroups()
{
    // Must come before the list is cleared, because FreeGroups walks the list to find what to
    // release.
    Reset();
    numPreloadGroups = 0;
    preloadGroups.clear();
}

void SoundPreloadModule::Serialize(Serializer* serializer, const char* name)
{
    // Reading replaces the list, so the groups loaded under the old one are freed while their
    // paths are still known.
    if (serializer->IsReading())
        Reset();
    serializer->Section("SoundPreloadModule", name);
    const int before = numPreloadGroups;
    serializer->Update("GroupCount", &numPreloadGroups);
    // The count sizes the list below, so it is clamped first: -5 becomes 0 and 200 becomes 64.
    if (numPreloadGroups < 0 || numPreloadGroups > MAX_GROUPS)
    {
        const int taken = numPreloadGroups < 0 ? 0 : MAX_GROUPS;
        Error("SoundPreloadModule %s: GroupCount %d is outside 0..%d; %d taken\n", name ? name : "",
              numPreloadGroups, MAX_GROUPS, taken);
        numPreloadGroups = taken;
    }
    if (numPreloadGroups != before)
        serializer->Hint("changed", "");
    preloadGroups.resize(static_cast<size_t>(numPreloadGroups));
    for (int i = 0; i < numPreloadGroups; ++i)
        serializer->Update(String::Create("PreloadGroup%d", i).c_str(),
                           preloadGroups[static_cast<size_t>(i)]);
    serializer->Update("LoadRadius", &preloadRadius);
    serializer->Update("UnloadRadius", &unloadRadius);
    serializer->SectionEnd();
}

// The saved flag has to agree with the groups' load counts, since the next FreeGroups relies on it
// to release one load per group.
void SoundPreloadModule::SerializeSaveData(Serializer* serializer, const char* name)
{
    serializer->Section("SoundPreloadModule", name);
    bool loaded = false;
    bool wasActive = false;
    if (serializer->IsWriting())
    {
        loaded = groupsLoaded;
        wasActive = active;
    }
    serializer->Update("loaded", &loaded);
    serializer->Update("active", &wasActive);
    // Only the flag follows: the engine's own save data restores the groups.
    if (serializer->IsReading())
        groupsLoaded = loaded;
    serializer->SectionEnd();
}
