/*
 * Owns a kit event project and the SoundGroup trees built for its top-level groups, and translates
 * between groups or events and paths of the form project/group/subgroup/event. Loading and
 * updating are passed down the trees. Searches and listings walk them with DoForAllGroups, which
 * hands a static callback a small struct through its void pointer. Release ends the use of the
 * project: the wrappers go first, then the kit's project.
 */
#include "Library/Sound/SoundProject.h"

#include "Console/Kits/Sound/SoundKit.h"
#include "Library/Sound/SoundGroup.h"
#include "Library/Util/StringTokenizer.h"

#include <algorithm>

namespace
{

// What GetSoundGroupCB needs during a walk; found stays null if no path matches.
struct PathSearch
{
    const SoundProject* project;
    const char* path;
    SoundGroup* found;
};

struct Collect
{
    const SoundProject* project;
    std::vector<String>* out;
    int maxDepth;
};

// The linear search keeps the paths in the order they were first met.
void AddUnique(std::vector<String>& out, const String& path)
{
    if (std::find(out.begin(), out.end(), path) == out.end())
        out.push_back(path);
}

} // namespace

SoundProject::SoundProject(EventProject* project_, const String& path) : project(project_), name(path)
{
    FMOD_EVENT_PROJECTINFO info;
    if (project && project->getInfo(&info) == FMOD_OK)
        projectName = info.name;
    // GetNumGroups gives 0 for a null project, so the loop below never dereferences one.
    const int count = GetNumGroups();
    soundGroups.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        EventGroup* group = nullptr;
        if (project->getGroupByIndex(i, false, &group) == FMOD_OK && group)
            soundGroups.push_back(new SoundGroup(group, nullptr));
    }
}

SoundProject::~SoundProject()
{
    Release();
}

void SoundProject::Release()
{
    for (SoundGroup* group : soundGroups)
        delete group;
    soundGroups.clear();
    if (project)
        project->release();
    // With the pointer null and the vector empty, the destructor's Release does nothing after an
    // explicit one.
    project = nullptr;
}

int SoundProject::GetNumGroups() const
{
    int count = 0;
    if (!project || project->getNumGroups(&count) != FMOD_OK)
        return 0;
    return count;
}

SoundGroup* SoundProject::GetGroup(int index) const
{
    // Both bounds are needed: groups the kit failed to return were skipped, so soundGroups can be
    // shorter than the kit's count.
    if (index < 0 || index >= GetNumGroups() || static_cast<size_t>(index) >= soundGroups.size())
        return nullptr;
    return soundGroups[static_cast<size_t>(index)];
}

void SoundProject::LoadProjectIntoMemory()
{
    for (SoundGroup* group : soundGroups)
        group->LoadEventData(false);
}

void SoundProject::Update(float dt)
{
    for (SoundGroup* group : soundGroups)
        group->Update(dt);
}

SoundGroup* SoundProject::GetGroupFromPath(const char* path) const
{
    // A project whose name could not be read matches no path.
    if (!path || projectName.c_str()[0] == '\0' || !String(path).StartsWith(projectName.c_str()))
        return nullptr;
    StringTokenizer tokens(path, "/");
    if (tokens.TokenCount() < 2)
        return nullptr;
    // The prefix test alone is too weak: with a project named Music, the path Musical/a passes it
    // and is turned away here.
    if (String(tokens.GetString()) != projectName)
        return nullptr;
    const String top(tokens.GetString());
    SoundGroup* group = nullptr;
    for (SoundGroup* candidate : soundGroups)
        if (candidate->GetName() == top)
        {
            group = candidate;
            break;
        }
    // Each remaining token goes one level down. An unknown name makes group null, which ends the
    // loop and is returned.
    while (group && tokens.TokensLeft() > 0)
        group = group->GetGroup(String(tokens.GetString()).c_str());
    return group;
}

void SoundProject::DoForAllGroups(void (*function)(SoundGroup*, void*), void* data)
{
    for (SoundGroup* group : soundGroups)
        group->DoForAllGroups(function, data);
}

