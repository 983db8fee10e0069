#pragma once
// The event project file (".fev") of our sound-event kit. Big-endian
// throughout; floats are IEEE 754 single precision; every reference is an
// index or an offset, never a pointer.
//
// Header, 64 bytes:
//   0   4  magic "ZSND"
//   4   2  version, 1
//   6   2  0
//   8   4  project name (string)
//   12  4  category count   16  4  category table offset   (records of 8 bytes)
//   20  4  reverb count     24  4  reverb table offset     (records of 44 bytes)
//   28  4  group count      32  4  group table offset      (records of 12 bytes)
//   36  4  event count      40  4  event table offset      (records of 64 bytes)
//   44  4  parameter count  48  4  parameter table offset  (records of 12 bytes)
//   52  4  string table offset
//   56  4  string table size
//   60  4  0
// A string is an offset into the string table of a text of 1 to
// SND_MAX_NAME_LENGTH bytes ending in a zero inside the table. Names of the
// project, groups and events contain no '/' (it joins them into paths).
//
// Category: name, parent index (u32; SND_NO_PARENT for the first, which is
//   "master"; every other parent is an earlier category). Names are unique.
// Reverb preset: name (unique), then room, room HF, reflections, reverb (s32,
//   millibels), decay time, decay HF ratio, reflections delay, reverb delay,
//   diffusion, density (f32).
// Group: name, parent index (SND_NO_PARENT for a top-level group, else an
//   earlier group), sample bytes (u32, at most SND_MAX_SAMPLE_BYTES: what its
//   loaded event data takes of the kit's memory). Children keep file order.
// Event: name, system id (u32, unique, at most 0x7fffffff), group index,
//   category index, mode (SND_MODE_2D or SND_MODE_3D), 3D rolloff
//   (SND_ROLLOFF_LOGARITHMIC or SND_ROLLOFF_LINEAR), min and max distance
//   (f32, 0 <= min <= max), "wiiRemote" user property (u32, 0 or 1),
//   duration (f32 seconds, 0 = until stopped), flags (bit 0: loops), instance
//   limit (u32, 1..SND_MAX_EVENT_INSTANCES), volume (f32, 0..1), pitch (f32,
//   raw units), first parameter index, parameter count (at most
//   SND_MAX_EVENT_PARAMETERS, inside the parameter table).
// Parameter: name, minimum, maximum (f32, minimum <= maximum).
// Every float is finite. Tables lie inside the file; they may come in any order.

#include <cstddef>
#include <cstdint>

constexpr char SND_FILE_MAGIC[4] = {'Z', 'S', 'N', 'D'};
constexpr uint16_t SND_FILE_VERSION = 1;
constexpr uint32_t SND_HEADER_SIZE = 64;
constexpr uint32_t SND_CATEGORY_SIZE = 8;
constexpr uint32_t SND_REVERB_SIZE = 44;
constexpr uint32_t SND_GROUP_SIZE = 12;
constexpr uint32_t SND_EVENT_SIZE = 64;
constexpr uint32_t SND_PARAMETER_SIZE = 12;
constexpr uint32_t SND_NO_PARENT = 0xFFFFFFFFu;
constexpr uint32_t SND_MAX_NAME_LENGTH = 63;
constexpr uint32_t SND_MAX_CATEGORIES = 64;
constexpr uint32_t SND_MAX_REVERBS = 64;
constexpr uint32_t SND_MAX_GROUPS = 1024;
constexpr uint32_t SND_MAX_EVENTS = 4096;
constexpr uint32_t SND_MAX_PARAMETERS = 8192;
constexpr uint32_t SND_MAX_EVENT_PARAMETERS = 8;
constexpr uint32_t SND_MAX_EVENT_INSTANCES = 64;
constexpr uint32_t SND_MAX_SAMPLE_BYTES = 0x4000000;
constexpr uint32_t SND_MAX_EVENT_ID = 0x7FFFFFFF;
constexpr uint32_t SND_MODE_2D = 0x8;
constexpr uint32_t SND_MODE_3D = 0x10;
constexpr uint32_t SND_ROLLOFF_LOGARITHMIC = 0x100000;
constexpr uint32_t SND_ROLLOFF_LINEAR = 0x200000;
constexpr uint32_t SND_EVENT_FLAG_LOOP = 0x1;

// Decoded records; names point into the checked image.
struct SndCategoryRecord
{
    const char* name;
    uint32_t parent;
};

struct SndReverbRecord
{
    const char* name;
    int32_t room, roomHF, reflections, reverb;
    float decayTime, decayHFRatio, reflectionsDelay, reverbDelay, diffusion, density;
};

struct SndGroupRecord
{
    const char* name;
    uint32_t parent;
    uint32_t sampleBytes;
};

struct SndEventRecord
{
    const char* name;
    uint32_t id, group, category, mode, rolloff;
    float minDistance, maxDistance;
    uint32_t wiiRemote;
    float duration;
    uint32_t flags, instanceLimit;
    float volume, pitch;
    uint32_t firstParameter, parameterCount;
};

struct SndParameterRecord
{
    const char* name;
    float minimum, maximum;
};

// A project image that passed SndCheckProject: records are decoded on use.
class SndProjectView
{
public:
    // Checks every count, offset, index, string and value against the
    // buffer. False with the reason (one line, no file name) when the image
    // is bad; nothing is read past `size`.
    bool Check(const uint8_t* data, uint32_t size, char* reason, size_t reasonSize);

    const char* ProjectName() const { return String(nameOffset); }
    uint32_t CategoryCount() const { return counts[0]; }
    uint32_t ReverbCount() const { return counts[1]; }
    uint32_t GroupCount() const { return counts[2]; }
    uint32_t EventCount() const { return counts[3]; }
    uint32_t ParameterCount() const { return counts[4]; }
    SndCategoryRecord Category(uint32_t i) const;
    SndReverbRecord Reverb(uint32_t i) const;
    SndGroupRecord Group(uint32_t i) const;
    SndEventRecord Event(uint32_t i) const;
    SndParameterRecord Parameter(uint32_t i) const;

private:
    const char* String(uint32_t offset) const;
    const uint8_t* Record(int table, uint32_t recordSize, uint32_t i) const;

    const uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    uint32_t nameOffset = 0;
    uint32_t counts[5] = {};
    uint32_t offsets[5] = {};
    uint32_t stringsOffset = 0;
    uint32_t stringsSize = 0;
};
