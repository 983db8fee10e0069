#pragma once
// The sound engine: runs the sound-event kit inside a memory block of its
// own, loads the game's one event project, hands out sound events by path or
// id, owns the events callers hand back, frees kit instances and group data
// a few frames later (never on the spot), preloads events, opens plain
// streams, waits for the disc when it is ejected and retries, and keeps the
// loaded groups in the save data. The mix (category volumes, ducking, pause,
// reverb, area, listener, Wii Remote speaker) is in wii/SoundEngineMix.cpp;
// the engine over the console's sound kit lives in wii/.

#include "Library/Base/Object.h"
#include "Library/Base/Singleton.h"
#include "Library/Math/Vector3.h"
#include "Library/Util/Fader.h"
#include "Library/Util/HashTable.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Event;
class EventGroup;
class EventSystem;
class Sound;
enum FMOD_RESULT : int32_t;
class SoundCategory;
class SoundEvent;
class SoundGroup;
class SoundHandle;
class SoundProject;

enum LevelArea : int
{
    AREA_BOTH = 0,
    AREA_EXTERIOR = 1,
    AREA_INTERIOR = 2,
};

class SoundEngine : public Singleton<SoundEngine>, public Object
{
public:
    enum UserCategoryVolume
    {
        USER_CATEGORY_MUSIC = 0,
        USER_CATEGORY_SFX = 1,
        USER_CATEGORY_COUNT = 2,
    };
    // Index of categoryVolumes.
    enum Category
    {
        CATEGORY_MUSIC = 0,
        CATEGORY_AMBIENCE,
        CATEGORY_SFX,
        CATEGORY_VO,
        CATEGORY_GUI,
        CATEGORY_LEVEL_SFX,
        CATEGORY_COUNT,
    };

    static constexpr uint32_t MEMORY_BLOCK_SIZE = 0x600000;
    static constexpr const char* MEDIA_PATH = "wii/sfx/projects/";
    static constexpr float WII_REMOTE_HOLD_TIME = 2.0f;
    static constexpr unsigned REVERB_NAME_CAPACITY = 64;

    SoundEngine();
    ~SoundEngine() override;
    const char* GetClassName() const override { return "SoundEngine"; }

    // ---- Lifecycle and frame ----
    void AllocMemoryBlockForFmod();
    void FreeMemoryBlockForFmod();
    void Init(bool, unsigned);
    void Exit(bool clear);
    void Update(float dt);
    void ShutdownEngine();
    void RestartEngine();
    void OnLevelExit();
    void Render();
    void Serialize(Serializer* serializer, const char* name) override;
    bool IsUsingSaveData() const override { return true; }
    void SerializeSaveData(Serializer* serializer, const char* name) override;
    // Back to a fresh engine's values (tests; the engine must be exited).
    void ResetState();

    // ---- Projects and groups ----
    bool AddSoundProject(const char* path, bool load);
    bool UnloadSoundProject(const char* path);
    SoundGroup* GetSoundGroup(const char* path);
    void GetAllSoundGroups(std::vector<String>& out, int maxDepth, const char*);
    void GetAllEventNames(std::vector<String>& out, const char* prefix);
    void AddLoadedSoundGroup(SoundGroup* group);
    void RemoveLoadedSoundGroup(SoundGroup* group);

    // ---- Events ----
    SoundEvent* CreateEvent(const char* path, bool forceAlwaysReal);
    SoundEvent* CreateEvent(int id, bool forceAlwaysReal);
    void PlayEvent(const char* path, const Vector3& position);
    void PlayEvent(int id, const Vector3& position);
    void ReleaseEvent(SoundEvent*& event);
    void ReleaseEventUnmanaged(SoundEvent*& event);
    void HandEventControlToSoundEngine(SoundEvent*& event);
    void ClearUnmanagedSoundEvents(bool);
    int GetEventUniqueIdFromEventName(const char* path);
    String GetEventNameFromUniqueId(int id);
    // The whole path GetEventUniqueIdFromEventName takes back (project,
    // groups, name); empty for an unknown id. What a written file stores.
    String GetEventPathFromUniqueId(int id);
    bool IsSystemIDPlaying(int id);
    bool PreloadFmodEventBySystemID(int id);
    bool CancelPreloadedEventBySystemID(int id);
    void ClearAllPreloadedEvents();
    Event* GetPreloadedEvent(int id);
    Event* CreateFmodEvent(const char* path, bool infoOnly);
    Event* CreateFmodEventBySystemID(int id, bool infoOnly, FMOD_RESULT* result = nullptr, bool = false);
    void AddFmodSoundToFree(Event*& event);
    void AddFmodGroupToFree(EventGroup* group);
    bool IsFmodGroupAddedToFree(EventGroup* group) const;
    void UpdateToFreeSoundEvents(float dt, bool force);
    void UpdateToFreeSoundGroups(float dt, bool force);
    void LogAudioEventToPlay(int id);
    void LogAudioEventToPlay(const char* path);