void SoundProject::GetSoundGroupCB(SoundGroup* group, void* data)
{
    auto* search = static_cast<PathSearch*>(data);
    if (search->project->GetCompletePathForGroup(group) == search->path)
        search->found = group;
}

SoundGroup* SoundProject::GetSoundGroup(const char* path)
{
    PathSearch search{this, path ? path : "", nullptr};
    // The walk does not stop at a match, so if two groups had the same path the last one visited
    // would be returned. A null path is searched for as an empty one.
    DoForAllGroups(GetSoundGroupCB, &search);
    return search.found;
}

String SoundProject::GetCompletePathForGroup(SoundGroup* group, int* depth) const
{
    const SoundGroup* chain[64];
    int count = 0;
    // Parents are collected from the group upwards, at most 64 of them, and written out in reverse
    // below.
    for (const SoundGroup* g = group; g && count < 64; g = g->GetParent())
        chain[count++] = g;
    // A top-level group has depth 0, its children 1; a null group gives -1 and just the project
    // name as path.
    if (depth)
        *depth = count - 1;
    String path = projectName;
    for (int i = count - 1; i >= 0; --i)
    {
        path += "/";
        path += chain[i]->GetName();
    }
    return path;
}

String SoundProject::GetCompletePathForEvent(Event* event)
{
    if (!event)
        return String("EVENT IS NULL");
    char* eventName = nullptr;
    EventGroup* group = nullptr;
    if (event->getInfo(nullptr, &eventName, nullptr) != FMOD_OK || event->getParentGroup(&group) != FMOD_OK)
        return String("");
    String groups;
    // Works on the kit's own groups, so no wrapper is needed. Each parent is put in front: for a
    // group foot inside sfx, groups becomes /foot, then /sfx/foot. The top group has no parent,
    // which leaves null and ends the loop.
    for (EventGroup* g = group; g;)
    {
        char* groupName = nullptr;
        g->getInfo(nullptr, &groupName);
        groups = String("/") + (groupName ? groupName : "") + groups;
        EventGroup* parent = nullptr;
        g->getParentGroup(&parent);
        g = parent;
    }
    String project;
    EventProject* kitProject = nullptr;
    FMOD_EVENT_PROJECTINFO info;
    if (group && group->getParentProject(&kitProject) == FMOD_OK && kitProject->getInfo(&info) == FMOD_OK)
        project = info.name;
    return project + groups + "/" + (eventName ? eventName : "");
}

void SoundProject::CollectGroupsCB(SoundGroup* group, void* data)
{
    auto* collect = static_cast<Collect*>(data);
    int depth = 0;
    const String path = collect->project->GetCompletePathForGroup(group, &depth);
    // The limit is exclusive: a maxDepth of 1 lists just the top-level groups.
    if (depth < collect->maxDepth)
        AddUnique(*collect->out, path);
}

void SoundProject::CollectAllGroups(std::vector<String>& out, int maxDepth)
{
    Collect collect{this, &out, maxDepth};
    DoForAllGroups(CollectGroupsCB, &collect);
}

void SoundProject::CollectEventsCB(SoundGroup* group, void* data)
{
    auto* collect = static_cast<Collect*>(data);
    const String base = collect->project->GetCompletePathForGroup(group);
    const int count = group->GetNumEvents();
    for (int i = 0; i < count; ++i)
    {
        Event* info = group->GetEvent(static_cast<unsigned>(i));
        char* eventName = nullptr;
        if (info && info->getInfo(nullptr, &eventName, nullptr) == FMOD_OK && eventName)
            AddUnique(*collect->out, base + "/" + eventName);
    }
}

void SoundProject::CollectAllEventsFromSubGroup(const char* groupPath, std::vector<String>& out)
{
    // CollectEventsCB does not read maxDepth, so the 0 limits nothing.
    Collect collect{this, &out, 0};
    if (!groupPath || !*groupPath)
    {
        DoForAllGroups(CollectEventsCB, &collect);
        return;
    }
    // A path that names no group leaves out unchanged; otherwise the group's own events are
    // collected along with those of its subgroups.
    if (SoundGroup* group = GetSoundGroup(groupPath))
        group->DoForAllGroups(CollectEventsCB, &collect);
}
