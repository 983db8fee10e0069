/*
 * Keeps the books of an FMOD-style event system: it loads event projects from disc, hands out
 * event instances and channels, and computes their state and volume, without decoding or mixing
 * samples. FMOD_Memory_Initialize, FMOD_EventSystem_Create and init come in that order, then load;
 * from there EventSystem::update drives time, loading countdowns, endings and callbacks. The kit's
 * objects sit in one caller-given heap, reached through g_kit, and event, group, channel and sound
 * handles are checked by address in SoundKitAccess. A separate Host record outside that heap holds
 * settings, call counts, planned failures and the observer, for SoundKitHost.
 */
#include "Console/Kits/Sound/SoundKit.h"

#include "Console/DVD/DVD.h"
#include "Console/Kits/Sound/SoundKitHost.h"
#include "Console/Kits/Sound/SoundProjectFormat.h"
#include "Console/OS/OS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{

// ---- Memory: first-fit chunks over the block given to FMOD_Memory_Initialize ----
struct ChunkHeader
{
    uint32_t size; // including the header; a multiple of 16
    uint32_t used;
    // Pads the header to 16 bytes, so a block that starts right after a 16-aligned header is
    // itself 16-aligned.
    uint32_t pad[2];
};
static_assert(sizeof(ChunkHeader) == 16);

// Chunks lie end to end from base and their sizes add up to size, so adding a chunk's size to its
// offset leads to the next one. There is no free list: both the search and the merging walk the
// chunks.
struct KitHeap
{
    uint8_t* base = nullptr;
    uint32_t size = 0;
    // Bytes held by used chunks, headers and leftover space included.
    uint32_t used = 0;
    uint32_t peak = 0;

    void Init(void* block, uint32_t length)
    {
        // A block at 0x1008 of 0x10000 bytes starts at 0x1010, loses 8 bytes in front and keeps
        // 0xFFF0, the rest rounded down to 16.
        const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15);
        const uint32_t lost = static_cast<uint32_t>(start - reinterpret_cast<uintptr_t>(block));
        base = reinterpret_cast<uint8_t*>(start);
        size = (length - lost) & ~15u;
        used = peak = 0;
        auto* first = reinterpret_cast<ChunkHeader*>(base);
        first->size = size;
        first->used = 0;
    }

    void* Alloc(uint32_t bytes)
    {
        // Without Init there is no base and the request fails. The size test also keeps the
        // rounding below from wrapping round for huge requests.
        if (!base || bytes > size)
            return nullptr;
        // Payload rounded up to 16 plus the header: 100 bytes need 112 + 16 = 128.
        const uint32_t need = ((bytes + 15) & ~15u) + 16;
        uint32_t at = 0;
        while (at < size)
        {
            auto* chunk = reinterpret_cast<ChunkHeader*>(base + at);
            if (!chunk->used)
            {
                // Merge the free chunks that follow.
                while (at + chunk->size < size)
                {
                    // Free itself does not merge, so neighbours freed earlier are joined here, at
                    // the moment the search passes them.
                    auto* next = reinterpret_cast<ChunkHeader*>(base + at + chunk->size);
                    if (next->used)
                        break;
                    chunk->size += next->size;
                }
                if (chunk->size >= need)
                {
                    // A rest of at least 32 bytes becomes a free chunk of its own. A smaller one,
                    // which can only be 16, stays with the block: a 144-byte chunk given for 128
                    // counts as 144 used.
                    if (chunk->size - need >= 32)
                    {
                        auto* rest = reinterpret_cast<ChunkHeader*>(base + at + need);
                        rest->size = chunk->size - need;
                        rest->used = 0;
                        chunk->size = need;
                    }
                    chunk->used = 1;
                    used += chunk->size;
                    if (used > peak)
                        peak = used;
                    return chunk + 1;
                }
            }
            at += chunk->size;
        }
        return nullptr;
    }

    // Marks the chunk free and leaves merging to a later Alloc. p must be a block from this heap
    // that is still in use, since the header is found by stepping back 16 bytes from it.
    void Free(void* p)
    {
        if (!p)
            return;
        auto* chunk = static_cast<ChunkHeader*>(p) - 1;
        chunk->used = 0;
        used -= chunk->size;
    }
};

