/*
 * Mirrors the sound kit's event groups as a tree of wrappers and counts how often each group's
 * data has been requested. The constructor builds the whole subtree. The first LoadEventData
 * starts a nonblocking load here and in the children, Update polls it until it has ended, and the
 * FreeEventData that brings the count back to zero queues the group with SoundEngine for freeing.
 * Requests in between change only the count of the group they are made on, so loads and frees must
 * be paired on the same group.
 */
#include "Library/Sound/SoundGroup.h"

#include "Console/Kits/Sound/SoundKit.h"
#include "Library/Debug/Debug.h"
#include "Library/Sound/SoundEngine.h"

namespace
{
constexpr int STREAM_PRELOAD_MAX_INSTANCES = 2;
} // namespace

SoundGroup::SoundGroup(EventGroup* group, SoundGroup* parent) : parentGroup(parent), eventGroup(group)
{
    char* name = nullptr;
    if (eventGroup && eventGroup->getInfo(nullptr, &name) == FMOD_OK && name)
        groupName = name;
    // The user data leads from the kit's group back to this wrapper.
    if (eventGroup)
        eventGroup->setUserData(this);
    BuildupChildren();
}

SoundGroup::~SoundGroup()
{
    if (eventDataLoadedCount != 0)
        Error("SoundGroup %s destroyed but loaded data existing\n", groupName.c_str());
    for (SoundGroup* child : children)
        delete child;
}

void SoundGroup::BuildupChildren()
{
    int count = 0;
    if (!eventGroup || eventGroup->getNumGroups(&count) != FMOD_OK)
        return;
    children.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        EventGroup* child = nullptr;
        // The child's constructor calls BuildupChildren in turn, so the tree is built depth first.
        // A group the kit does not return is left out, which can make an index into children
        // differ from the kit's index.
        if (eventGroup->getGroupByIndex(i, false, &child) == FMOD_OK && child)
            children.push_back(new SoundGroup(child, this));
    }
}

int SoundGroup::GetNumEvents() const
{
    int count = 0;
    if (!eventGroup || eventGroup->getNumEvents(&count) != FMOD_OK)
        return 0;
    return count;
}

Event* SoundGroup::GetEvent(unsigned index) const
{
    Event* event = nullptr;
    // FMOD_EVENT_INFOONLY asks for an event that can be queried but not played.
    if (!eventGroup ||
        eventGroup->getEventByIndex(static_cast<int>(index), FMOD_EVENT_INFOONLY, &event) != FMOD_OK)
        return nullptr;
    return event;
}

SoundGroup* SoundGroup::GetGroup(unsigned index) const
{
    return index < children.size() ? children[index] : nullptr;
}

SoundGroup* SoundGroup::GetGroup(const char* name) const
{
    for (SoundGroup* child : children)
        if (child->groupName == name)
            return child;
    return nullptr;
}

String SoundGroup::GetParentProjectName() const
{
    EventProject* project = nullptr;
    FMOD_EVENT_PROJECTINFO info;
    if (!eventGroup || eventGroup->getParentProject(&project) != FMOD_OK ||
        project->getInfo(&info) != FMOD_OK)
        return String("");
    return String(info.name);
}

void SoundGroup::DoForAllGroups(void (*function)(SoundGroup*, void*), void* data)
{
    function(this, data);
    for (SoundGroup* child : children)
        child->DoForAllGroups(function, data);
}

void SoundGroup::ForStreamEvents(bool preload)
{
    SoundEngine& engine = SoundEngine::Instance();
    const int count = GetNumEvents();
    for (int i = 0; i < count; ++i)
    {
        Event* info = GetEvent(static_cast<unsigned>(i));
        FMOD_EVENT_INFO eventInfo = {};
        // Preloading and cancelling select events by this same test: with a limit of 2, an event
        // reporting 3 instances is skipped either way.
        if (!info || info->getInfo(nullptr, nullptr, &eventInfo) != FMOD_OK ||
            eventInfo.numinstances > STREAM_PRELOAD_MAX_INSTANCES)
            continue;
        if (preload)
            engine.PreloadFmodEventBySystemID(static_cast<int>(eventInfo.systemid));
        else
            engine.CancelPreloadedEventBySystemID(static_cast<int>(eventInfo.systemid));
    }
}

