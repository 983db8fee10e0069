#pragma once
// Stand-in for the sound-event kit: an event system over event projects
// (Console/Kits/Sound/SoundProjectFormat.h), with categories, reverb presets,
// a 3D listener, event instances, event-data loading per group, plain
// streams on channels and the Wii Remote speaker calls. It is silent: it
// keeps the state a mixer would need (volumes, pans, positions, rolloff) and
// SoundKitHost.h shows it. Main thread only; deterministic.
//
// Memory: everything the kit keeps, and the declared sample bytes of every
// group whose event data is loaded, lives in the block given to
// FMOD_Memory_Initialize. A request that does not fit answers FMOD_ERR_MEMORY.
//
// Time: the kit's clock is OSGetTime (virtual in tests). States and callbacks
// change only in EventSystem::update:
// - an instance or a group's data asked for in non-blocking mode is loading
//   until the SoundKitHost::SetLoadUpdates-th update (1) after the request;
// - a playing instance ends after its event's duration of unpaused time (0:
//   plays until stopped; a looping event too, unless a parameter was keyed
//   off), with the event-finished callback; stop(false) ends it at the next
//   update, stop(true) at once;
// - the 3D rolloff callback runs for each playing 3D instance's channel with
//   its distance to listener 0; its answer scales the instance's final volume;
// - a stream is opening until the next update and then plays
//   (length in bytes) / 32,000 seconds.
// An instance asked for beyond its event's instance limit steals the oldest
// instance of that event: the stolen one is stopped, its handle answers
// FMOD_ERR_INVALID_HANDLE, and its event-stolen callback runs at the next
// update. A freed instance's handle answers FMOD_ERR_INVALID_HANDLE too.
//
// Files: projects and streams are read from the disc (Console/DVD); while the
// drive holds an error state (DVDSetDriveStatus) every disc read answers
// FMOD_ERR_FILE_DISKEJECTED. A project name without a leading '/' is taken
// below the media path.
//
// Event paths: the project name compares without ASCII case ("zav_01/..."
// finds project "ZAV_01"), group and event names exactly.

#include <cstdint>

enum FMOD_RESULT : int32_t
{
    FMOD_OK = 0,
    FMOD_ERR_FILE_DISKEJECTED,
    FMOD_ERR_NOTREADY,
    FMOD_ERR_INVALID_HANDLE,
    FMOD_ERR_MEMORY,
    FMOD_ERR_INVALID_PARAM,
    FMOD_ERR_UNINITIALIZED,
    FMOD_ERR_INITIALIZED,
    FMOD_ERR_FILE_NOTFOUND,
    FMOD_ERR_FILE_BAD,       // a project file that is not valid (SoundKitHost::LastLoadError says why)
    FMOD_ERR_EVENT_NOTFOUND, // no event, group, category, parameter, property or preset of that name or id
    FMOD_ERR_CHANNEL_ALLOC,  // no free channel
    FMOD_RESULT_COUNT,
};
const char* FMOD_ErrorString(FMOD_RESULT result);

using FMOD_MODE = uint32_t;
constexpr FMOD_MODE FMOD_DEFAULT = 0x0;
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x1;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x2;
constexpr FMOD_MODE FMOD_2D = 0x8;
constexpr FMOD_MODE FMOD_3D = 0x10;
constexpr FMOD_MODE FMOD_NONBLOCKING = 0x10000;
constexpr FMOD_MODE FMOD_3D_LOGROLLOFF = 0x100000;
constexpr FMOD_MODE FMOD_3D_LINEARROLLOFF = 0x200000;

using FMOD_EVENT_MODE = uint32_t;
constexpr FMOD_EVENT_MODE FMOD_EVENT_DEFAULT = 0x0;
constexpr FMOD_EVENT_MODE FMOD_EVENT_NONBLOCKING = 0x1;
constexpr FMOD_EVENT_MODE FMOD_EVENT_INFOONLY = 0x4;