// Constructs the items in heap memory, so DeleteArray must be given the same count to run as many
// destructors. A count of 0 becomes 1 in both.
template <class T> T* NewArray(KitHeap& heap, uint32_t count)
{
    if (count == 0)
        count = 1;
    void* p = heap.Alloc(static_cast<uint32_t>(sizeof(T)) * count);
    if (!p)
        return nullptr;
    T* items = static_cast<T*>(p);
    for (uint32_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

template <class T> void DeleteArray(KitHeap& heap, T* items, uint32_t count)
{
    if (!items)
        return;
    if (count == 0)
        count = 1;
    for (uint32_t i = 0; i < count; ++i)
        items[i].~T();
    heap.Free(items);
}

constexpr int MAX_PROJECTS = 4;
constexpr uint32_t MAX_INSTANCES = 512;
constexpr uint32_t MAX_SOUNDS = 64;
constexpr double STREAM_BYTES_PER_SECOND = SOUNDKIT_STREAM_BYTES_PER_SECOND;

// ---- Host side: not part of the kit's memory ----
struct Host
{
    SoundKitSettings settings;
    // Calls seen so far, failed ones included, by SoundKitCall.
    int calls[SOUNDKIT_CALL_COUNT] = {};
    // How many of the next calls are to fail; failResult holds what they return. FailNext fills
    // both and Enter uses the count up.
    int failCount[SOUNDKIT_CALL_COUNT] = {};
    FMOD_RESULT failResult[SOUNDKIT_CALL_COUNT] = {};
    // Updates a non-blocking load takes. It is copied when a load begins, so a change leaves loads
    // under way alone.
    int loadUpdates = 1;
    // -1 stands for a controller that has had no accepted command since the last Reset.
    int speakerCommand[4] = {-1, -1, -1, -1};
    std::string lastLoadError;
    SoundKitHost::Observer observer = nullptr;
};

// Never destroyed: the engine may still call the kit while statics go.
Host& H()
{
    static Host* host = new Host();
    return *host;
}

// Gate at the head of the calls that can be made to fail: counts the call, then uses up one
// planned failure if there is any. Callers return at once on a result other than FMOD_OK, before
// they change the kit's state.
FMOD_RESULT Enter(SoundKitCall call)
{
    Host& h = H();
    ++h.calls[call];
    if (h.failCount[call] > 0)
    {
        --h.failCount[call];
        return h.failResult[call];
    }
    return FMOD_OK;
}

// Treats a drive that is retrying like one with no disc, so loads fail early instead of waiting
// for it.
bool DiscEjected()
{
    const int32_t status = DVDGetDriveStatus();
    return status == DVD_STATE_FATAL_ERROR || status == DVD_STATE_NO_DISK || status == DVD_STATE_WRONG_DISK ||
           status == DVD_STATE_RETRY;
}

// Stands outside KitState because KitState is itself allocated from it and must be freed through
// it.
KitHeap g_heap;

// Accessors of the kit's objects: a handle that is not valid changes nothing.
template <class T, class V> FMOD_RESULT Put(bool valid, T& field, V value)
{
    if (!valid)
        return FMOD_ERR_INVALID_HANDLE;
    field = value;
    return FMOD_OK;
}

// A null out counts as an invalid handle here, not as a bad parameter as in Hand.
template <class T> FMOD_RESULT Get(bool valid, const T& field, T* out)
{
    if (!valid || !out)
        return FMOD_ERR_INVALID_HANDLE;
    *out = field;
    return FMOD_OK;
}

// A handle out: null first, then the object when the handle is valid.
template <class T, class V> FMOD_RESULT Hand(bool valid, V* value, T** out)
{
    if (!out)
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    if (!valid)
        return FMOD_ERR_INVALID_HANDLE;
    *out = value;
    return FMOD_OK;
}

// Volumes that pass through here have a floor of 0 and no ceiling: -0.5 becomes 0 and 1.5 stays.
float NotBelowZero(float value)
{
    return value < 0.0f ? 0.0f : value;
}

} // namespace

// ---- The kit's state, inside its memory ----
struct EventProject::Data
{
    uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    SndProjectView view;
    // One per group record, in record order, so a record's index finds its object; topGroups
    // points into this array.
    EventGroup* groups = nullptr;
    uint32_t groupCount = 0;
    EventGroup** topGroups = nullptr;
    int topCount = 0;
    // One info handle per event record, at the record's index. Instances copy their starting
    // values from here, and setPropertyByIndex can write here.
    Event* infos = nullptr;
    uint32_t eventCount = 0;
    EventCategory* categories = nullptr;
    uint32_t categoryCount = 0;
};

// Lives in g_heap as one object, created by FMOD_EventSystem_Create and destroyed by
// EventSystem::release. The EventSystem and System handles given out point at its members, so they
// end with it.
struct KitState
{
    EventSystem eventSystem;
    System system;
    bool initialised = false;
    char mediaPath[128] = {};
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    ChannelGroup master;
    FMOD_VECTOR listenerPosition = {0, 0, 0}, listenerVelocity = {0, 0, 0};
    FMOD_VECTOR listenerForward = {0, 0, 1}, listenerUp = {0, 1, 0};
    FMOD_REVERB_PROPERTIES reverb = {};
    EventProject* projects[MAX_PROJECTS] = {};
    int projectCount = 0;
    // Null until init, as are channels; code that may run earlier tests for it.
    Event* instances = nullptr;
    Channel* channels = nullptr;
    uint32_t channelCount = 0;
    Sound* sounds = nullptr;
    // Grows with each instance prepared, so a smaller order means an older instance.
    uint64_t nextOrder = 1;
    uint32_t nextSlot = 0;
    OSTime lastUpdate = 0;
    // Makes the first update count 0 seconds, since lastUpdate has no real time yet.
    bool updatedOnce = false;
};

namespace
{
// Null means no event system exists; the handle checks then answer no.
KitState* g_kit = nullptr;
} // namespace

struct SoundKitAccess
{
    // Tells by address alone whether p is an element of items; p is not read, so it may be stale
    // or foreign. The remainder test refuses addresses in the middle of an element.
    template <class T> static bool Inside(const T* p, const T* items, uint32_t count)
    {
        if (!p || !items)
            return false;
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        const uintptr_t b = reinterpret_cast<uintptr_t>(items);
        return a >= b && a < b + uintptr_t(count) * sizeof(T) && (a - b) % sizeof(T) == 0;
    }

    // True for free and stolen slots too; Valid adds those tests.
    static bool IsInstanceSlot(const Event* e) { return g_kit && Inside(e, g_kit->instances, MAX_INSTANCES); }

    // Compares the pointer with the loaded ones and does not follow it, so it may be asked about a
    // project already released.
    static bool ProjectLive(const EventProject* project)
    {
        if (!g_kit)
            return false;
        for (int i = 0; i < g_kit->projectCount; ++i)
            if (g_kit->projects[i] == project)
                return true;
        return false;
    }

    // An instance in use (and not stolen), or an info handle of a loaded project.
    static bool Valid(const Event* e)
    {
        if (!g_kit || !e)
            return false;
        // Membership in the pool is settled first; after that, reading inUse and stolen is reading
        // the kit's own memory.
        if (IsInstanceSlot(e))
            return e->inUse && !e->stolen;
        // Info handles stay valid as long as their project is loaded; they have no use count or
        // state to test.
        for (int i = 0; i < g_kit->projectCount; ++i)
        {
            const EventProject::Data* d = g_kit->projects[i]->data;
            if (Inside(e, d->infos, d->eventCount))
                return true;
        }
        return false;
    }

    static bool ValidGroup(const EventGroup* group)
    {
        if (!g_kit || !group)
            return false;
        for (int i = 0; i < g_kit->projectCount; ++i)
        {
            const EventProject::Data* d = g_kit->projects[i]->data;
            if (Inside(group, d->groups, d->groupCount))
                return true;
        }
        return false;
    }

    static bool ValidCategory(const EventCategory* category)
    {
        if (!g_kit || !category)
            return false;
        for (int i = 0; i < g_kit->projectCount; ++i)
        {
            const EventProject::Data* d = g_kit->projects[i]->data;
            if (Inside(category, d->categories, d->categoryCount))
                return true;
        }
        return false;
    }

    // The channel is a member of its Event, so dividing its offset from the pool's start by the
    // Event size gives the slot: 2.3 sizes in is slot 2. The address must then equal that slot's
    // own channel member, which refuses pointers into other parts of the Event.
    static Event* InstanceOfChannel(const Channel* channel)
    {
        if (!g_kit || !g_kit->instances || !channel)
            return nullptr;
        const uintptr_t a = reinterpret_cast<uintptr_t>(channel);
        const uintptr_t b = reinterpret_cast<uintptr_t>(g_kit->instances);
        if (a < b || a >= b + uintptr_t(MAX_INSTANCES) * sizeof(Event))
            return nullptr;
        Event* e = &g_kit->instances[(a - b) / sizeof(Event)];
        return (&e->channel == channel && e->inUse && !e->stolen) ? e : nullptr;
    }

    // Same search as InstanceOfChannel, for the channelGroup member.
    static Event* InstanceOfGroup(const ChannelGroup* group)
    {
        if (!g_kit || !g_kit->instances || !group)
            return nullptr;
        const uintptr_t a = reinterpret_cast<uintptr_t>(group);
        const uintptr_t b = reinterpret_cast<uintptr_t>(g_kit->instances);
        if (a < b || a >= b + uintptr_t(MAX_INSTANCES) * sizeof(Event))
            return nullptr;
        Event* e = &g_kit->instances[(a - b) / sizeof(Event)];
        return (&e->channelGroup == group && e->inUse && !e->stolen) ? e : nullptr;
    }

    // Two kinds of channel pass: those of the kit's array that playSound hands out, and the one
    // inside a live instance.
    static bool ValidChannel(const Channel* channel)
    {
        if (!g_kit)
            return false;
        if (Inside(channel, g_kit->channels, g_kit->channelCount))
            return channel->inUse;
        return InstanceOfChannel(channel) != nullptr;
    }

    // The master group, or the group of a live instance.
    static bool ValidChannelGroup(const ChannelGroup* group)
    {
        return g_kit && group && (group == &g_kit->master || InstanceOfGroup(group));
    }

    static bool ValidSound(const Sound* sound)
    {
        return g_kit && Inside(sound, g_kit->sounds, MAX_SOUNDS) && sound->inUse;
    }

    // The fixed data of the event, read from the project's view by def; works for info handles and
    // instances alike, as Prepare copies project and def.
    static SndEventRecord Record(const Event* e) { return e->project->data->view.Event(e->def); }

    // "Project/Group/.../Event" into the buffer.
    static void PathOf(const Event* e, char* out, size_t size)
    {
        const char* names[32];
        int n = 0;
        // Collects the names from the innermost group outwards; they are written in reverse below.
        // At most 31 levels fit, and outer ones past that are left out.
        for (const EventGroup* g = e->group; g && n < 31; g = g->parent)
            names[n++] = g->name;
        int at = std::snprintf(out, size, "%s", e->project->data->view.ProjectName());
        // snprintf returns the length it wanted, so a cut path pushes at to size or beyond and
        // ends the loop before the next write.
        for (int i = n - 1; i >= 0 && at >= 0 && size_t(at) < size; --i)
            at += std::snprintf(out + at, size - size_t(at), "/%s", names[i]);
        if (at >= 0 && size_t(at) < size)
            std::snprintf(out + at, size - size_t(at), "/%s", Record(e).name);
    }

    // Needs the instance's project, group and def intact, since the path is built from them;
    // without an observer the work is skipped.
    static void Tell(const Event* e, const char* what)
    {
        if (!H().observer)
            return;
        char path[256];
        PathOf(e, path, sizeof path);
        char line[320];
        std::snprintf(line, sizeof line, "sound event %s %s", path, what);
        H().observer(line);
    }

    // "sound stream wii/Sfx/vo/eng/95000.dsp playing", "... ended after 2.50 s".
    static void TellStream(const Sound* sound, const char* what, double seconds)
    {
        if (!H().observer)
            return;
        char line[320];
        if (seconds > 0.0)
            std::snprintf(line, sizeof line, "sound stream %s %s %.2f s", sound->path, what, seconds);
        else
            std::snprintf(line, sizeof line, "sound stream %s %s", sound->path, what);
        H().observer(line);
    }

    // An instance still loading counts as active once start has been asked for, as it will begin
    // to play by itself.
    static bool Active(const Event* e) { return e->playing || e->stopping || (e->loading && e->startAsked); }

    // Common end of playing: a natural end, a stop or a theft comes through here. The observer is
    // told first, while the flags still show whether there was anything to stop; loading is left
    // as it is.
    static void EndPlaying(Event* e)
    {
        if (e->playing || e->stopping)
            Tell(e, "stopped");
        e->playing = false;
        e->stopping = false;
        e->startAsked = false;
        e->elapsed = 0.0;
        e->finalVolume = 0.0f;
    }

    // Gives the slot back to the pool. project, group and def keep their old values, but inUse
    // being false makes Valid refuse the handle until the slot is handed out again.
    static void ReleaseSlot(Event* e)
    {
        EndPlaying(e);
        e->inUse = false;
        e->stolen = false;
        e->loading = false;
        e->userData = nullptr;
        e->callback = nullptr;
        e->callbackData = nullptr;
        e->channel.inUse = false;
    }

    // Copies the event's values (from its info handle) into an instance.
    static void Prepare(Event* instance, const Event* info, bool nonBlocking)
    {
        const uint64_t order = g_kit->nextOrder++;
        instance->project = info->project;
        instance->group = info->group;
        instance->def = info->def;
        instance->isInstance = true;
        instance->inUse = true;
        instance->stolen = false;
        instance->loading = nonBlocking;
        instance->loadUpdates = H().loadUpdates;
        instance->playing = instance->stopping = instance->startAsked = false;
        instance->paused = false;
        instance->keyedOff = false;
        instance->order = order;
        instance->elapsed = 0.0;
        instance->volume = info->volume;
        instance->pitch = info->pitch;
        instance->mode = info->mode;
        instance->rolloff = info->rolloff;
        instance->mainSpeaker = info->mainSpeaker;
        instance->minDistance = info->minDistance;
        instance->maxDistance = info->maxDistance;
        // Position and motion start fresh and are not taken from the info handle, unlike the
        // distances above.
        instance->position = {0, 0, 0};
        instance->velocity = {0, 0, 0};
        instance->orientation = {0, 0, 1};
        instance->userData = nullptr;
        instance->callback = nullptr;
        instance->callbackData = nullptr;
        instance->rolloffFactor = 1.0f;
        instance->finalVolume = 0.0f;
        instance->parameterCount = info->parameterCount;
        for (int i = 0; i < info->parameterCount; ++i)
        {
            // The copy brings the info handle's current value along but also its owner, which has
            // to be turned to this instance, or the parameter would answer for the info handle.
            instance->parameters[i] = info->parameters[i];
            instance->parameters[i].owner = instance;
        }
        // Resets volume, pause and mute left by the slot's last user, then rebuilds the links
        // between instance, group and channel.
        instance->channelGroup = ChannelGroup();
        instance->channelGroup.channel = &instance->channel;
        instance->channel = Channel();
        instance->channel.inUse = true;
        instance->channel.event = instance;
        instance->channel.userData = instance;
    }

    // Ready but not started, or already ended: giving it up silences nothing.
    static bool Idle(const Event* e) { return !Active(e) && !e->loading; }

    // A new instance never takes the slot of one just given up: slots are
    // taken round the pool, so that a handle someone still holds answers
    // "invalid" instead of naming someone else's instance. Past the event's
    // limit the oldest instance goes: silently when it is idle, stolen when
    // it sounds. A full pool gives up its oldest idle instance.
    static FMOD_RESULT NewInstance(const Event* info, bool nonBlocking, Event** out)
    {
        KitState& k = *g_kit;
        const uint32_t limit = Record(info).instanceLimit;
        uint32_t live = 0;
        Event* oldest = nullptr;
        // Counts this event's live instances in this project and remembers the oldest. Stolen ones
        // are left out, so their slots stay taken until the next update without counting against
        // the limit.
        for (uint32_t i = 0; i < MAX_INSTANCES; ++i)
        {
            Event* e = &k.instances[i];
            if (!e->inUse || e->stolen || e->project != info->project || e->def != info->def)
                continue;
            ++live;
            if (!oldest || e->order < oldest->order)
                oldest = e;
        }
        // Chosen before any instance is given up, so the slot of the one dropped below cannot be
        // picked here.
        Event* slot = FreeSlot();
        // With a limit of 2 and two playing, live is 2: the older one is stolen and the new one
        // takes a third slot, so three slots are held until the next update.
        if (live >= limit && oldest)
        {
            if (Idle(oldest))
                ReleaseSlot(oldest);
            else
            {
                EndPlaying(oldest);
                oldest->stolen = true; // its callback runs at the next update
            }
        }
        if (!slot)
        {
            Event* idle = nullptr;
            for (uint32_t i = 0; i < MAX_INSTANCES; ++i)
            {
                Event* e = &k.instances[i];
                if (e->inUse && !e->stolen && Idle(e) && (!idle || e->order < idle->order))
                    idle = e;
            }
            if (!idle)
                return FMOD_ERR_MEMORY;
            ReleaseSlot(idle);
            slot = idle;
        }
        Prepare(slot, info, nonBlocking);
        *out = slot;
        return FMOD_OK;
    }

    // Searches from the slot after the last one handed out. After slot 5 the search runs 6 to 511,
    // then 0 to 5, so slot 5 is tried last even if it is free again. Slots with a theft pending
    // are still inUse and are passed over.
    static Event* FreeSlot()
    {
        KitState& k = *g_kit;
        for (uint32_t n = 0; n < MAX_INSTANCES; ++n)
        {
            const uint32_t i = (k.nextSlot + n) % MAX_INSTANCES;
            if (!k.instances[i].inUse)
            {
                k.nextSlot = (i + 1) % MAX_INSTANCES;
                return &k.instances[i];
            }
        }
        return nullptr;
    }

    // name is a piece of a longer path with no terminator at length, so the lengths are compared
    // first; without that, a piece lev would match a group named level.
    static EventGroup* FindChild(EventGroup* const* groups, int count, const char* name, size_t length)
    {
        for (int i = 0; i < count; ++i)
            if (std::strlen(groups[i]->name) == length && std::strncmp(groups[i]->name, name, length) == 0)
                return groups[i];
        return nullptr;
    }

    // The game names one project in either case ("ZAV_01/..." and
    // "zav_01/..."): project names compare without case, group and event
    // names exactly.
    static bool SameProjectName(const char* path, const char* name, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
        {
            const char a = path[i] >= 'A' && path[i] <= 'Z' ? char(path[i] - 'A' + 'a') : path[i];
            const char b = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
            // path may be shorter than length; its terminator ends the comparison before anything
            // past it is read.
            if (a != b || a == 0)
                return false;
        }
        return true;
    }

    // Walks zav_01/level01/step as project, group, event: each piece before a slash goes down one
    // group, and what follows the last slash is the event's name. The first project whose name
    // matches decides; a miss inside it returns null without trying the others.
    static Event* FindInfoByPath(const char* path)
    {
        if (!path)
            return nullptr;
        for (int p = 0; p < g_kit->projectCount; ++p)
        {
            EventProject::Data* d = g_kit->projects[p]->data;
            const char* name = d->view.ProjectName();
            const size_t nameLength = std::strlen(name);
            // The slash test keeps a project ZAV_0 from matching a path that begins with ZAV_01.
            if (!SameProjectName(path, name, nameLength) || path[nameLength] != '/')
                continue;
            const char* at = path + nameLength + 1;
            EventGroup* const* level = d->topGroups;
            int levelCount = d->topCount;
            EventGroup* group = nullptr;
            for (;;)
            {
                const char* slash = std::strchr(at, '/');
                if (!slash)
                    break;
                group = FindChild(level, levelCount, at, size_t(slash - at));
                if (!group)
                    return nullptr;
                level = group->children;
                levelCount = group->childCount;
                at = slash + 1;
            }
            // An event named directly under the project has no group and is not found.
            if (!group)
                return nullptr;
            for (int i = 0; i < group->eventCount; ++i)
                if (std::strcmp(d->view.Event(group->events[i]).name, at) == 0)
                    return &d->infos[group->events[i]];
            return nullptr;
        }
        return nullptr;
    }

    // Linear search over the loaded projects in load order; if an id occurs twice, the first wins.
    static Event* FindInfoById(unsigned id)
    {
        for (int p = 0; p < g_kit->projectCount; ++p)
        {
            EventProject::Data* d = g_kit->projects[p]->data;
            for (uint32_t i = 0; i < d->eventCount; ++i)
                if (d->view.Event(i).id == id)
                    return &d->infos[i];
        }
        return nullptr;
    }

    // Multiplies volumes from the event's category up to the root: 0.5 under a parent of 0.8 gives
    // 0.4.
    static float CategoryChain(const Event* e)
    {
        const EventProject::Data* d = e->project->data;
        float v = 1.0f;
        for (const EventCategory* c = &d->categories[Record(e).category]; c; c = c->parent)
            v *= c->volume;
        return v;
    }

    // One paused category on the way to the root is enough.
    static bool CategoryPaused(const Event* e)
    {
        const EventProject::Data* d = e->project->data;
        for (const EventCategory* c = &d->categories[Record(e).category]; c; c = c->parent)
            if (c->paused)
                return true;
        return false;
    }

    // Full volume up to minDistance. With 10 and 50 as the distances, a listener 20 away gets (50
    // - 20) / 40 = 0.75 in linear mode and 10 / 20 = 0.5 otherwise; the second form has no cut at
    // maxDistance.
    static float BuiltInRolloff(const Event* e, float distance)
    {
        if (distance <= e->minDistance)
            return 1.0f;
        if (e->rolloff == int32_t(FMOD_3D_LINEARROLLOFF))
        {
            if (distance >= e->maxDistance || e->maxDistance <= e->minDistance)
                return 0.0f;
            return (e->maxDistance - distance) / (e->maxDistance - e->minDistance);
        }
        return e->minDistance > 0.0f ? e->minDistance / distance : 0.0f;
    }

    // One step of an instance's life per update: first a pending theft, then loading, stopping or
    // playing, and last the volume. At most one of these branches is taken, so an instance that
    // finishes loading starts at elapsed 0 and gains no time in the same update.
    static void UpdateInstance(Event* e, double dt)
    {
        KitState& k = *g_kit;
        if (e->stolen)
        {
            // ReleaseSlot clears both, so they are copied before; the callback then gets a handle
            // that is already invalid.
            FMOD_EVENT_CALLBACK callback = e->callback;
            void* data = e->callbackData;
            ReleaseSlot(e);
            if (callback)
                callback(e, FMOD_EVENT_CALLBACKTYPE_STOLEN, nullptr, nullptr, data);
            return;
        }
        if (e->loading)
        {
            // loadUpdates counts this update too: with 1 the instance is ready at the first update
            // after its request.
            if (--e->loadUpdates > 0)
                return;
            e->loading = false;
            if (e->startAsked)
            {
                e->startAsked = false;
                e->playing = true;
                e->elapsed = 0.0;
                Tell(e, "started");
            }
        }
        else if (e->stopping)
            EndPlaying(e);
        else if (e->playing)
        {
            // A hold by the instance, a category or the master group stops the clock, but a
            // key-off is still acted on below.
            const bool held = e->paused || CategoryPaused(e) || k.master.paused;
            if (!held)
                e->elapsed += dt;
            const SndEventRecord r = Record(e);
            const bool loops = (r.flags & SND_EVENT_FLAG_LOOP) != 0;
            // A non-looping event with a duration of 0 does not end by time; it needs a stop or a
            // key-off.
            if (e->keyedOff || (!loops && r.duration > 0.0f && e->elapsed >= double(r.duration)))
            {
                // Ended before the callback runs, so the callback sees an instance that no longer
                // plays and may start it again.
                EndPlaying(e);
                e->keyedOff = false;
                if (e->callback)
                    e->callback(e, FMOD_EVENT_CALLBACKTYPE_EVENTFINISHED, nullptr, nullptr, e->callbackData);
                return;
            }
        }
        if (!e->inUse || !e->playing)
        {
            e->finalVolume = 0.0f;
            return;
        }
        e->rolloffFactor = 1.0f;
        if (e->mode == int32_t(FMOD_3D))
        {
            const float dx = k.listenerPosition.x - e->position.x;
            const float dy = k.listenerPosition.y - e->position.y;
            const float dz = k.listenerPosition.z - e->position.z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            // A callback set through System::set3DRolloffCallback replaces the built-in curves and
            // gets the instance's channel, whose userData is the instance unless changed.
            e->rolloffFactor =
                k.rolloffCallback ? k.rolloffCallback(&e->channel, distance) : BuiltInRolloff(e, distance);
            if (!e->inUse || e->stolen) // the callback may have given the instance up
                return;
        }
        // Worked out anew, since the rolloff callback can have changed it. Mute silences as well
        // but, unlike a pause, did not stop the clock.
        const bool held = e->paused || CategoryPaused(e) || k.master.paused || e->channel.mute;
        // Example: volume 0.8, categories 0.5, master 1 and factor 0.5 give 0.2.
        e->finalVolume = held ? 0.0f : e->volume * CategoryChain(e) * k.master.volume * e->rolloffFactor;
    }

    // Matches this group itself, not its subgroups, and includes stolen instances, whose callbacks
    // are dropped with the slot.
    static void FreeGroupInstances(EventGroup* group)
    {
        for (uint32_t i = 0; i < MAX_INSTANCES; ++i)
        {
            Event* e = &g_kit->instances[i];
            if (e->inUse && e->group == group)
                ReleaseSlot(e);
        }
    }

    // Order matters: instances go first because ending one builds its path from the project's
    // groups and view, then the lists hanging on each group, then the arrays, and the image and
    // Data after them.
    static void ReleaseProject(EventProject* project)
    {
        KitState& k = *g_kit;
        EventProject::Data* d = project->data;
        for (uint32_t i = 0; i < MAX_INSTANCES; ++i)
            if (k.instances && k.instances[i].inUse && k.instances[i].project == project)
                ReleaseSlot(&k.instances[i]);
        for (uint32_t i = 0; i < d->groupCount; ++i)
        {
            g_heap.Free(d->groups[i].samples);
            g_heap.Free(d->groups[i].children);
            g_heap.Free(d->groups[i].events);
        }
        DeleteArray(g_heap, d->groups, d->groupCount);
        g_heap.Free(d->topGroups);
        DeleteArray(g_heap, d->infos, d->eventCount);
        DeleteArray(g_heap, d->categories, d->categoryCount);
        g_heap.Free(d->image);
        d->~Data();
        g_heap.Free(d);
        project->data = nullptr;
        for (int i = 0; i < k.projectCount; ++i)
            if (k.projects[i] == project)
            {
                // Closes the gap so that the loaded projects stay at the front of the array in
                // load order.
                for (int j = i + 1; j < k.projectCount; ++j)
                    k.projects[j - 1] = k.projects[j];
                --k.projectCount;
                break;
            }
        project->~EventProject();
        g_heap.Free(project);
    }

    // Builds the project's objects over a checked image that the kit owns.
    static FMOD_RESULT BuildProject(uint8_t* image, uint32_t size, const char* path, EventProject** out)
    {
        void* dataMemory = g_heap.Alloc(sizeof(EventProject::Data));
        void* projectMemory = g_heap.Alloc(sizeof(EventProject));
        if (!dataMemory || !projectMemory)
        {
            g_heap.Free(dataMemory);
            g_heap.Free(projectMemory);
            return FMOD_ERR_MEMORY;
        }
        auto* d = new (dataMemory) EventProject::Data();
        auto* project = new (projectMemory) EventProject();
        project->data = d;
        d->image = image;
        d->imageSize = size;
        char reason[200];
        if (!d->view.Check(image, size, reason, sizeof reason))
        {
            H().lastLoadError = std::string(path) + ": " + reason;
            // On failure the image stays with the caller, which frees it.
            d->image = nullptr;
            d->~Data();
            g_heap.Free(dataMemory);
            project->~EventProject();
            g_heap.Free(projectMemory);
            return FMOD_ERR_FILE_BAD;
        }
        KitState& k = *g_kit;
        k.projects[k.projectCount++] = project; // released as a whole on failure below
        const SndProjectView& v = d->view;
        d->groupCount = v.GroupCount();
        d->eventCount = v.EventCount();
        d->categoryCount = v.CategoryCount();
        d->groups = NewArray<EventGroup>(g_heap, d->groupCount);
        d->infos = NewArray<Event>(g_heap, d->eventCount);
        d->categories = NewArray<EventCategory>(g_heap, d->categoryCount);
        if (!d->groups || !d->infos || !d->categories)
        {
            ReleaseProjectKeepImage(project);
            return FMOD_ERR_MEMORY;
        }
        for (uint32_t i = 0; i < d->categoryCount; ++i)
        {
            const SndCategoryRecord c = v.Category(i);
            d->categories[i].name = c.name;
            d->categories[i].index = int(i);
            d->categories[i].parent = c.parent == SND_NO_PARENT ? nullptr : &d->categories[c.parent];
        }
        // Child and event counts first, then the lists.
        for (uint32_t i = 0; i < d->groupCount; ++i)
        {
            const SndGroupRecord r = v.Group(i);
            EventGroup& g = d->groups[i];
            g.project = project;
            g.record = i;
            g.name = r.name;
            g.parent = r.parent == SND_NO_PARENT ? nullptr : &d->groups[r.parent];
            // The number of siblings seen so far is the group's index among them; the lists below
            // are filled in the same record order, so children[index] is this group again.
            if (g.parent)
                g.index = g.parent->childCount++;
            else
                g.index = d->topCount++;
        }
        for (uint32_t i = 0; i < d->eventCount; ++i)
            ++d->groups[v.Event(i).group].eventCount;
        d->topGroups =
            static_cast<EventGroup**>(g_heap.Alloc(sizeof(EventGroup*) * uint32_t(d->topCount + 1)));
        bool ok = d->topGroups != nullptr;
        for (uint32_t i = 0; ok && i < d->groupCount; ++i)
        {
            EventGroup& g = d->groups[i];
            g.children =
                static_cast<EventGroup**>(g_heap.Alloc(sizeof(EventGroup*) * uint32_t(g.childCount + 1)));
            g.events = static_cast<uint32_t*>(g_heap.Alloc(sizeof(uint32_t) * uint32_t(g.eventCount + 1)));
            // The counts have sized the lists and go back to 0, to serve as write positions when
            // the lists are filled.
            ok = g.children && g.events;
            if (ok)
                g.childCount = g.eventCount = 0;
        }
        if (!ok)
        {
            ReleaseProjectKeepImage(project);
            return FMOD_ERR_MEMORY;
        }
        d->topCount = 0;
        for (uint32_t i = 0; i < d->groupCount; ++i)
        {
            EventGroup& g = d->groups[i];
            if (g.parent)
                g.parent->children[g.parent->childCount++] = &g;
            else
                d->topGroups[d->topCount++] = &g;
        }
        for (uint32_t i = 0; i < d->eventCount; ++i)
        {
            const SndEventRecord r = v.Event(i);
            EventGroup& g = d->groups[r.group];
            // Groups keep event indices, not pointers; the same index finds the record in the view
            // and the handle in infos.
            g.events[g.eventCount++] = i;
            Event& e = d->infos[i];
            e.project = project;
            e.group = &g;
            e.def = i;
            e.volume = r.volume;
            e.pitch = r.pitch;
            e.mode = int32_t(r.mode);
            e.rolloff = int32_t(r.rolloff);
            e.minDistance = r.minDistance;
            e.maxDistance = r.maxDistance;
            e.parameterCount = int(r.parameterCount);
            // An event's parameters lie side by side in the project from firstParameter on; each
            // starts at its minimum.
            for (uint32_t p = 0; p < r.parameterCount; ++p)
            {
                const SndParameterRecord pr = v.Parameter(r.firstParameter + p);
                EventParameter& ep = e.parameters[p];
                ep.owner = &e;
                ep.index = int(p);
                ep.name = pr.name;
                ep.minimum = pr.minimum;
                ep.maximum = pr.maximum;
                ep.value = pr.minimum;
            }
        }
        *out = project;
        return FMOD_OK;
    }

    // Releases a half-built project whose image the caller frees.
    static void ReleaseProjectKeepImage(EventProject* project)
    {
        // ReleaseProject would free the image, and its Free does nothing with null.
        project->data->image = nullptr;
        ReleaseProject(project);
    }

    // Reads a whole file into a new heap block that belongs to the caller on success. On failure
    // nothing is left open or allocated, and result holds the reason.
    static bool ReadDiscFile(const char* path, uint8_t** out, uint32_t* size, FMOD_RESULT* result)
    {
        DVDFileInfo file;
        if (!DVDOpen(path, &file))
        {
            *result = FMOD_ERR_FILE_NOTFOUND;
            return false;
        }
        const uint32_t length = file.length;
        auto* bytes = static_cast<uint8_t*>(g_heap.Alloc(length ? length : 1));
        if (!bytes)
        {
            DVDClose(&file);
            *result = FMOD_ERR_MEMORY;
            return false;
        }
        const int32_t read = length ? DVDRead(&file, bytes, length, 0) : 0;
        DVDClose(&file);
        // A read error or a short read is reported as an ejected disc.
        if (read < 0 || uint32_t(read) < length)
        {
            g_heap.Free(bytes);
            *result = FMOD_ERR_FILE_DISKEJECTED;
            return false;
        }
        *out = bytes;
        *size = length;
        return true;
    }

    // Opens the file just to learn its length, from which the playing time follows; no sample data
    // is read. The first free entry of the sound table is taken, and a full table gives
    // FMOD_ERR_MEMORY.
    static FMOD_RESULT OpenSound(const char* path, FMOD_MODE mode, bool stream, Sound** out)
    {
        if (!out || !path)
            return FMOD_ERR_INVALID_PARAM;
        *out = nullptr;
        if (!g_kit || !g_kit->initialised)
            return FMOD_ERR_UNINITIALIZED;
        if (DiscEjected())
            return FMOD_ERR_FILE_DISKEJECTED;
        DVDFileInfo file;
        if (!DVDOpen(path, &file))
            return FMOD_ERR_FILE_NOTFOUND;
        const uint32_t length = file.length;
        DVDClose(&file);
        for (uint32_t i = 0; i < MAX_SOUNDS; ++i)
        {
            Sound& s = g_kit->sounds[i];
            if (s.inUse)
                continue;
            s = Sound();
            s.inUse = true;
            s.loop = (mode & FMOD_LOOP_NORMAL) != 0;
            s.stream = stream;
            // 0 means open at once; a non-blocking sound waits for that many updates before
            // playSound accepts it.
            s.openUpdates = (mode & FMOD_NONBLOCKING) ? H().loadUpdates : 0;
            // Bytes over a fixed rate, so the length is in seconds and depends on the file's size
            // alone.
            s.length = double(length) / STREAM_BYTES_PER_SECOND;
            std::snprintf(s.path, sizeof s.path, "%s", path);
            *out = &s;
            return FMOD_OK;
        }
        return FMOD_ERR_MEMORY;
    }

    static void GroupPath(const EventGroup* group, char* out, size_t size)
    {
        const char* names[32];
        int n = 0;
        for (const EventGroup* g = group; g && n < 32; g = g->parent)
            names[n++] = g->name;
        int at = std::snprintf(out, size, "%s", group->project->data->view.ProjectName());
        for (int i = n - 1; i >= 0 && at >= 0 && size_t(at) < size; --i)
            at += std::snprintf(out + at, size - size_t(at), "/%s", names[i]);
    }

    // "sound group data ZAV_01/level01 loaded", "... freed".
    static void TellGroup(const EventGroup* group, const char* what)
    {
        if (!H().observer)
            return;
        char path[256];
        GroupPath(group, path, sizeof path);
        char line[320];
        std::snprintf(line, sizeof line, "sound group data %s %s", path, what);
        H().observer(line);
    }

    // A copy for the host, so later changes in the kit do not show in it; handle alone still
    // points at the instance.
    static SoundKitInstance View(const Event& e)
    {
        SoundKitInstance v;
        v.handle = &e;
        char path[256];
        PathOf(&e, path, sizeof path);
        v.path = path;
        v.state = e.loading ? FMOD_EVENT_STATE_LOADING : FMOD_EVENT_STATE_READY;
        if (e.playing || e.stopping)
            v.state |= FMOD_EVENT_STATE_PLAYING | FMOD_EVENT_STATE_CHANNELSACTIVE;
        v.paused = e.paused;
        v.volume = e.volume;
        v.pitch = e.pitch;
        v.position = e.position;
        v.mode = e.mode;
        v.rolloff = e.rolloff;
        v.mainSpeaker = e.mainSpeaker;
        v.minDistance = e.minDistance;
        v.maxDistance = e.maxDistance;
        for (int i = 0; i < e.parameterCount; ++i)
            v.parameters.emplace_back(e.parameters[i].name, e.parameters[i].value);
        v.pan = e.channel.pan;
        v.rolloffFactor = e.rolloffFactor;
        v.finalVolume = e.finalVolume;
        v.userData = e.userData;
        return v;
    }

    static uint64_t Order(const Event* e) { return e->order; }
    static const char* ProjectName(const EventProject* p) { return p->data->view.ProjectName(); }
    static float MasterVolume() { return g_kit->master.volume; }
    static bool MasterPaused() { return g_kit->master.paused; }

    // samples being set marks a group as loaded, which includes a non-blocking load that is still
    // counting down.
    static std::vector<std::string> LoadedGroups()
    {
        std::vector<std::string> paths;
        for (int p = 0; g_kit && p < g_kit->projectCount; ++p)
        {
            const EventProject::Data* d = g_kit->projects[p]->data;
            for (uint32_t i = 0; i < d->groupCount; ++i)
                if (d->groups[i].samples)
                {
                    char path[256];
                    GroupPath(&d->groups[i], path, sizeof path);
                    paths.emplace_back(path);
                }
        }
        return paths;
    }

    static std::vector<SoundKitStream> Streams()
    {
        std::vector<SoundKitStream> all;
        for (uint32_t i = 0; g_kit && i < MAX_SOUNDS; ++i)
        {
            const Sound& s = g_kit->sounds[i];
            if (!s.inUse)
                continue;
            SoundKitStream v;
            v.path = s.path;
            v.open = s.openUpdates == 0;
            v.starving = s.starving;
            v.loop = s.loop;
            // Shows the first channel that holds this sound; further channels of the same sound
            // are not reported.
            for (uint32_t c = 0; c < g_kit->channelCount; ++c)
            {
                const Channel& ch = g_kit->channels[c];
                if (!ch.inUse || ch.sound != &s)
                    continue;
                v.hasChannel = true;
                v.playing = ch.playing;
                v.paused = ch.paused;
                v.mute = ch.mute;
                v.onController = ch.onController;
                v.volume = ch.volume;
                break;
            }
            all.push_back(v);
        }
        return all;
    }

    static void SetStarving(Sound& s, const char* path, bool starving)
    {
        if (s.inUse && std::strcmp(s.path, path) == 0)
            s.starving = starving;
    }

    // Does what NewInstance does to a sounding instance at an event's limit, but to the oldest one
    // under an exact path, idle or not. The slot stays in use until the next update runs the
    // STOLEN callback.
    static bool StealOldest(const char* path)
    {
        if (!g_kit || !g_kit->instances || !path)
            return false;
        Event* oldest = nullptr;
        for (uint32_t i = 0; i < MAX_INSTANCES; ++i)
        {
            Event* e = &g_kit->instances[i];
            if (!e->inUse || e->stolen)
                continue;
            char p[256];
            PathOf(e, p, sizeof p);
            if (std::strcmp(p, path) == 0 && (!oldest || e->order < oldest->order))
                oldest = e;
        }
        if (!oldest)
            return false;
        EndPlaying(oldest);
        oldest->stolen = true;
        return true;
    }

    // Field access for the member functions and the host view.
    static KitState* Kit() { return g_kit; }
};

using A = SoundKitAccess;

// ---- Global calls ----
const char* FMOD_ErrorString(FMOD_RESULT result)
{
    switch (result)
    {
    case FMOD_OK:
        return "No errors.";
    case FMOD_ERR_FILE_DISKEJECTED:
        return "Media was ejected while reading.";
    case FMOD_ERR_NOTREADY:
        return "Operation could not be performed because specified sound/DSP connection is not ready.";
    case FMOD_ERR_INVALID_HANDLE:
        return "An invalid object handle was used.";
    case FMOD_ERR_MEMORY:
        return "Not enough memory or resources.";
    case FMOD_ERR_INVALID_PARAM:
        return "An invalid parameter was passed to this function.";
    case FMOD_ERR_UNINITIALIZED:
        return "The event system has not been initialized.";
    case FMOD_ERR_INITIALIZED:
        return "Cannot call this command after the event system has been initialized.";
    case FMOD_ERR_FILE_NOTFOUND:
        return "File not found.";
    case FMOD_ERR_FILE_BAD:
        return "Error loading file: not a valid event project.";
    case FMOD_ERR_EVENT_NOTFOUND:
        return "The requested event, group, category, parameter or property does not exist.";
    case FMOD_ERR_CHANNEL_ALLOC:
        return "Error trying to allocate a channel.";
    default:
        return "Unknown error.";
    }
}

FMOD_RESULT FMOD_Memory_Initialize(void* pool, int poolLength, FMOD_MEMORY_ALLOCCALLBACK alloc,
                                   FMOD_MEMORY_REALLOCCALLBACK realloc, FMOD_MEMORY_FREECALLBACK free)
{
    // The heap holds the living kit, so it cannot be replaced until release.
    if (g_kit)
        return FMOD_ERR_INITIALIZED;
    // Callbacks are refused: memory comes from the pool alone, which must have at least 65536
    // bytes.
    if (!pool || poolLength < 0x10000 || alloc || realloc || free)
    {
        g_heap = KitHeap(); // never keep a block the caller may have freed
        return FMOD_ERR_INVALID_PARAM;
    }
    g_heap.Init(pool, uint32_t(poolLength));
    H().settings.memoryInitialised = true;
    H().settings.memoryBlockSize = uint32_t(poolLength);
    return FMOD_OK;
}

FMOD_RESULT FMOD_Memory_GetStats(int* currentAlloced, int* maxAlloced)
{
    if (currentAlloced)
        *currentAlloced = int(g_heap.used);
    if (maxAlloced)
        *maxAlloced = int(g_heap.peak);
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_SetLevel(uint32_t level)
{
    H().settings.debugLevel = level;
    return FMOD_OK;
}

// Comes after FMOD_Memory_Initialize, as the heap has no memory before, and creates at most one
// system at a time. Instances and channels follow in init.
FMOD_RESULT FMOD_EventSystem_Create(EventSystem** eventSystem)
{
    if (!eventSystem)
        return FMOD_ERR_INVALID_PARAM;
    *eventSystem = nullptr;
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_CREATE))
        return fault;
    if (g_kit)
        return FMOD_ERR_INITIALIZED;
    void* memory = g_heap.Alloc(sizeof(KitState));
    if (!memory)
        return FMOD_ERR_MEMORY;
    g_kit = new (memory) KitState();
    g_kit->sounds = NewArray<Sound>(g_heap, MAX_SOUNDS);
    if (!g_kit->sounds)
    {
        // Undone by hand in reverse order; with g_kit left set, a later create would answer
        // FMOD_ERR_INITIALIZED.
        g_kit->~KitState();
        g_heap.Free(memory);
        g_kit = nullptr;
        return FMOD_ERR_MEMORY;
    }
    *eventSystem = &g_kit->eventSystem;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetControllerSpeaker(FMOD_CHANNEL* channel, int32_t speaker)
{
    if (!A::ValidChannel(channel))
        return FMOD_ERR_INVALID_HANDLE;
    // 1 sends the channel to the controller, 0 takes it back.
    if (speaker != 0 && speaker != 1)
        return FMOD_ERR_INVALID_PARAM;
    channel->onController = speaker == 1;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Wii_Controller_Command(int32_t controller, int32_t command)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_CONTROLLER_COMMAND))
        return fault;
    // Controllers are numbered 0 to 3; a refused command leaves the last one in place.
    if (controller < 0 || controller > 3 ||
        (command != FMOD_WII_CONTROLLER_SPEAKER_ON && command != FMOD_WII_CONTROLLER_SPEAKER_OFF))
        return FMOD_ERR_INVALID_PARAM;
    H().speakerCommand[controller] = command;
    return FMOD_OK;
}

