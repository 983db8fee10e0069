#pragma once
// The loaded event project: mirrors the kit project's group tree and answers
// paths ("ZAV_01/Sfx/GUI": the project name, then group names).

#include "Library/Util/String.h"

#include <vector>

class Event;
class EventProject;
class SoundGroup;

class SoundProject
{
public:
    SoundProject(EventProject* project, const String& path);
    ~SoundProject();
    SoundProject(const SoundProject&) = delete;
    SoundProject& operator=(const SoundProject&) = delete;

    void Release();
    int GetNumGroups() const;
    SoundGroup* GetGroup(int index) const;
    String GetPath() const { return name; }
    const String& GetProjectName() const { return projectName; }
    void LoadProjectIntoMemory();
    void Update(float dt);
    SoundGroup* GetGroupFromPath(const char* path) const;
    SoundGroup* GetSoundGroup(const char* path);
    String GetCompletePathForGroup(SoundGroup* group, int* depth = nullptr) const;
    // Reads only the kit's event, its groups and their project.
    static String GetCompletePathForEvent(Event* event);
    void CollectAllGroups(std::vector<String>& out, int maxDepth);
    void CollectAllEventsFromSubGroup(const char* groupPath, std::vector<String>& out);
    void DoForAllGroups(void (*function)(SoundGroup*, void*), void* data);

    EventProject* project = nullptr;
    String projectName;
    String name;
    std::vector<SoundGroup*> soundGroups;

private:
    static void CollectEventsCB(SoundGroup* group, void* data);
    static void GetSoundGroupCB(SoundGroup* group, void* data);
    static void CollectGroupsCB(SoundGroup* group, void* data);
};