using FMOD_EVENT_STATE = uint32_t;
constexpr FMOD_EVENT_STATE FMOD_EVENT_STATE_READY = 0x1;
constexpr FMOD_EVENT_STATE FMOD_EVENT_STATE_LOADING = 0x2;
constexpr FMOD_EVENT_STATE FMOD_EVENT_STATE_ERROR = 0x4;
constexpr FMOD_EVENT_STATE FMOD_EVENT_STATE_PLAYING = 0x8;
constexpr FMOD_EVENT_STATE FMOD_EVENT_STATE_CHANNELSACTIVE = 0x10;
constexpr FMOD_EVENT_STATE FMOD_EVENT_STATE_INFOONLY = 0x20;

enum FMOD_EVENT_CALLBACKTYPE : int32_t
{
    FMOD_EVENT_CALLBACKTYPE_SYNCPOINT = 0,
    FMOD_EVENT_CALLBACKTYPE_SOUNDDEF_START = 1,
    FMOD_EVENT_CALLBACKTYPE_SOUNDDEF_END = 2,
    FMOD_EVENT_CALLBACKTYPE_STOLEN = 3,
    FMOD_EVENT_CALLBACKTYPE_EVENTFINISHED = 4,
};

// Event properties by index (Event::getPropertyByIndex / setPropertyByIndex).
enum FMOD_EVENT_PROPERTY : int32_t
{
    FMOD_EVENTPROPERTY_MODE = 14,           // int: FMOD_2D or FMOD_3D
    FMOD_EVENTPROPERTY_3D_ROLLOFF = 16,     // int: FMOD_3D_LOGROLLOFF or FMOD_3D_LINEARROLLOFF
    FMOD_EVENTPROPERTY_3D_MINDISTANCE = 17, // float
    FMOD_EVENTPROPERTY_3D_MAXDISTANCE = 18, // float
    FMOD_EVENTPROPERTY_WII_MAINSPEAKER =
        42, // int: 1 the television speakers play the instance, 0 they do not
};

enum FMOD_EVENT_RESOURCE : int32_t
{
    FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES = 0,
    FMOD_EVENT_RESOURCE_STREAMS = 1,
    FMOD_EVENT_RESOURCE_SAMPLES = 2,
};

enum FMOD_OPENSTATE : int32_t
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
};

enum FMOD_EVENT_PITCHUNITS : int32_t
{
    FMOD_EVENT_PITCHUNITS_RAW = 0,
};

enum FMOD_TIMEUNIT : uint32_t
{
    FMOD_TIMEUNIT_MS = 0x1,
    FMOD_TIMEUNIT_RAWBYTES = 0x8,
};

constexpr int32_t FMOD_CHANNEL_FREE = -1;

// Controller speaker commands (FMOD_Wii_Controller_Command).
constexpr int32_t FMOD_WII_CONTROLLER_SPEAKER_ON = 0;
constexpr int32_t FMOD_WII_CONTROLLER_SPEAKER_OFF = 1;

using FMOD_INITFLAGS = uint32_t;
using FMOD_EVENT_INITFLAGS = uint32_t;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;
constexpr FMOD_EVENT_INITFLAGS FMOD_EVENT_INIT_NORMAL = 0;

struct FMOD_VECTOR
{
    float x, y, z;
};

struct FMOD_EVENT_INFO
{
    int32_t memoryused;
    int32_t positionms;
    int32_t lengthms; // -1: plays until stopped
    int32_t channelsplaying;
    int32_t instancesactive;
    int32_t maxwavebanks;
    int32_t numinstances; // the event's instance limit
    uint32_t systemid;
};

struct FMOD_EVENT_PROJECTINFO
{
    int32_t index;
    char name[256];
    int32_t numevents;
    int32_t numinstances;
    int32_t maxwavebanks;
    int32_t numplayingevents;
};