// ---- EventSystem ----
FMOD_RESULT EventSystem::init(int maxChannels, FMOD_INITFLAGS flags, void* extraDriverData,
                              FMOD_EVENT_INITFLAGS eventFlags)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_INIT))
        return fault;
    KitState& k = *A::Kit();
    // A second init would replace the arrays that handles point into; release comes first.
    if (k.initialised)
        return FMOD_ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > 1024)
        return FMOD_ERR_INVALID_PARAM;
    SoundKitSettings& s = H().settings;
    s.maxChannels = maxChannels;
    s.initFlags = flags;
    s.eventInitFlags = eventFlags;
    s.driverDataGiven = extraDriverData != nullptr;
    if (extraDriverData)
        std::memcpy(s.driverWords, static_cast<FMOD_WII_EXTRADRIVERDATA*>(extraDriverData)->words,
                    sizeof s.driverWords);
    k.instances = NewArray<Event>(g_heap, MAX_INSTANCES);
    k.channels = NewArray<Channel>(g_heap, uint32_t(maxChannels));
    if (!k.instances || !k.channels)
    {
        // One of the two may have been allocated; DeleteArray skips a null array. Both pointers go
        // back to null, so the state is again that of a system before init.
        DeleteArray(g_heap, k.instances, MAX_INSTANCES);
        DeleteArray(g_heap, k.channels, uint32_t(maxChannels));
        k.instances = nullptr;
        k.channels = nullptr;
        return FMOD_ERR_MEMORY;
    }
    k.channelCount = uint32_t(maxChannels);
    k.initialised = true;
    k.updatedOnce = false;
    return FMOD_OK;
}

