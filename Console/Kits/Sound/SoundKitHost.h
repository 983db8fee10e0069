#pragma once
// Host side of the sound-event kit stand-in: what tests and the run account
// see of it, and the faults tests inject. Main thread only.

#include "Console/Kits/Sound/SoundKit.h"

#include <string>
#include <vector>

// A stream plays (length in bytes) / this many seconds; data builders write
// stand-in streams of a wanted length by it.
constexpr uint32_t SOUNDKIT_STREAM_BYTES_PER_SECOND = 32000;

// Kinds of kit calls, for counts and injected results.
enum SoundKitCall : int32_t
{
    SOUNDKIT_CALL_CREATE = 0,         // FMOD_EventSystem_Create
    SOUNDKIT_CALL_INIT,               // EventSystem::init
    SOUNDKIT_CALL_UPDATE,             // EventSystem::update
    SOUNDKIT_CALL_LOAD,               // EventSystem::load
    SOUNDKIT_CALL_GET_EVENT,          // EventSystem::getEvent
    SOUNDKIT_CALL_GET_EVENT_BY_ID,    // EventSystem::getEventBySystemID
    SOUNDKIT_CALL_EVENT_GET_STATE,    // Event::getState
    SOUNDKIT_CALL_EVENT_START,        // Event::start
    SOUNDKIT_CALL_EVENT_STOP,         // Event::stop
    SOUNDKIT_CALL_LOAD_EVENT_DATA,    // EventGroup::loadEventData
    SOUNDKIT_CALL_FREE_EVENT_DATA,    // EventGroup::freeEventData
    SOUNDKIT_CALL_GROUP_GET_STATE,    // EventGroup::getState
    SOUNDKIT_CALL_CREATE_STREAM,      // System::createStream and createSound
    SOUNDKIT_CALL_PLAY_SOUND,         // System::playSound
    SOUNDKIT_CALL_SOUND_OPEN_STATE,   // Sound::getOpenState
    SOUNDKIT_CALL_SET_REVERB,         // EventSystem::setReverbProperties
    SOUNDKIT_CALL_SET_LISTENER,       // EventSystem::set3DListenerAttributes
    SOUNDKIT_CALL_SET_PROPERTY,       // Event::setPropertyByIndex
    SOUNDKIT_CALL_CONTROLLER_COMMAND, // FMOD_Wii_Controller_Command
    SOUNDKIT_CALL_COUNT,
};

// What the kit was given at set-up.
struct SoundKitSettings
{
    bool memoryInitialised = false;
    uint32_t memoryBlockSize = 0;
    uint32_t debugLevel = 0xFFFFFFFF;
    bool fileCallbacksGiven = false;
    int blockAlign = 0;
    unsigned streamBufferSize = 0;
    uint32_t streamBufferUnit = 0;
    int maxChannels = 0;
    uint32_t initFlags = 0, eventInitFlags = 0;
    bool driverDataGiven = false;
    uint32_t driverWords[3] = {};
    std::string mediaPath;
    bool rolloffCallbackSet = false;
    FMOD_CREATESOUNDEXINFO lastExinfo = {};
    bool lastExinfoGiven = false;
    FMOD_MODE lastStreamMode = 0;
};

struct SoundKitInstance
{
    const Event* handle = nullptr;
    std::string path; // "ZAV_01/music/MUS_FRONTEND01"
    FMOD_EVENT_STATE state = 0;
    bool paused = false;
    float volume = 0.0f, pitch = 0.0f;
    FMOD_VECTOR position = {0, 0, 0};
    int32_t mode = 0, rolloff = 0, mainSpeaker = 1;
    float minDistance = 0.0f, maxDistance = 0.0f;
    std::vector<std::pair<std::string, float>> parameters;
    float pan = 0.0f;
    float rolloffFactor = 1.0f;
    float finalVolume = 0.0f; // volume x categories x master group x rolloff, 0 while paused
    const void* userData = nullptr;
};

struct SoundKitStream
{
    std::string path;
    bool open = false, starving = false, loop = false;
    bool hasChannel = false, playing = false, paused = false, mute = false, onController = false;
    float volume = 0.0f;
};

namespace SoundKitHost
{
// Forgets counts, faults, the log and the settings seen; the load delay back
// to 1. The event system itself is left as it is.
void Reset();

const SoundKitSettings& Settings();
bool IsCreated();     // an event system exists
bool IsInitialised(); // and its init succeeded

std::vector<SoundKitInstance> Instances(); // live instances, oldest first
int InstanceCount(const char* path);       // live instances of an event
const SoundKitInstance* FindInstance(const std::vector<SoundKitInstance>& all, const Event* handle);
bool IsLiveInstance(const Event* handle);
std::vector<std::string> LoadedProjects();
// Group paths whose event data is loaded or loading, in project order.
std::vector<std::string> LoadedGroups();
bool IsGroupLoaded(const char* path);
float CategoryVolume(const char* name); // -1 for an unknown category
bool CategoryPaused(const char* name);
float MasterGroupVolume();
bool MasterGroupPaused();
FMOD_VECTOR ListenerPosition();
FMOD_VECTOR ListenerForward();
FMOD_VECTOR ListenerVelocity();
FMOD_REVERB_PROPERTIES Reverb();
std::vector<SoundKitStream> Streams();
int SpeakerCommand(int controller); // last command sent, -1 for none
uint32_t MemoryUsed();
uint32_t MemoryPeak();
int CallCount(SoundKitCall call);
// "<file>: <reason>" of the last project that could not be loaded.
const std::string& LastLoadError();

// The next `count` calls of the kind answer `result` and do nothing else.
void FailNext(SoundKitCall call, int count, FMOD_RESULT result);
// Updates a non-blocking load takes (instances and group data; at least 1).
void SetLoadUpdates(int updates);
// A stream of that path starves (or recovers) from the next update on.
void SetStarving(const char* path, bool starving);
// The oldest live instance of an event is stolen as if one more were asked for.
bool StealOldest(const char* path);

// Lines of what the kit did that a run account shows: "sound project
// ZAV_01 loaded", "sound event ZAV_01/music/MUS_FRONTEND01 started", "...
// stopped", "sound group data ZAV_01/level01 loaded", "... freed", "sound
// reverb set: room -5500, reverb -4900, decay 2.75 s". Null stops them.
using Observer = void (*)(const char* line);
void SetObserver(Observer observer);
} // namespace SoundKitHost