struct FMOD_REVERB_PROPERTIES
{
    int32_t Instance;
    int32_t Environment;
    int32_t Room;
    int32_t RoomHF;
    int32_t Reflections;
    int32_t Reverb;
    float DecayTime;
    float DecayHFRatio;
    float ReflectionsDelay;
    float ReverbDelay;
    float Diffusion;
    float Density;
    uint32_t Flags;
};

struct FMOD_CREATESOUNDEXINFO
{
    int32_t cbsize;
    uint32_t length;
    uint32_t fileoffset;
    int32_t numchannels;
    int32_t defaultfrequency;
    int32_t format;
    uint32_t decodebuffersize;
    uint8_t rest[80]; // the kit's other fields; all 0 here
};

// The platform driver record of EventSystem::init (12 bytes).
struct FMOD_WII_EXTRADRIVERDATA
{
    uint32_t words[3];
};

class Event;
class EventCategory;
class EventGroup;
class EventParameter;
class EventProject;
class EventSystem;
class System;
class Sound;
class Channel;
class ChannelGroup;
using FMOD_CHANNEL = Channel;

using FMOD_EVENT_CALLBACK = FMOD_RESULT (*)(Event* event, FMOD_EVENT_CALLBACKTYPE type, void* param1,
                                            void* param2, void* userdata);
using FMOD_3D_ROLLOFFCALLBACK = float (*)(FMOD_CHANNEL* channel, float distance);
using FMOD_FILE_OPENCALLBACK = FMOD_RESULT (*)(const char*, int, unsigned*, void**, void**);
using FMOD_FILE_CLOSECALLBACK = FMOD_RESULT (*)(void*, void*);
using FMOD_FILE_READCALLBACK = FMOD_RESULT (*)(void*, void*, unsigned, unsigned*, void*);
using FMOD_FILE_SEEKCALLBACK = FMOD_RESULT (*)(void*, unsigned, void*);
using FMOD_MEMORY_ALLOCCALLBACK = void* (*)(unsigned);
using FMOD_MEMORY_REALLOCCALLBACK = void* (*)(void*, unsigned);
using FMOD_MEMORY_FREECALLBACK = void (*)(void*);

// The kit's memory: a block of at least 64 KiB, before FMOD_EventSystem_Create
// (again only while no event system exists). Callbacks are not supported.
FMOD_RESULT FMOD_Memory_Initialize(void* pool, int poolLength, FMOD_MEMORY_ALLOCCALLBACK alloc,
                                   FMOD_MEMORY_REALLOCCALLBACK realloc, FMOD_MEMORY_FREECALLBACK free);
FMOD_RESULT FMOD_Memory_GetStats(int* currentAlloced, int* maxAlloced);
FMOD_RESULT FMOD_Debug_SetLevel(uint32_t level);
FMOD_RESULT FMOD_EventSystem_Create(EventSystem** eventSystem);
// Routes a channel to the Wii Remote speaker (speaker 1) or not (0).
FMOD_RESULT FMOD_Channel_SetControllerSpeaker(FMOD_CHANNEL* channel, int32_t speaker);
FMOD_RESULT FMOD_Wii_Controller_Command(int32_t controller, int32_t command);

class ChannelGroup
{
public:
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT getNumChannels(int* count);
    FMOD_RESULT getChannel(int index, Channel** channel);
    FMOD_RESULT getNumGroups(int* count);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);

    // The kit's own state, not for callers (SoundKitHost.h shows it).
    float volume = 1.0f;
    bool paused = false;
    Channel* channel = nullptr; // an instance's group holds its one channel
};

class Channel
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT setUserData(void* data);
    FMOD_RESULT getUserData(void** data);

    // The kit's own state, not for callers (SoundKitHost.h shows it).
    bool inUse = false;
    bool playing = false;
    bool paused = false;
    bool mute = false;
    bool onController = false;
    float volume = 1.0f;
    float pan = 0.0f;
    double played = 0.0;    // seconds of a stream played
    Sound* sound = nullptr; // streams
    Event* event = nullptr; // the instance a channel of the event system belongs to
    void* userData = nullptr;
};