// Projects go first, as releasing them walks the instance pool, then the arrays, then KitState.
// The EventSystem is a member of that state, so this is gone once it is freed, and just globals
// are used after that.
FMOD_RESULT EventSystem::release()
{
    KitState* k = A::Kit();
    if (!k)
        return FMOD_ERR_INVALID_HANDLE;
    // ReleaseProject lowers projectCount; taking the last one each time leaves nothing to shift.
    while (k->projectCount > 0)
        A::ReleaseProject(k->projects[k->projectCount - 1]);
    DeleteArray(g_heap, k->instances, MAX_INSTANCES);
    DeleteArray(g_heap, k->channels, k->channelCount);
    DeleteArray(g_heap, k->sounds, MAX_SOUNDS);
    k->~KitState();
    g_heap.Free(k);
    g_kit = nullptr;
    return FMOD_OK;
}

// The clock of the kit: events, loading counts and streams advance here. Instances run first, and
// their callbacks may call back into the kit, so slots are visited by index and inUse is read as
// each one's turn comes.
FMOD_RESULT EventSystem::update()
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_UPDATE))
        return fault;
    KitState& k = *A::Kit();
    if (!k.initialised)
        return FMOD_ERR_UNINITIALIZED;
    const OSTime now = OSGetTime();
    // Real time since the last update; 0 at the first.
    const double dt = k.updatedOnce ? OSTicksToSeconds(now - k.lastUpdate) : 0.0;
    k.lastUpdate = now;
    k.updatedOnce = true;
    for (uint32_t i = 0; i < MAX_INSTANCES; ++i)
        if (k.instances[i].inUse)
            A::UpdateInstance(&k.instances[i], dt);
    for (int p = 0; p < k.projectCount; ++p)
    {
        EventProject::Data* d = k.projects[p]->data;
        for (uint32_t i = 0; i < d->groupCount; ++i)
            if (d->groups[i].loading && --d->groups[i].loadUpdates <= 0)
                d->groups[i].loading = false;
    }
    for (uint32_t i = 0; i < MAX_SOUNDS; ++i)
        if (k.sounds[i].inUse && k.sounds[i].openUpdates > 0)
            --k.sounds[i].openUpdates;
    for (uint32_t i = 0; i < k.channelCount; ++i)
    {
        Channel& c = k.channels[i];
        if (!c.inUse || !c.playing || !c.sound)
            continue;
        // A held or starving stream stands still: its played time waits and it cannot end.
        if (c.paused || k.master.paused || c.sound->starving || c.sound->openUpdates > 0)
            continue;
        // played is still 0 when time first passes, so the start is told once, and not by an
        // update of 0 seconds.
        if (c.played == 0.0 && dt > 0.0 && c.sound->stream)
            A::TellStream(c.sound, "playing", 0.0);
        c.played += dt;
        // A loop has no end of its own; played just grows. A finished channel stays inUse with
        // playing false until it is stopped or its sound is released.
        if (!c.sound->loop && c.played >= c.sound->length)
        {
            c.playing = false;
            if (c.sound->stream)
                A::TellStream(c.sound, "ended after", c.sound->length);
        }
    }
    return FMOD_OK;
}

