#pragma once
// The sound engine: event projects, categories, master and loading-screen
// volumes, reverb and fire-and-forget events. Least form until the sound
// subsystem is built: it keeps the state callers set and read; nothing sounds.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Sound/SoundEvent.h"
#include "Library/Sound/SoundGroup.h"
#include "Library/Util/String.h"

#include <memory>
#include <vector>

class Vector3;

class SoundEngine : public Singleton<SoundEngine>, public Object
{
public:
    enum UserCategoryVolume
    {
        USER_CATEGORY_MUSIC = 0,
        USER_CATEGORY_SFX = 1,
        USER_CATEGORY_COUNT = 2,
    };

    const char* GetClassName() const override { return "SoundEngine"; }

    // The sound system's memory block, once per run.
    void AllocMemoryBlockForFmod();
    void FreeMemoryBlockForFmod();
    void Init(bool, unsigned memorySize);
    void Exit(bool clearAllEvents);
    void AddSoundProject(const char* name, bool loadIntoMemory);
    void UnloadSoundProject(const char* name);
    bool IsSoundProjectLoaded(const char* name) const;
    void OnLevelExit();
    void Update(float dt);
    void Render();

    void SetMasterVolume(float volume, float duration);
    // Fades the loading-screen volume factor to the value over the seconds.
    // Least form: the request is kept.
    void SetLoadingScreenFactor(float factor, float duration)
    {
        loadingScreenFactor = factor;
        loadingScreenFactorFadeTime = duration;
    }
    void PauseAll(bool pause);
    // The game's categories only (menus keep sounding).
    void PauseGameCategories(bool pause);
    void SetUserCategoryVolume(UserCategoryVolume category, float volume, float duration);
    void SetReverb(const char* name, float amount);

    SoundGroup* GetSoundGroup(const char* path);
    SoundEvent* CreateEvent(const char* name, bool forceAlwaysReal);
    // Takes the event over (it is freed once stopped; here at once) and
    // clears the caller's pointer.
    void HandEventControlToSoundEngine(SoundEvent*& event);

    // A 3D event by path at the position.
    void PlayEvent(const char* name, const Vector3& position);
    // The same by event id; negative ids are ignored.
    void PlayEvent(int id, const Vector3& position);

    // Silent until the next Update (the fatal-error screen).
    void DisableUntilUpdate() { isDisabledUntilUpdate = true; }

    bool isInitalised = false;
    float loadingScreenFactor = 1.0f;
    float loadingScreenFactorFadeTime = 0.0f;
    float masterVolume = 1.0f;
    bool isAllPaused = false;
    bool areGameCategoriesPaused = false;
    bool isDisabledUntilUpdate = false;
    float userCategoryVolume[USER_CATEGORY_COUNT] = {1.0f, 1.0f};
    String reverb;

private:
    std::vector<String> projects;
    bool missingReported = false;
    std::vector<std::unique_ptr<SoundGroup>> groups;
};