class Sound
{
public:
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* state, unsigned* percentBuffered, bool* starving);
    FMOD_RESULT release();

    // The kit's own state, not for callers (SoundKitHost.h shows it).
    bool inUse = false;
    bool loop = false;
    bool stream = false;
    bool starving = false;
    int openUpdates = 0; // updates until it is open
    double length = 0.0; // seconds
    char path[128] = {};
};

class EventParameter
{
public:
    FMOD_RESULT getInfo(int* index, char** name);
    FMOD_RESULT setValue(float value);
    FMOD_RESULT getValue(float* value);
    FMOD_RESULT getRange(float* minimum, float* maximum);
    FMOD_RESULT keyOff();

    // The kit's own state, not for callers (SoundKitHost.h shows it).
    Event* owner = nullptr;
    int index = 0;
    const char* name = nullptr;
    float minimum = 0.0f, maximum = 0.0f, value = 0.0f;
};

constexpr int SOUNDKIT_MAX_EVENT_PARAMETERS = 8;

class Event
{
public:
    FMOD_RESULT start();
    FMOD_RESULT stop(bool immediate = false);
    FMOD_RESULT getInfo(int* index, char** name, FMOD_EVENT_INFO* info);
    FMOD_RESULT getState(FMOD_EVENT_STATE* state);
    FMOD_RESULT getParentGroup(EventGroup** group);
    FMOD_RESULT getChannelGroup(ChannelGroup** group);
    FMOD_RESULT setCallback(FMOD_EVENT_CALLBACK callback, void* userData);
    FMOD_RESULT getParameter(const char* name, EventParameter** parameter);
    FMOD_RESULT getParameterByIndex(int index, EventParameter** parameter);
    FMOD_RESULT getNumParameters(int* count);
    FMOD_RESULT getProperty(const char* name, void* value, bool thisInstance = false);
    FMOD_RESULT getPropertyByIndex(int index, void* value, bool thisInstance = false);
    FMOD_RESULT setPropertyByIndex(int index, void* value, bool thisInstance = false);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPitch(float pitch, FMOD_EVENT_PITCHUNITS units);
    FMOD_RESULT getPitch(float* pitch, FMOD_EVENT_PITCHUNITS units);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                const FMOD_VECTOR* orientation = nullptr);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity,
                                FMOD_VECTOR* orientation = nullptr);
    FMOD_RESULT setUserData(void* data);
    FMOD_RESULT getUserData(void** data);

    // The kit's own state, not for callers (SoundKitHost.h shows it).
    EventProject* project = nullptr;
    EventGroup* group = nullptr;
    uint32_t def = 0; // index of the event record
    bool isInstance = false;
    bool inUse = false;  // instance slots
    bool stolen = false; // stolen callback still to come
    bool loading = false;
    int loadUpdates = 0;
    bool playing = false;
    bool stopping = false;   // stop(false): ends at the next update
    bool startAsked = false; // start() while loading
    bool paused = false;
    bool keyedOff = false;
    uint64_t order = 0; // creation order, for stealing
    double elapsed = 0.0;
    float volume = 1.0f, pitch = 0.0f;
    int32_t mode = 0, rolloff = 0, mainSpeaker = 1;
    float minDistance = 0.0f, maxDistance = 0.0f;
    FMOD_VECTOR position = {0, 0, 0}, velocity = {0, 0, 0}, orientation = {0, 0, 1};
    void* userData = nullptr;
    FMOD_EVENT_CALLBACK callback = nullptr;
    void* callbackData = nullptr;
    float rolloffFactor = 1.0f;
    float finalVolume = 0.0f;
    int parameterCount = 0;
    EventParameter parameters[SOUNDKIT_MAX_EVENT_PARAMETERS];
    ChannelGroup channelGroup;
    Channel channel;
};

class EventCategory
{
public:
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT getInfo(int* index, char** name);