FMOD_RESULT EventSystem::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = &A::Kit()->system;
    return FMOD_OK;
}

FMOD_RESULT EventSystem::setMediaPath(const char* path)
{
    // The path must fit with its terminator, so 127 characters is the longest accepted.
    if (!path || std::strlen(path) >= sizeof(KitState::mediaPath))
        return FMOD_ERR_INVALID_PARAM;
    std::snprintf(A::Kit()->mediaPath, sizeof(KitState::mediaPath), "%s", path);
    H().settings.mediaPath = path;
    return FMOD_OK;
}

// Reads the file into the heap, then builds the project over it. The image changes hands when
// BuildProject succeeds; if it fails, the image is freed here.
FMOD_RESULT EventSystem::load(const char* name, void*, EventProject** project)
{
    if (!project || !name || !*name)
        return FMOD_ERR_INVALID_PARAM;
    *project = nullptr;
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_LOAD))
        return fault;
    KitState& k = *A::Kit();
    if (!k.initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (k.projectCount >= MAX_PROJECTS)
        return FMOD_ERR_MEMORY;
    if (DiscEjected())
        return FMOD_ERR_FILE_DISKEJECTED;
    char path[320];
    // No slash is added: media path audio/ and name x.bin give audio/x.bin, while a name that
    // begins with a slash is used as it is.
    std::snprintf(path, sizeof path, "%s%s", name[0] == '/' ? "" : k.mediaPath, name);
    uint8_t* image = nullptr;
    uint32_t size = 0;
    FMOD_RESULT result = FMOD_OK;
    if (!A::ReadDiscFile(path, &image, &size, &result))
        return result;
    result = A::BuildProject(image, size, path, project);
    if (result != FMOD_OK)
    {
        g_heap.Free(image);
        return result;
    }
    if (H().observer)
    {
        char line[160];
        std::snprintf(line, sizeof line, "sound project %s loaded", (*project)->data->view.ProjectName());
        H().observer(line);
    }
    return FMOD_OK;
}

// Two kinds of handle come back: the shared info handle of the event, which takes no slot and
// needs no disc, or a new instance from the pool. NewInstance can take an older instance to make
// room.
FMOD_RESULT EventSystem::getEvent(const char* path, FMOD_EVENT_MODE mode, Event** event)
{
    if (!event)
        return FMOD_ERR_INVALID_PARAM;
    *event = nullptr;
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_GET_EVENT))
        return fault;
    if (!A::Kit()->initialised)
        return FMOD_ERR_UNINITIALIZED;
    Event* info = A::FindInfoByPath(path);
    if (!info)
        return FMOD_ERR_EVENT_NOTFOUND;
    if (mode & FMOD_EVENT_INFOONLY)
    {
        *event = info;
        return FMOD_OK;
    }
    if (DiscEjected())
        return FMOD_ERR_FILE_DISKEJECTED;
    return A::NewInstance(info, (mode & FMOD_EVENT_NONBLOCKING) != 0, event);
}

FMOD_RESULT EventSystem::getEventBySystemID(unsigned id, FMOD_EVENT_MODE mode, Event** event)
{
    if (!event)
        return FMOD_ERR_INVALID_PARAM;
    *event = nullptr;
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_GET_EVENT_BY_ID))
        return fault;
    if (!A::Kit()->initialised)
        return FMOD_ERR_UNINITIALIZED;
    Event* info = A::FindInfoById(id);
    if (!info)
        return FMOD_ERR_EVENT_NOTFOUND;
    if (mode & FMOD_EVENT_INFOONLY)
    {
        *event = info;
        return FMOD_OK;
    }
    if (DiscEjected())
        return FMOD_ERR_FILE_DISKEJECTED;
    return A::NewInstance(info, (mode & FMOD_EVENT_NONBLOCKING) != 0, event);
}

