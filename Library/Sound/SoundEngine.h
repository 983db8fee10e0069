#pragma once
// The sound system: event projects, categories, master and loading-screen
// volumes, reverb and fire-and-forget events. Least form until the sound engine
// is built: it keeps the state callers set and read, and plays nothing.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Sound/SoundGroup.h"
#include "Library/Util/String.h"

#include <memory>
#include <vector>

class Vector3;

class SoundEngine : public Singleton<SoundEngine>, public Object
{
public:
    const char* GetClassName() const override { return "SoundEngine"; }

    enum UserCategoryVolume
    {
        USER_CATEGORY_MUSIC = 0,
        USER_CATEGORY_SFX = 1,
        USER_CATEGORY_COUNT = 2,
    };

    void AllocMemoryBlockForFmod() { CallTrace::Record("SoundEngine::AllocMemoryBlockForFmod"); }
    void FreeMemoryBlockForFmod() { CallTrace::Record("SoundEngine::FreeMemoryBlockForFmod"); }
    void Init(bool, unsigned)
    {
        CallTrace::Record("SoundEngine::Init");
        isInitalised = true;
    }
    void Exit(bool)
    {
        CallTrace::Record("SoundEngine::Exit");
        isInitalised = false;
        projects.clear();
    }
    void AddSoundProject(const char* name, bool)
    {
        CallTrace::Record("SoundEngine::AddSoundProject");
        projects.emplace_back(name);
    }
    void UnloadSoundProject(const char* name)
    {
        CallTrace::Record("SoundEngine::UnloadSoundProject");
        for (size_t i = 0; i < projects.size(); ++i)
        {
            if (projects[i] == name)
            {
                projects.erase(projects.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    bool IsSoundProjectLoaded(const char* name) const
    {
        for (const String& project : projects)
            if (project == name)
                return true;
        return false;
    }
    void OnLevelExit() { CallTrace::Record("SoundEngine::OnLevelExit"); }
    void Update(float)
    {
        CallTrace::Record("SoundEngine::Update");
        isDisabledUntilUpdate = false;
    }
    void Render() { CallTrace::Record("SoundEngine::Render"); }
    void SetMasterVolume(float volume, float)
    {
        CallTrace::Record("SoundEngine::SetMasterVolume");
        masterVolume = volume;
    }
    void SetLoadingScreenFactor(float factor, float duration)
    {
        CallTrace::Record("SoundEngine::SetLoadingScreenFactor");
        loadingScreenFactor = factor;
        loadingScreenFactorDuration = duration;
    }
    void PauseAll(bool pause)
    {
        CallTrace::Record("SoundEngine::PauseAll");
        isAllPaused = pause;
    }
    void PauseGameCategories(bool pause)
    {
        CallTrace::Record("SoundEngine::PauseGameCategories");
        areGameCategoriesPaused = pause;
    }
    void SetUserCategoryVolume(UserCategoryVolume category, float volume, float)
    {
        CallTrace::Record("SoundEngine::SetUserCategoryVolume");
        if (category >= 0 && category < USER_CATEGORY_COUNT)
            userCategoryVolume[category] = volume;
    }
    void SetReverb(const char* name, float)
    {
        CallTrace::Record("SoundEngine::SetReverb");
        reverb = name;
    }
    SoundGroup* GetSoundGroup(const char* path)
    {
        for (const std::unique_ptr<SoundGroup>& group : groups)
            if (group->path == path)
                return group.get();
        groups.push_back(std::make_unique<SoundGroup>(path));
        return groups.back().get();
    }
    SoundEvent* CreateEvent(const char* name, bool)
    {
        CallTrace::Record("SoundEngine::CreateEvent");
        return new SoundEvent(name);
    }
    // Takes the event over (this stand-in frees it at once) and clears the caller's pointer.
    void HandEventControlToSoundEngine(SoundEvent*& event)
    {
        CallTrace::Record("SoundEngine::HandEventControlToSoundEngine");
        delete event;
        event = nullptr;
    }
    void PlayEvent(const char*, const Vector3&) { CallTrace::Record("SoundEngine::PlayEvent"); }
    void PlayEvent(int, const Vector3&) { CallTrace::Record("SoundEngine::PlayEvent"); }
    // Silent until the next Update (the fatal-error screen).
    void DisableUntilUpdate()
    {
        CallTrace::Record("SoundEngine::DisableUntilUpdate");
        isDisabledUntilUpdate = true;
    }

    bool isInitalised = false;
    float masterVolume = 1.0f;
    float loadingScreenFactor = 1.0f;
    float loadingScreenFactorDuration = 0.0f;
    bool isAllPaused = false;
    bool areGameCategoriesPaused = false;
    bool isDisabledUntilUpdate = false;
    float userCategoryVolume[USER_CATEGORY_COUNT] = {1.0f, 1.0f};
    String reverb;

private:
    std::vector<String> projects;
    std::vector<std::unique_ptr<SoundGroup>> groups;
};