    // The kit's own state, not for callers (SoundKitHost.h shows it).
    const char* name = nullptr;
    EventCategory* parent = nullptr;
    int index = 0;
    float volume = 1.0f;
    bool paused = false;
};

class EventGroup
{
public:
    FMOD_RESULT getInfo(int* index, char** name);
    FMOD_RESULT getNumEvents(int* count);
    FMOD_RESULT getEventByIndex(int index, FMOD_EVENT_MODE mode, Event** event);
    FMOD_RESULT getNumGroups(int* count);
    FMOD_RESULT getGroupByIndex(int index, bool cacheEvents, EventGroup** group);
    FMOD_RESULT getParentGroup(EventGroup** group);
    FMOD_RESULT getParentProject(EventProject** project);
    FMOD_RESULT loadEventData(FMOD_EVENT_RESOURCE resource = FMOD_EVENT_RESOURCE_STREAMS_AND_SAMPLES,
                              FMOD_EVENT_MODE mode = FMOD_EVENT_DEFAULT);
    // Frees the data of one instance of this group's events (event given) or
    // of the whole group (null): its instances end. FMOD_ERR_NOTREADY while
    // the data is loading or the instance plays, unless waiting.
    FMOD_RESULT freeEventData(Event* event = nullptr, bool waitUntilReady = true);
    FMOD_RESULT getState(FMOD_EVENT_STATE* state);
    FMOD_RESULT setUserData(void* data);
    FMOD_RESULT getUserData(void** data);

    // The kit's own state, not for callers (SoundKitHost.h shows it).
    EventProject* project = nullptr;
    EventGroup* parent = nullptr;
    uint32_t record = 0;
    const char* name = nullptr;
    int index = 0; // among its siblings
    int childCount = 0;
    EventGroup** children = nullptr;
    int eventCount = 0;
    uint32_t* events = nullptr; // event record indices
    void* userData = nullptr;
    void* samples = nullptr; // loaded data
    bool loading = false;
    int loadUpdates = 0;
};

class EventProject
{
public:
    FMOD_RESULT getInfo(FMOD_EVENT_PROJECTINFO* info);
    FMOD_RESULT getNumGroups(int* count);
    FMOD_RESULT getGroupByIndex(int index, bool cacheEvents, EventGroup** group);
    FMOD_RESULT release();

    // The kit's own state, not for callers (SoundKitHost.h shows it).
    struct Data;
    Data* data = nullptr;
};

class System
{
public:
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close,
                              FMOD_FILE_READCALLBACK read, FMOD_FILE_SEEKCALLBACK seek, int blockAlign);
    FMOD_RESULT setStreamBufferSize(unsigned size, FMOD_TIMEUNIT unit);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT createStream(const char* path, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createSound(const char* path, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT playSound(int32_t channelIndex, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);

    // The kit's own state, not for callers (SoundKitHost.h shows it).
};

class EventSystem
{
public:
    FMOD_RESULT init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData,
                     FMOD_EVENT_INITFLAGS eventFlags = FMOD_EVENT_INIT_NORMAL);
    FMOD_RESULT release();
    FMOD_RESULT update();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT setMediaPath(const char* path);
    FMOD_RESULT load(const char* name, void* loadInfo, EventProject** project);
    FMOD_RESULT getEvent(const char* path, FMOD_EVENT_MODE mode, Event** event);
    FMOD_RESULT getEventBySystemID(unsigned id, FMOD_EVENT_MODE mode, Event** event);
    FMOD_RESULT getCategory(const char* name, EventCategory** category);
    FMOD_RESULT getReverbPreset(const char* name, FMOD_REVERB_PROPERTIES* properties, int* index = nullptr);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* position,
                                        const FMOD_VECTOR* velocity, const FMOD_VECTOR* forward,
                                        const FMOD_VECTOR* up);

    // The kit's own state, not for callers (SoundKitHost.h shows it).
};