// Exact name, searched through the projects in load order; the first match wins, so a later
// project with a category of the same name is hidden.
FMOD_RESULT EventSystem::getCategory(const char* name, EventCategory** category)
{
    if (!category || !name)
        return FMOD_ERR_INVALID_PARAM;
    *category = nullptr;
    KitState& k = *A::Kit();
    for (int p = 0; p < k.projectCount; ++p)
    {
        EventProject::Data* d = k.projects[p]->data;
        for (uint32_t i = 0; i < d->categoryCount; ++i)
            if (std::strcmp(d->categories[i].name, name) == 0)
            {
                *category = &d->categories[i];
                return FMOD_OK;
            }
    }
    return FMOD_ERR_EVENT_NOTFOUND;
}

// Copies a preset's values out and changes nothing in the kit; setReverbProperties is what stores
// them. index counts within the project that holds the preset, so equal numbers can come from
// different projects.
FMOD_RESULT EventSystem::getReverbPreset(const char* name, FMOD_REVERB_PROPERTIES* properties, int* index)
{
    if (!name || !properties)
        return FMOD_ERR_INVALID_PARAM;
    KitState& k = *A::Kit();
    for (int p = 0; p < k.projectCount; ++p)
    {
        const SndProjectView& v = k.projects[p]->data->view;
        for (uint32_t i = 0; i < v.ReverbCount(); ++i)
        {
            const SndReverbRecord r = v.Reverb(i);
            if (std::strcmp(r.name, name) != 0)
                continue;
            *properties = FMOD_REVERB_PROPERTIES{0,
                                                 -1,
                                                 r.room,
                                                 r.roomHF,
                                                 r.reflections,
                                                 r.reverb,
                                                 r.decayTime,
                                                 r.decayHFRatio,
                                                 r.reflectionsDelay,
                                                 r.reverbDelay,
                                                 r.diffusion,
                                                 r.density,
                                                 0};
            if (index)
                *index = int(i);
            return FMOD_OK;
        }
    }
    return FMOD_ERR_EVENT_NOTFOUND;
}

// Stores the values for reading back; no volume computed here depends on them.
FMOD_RESULT EventSystem::setReverbProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_SET_REVERB))
        return fault;
    A::Kit()->reverb = *properties;
    if (H().observer)
    {
        char line[160];
        std::snprintf(line, sizeof line, "sound reverb set: room %d, reverb %d, decay %.2f s",
                      static_cast<int>(properties->Room), static_cast<int>(properties->Reverb),
                      static_cast<double>(properties->DecayTime));
        H().observer(line);
    }
    return FMOD_OK;
}

FMOD_RESULT EventSystem::getReverbProperties(FMOD_REVERB_PROPERTIES* properties)
{
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    *properties = A::Kit()->reverb;
    return FMOD_OK;
}

FMOD_RESULT EventSystem::set3DListenerAttributes(int listener, const FMOD_VECTOR* position,
                                                 const FMOD_VECTOR* velocity, const FMOD_VECTOR* forward,
                                                 const FMOD_VECTOR* up)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_SET_LISTENER))
        return fault;
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    KitState& k = *A::Kit();
    // A null vector leaves that part of the listener as it was. The position is what the rolloff
    // in UpdateInstance measures from.
    if (position)
        k.listenerPosition = *position;
    if (velocity)
        k.listenerVelocity = *velocity;
    if (forward)
        k.listenerForward = *forward;
    if (up)
        k.listenerUp = *up;
    return FMOD_OK;
}

// ---- System ----
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close,
                                  FMOD_FILE_READCALLBACK read, FMOD_FILE_SEEKCALLBACK seek, int blockAlign)
{
    // The callbacks are not kept: files go through the DVD calls, and the host can merely see that
    // some were given.
    H().settings.fileCallbacksGiven = open || close || read || seek;
    H().settings.blockAlign = blockAlign;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned size, FMOD_TIMEUNIT unit)
{
    H().settings.streamBufferSize = size;
    H().settings.streamBufferUnit = unit;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    A::Kit()->rolloffCallback = callback;
    H().settings.rolloffCallbackSet = callback != nullptr;
    return FMOD_OK;
}

FMOD_RESULT System::createStream(const char* path, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                 Sound** sound)
{
    if (sound)
        *sound = nullptr;
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_CREATE_STREAM))
        return fault;
    // Recorded for the host and otherwise unused; the sound's length comes from the file.
    H().settings.lastExinfoGiven = exinfo != nullptr;
    if (exinfo)
        H().settings.lastExinfo = *exinfo;
    H().settings.lastStreamMode = mode;
    return A::OpenSound(path, mode, true, sound);
}

FMOD_RESULT System::createSound(const char* path, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound)
{
    if (sound)
        *sound = nullptr;
    // Shares its call counter with createStream, so a failure planned for one can hit the other.
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_CREATE_STREAM))
        return fault;
    H().settings.lastExinfoGiven = exinfo != nullptr;
    if (exinfo)
        H().settings.lastExinfo = *exinfo;
    H().settings.lastStreamMode = mode;
    return A::OpenSound(path, mode, false, sound);
}

// Takes the first free channel of the array. It can fail in stages: a bad sound, a fixed channel
// number, a sound still opening and, last, no channel left.
FMOD_RESULT System::playSound(int32_t channelIndex, Sound* sound, bool paused, Channel** channel)
{
    if (channel)
        *channel = nullptr;
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_PLAY_SOUND))
        return fault;
    if (!A::ValidSound(sound))
        return FMOD_ERR_INVALID_HANDLE;
    if (channelIndex != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    if (sound->openUpdates > 0)
        return FMOD_ERR_NOTREADY;
    KitState& k = *A::Kit();
    for (uint32_t i = 0; i < k.channelCount; ++i)
    {
        Channel& c = k.channels[i];
        if (c.inUse)
            continue;
        // Clears the values of the channel's last use, such as volume, mute and pan.
        c = Channel();
        c.inUse = true;
        c.playing = true;
        c.paused = paused;
        c.sound = sound;
        if (channel)
            *channel = &c;
        return FMOD_OK;
    }
    return FMOD_ERR_CHANNEL_ALLOC;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = &A::Kit()->master;
    return FMOD_OK;
}

// ---- Sound ----
FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* state, unsigned* percentBuffered, bool* isStarving)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_SOUND_OPEN_STATE))
        return fault;
    if (!A::ValidSound(this))
        return FMOD_ERR_INVALID_HANDLE;
    // A sound has two states here, opening or ready, and the buffer percentage jumps from 0 to 100
    // with them.
    if (state)
        *state = openUpdates > 0 ? FMOD_OPENSTATE_LOADING : FMOD_OPENSTATE_READY;
    if (percentBuffered)
        *percentBuffered = openUpdates > 0 ? 0 : 100;
    if (isStarving)
        *isStarving = starving;
    return FMOD_OK;
}

FMOD_RESULT Sound::release()
{
    if (!A::ValidSound(this))
        return FMOD_ERR_INVALID_HANDLE;
    KitState& k = *A::Kit();
    // Channels point at the sound without owning it; they are reset first, or update would go on
    // reading a released entry.
    for (uint32_t i = 0; i < k.channelCount; ++i)
        if (k.channels[i].inUse && k.channels[i].sound == this)
            k.channels[i] = Channel();
    inUse = false;
    return FMOD_OK;
}

// ---- Channel and ChannelGroup ----
FMOD_RESULT Channel::stop()
{
    if (!A::ValidChannel(this))
        return FMOD_ERR_INVALID_HANDLE;
    // The channel of an event instance stops the whole instance through Event::stop, which counts
    // as such a call and can return a failure planned for it. A channel from playSound is simply
    // reset and free again.
    if (Event* e = A::InstanceOfChannel(this))
        return e->stop(true);
    *this = Channel();
    return FMOD_OK;
}

FMOD_RESULT Channel::setPaused(bool value)
{
    return Put(A::ValidChannel(this), paused, value);
}

FMOD_RESULT Channel::getPaused(bool* value)
{
    return Get(A::ValidChannel(this), paused, value);
}

FMOD_RESULT Channel::setVolume(float value)
{
    return Put(A::ValidChannel(this), volume, NotBelowZero(value));
}

FMOD_RESULT Channel::getVolume(float* value)
{
    return Get(A::ValidChannel(this), volume, value);
}

FMOD_RESULT Channel::setMute(bool value)
{
    return Put(A::ValidChannel(this), mute, value);
}

FMOD_RESULT Channel::getMute(bool* value)
{
    return Get(A::ValidChannel(this), mute, value);
}

FMOD_RESULT Channel::setPan(float value)
{
    // Kept within -1 and 1, so 1.5 becomes 1.
    return Put(A::ValidChannel(this), pan, value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value));
}

FMOD_RESULT Channel::isPlaying(bool* value)
{
    if (!value)
        return FMOD_ERR_INVALID_PARAM;
    *value = false;
    if (!A::ValidChannel(this))
        return FMOD_ERR_INVALID_HANDLE;
    // An instance's own channel does not track playing; the Event's flags do.
    if (const Event* e = A::InstanceOfChannel(this))
        *value = e->playing || e->stopping;
    else
        *value = playing;
    return FMOD_OK;
}

FMOD_RESULT Channel::setUserData(void* data)
{
    if (!A::ValidChannel(this))
        return FMOD_ERR_INVALID_HANDLE;
    userData = data;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** data)
{
    return Hand(A::ValidChannel(this), userData, data);
}

FMOD_RESULT ChannelGroup::setVolume(float value)
{
    return Put(A::ValidChannelGroup(this), volume, NotBelowZero(value));
}

FMOD_RESULT ChannelGroup::getVolume(float* value)
{
    return Get(A::ValidChannelGroup(this), volume, value);
}

FMOD_RESULT ChannelGroup::setPaused(bool value)
{
    return Put(A::ValidChannelGroup(this), paused, value);
}

FMOD_RESULT ChannelGroup::getPaused(bool* value)
{
    return Get(A::ValidChannelGroup(this), paused, value);
}

FMOD_RESULT ChannelGroup::getNumChannels(int* count)
{
    // A group holds at most one channel, so the count is 0 or 1 and getChannel accepts index 0
    // alone.
    if (!A::ValidChannelGroup(this) || !count)
        return FMOD_ERR_INVALID_HANDLE;
    *count = channel ? 1 : 0;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** out)
{
    if (!A::ValidChannelGroup(this) || !out)
        return FMOD_ERR_INVALID_HANDLE;
    *out = nullptr;
    if (index != 0 || !channel)
        return FMOD_ERR_INVALID_PARAM;
    *out = channel;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* count)
{
    return Get(A::ValidChannelGroup(this), 0, count);
}

// Groups have no subgroups, so there is no index to accept; the result just tells a bad index from
// a bad group.
FMOD_RESULT ChannelGroup::getGroup(int, ChannelGroup** out)
{
    if (out)
        *out = nullptr;
    return A::ValidChannelGroup(this) ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_INVALID_HANDLE;
}

// ---- EventParameter ----
FMOD_RESULT EventParameter::getInfo(int* outIndex, char** outName)
{
    // A parameter has no state of its own to check; it is valid as long as its owner is.
    if (!A::Valid(owner))
        return FMOD_ERR_INVALID_HANDLE;
    if (outIndex)
        *outIndex = index;
    if (outName)
        *outName = const_cast<char*>(name);
    return FMOD_OK;
}

// Clamps into the parameter's range: with 0 to 10, 12 becomes 10. On an info handle's parameter
// the value is also what later instances start with, since Prepare copies it.
FMOD_RESULT EventParameter::setValue(float v)
{
    if (!A::Valid(owner))
        return FMOD_ERR_INVALID_HANDLE;
    value = v < minimum ? minimum : (v > maximum ? maximum : v);
    return FMOD_OK;
}