bool SoundGroup::LoadEventData(bool preloadStreams)
{
    // Only the request that takes the count from 0 to 1 loads anything. Later ones return false
    // although they are counted and need their own release.
    if (++eventDataLoadedCount > 1)
        return false;
    SoundEngine& engine = SoundEngine::Instance();
    usedSpecialPreloadForStreams = preloadStreams;
    engine.AddLoadedSoundGroup(this);
    FMOD_RESULT result = FMOD_ERR_INVALID_HANDLE;
    if (eventGroup)
    {
        const FMOD_EVENT_RESOURCE resource =
            preloadStreams ? FMOD_EVENT_RESOURCE_SAMPLES : FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES;
        // A disc error does not end the request: the call blocks here and asks again until the
        // engine no longer reports one.
        do
            result = eventGroup->loadEventData(resource, FMOD_EVENT_NONBLOCKING);
        while (engine.IsDvdError(result));
        // Update polls the group only after a request for streams and samples together.
        eventDataLoading = !preloadStreams;
        if (preloadStreams)
            ForStreamEvents(true);
    }
    if (result != FMOD_OK)
    {
        // Still counted as loaded: the release that matches this request frees it.
        const String message =
            String::Create("SOUNDENGINE - Error loading soundgroup %s! (%d) %s\n", groupName.c_str(),
                           static_cast<int>(result), FMOD_ErrorString(result));
        Error("%s", message.c_str());
        Debug::Instance().AddSoundDebugMessage(message.c_str());
        if (result == FMOD_ERR_MEMORY)
            engine.FmodErrorCheck(result);
    }
    // Children load their streams in the usual way even if this group preloads its own, and their
    // results do not affect the return value.
    for (SoundGroup* child : children)
        child->LoadEventData(false);
    return result == FMOD_OK;
}

void SoundGroup::FreeEventData(bool force)
{
    if (eventDataLoadedCount == 0 && !force)
        return;
    --eventDataLoadedCount;
    if (eventDataLoadedCount != 0 && !force)
        return;
    SoundEngine& engine = SoundEngine::Instance();
    engine.RemoveLoadedSoundGroup(this);
    engine.AddFmodGroupToFree(eventGroup);
    if (usedSpecialPreloadForStreams)
        ForStreamEvents(false);
    // Each child gives back the one request that the first load of this group made on it.
    for (SoundGroup* child : children)
        child->FreeEventData(false);
}

void SoundGroup::SetXTimesLoaded(int times)
{
    // Sets the count directly instead of repeating requests. From 0, a value of 3 loads once and
    // then takes three unforced frees to release the data.
    if (times <= 0)
    {
        if (eventDataLoadedCount > 0)
            FreeEventData(true);
        // The forced free lowers the count by just one, so a count of 3 would be left at 2 without
        // this reset.
        eventDataLoadedCount = 0;
        return;
    }
    if (eventDataLoadedCount <= 0)
        LoadEventData(false);
    eventDataLoadedCount = times;
}

bool SoundGroup::IsQueuedForFreeing() const
{
    return SoundEngine::Instance().IsFmodGroupAddedToFree(eventGroup);
}

void SoundGroup::Update(float dt)
{
    if (eventDataLoading && eventGroup)
    {
        FMOD_EVENT_STATE state = 0;
        const FMOD_RESULT result = eventGroup->getState(&state);
        if (result == FMOD_ERR_FILE_DISKEJECTED)
        {
            // The disc was taken out during the load: drop what has arrived and start over.
            // eventDataLoading stays set, so the next Update polls the new load.
            eventGroup->freeEventData(nullptr, true);
            eventGroup->loadEventData(FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES, FMOD_EVENT_NONBLOCKING);
        }
        else if (!(state & FMOD_EVENT_STATE_LOADING))
            eventDataLoading = false;
    }
    for (SoundGroup* child : children)
        child->Update(dt);
}
