/*
 * Keeps a sound engine's state without playing anything: lifecycle and frame calls leave a trace
 * record, some also changing a flag, mix calls store the values they are given, and the play calls
 * do nothing. Projects are a list of names, filled by adding and emptied by unloading or by Exit.
 * Groups are made on first request and kept by the engine, while a created event belongs to its
 * caller until it is handed back.
 */
#include "Library/Sound/SoundEngine.h"

#include "Library/Debug/CallTrace.h"
#include "Library/Debug/Debug.h"
#include "Library/File/FileSystem.h"

void SoundEngine::AllocMemoryBlockForFmod()
{
    CallTrace::Record("SoundEngine::AllocMemoryBlockForFmod");
}

void SoundEngine::FreeMemoryBlockForFmod()
{
    CallTrace::Record("SoundEngine::FreeMemoryBlockForFmod");
}

void SoundEngine::Init(bool, unsigned)
{
    CallTrace::Record("SoundEngine::Init");
    isInitalised = true;
}

void SoundEngine::Exit(bool)
{
    CallTrace::Record("SoundEngine::Exit");
    isInitalised = false;
    projects.clear();
}

void SoundEngine::AddSoundProject(const char* name, bool)
{
    CallTrace::Record("SoundEngine::AddSoundProject");
    // Named once, not at every level that adds it again.
    const String file = String::Create("/wii/Sfx/projects/%s", name ? name : "");
    // One flag covers all projects, and it is tested first, so after one warning the file is no
    // longer looked up.
    if (!missingReported && !FileSystem::Instance().FileExists(file.c_str(), false))
    {
        Warning("SoundEngine: the sound project '%s' is missing\n", file.c_str());
        missingReported = true;
    }
    // Added even when the file is missing, so IsSoundProjectLoaded answers for what was requested,
    // not for what is on disc.
    projects.emplace_back(name);
}

void SoundEngine::UnloadSoundProject(const char* name)
{
    CallTrace::Record("SoundEngine::UnloadSoundProject");
    for (size_t i = 0; i < projects.size(); ++i)
    {
        if (projects[i] == name)
        {
            // Removes one entry and stops: a name added twice stays loaded until it is unloaded
            // twice.
            projects.erase(projects.begin() + static_cast<long>(i));
            return;
        }
    }
}

bool SoundEngine::IsSoundProjectLoaded(const char* name) const
{
    for (const String& project : projects)
        if (project == name)
            return true;
    return false;
}

void SoundEngine::OnLevelExit()
{
    CallTrace::Record("SoundEngine::OnLevelExit");
}

void SoundEngine::Update(float)
{
    CallTrace::Record("SoundEngine::Update");
    isDisabledUntilUpdate = false;
}

void SoundEngine::Render()
{
    CallTrace::Record("SoundEngine::Render");
}

void SoundEngine::SetMasterVolume(float volume, float)
{
    masterVolume = volume;
}

void SoundEngine::PauseAll(bool pause)
{
    isAllPaused = pause;
}

void SoundEngine::PauseGameCategories(bool pause)
{
    areGameCategoriesPaused = pause;
}

void SoundEngine::SetUserCategoryVolume(UserCategoryVolume category, float volume, float)
{
    // The value indexes the array, so anything but 0 and 1 is ignored; USER_CATEGORY_COUNT itself
    // (2) is already out of range.
    if (category >= 0 && category < USER_CATEGORY_COUNT)
        userCategoryVolume[category] = volume;
}

void SoundEngine::SetReverb(const char* name, float)
{
    reverb = name;
}

SoundGroup* SoundEngine::GetSoundGroup(const char* path)
{
    for (const std::unique_ptr<SoundGroup>& group : groups)
        if (group->path == path)
            return group.get();
    // An unknown path gets a new group, so the result is never null. The list holds pointers, so
    // groups handed out earlier stay valid when it grows.
    groups.push_back(std::make_unique<SoundGroup>(path));
    return groups.back().get();
}

SoundEvent* SoundEngine::CreateEvent(const char* name, bool)
{
    return new SoundEvent(name);
}

void SoundEngine::HandEventControlToSoundEngine(SoundEvent*& event)
{
    // Takes the pointer by reference to null the caller's copy, which would otherwise dangle; a
    // null event passes through harmlessly.
    delete event;
    event = nullptr;
}

// Nothing sounds until the engine runs; the event system comes with the
// sound subsystem.
void SoundEngine::PlayEvent(const char*, const Vector3&)
{
}

void SoundEngine::PlayEvent(int, const Vector3&)
{
}