FMOD_RESULT EventParameter::getValue(float* v)
{
    if (!A::Valid(owner) || !v)
        return FMOD_ERR_INVALID_HANDLE;
    *v = value;
    return FMOD_OK;
}

FMOD_RESULT EventParameter::getRange(float* lo, float* hi)
{
    if (!A::Valid(owner))
        return FMOD_ERR_INVALID_HANDLE;
    if (lo)
        *lo = minimum;
    if (hi)
        *hi = maximum;
    return FMOD_OK;
}

// Sets a mark and no more; the next update ends the instance if it is playing and then clears the
// mark.
FMOD_RESULT EventParameter::keyOff()
{
    if (!A::Valid(owner))
        return FMOD_ERR_INVALID_HANDLE;
    if (!owner->isInstance)
        return FMOD_ERR_INVALID_PARAM;
    owner->keyedOff = true;
    return FMOD_OK;
}

// ---- Event ----
FMOD_RESULT Event::start()
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_EVENT_START))
        return fault;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (!isInstance)
        return FMOD_ERR_INVALID_PARAM;
    // Cannot play yet: UpdateInstance turns this wish into playing when loading ends, and stop can
    // withdraw it.
    if (loading)
    {
        startAsked = true;
        return FMOD_OK;
    }
    // Starting an instance that already plays rewinds it to 0 without a second started message.
    const bool wasPlaying = playing;
    playing = true;
    stopping = false;
    elapsed = 0.0;
    keyedOff = false;
    if (!wasPlaying)
        A::Tell(this, "started");
    return FMOD_OK;
}

// Immediate ends it now; otherwise a playing instance stays in stopping, still reported as
// playing, until the next update ends it. Neither way runs the EVENTFINISHED callback.
FMOD_RESULT Event::stop(bool immediate)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_EVENT_STOP))
        return fault;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (!isInstance)
        return FMOD_ERR_INVALID_PARAM;
    startAsked = false;
    if (immediate)
        A::EndPlaying(this);
    else if (playing)
    {
        playing = false;
        stopping = true;
    }
    return FMOD_OK;
}

// Mixes the event's fixed record with counts taken over the pool. Live instances with the same
// project and def are counted, so an info handle and an instance of one event get the same counts;
// the position is filled for instances alone.
FMOD_RESULT Event::getInfo(int* index, char** name, FMOD_EVENT_INFO* info)
{
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    const SndEventRecord r = A::Record(this);
    if (index)
        *index = int(def);
    if (name)
        *name = const_cast<char*>(r.name);
    if (info)
    {
        *info = FMOD_EVENT_INFO{};
        info->systemid = r.id;
        info->numinstances = int32_t(r.instanceLimit);
        // -1 for events without a set end; 2.5 seconds give 2500.
        info->lengthms =
            (r.flags & SND_EVENT_FLAG_LOOP) || r.duration <= 0.0f ? -1 : int32_t(r.duration * 1000.0f);
        const KitState& k = *A::Kit();
        for (uint32_t i = 0; i < MAX_INSTANCES && k.instances; ++i)
        {
            const Event& e = k.instances[i];
            if (!e.inUse || e.stolen || e.project != project || e.def != def)
                continue;
            // Active includes instances waiting to start after loading, while channelsplaying
            // leaves those and paused ones out.
            if (A::Active(&e))
                ++info->instancesactive;
            if ((e.playing || e.stopping) && !e.paused)
                ++info->channelsplaying;
        }
        if (isInstance)
            info->positionms = int32_t(elapsed * 1000.0);
    }
    return FMOD_OK;
}

FMOD_RESULT Event::getState(FMOD_EVENT_STATE* state)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_EVENT_GET_STATE))
        return fault;
    if (!state)
        return FMOD_ERR_INVALID_PARAM;
    *state = 0;
    // state is cleared before the handle is checked, so a stolen or released instance reads as 0.
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (!isInstance)
    {
        *state = FMOD_EVENT_STATE_INFOONLY;
        return FMOD_OK;
    }
    *state = loading ? FMOD_EVENT_STATE_LOADING : FMOD_EVENT_STATE_READY;
    if (playing || stopping)
        *state |= FMOD_EVENT_STATE_PLAYING | FMOD_EVENT_STATE_CHANNELSACTIVE;
    return FMOD_OK;
}

FMOD_RESULT Event::getParentGroup(EventGroup** out)
{
    return Hand(A::Valid(this), group, out);
}

FMOD_RESULT Event::getChannelGroup(ChannelGroup** out)
{
    if (!out)
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (!isInstance)
        return FMOD_ERR_INVALID_PARAM;
    *out = &channelGroup;
    return FMOD_OK;
}

FMOD_RESULT Event::setCallback(FMOD_EVENT_CALLBACK value, void* data)
{
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (!isInstance)
        return FMOD_ERR_INVALID_PARAM;
    callback = value;
    callbackData = data;
    return FMOD_OK;
}

FMOD_RESULT Event::getParameter(const char* name, EventParameter** parameter)
{
    if (!parameter || !name)
        return FMOD_ERR_INVALID_PARAM;
    *parameter = nullptr;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    for (int i = 0; i < parameterCount; ++i)
        if (std::strcmp(parameters[i].name, name) == 0)
        {
            *parameter = &parameters[i];
            return FMOD_OK;
        }
    return FMOD_ERR_EVENT_NOTFOUND;
}

FMOD_RESULT Event::getParameterByIndex(int index, EventParameter** parameter)
{
    if (!parameter)
        return FMOD_ERR_INVALID_PARAM;
    *parameter = nullptr;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (index < 0 || index >= parameterCount)
        return FMOD_ERR_INVALID_PARAM;
    *parameter = &parameters[index];
    return FMOD_OK;
}

FMOD_RESULT Event::getNumParameters(int* count)
{
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    *count = parameterCount;
    return FMOD_OK;
}

FMOD_RESULT Event::getProperty(const char* name, void* value, bool)
{
    if (!name || !value)
        return FMOD_ERR_INVALID_PARAM;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    // The one property known by name; it is read from the record, so it cannot be changed here.
    if (std::strcmp(name, "wiiRemote") == 0)
    {
        *static_cast<int*>(value) = int(A::Record(this).wiiRemote);
        return FMOD_OK;
    }
    return FMOD_ERR_EVENT_NOTFOUND;
}

FMOD_RESULT Event::getPropertyByIndex(int index, void* value, bool)
{
    if (!value)
        return FMOD_ERR_INVALID_PARAM;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    // value is untyped: the caller must pass an int for mode, rolloff and main speaker, and a
    // float for the two distances.
    switch (index)
    {
    case FMOD_EVENTPROPERTY_MODE:
        *static_cast<int*>(value) = mode;
        return FMOD_OK;
    case FMOD_EVENTPROPERTY_3D_ROLLOFF:
        *static_cast<int*>(value) = rolloff;
        return FMOD_OK;
    case FMOD_EVENTPROPERTY_3D_MINDISTANCE:
        *static_cast<float*>(value) = minDistance;
        return FMOD_OK;
    case FMOD_EVENTPROPERTY_3D_MAXDISTANCE:
        *static_cast<float*>(value) = maxDistance;
        return FMOD_OK;
    case FMOD_EVENTPROPERTY_WII_MAINSPEAKER:
        *static_cast<int*>(value) = mainSpeaker;
        return FMOD_OK;
    default:
        return FMOD_ERR_INVALID_PARAM;
    }
}

// On an instance with thisInstance set, the instance only; otherwise the
// event's values that later instances start from.
FMOD_RESULT Event::setPropertyByIndex(int index, void* value, bool thisInstance)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_SET_PROPERTY))
        return fault;
    if (!value)
        return FMOD_ERR_INVALID_PARAM;
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    Event* target = this;
    // Writes to the info handle, so this instance itself keeps its value and those made later get
    // the new one.
    if (isInstance && !thisInstance)
        target = &project->data->infos[def];
    switch (index)
    {
    case FMOD_EVENTPROPERTY_3D_ROLLOFF:
    {
        const int v = *static_cast<int*>(value);
        if (v != int(FMOD_3D_LOGROLLOFF) && v != int(FMOD_3D_LINEARROLLOFF))
            return FMOD_ERR_INVALID_PARAM;
        target->rolloff = v;
        return FMOD_OK;
    }
    case FMOD_EVENTPROPERTY_3D_MINDISTANCE:
        target->minDistance = *static_cast<float*>(value);
        return FMOD_OK;
    case FMOD_EVENTPROPERTY_3D_MAXDISTANCE:
        target->maxDistance = *static_cast<float*>(value);
        return FMOD_OK;
    case FMOD_EVENTPROPERTY_WII_MAINSPEAKER:
        target->mainSpeaker = *static_cast<int*>(value);
        return FMOD_OK;
    default:
        return FMOD_ERR_INVALID_PARAM;
    }
}

FMOD_RESULT Event::setPaused(bool value)
{
    return Put(A::Valid(this), paused, value);
}

FMOD_RESULT Event::getPaused(bool* value)
{
    return Get(A::Valid(this), paused, value);
}

FMOD_RESULT Event::setVolume(float value)
{
    // Unlike channels and categories, an event has a ceiling too: 1.5 becomes 1. On an info handle
    // this is the volume later instances copy.
    return Put(A::Valid(this), volume, value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value));
}

FMOD_RESULT Event::getVolume(float* value)
{
    return Get(A::Valid(this), volume, value);
}

// The units are ignored and the number is kept as given; getPitch hands it back.
FMOD_RESULT Event::setPitch(float value, FMOD_EVENT_PITCHUNITS)
{
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    pitch = value;
    return FMOD_OK;
}

FMOD_RESULT Event::getPitch(float* value, FMOD_EVENT_PITCHUNITS)
{
    if (!A::Valid(this) || !value)
        return FMOD_ERR_INVALID_HANDLE;
    *value = pitch;
    return FMOD_OK;
}

// Null arguments leave their part alone. The position shows in the volume at the next update, and
// just for events in 3D mode.
FMOD_RESULT Event::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* orient)
{
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (pos)
        position = *pos;
    if (vel)
        velocity = *vel;
    if (orient)
        orientation = *orient;
    return FMOD_OK;
}

FMOD_RESULT Event::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* orient)
{
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (pos)
        *pos = position;
    if (vel)
        *vel = velocity;
    if (orient)
        *orient = orientation;
    return FMOD_OK;
}

FMOD_RESULT Event::setUserData(void* data)
{
    if (!A::Valid(this))
        return FMOD_ERR_INVALID_HANDLE;
    userData = data;
    return FMOD_OK;
}

FMOD_RESULT Event::getUserData(void** data)
{
    return Hand(A::Valid(this), userData, data);
}

// ---- EventCategory ----
FMOD_RESULT EventCategory::setVolume(float value)
{
    // Reaches playing instances at the next update through CategoryChain, those in subcategories
    // included.
    return Put(A::ValidCategory(this), volume, NotBelowZero(value));
}

FMOD_RESULT EventCategory::getVolume(float* value)
{
    return Get(A::ValidCategory(this), volume, value);
}

FMOD_RESULT EventCategory::setPaused(bool value)
{
    // Pausing a category also holds events in the categories below it, as CategoryPaused climbs to
    // the root.
    return Put(A::ValidCategory(this), paused, value);
}

FMOD_RESULT EventCategory::getPaused(bool* value)
{
    return Get(A::ValidCategory(this), paused, value);
}

