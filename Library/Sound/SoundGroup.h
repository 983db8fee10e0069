#pragma once
// One event group of the loaded project. It counts how often the game asked
// for its event data: the data is loaded on the first request and freed with
// the last release (the kit data itself a frame or more later, through the
// engine's group free queue).

#include "Library/Util/String.h"

#include <vector>

class EventGroup;
class Event;

class SoundGroup
{
public:
    SoundGroup(EventGroup* group, SoundGroup* parent);
    ~SoundGroup();
    SoundGroup(const SoundGroup&) = delete;
    SoundGroup& operator=(const SoundGroup&) = delete;

    int GetNumEvents() const;
    Event* GetEvent(unsigned index) const; // info-only handle
    int GetNumSubGroups() const { return static_cast<int>(children.size()); }
    SoundGroup* GetGroup(unsigned index) const;
    SoundGroup* GetGroup(const char* name) const;
    String GetParentProjectName() const;
    const String& GetName() const { return groupName; }
    SoundGroup* GetParent() const { return parentGroup; }
    EventGroup* GetEventGroup() const { return eventGroup; }
    int GetLoadedCount() const { return eventDataLoadedCount; }

    // Pre-order: this group, then each child's walk.
    void DoForAllGroups(void (*function)(SoundGroup*, void*), void* data);

    // The flag asks for stream preloading. True when this group's kit load succeeded.
    bool LoadEventData(bool preloadStreams);
    void FreeEventData(bool force);
    void SetXTimesLoaded(int times);
    bool IsQueuedForFreeing() const;
    void Update(float dt);

    SoundGroup* parentGroup = nullptr;
    EventGroup* eventGroup = nullptr;
    String groupName;
    std::vector<SoundGroup*> children;
    int eventDataLoadedCount = 0;
    bool usedSpecialPreloadForStreams = false;
    bool eventDataLoading = false;

private:
    void BuildupChildren();
    // Every event of the group with at most two instances: preload or cancel.
    void ForStreamEvents(bool preload);
};