    // ---- Streams ----
    SoundHandle* CreateStream(const char* path, bool loop, bool onWiiRemote);
    void ReleaseSoundHandle(SoundHandle*& handle);
    Sound* CreateFmodSound(const char* path, bool stream, bool loop);
    void RecreateSoundSourceForSoundHandle(Sound* sound, SoundHandle* handle);
    bool TryCreateChannelToSound(SoundHandle* handle, Sound* sound, bool onWiiRemote);

    // ---- Errors ----
    bool FmodErrorCheck(const FMOD_RESULT& result);
    // True for a disc ejection: waits until the disc reads again, and the
    // caller repeats its kit call.
    bool IsDvdError(FMOD_RESULT result);
    void AddErrorMessage(const char*) {}
    // The console build writes no log file: the last lines are kept instead.
    void WriteSoundLogFile(const char* line);
    void DumpMemoryInfo() {}

    // ---- Mix (wii/SoundEngineMix.cpp) ----
    void SetMasterVolume(float volume, float time);
    float GetMasterVolume();
    void SetVoMasterVolumeFactor(float value, float time);
    void SetLoadingScreenFactor(float value, float time);
    void SetUserCategoryVolume(UserCategoryVolume category, float volume, float time);
    void DuckAmbienceMusicVolumeForTime(float fadeTime, float holdTime);
    void ApplyAllStoredVolumes();
    void PauseGameCategories(bool pause);
    void PauseAll(bool pause);
    void DisableUntilUpdate();
    bool SetReverb(const char* preset, float amount);
    void SetArea(LevelArea newArea);
    void SetListenerPosition(const Vector3& position);
    void SetListenerVelocity(const Vector3& velocity);
    void SetListenerRotation(const Vector3& forward);
    void SetViewerData(const Vector3& position, const Vector3& forward, const Vector3& velocity,
                       const Vector3& up);
    bool CanPlayEventsOnWiiRemote();
    void OpenWiiRemoteSpeaker(float time);
    void TurnOnWiiSpeaker();
    void TurnOffWiiSpeaker();
    void UpdateWiiRemoteSpeaker(float dt);

    // Where the factor on all game categories is read each time the volumes
    // are applied: the game settings' inventory volume factor, which the
    // game points to (the engine does not include the game). Null reads 1.
    void SetInventoryVolumeFactorSource(const float* factor) { inventoryVolumeFactor = factor; }

    struct FmodSoundInfo
    {
        Sound* sound = nullptr;
        int numChannels = 0;
    };

    LevelArea area = AREA_BOTH;
    bool logAudio = false;
    bool isInitalised = false;
    EventSystem* eventSystem = nullptr;
    Vector3 listenerPosition = Vector3::ZERO;
    Vector3 listenerOrientation = Vector3::ZERO;
    Vector3 listenerVelocity = Vector3::ZERO;
    bool usingMemoryBlock = false;
    unsigned char* memoryBlock = nullptr;
    uint32_t memoryBlockSize = 0;
    std::vector<SoundProject*> loadedProjects;
    std::vector<SoundCategory*> soundCategories;
    HashTable<SoundEvent*, int, PointerCalcHash<SoundEvent*>> managedEvents{256};
    std::vector<SoundEvent*> unmanagedEvents;
    std::vector<SoundHandle*> unmanagedDirectSounds;
    std::vector<std::pair<int, Event*>> preloadedSoundEvents;
    std::vector<Event*> soundEventsToFree;
    std::vector<EventGroup*> soundGroupsToFree;
    std::map<String, FmodSoundInfo> loadedSounds;
    String currentReverb;
    float currentReverbAmount = 0.0f;
    std::vector<String> backupLoadedProjects;
    Fader categoryVolumes[CATEGORY_COUNT];
    Fader musicUserVolume{1.0f};
    Fader sfxUserVolume{1.0f};
    Fader masterVolume{1.0f};
    Fader gameSoundFactor{1.0f};
    float debugMasterVolumeFactor = 1.0f;
    Fader voMasterVolumeFactor{1.0f};
    Fader loadingScreenFactor{1.0f};
    String soundEventComboboxString;
    std::vector<String> allEventNames;
    std::map<String, String> prefixStringCombos;
    std::vector<std::pair<int, String>> allUsedEventNames;
    std::vector<SoundGroup*> loadedSoundGroups;
    bool outOfMemoryHappened = false;
    bool outOfMemHappenedThisLevel = false;
    int maxMemSinceLastLevelExit = 0;
    bool allPaused = false;
    bool disableUntilUpdate = false;
    Fader duckAmbienceMusicVolumeFactor{1.0f};
    float stayAmbienceMusicDuckedTimer = -1.0f;
    bool wiiRemoteSpearkerOn = false;
    std::vector<std::pair<Event*, float>> wiiRemoteEvent;
    float wiiRemoteSpeakerTimeout = 0.0f;
    float wiiRemoteSpeakerHoldOpenTime = 0.0f;
    const float* inventoryVolumeFactor = nullptr;
    static constexpr size_t SOUND_LOG_LINES = 256;
    std::vector<String> soundLogLines;

private:
    bool missingReported = false; // the missing project is named once, not at every switch
    void RouteToWiiRemote(Event* instance, const char* path, int id);
    // The run account's line for a preload ("preloaded", "preload cancelled").
    void ReportPreload(const char* what, int id);
    void ReleaseAllUnmanaged();
};