FMOD_RESULT EventCategory::getInfo(int* outIndex, char** outName)
{
    if (!A::ValidCategory(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (outIndex)
        *outIndex = index;
    if (outName)
        *outName = const_cast<char*>(name);
    return FMOD_OK;
}

// ---- EventGroup ----
FMOD_RESULT EventGroup::getInfo(int* outIndex, char** outName)
{
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (outIndex)
        *outIndex = index;
    if (outName)
        *outName = const_cast<char*>(name);
    return FMOD_OK;
}

FMOD_RESULT EventGroup::getNumEvents(int* count)
{
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    *count = eventCount;
    return FMOD_OK;
}

FMOD_RESULT EventGroup::getEventByIndex(int i, FMOD_EVENT_MODE mode, Event** event)
{
    if (!event)
        return FMOD_ERR_INVALID_PARAM;
    *event = nullptr;
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (i < 0 || i >= eventCount)
        return FMOD_ERR_INVALID_PARAM;
    Event* info = &project->data->infos[events[i]];
    if (mode & FMOD_EVENT_INFOONLY)
    {
        *event = info;
        return FMOD_OK;
    }
    return A::NewInstance(info, (mode & FMOD_EVENT_NONBLOCKING) != 0, event);
}

FMOD_RESULT EventGroup::getNumGroups(int* count)
{
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    *count = childCount;
    return FMOD_OK;
}

FMOD_RESULT EventGroup::getGroupByIndex(int i, bool, EventGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (i < 0 || i >= childCount)
        return FMOD_ERR_INVALID_PARAM;
    *group = children[i];
    return FMOD_OK;
}

FMOD_RESULT EventGroup::getParentGroup(EventGroup** group)
{
    return Hand(A::ValidGroup(this), parent, group);
}

FMOD_RESULT EventGroup::getParentProject(EventProject** out)
{
    return Hand(A::ValidGroup(this), project, out);
}

// Reserves sampleBytes from the heap without reading anything, so memory use follows the project's
// figures. A second call while loaded or loading changes nothing.
FMOD_RESULT EventGroup::loadEventData(FMOD_EVENT_RESOURCE, FMOD_EVENT_MODE mode)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_LOAD_EVENT_DATA))
        return fault;
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (samples || loading)
        return FMOD_OK;
    if (DiscEjected())
        return FMOD_ERR_FILE_DISKEJECTED;
    const uint32_t bytes = project->data->view.Group(record).sampleBytes;
    // samples being non-null is the sign of a loaded group, so a size of 0 still takes a block.
    samples = g_heap.Alloc(bytes ? bytes : 1);
    if (!samples)
        return FMOD_ERR_MEMORY;
    // A blocking load is ready at once; otherwise update counts loadUpdates down before loading
    // drops.
    loading = (mode & FMOD_EVENT_NONBLOCKING) != 0;
    loadUpdates = H().loadUpdates;
    A::TellGroup(this, "loaded");
    return FMOD_OK;
}

// With an event it releases that instance alone; without one it releases the group's instances and
// its sample block. waitUntilReady does not wait: it allows the release while things still load or
// play.
FMOD_RESULT EventGroup::freeEventData(Event* event, bool waitUntilReady)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_FREE_EVENT_DATA))
        return fault;
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (event)
    {
        if (!A::Valid(event) || !event->isInstance)
            return FMOD_ERR_INVALID_HANDLE;
        if (event->group != this)
            return FMOD_ERR_INVALID_PARAM;
        if (!waitUntilReady && (event->loading || event->playing || event->stopping))
            return FMOD_ERR_NOTREADY;
        A::ReleaseSlot(event);
        return FMOD_OK;
    }
    // Playing instances do not hold this up, as they are ended below; a load still counting down
    // does.
    if (loading && !waitUntilReady)
        return FMOD_ERR_NOTREADY;
    // Instances go before the sample block, so no live instance of the group remains once its data
    // is gone.
    A::FreeGroupInstances(this);
    if (samples)
        A::TellGroup(this, "freed");
    g_heap.Free(samples);
    samples = nullptr;
    loading = false;
    return FMOD_OK;
}

FMOD_RESULT EventGroup::getState(FMOD_EVENT_STATE* state)
{
    if (const FMOD_RESULT fault = Enter(SOUNDKIT_CALL_GROUP_GET_STATE))
        return fault;
    if (!state)
        return FMOD_ERR_INVALID_PARAM;
    *state = 0;
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    *state = loading ? FMOD_EVENT_STATE_LOADING : FMOD_EVENT_STATE_READY;
    return FMOD_OK;
}

FMOD_RESULT EventGroup::setUserData(void* data)
{
    if (!A::ValidGroup(this))
        return FMOD_ERR_INVALID_HANDLE;
    userData = data;
    return FMOD_OK;
}

FMOD_RESULT EventGroup::getUserData(void** data)
{
    return Hand(A::ValidGroup(this), userData, data);
}

// ---- EventProject ----
FMOD_RESULT EventProject::getInfo(FMOD_EVENT_PROJECTINFO* info)
{
    if (!info)
        return FMOD_ERR_INVALID_PARAM;
    // Checked before data is touched, since a released project's memory belongs to the heap again.
    if (!A::ProjectLive(this))
        return FMOD_ERR_INVALID_HANDLE;
    *info = FMOD_EVENT_PROJECTINFO{};
    std::snprintf(info->name, sizeof info->name, "%s", data->view.ProjectName());
    info->numevents = int32_t(data->eventCount);
    return FMOD_OK;
}

FMOD_RESULT EventProject::getNumGroups(int* count)
{
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    if (!A::ProjectLive(this))
        return FMOD_ERR_INVALID_HANDLE;
    *count = data->topCount;
    return FMOD_OK;
}

FMOD_RESULT EventProject::getGroupByIndex(int i, bool, EventGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    *group = nullptr;
    if (!A::ProjectLive(this))
        return FMOD_ERR_INVALID_HANDLE;
    if (i < 0 || i >= data->topCount)
        return FMOD_ERR_INVALID_PARAM;
    *group = data->topGroups[i];
    return FMOD_OK;
}

FMOD_RESULT EventProject::release()
{
    if (!A::ProjectLive(this))
        return FMOD_ERR_INVALID_HANDLE;
    // ReleaseProject frees this object too, so nothing here may touch a member after it.
    A::ReleaseProject(this);
    return FMOD_OK;
}

// ---- Host side ----
namespace SoundKitHost
{
// Puts counters, planned failures, settings and load speed back to their defaults and keeps the
// observer. The kit and its heap are not touched, so an event system that exists lives on.
void Reset()
{
    Host& h = H();
    Observer observer = h.observer;
    h = Host();
    h.observer = observer;
}

const SoundKitSettings& Settings()
{
    return H().settings;
}
bool IsCreated()
{
    return g_kit != nullptr;
}
bool IsInitialised()
{
    return g_kit && g_kit->initialised;
}

// Copies of the live instances, oldest first. Pool order would not do, since FreeSlot runs round
// the pool and slot numbers do not follow age.
std::vector<SoundKitInstance> Instances()
{
    std::vector<SoundKitInstance> all;
    if (!g_kit || !g_kit->instances)
        return all;
    std::vector<const Event*> live;
    for (uint32_t i = 0; i < MAX_INSTANCES; ++i)
        if (g_kit->instances[i].inUse && !g_kit->instances[i].stolen)
            live.push_back(&g_kit->instances[i]);
    std::sort(live.begin(), live.end(),
              [](const Event* a, const Event* b) { return A::Order(a) < A::Order(b); });
    for (const Event* e : live)
        all.push_back(A::View(*e));
    return all;
}

int InstanceCount(const char* path)
{
    int count = 0;
    for (const SoundKitInstance& i : Instances())
        if (i.path == path)
            ++count;
    return count;
}

// The result points into all and lasts no longer than that vector.
const SoundKitInstance* FindInstance(const std::vector<SoundKitInstance>& all, const Event* handle)
{
    for (const SoundKitInstance& i : all)
        if (i.handle == handle)
            return &i;
    return nullptr;
}

// Valid alone would accept info handles too; the pool test leaves them out. handle may be one
// given up long ago.
bool IsLiveInstance(const Event* handle)
{
    return A::IsInstanceSlot(handle) && A::Valid(handle);
}

std::vector<std::string> LoadedProjects()
{
    std::vector<std::string> names;
    for (int p = 0; g_kit && p < g_kit->projectCount; ++p)
        names.emplace_back(A::ProjectName(g_kit->projects[p]));
    return names;
}

std::vector<std::string> LoadedGroups()
{
    return A::LoadedGroups();
}

bool IsGroupLoaded(const char* path)
{
    for (const std::string& g : LoadedGroups())
        if (g == path)
            return true;
    return false;
}

// -1 marks an unknown name or a missing kit; volumes set through setVolume are not below 0, so the
// two cannot be confused.
float CategoryVolume(const char* name)
{
    EventCategory* category = nullptr;
    if (!g_kit || g_kit->eventSystem.getCategory(name, &category) != FMOD_OK)
        return -1.0f;
    float v = 0.0f;
    category->getVolume(&v);
    return v;
}

bool CategoryPaused(const char* name)
{
    EventCategory* category = nullptr;
    if (!g_kit || g_kit->eventSystem.getCategory(name, &category) != FMOD_OK)
        return false;
    bool paused = false;
    category->getPaused(&paused);
    return paused;
}

float MasterGroupVolume()
{
    return g_kit ? A::MasterVolume() : 1.0f;
}
bool MasterGroupPaused()
{
    return g_kit && A::MasterPaused();
}
FMOD_VECTOR ListenerPosition()
{
    return g_kit ? g_kit->listenerPosition : FMOD_VECTOR{0, 0, 0};
}
FMOD_VECTOR ListenerForward()
{
    return g_kit ? g_kit->listenerForward : FMOD_VECTOR{0, 0, 1};
}
FMOD_VECTOR ListenerVelocity()
{
    return g_kit ? g_kit->listenerVelocity : FMOD_VECTOR{0, 0, 0};
}
FMOD_REVERB_PROPERTIES Reverb()
{
    return g_kit ? g_kit->reverb : FMOD_REVERB_PROPERTIES{};
}
std::vector<SoundKitStream> Streams()
{
    return A::Streams();
}

// -1 for a controller out of range as well as for one with no command yet.
int SpeakerCommand(int controller)
{
    return controller >= 0 && controller < 4 ? H().speakerCommand[controller] : -1;
}
// Works without a kit, since the heap outlives it; after release it shows what was not given back.
uint32_t MemoryUsed()
{
    return g_heap.used;
}
uint32_t MemoryPeak()
{
    return g_heap.peak;
}
int CallCount(SoundKitCall call)
{
    return call >= 0 && call < SOUNDKIT_CALL_COUNT ? H().calls[call] : 0;
}
const std::string& LastLoadError()
{
    return H().lastLoadError;
}

// A count of 2 makes the next two calls fail with result and lets the third through. A new plan
// for a call replaces the old one, and 0 cancels it.
void FailNext(SoundKitCall call, int count, FMOD_RESULT result)
{
    if (call < 0 || call >= SOUNDKIT_CALL_COUNT)
        return;
    H().failCount[call] = count;
    H().failResult[call] = result;
}

// At least 1, so something loaded without blocking is seen loading until one update has run. Loads
// already under way keep their count.
void SetLoadUpdates(int updates)
{
    H().loadUpdates = updates < 1 ? 1 : updates;
}

// Marks the sounds in use with exactly this path at the time of the call; sounds opened later are
// not touched.
void SetStarving(const char* path, bool starving)
{
    for (uint32_t i = 0; g_kit && path && i < MAX_SOUNDS; ++i)
        A::SetStarving(g_kit->sounds[i], path, starving);
}

bool StealOldest(const char* path)
{
    return A::StealOldest(path);
}

void SetObserver(Observer observer)
{
    H().observer = observer;
}
} // namespace SoundKitHost
