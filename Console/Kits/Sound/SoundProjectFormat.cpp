/*
 * Checks a big-endian event project held in memory and decodes its records on demand. Check tests
 * the header and table bounds first, then names, values and cross-references, and keeps a pointer
 * to the caller's buffer instead of copying it. The record accessors compute addresses from the
 * offsets Check stored and test nothing themselves, so they need a Check that returned true and an
 * index below the matching count. Returned names point into the same buffer, which must outlive
 * the view and every record taken from it.
 */
#include "Console/Kits/Sound/SoundProjectFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters.
// Each byte is widened to uint32_t before the shift, since a byte of 0x80 or more shifted by 24 as
// an int would reach the sign bit.
uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

float ReadF32(const uint8_t* p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    // Copies the bit pattern unchanged; a cast would convert the number, and reading through a
    // float pointer would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Writes the formatted reason and returns false, so callers can write "return Fail(...)" or "ok =
// Fail(...)". The attribute makes the compiler check arguments from the fourth on against the
// format in the third.
bool Fail(char* reason, size_t reasonSize, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool Fail(char* reason, size_t reasonSize, const char* format, ...)
{
    // A caller that wants no reason may pass a null buffer or size 0. Longer texts are cut to fit
    // and still end in a zero.
    if (reason && reasonSize)
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(reason, reasonSize, format, args);
        va_end(args);
    }
    return false;
}

// The order is that of the count and offset pairs in the header. It also indexes the three arrays
// below and the view's counts and offsets, and the count accessors use the same positions as plain
// numbers, so all must change together.
enum Table
{
    CATEGORIES,
    REVERBS,
    GROUPS,
    EVENTS,
    PARAMETERS
};
constexpr const char* TABLE_NAMES[5] = {"category", "reverb", "group", "event", "parameter"};
constexpr uint32_t RECORD_SIZES[5] = {SND_CATEGORY_SIZE, SND_REVERB_SIZE, SND_GROUP_SIZE, SND_EVENT_SIZE,
                                      SND_PARAMETER_SIZE};
constexpr uint32_t MAX_COUNTS[5] = {SND_MAX_CATEGORIES, SND_MAX_REVERBS, SND_MAX_GROUPS, SND_MAX_EVENTS,
                                    SND_MAX_PARAMETERS};

bool Finite(float v)
{
    return std::isfinite(v);
}

} // namespace

// Does no bounds check: the offset must have passed checkName in Check, which also proves the
// terminating zero.
const char* SndProjectView::String(uint32_t offset) const
{
    return reinterpret_cast<const char*>(image + stringsOffset + offset);
}

// The 32-bit arithmetic can't wrap for i below the table's count, because Check has shown that the
// whole table ends inside the file.
const uint8_t* SndProjectView::Record(int table, uint32_t recordSize, uint32_t i) const
{
    return image + offsets[table] + i * recordSize;
}

SndCategoryRecord SndProjectView::Category(uint32_t i) const
{
    const uint8_t* p = Record(CATEGORIES, SND_CATEGORY_SIZE, i);
    return {String(ReadU32(p)), ReadU32(p + 4)};
}

SndReverbRecord SndProjectView::Reverb(uint32_t i) const
{
    const uint8_t* p = Record(REVERBS, SND_REVERB_SIZE, i);
    SndReverbRecord r;
    r.name = String(ReadU32(p));
    // The four levels are stored as two's complement, so 0xFFFFEA84 reads back as -5500.
    r.room = static_cast<int32_t>(ReadU32(p + 4));
    r.roomHF = static_cast<int32_t>(ReadU32(p + 8));
    r.reflections = static_cast<int32_t>(ReadU32(p + 12));
    r.reverb = static_cast<int32_t>(ReadU32(p + 16));
    r.decayTime = ReadF32(p + 20);
    r.decayHFRatio = ReadF32(p + 24);
    r.reflectionsDelay = ReadF32(p + 28);
    r.reverbDelay = ReadF32(p + 32);
    r.diffusion = ReadF32(p + 36);
    r.density = ReadF32(p + 40);
    return r;
}

SndGroupRecord SndProjectView::Group(uint32_t i) const
{
    const uint8_t* p = Record(GROUPS, SND_GROUP_SIZE, i);
    return {String(ReadU32(p)), ReadU32(p + 4), ReadU32(p + 8)};
}

SndEventRecord SndProjectView::Event(uint32_t i) const
{
    const uint8_t* p = Record(EVENTS, SND_EVENT_SIZE, i);
    SndEventRecord e;
    e.name = String(ReadU32(p));
    e.id = ReadU32(p + 4);
    e.group = ReadU32(p + 8);
    e.category = ReadU32(p + 12);
    e.mode = ReadU32(p + 16);
    e.rolloff = ReadU32(p + 20);
    e.minDistance = ReadF32(p + 24);
    e.maxDistance = ReadF32(p + 28);
    e.wiiRemote = ReadU32(p + 32);
    e.duration = ReadF32(p + 36);
    e.flags = ReadU32(p + 40);
    e.instanceLimit = ReadU32(p + 44);
    e.volume = ReadF32(p + 48);
    e.pitch = ReadF32(p + 52);
    e.firstParameter = ReadU32(p + 56);
    e.parameterCount = ReadU32(p + 60);
    return e;
}

SndParameterRecord SndProjectView::Parameter(uint32_t i) const
{
    const uint8_t* p = Record(PARAMETERS, SND_PARAMETER_SIZE, i);
    return {String(ReadU32(p)), ReadF32(p + 4), ReadF32(p + 8)};
}

bool SndProjectView::Check(const uint8_t* data, uint32_t size, char* reason, size_t reasonSize)
{
    // Cleared first, so a view that held a good project doesn't keep it when the new data is
    // refused.
    image = nullptr;
    if (!data || size < SND_HEADER_SIZE)
        return Fail(reason, reasonSize, "file of %u bytes is shorter than its %u-byte header",
                    data ? size : 0, SND_HEADER_SIZE);
    // Compares exactly four bytes, as the magic has no terminating zero on either side.
    if (std::memcmp(data, SND_FILE_MAGIC, 4) != 0)
        return Fail(reason, reasonSize, "not an event project (bad magic)");
    if (ReadU16(data + 4) != SND_FILE_VERSION)
        return Fail(reason, reasonSize, "version %u is not %u", ReadU16(data + 4), SND_FILE_VERSION);

    const uint32_t strOff = ReadU32(data + 52);
    const uint32_t strSize = ReadU32(data + 56);
    // The sum is taken in 64 bits so that a huge offset can't wrap round to a small one. An empty
    // table is refused because at least the project name must be in it.
    if (uint64_t(strOff) + strSize > size || strSize == 0)
        return Fail(reason, reasonSize,
                    "string table (offset %u, %u bytes) lies outside the file of %u bytes", strOff, strSize,
                    size);
    for (int t = 0; t < 5; ++t)
    {
        // The pairs start at byte 12 and are 8 bytes apart: for events, t = 3, the count is at 36
        // and the offset at 40.
        const uint32_t count = ReadU32(data + 12 + 8 * t);
        const uint32_t offset = ReadU32(data + 16 + 8 * t);
        if (count > MAX_COUNTS[t])
            return Fail(reason, reasonSize, "%u %s records are more than %u", count, TABLE_NAMES[t],
                        MAX_COUNTS[t]);
        // Widened for the same reason: offset 0xFFFFFFF0 with two 8-byte categories would come to
        // 0 in 32 bits and pass.
        if (uint64_t(offset) + uint64_t(count) * RECORD_SIZES[t] > size)
            return Fail(reason, reasonSize,
                        "%s table (offset %u, %u records) lies outside the file of %u bytes", TABLE_NAMES[t],
                        offset, count, size);
        counts[t] = count;
        offsets[t] = offset;
    }
    // String, Record and the accessors work from these members, so they are set before the
    // contents are checked. Every failure from here on must clear image again.
    image = data;
    imageSize = size;
    stringsOffset = strOff;
    stringsSize = strSize;

    // Every name: inside the table, terminated, 1..63 bytes, optionally without '/'.
    auto checkName = [&](uint32_t offset, bool path, const char* what, uint32_t index)
    {
        if (offset >= stringsSize)
            return Fail(reason, reasonSize, "%s %u: name offset %u lies outside the string table", what,
                        index, offset);
        const char* text = String(offset);
        // The search for the zero stops at the end of the string table, so an unterminated last
        // name isn't followed into other data.
        const uint32_t room = stringsSize - offset;
        const void* end = std::memchr(text, 0, room);
        if (!end)
            return Fail(reason, reasonSize, "%s %u: name is not terminated inside the string table", what,
                        index);
        const size_t length = static_cast<size_t>(static_cast<const char*>(end) - text);
        if (length == 0 || length > SND_MAX_NAME_LENGTH)
            return Fail(reason, reasonSize, "%s %u: name of %zu bytes (1 to %u allowed)", what, index, length,
                        SND_MAX_NAME_LENGTH);
        // Only names that become parts of a path pass true here: project, groups and events.
        // Categories, reverbs and parameters may contain '/'.
        if (path && std::memchr(text, '/', length))
            return Fail(reason, reasonSize, "%s %u: name \"%s\" contains '/'", what, index, text);
        return true;
    };

    nameOffset = ReadU32(data + 8);
    if (!checkName(nameOffset, true, "project", 0))
    {
        image = nullptr;
        return false;
    }

    bool ok = true;
    for (uint32_t i = 0; ok && i < counts[CATEGORIES]; ++i)
    {
        // The name is checked from its raw offset before the record is decoded, since the
        // comparisons and messages below read it as a zero-terminated string.
        ok = checkName(ReadU32(Record(CATEGORIES, SND_CATEGORY_SIZE, i)), false, "category", i);
        if (!ok)
            break;
        const SndCategoryRecord c = Category(i);
        // Parents must come earlier, so a walk up the parents ends at category 0 and can't loop.
        // SND_NO_PARENT is larger than any index, so a second root fails the same test.
        if (i == 0 && (std::strcmp(c.name, "master") != 0 || c.parent != SND_NO_PARENT))
            ok = Fail(reason, reasonSize, "category 0 must be \"master\" without a parent");
        else if (i > 0 && c.parent >= i)
            ok = Fail(reason, reasonSize, "category %u (\"%s\"): parent %u is not an earlier category", i,
                      c.name, c.parent);
        // Looks only at earlier names, which have already been checked. With at most 64 categories
        // this is 2016 comparisons at worst.
        for (uint32_t j = 0; ok && j < i; ++j)
            if (std::strcmp(Category(j).name, c.name) == 0)
                ok = Fail(reason, reasonSize, "category %u: name \"%s\" used twice", i, c.name);
    }
    // The loop never runs for an empty table, so the rule for category 0 needs this separate test.
    if (ok && counts[CATEGORIES] == 0)
        ok = Fail(reason, reasonSize, "no categories (\"master\" is required)");
    for (uint32_t i = 0; ok && i < counts[REVERBS]; ++i)
    {
        ok = checkName(ReadU32(Record(REVERBS, SND_REVERB_SIZE, i)), false, "reverb", i);
        if (!ok)
            break;
        const SndReverbRecord r = Reverb(i);
        if (!Finite(r.decayTime) || !Finite(r.decayHFRatio) || !Finite(r.reflectionsDelay) ||
            !Finite(r.reverbDelay) || !Finite(r.diffusion) || !Finite(r.density))
            ok = Fail(reason, reasonSize, "reverb %u (\"%s\"): a value is not finite", i, r.name);
        for (uint32_t j = 0; ok && j < i; ++j)
            if (std::strcmp(Reverb(j).name, r.name) == 0)
                ok = Fail(reason, reasonSize, "reverb %u: name \"%s\" used twice", i, r.name);
    }
    for (uint32_t i = 0; ok && i < counts[GROUPS]; ++i)
    {
        ok = checkName(ReadU32(Record(GROUPS, SND_GROUP_SIZE, i)), true, "group", i);
        if (!ok)
            break;
        const SndGroupRecord g = Group(i);
        // Unlike categories, any number of groups may be top-level. The others must name an
        // earlier group, which again rules out cycles.
        if (g.parent != SND_NO_PARENT && g.parent >= i)
            ok = Fail(reason, reasonSize, "group %u (\"%s\"): parent %u is not an earlier group", i, g.name,
                      g.parent);
        else if (g.sampleBytes > SND_MAX_SAMPLE_BYTES)
            ok = Fail(reason, reasonSize, "group %u (\"%s\"): %u sample bytes are more than %u", i, g.name,
                      g.sampleBytes, SND_MAX_SAMPLE_BYTES);
    }
    for (uint32_t i = 0; ok && i < counts[PARAMETERS]; ++i)
    {
        ok = checkName(ReadU32(Record(PARAMETERS, SND_PARAMETER_SIZE, i)), false, "parameter", i);
        if (!ok)
            break;
        const SndParameterRecord r = Parameter(i);
        // Finiteness is tested first because comparisons with NaN are false, so a NaN bound would
        // pass the range test. Equal bounds are allowed.
        if (!Finite(r.minimum) || !Finite(r.maximum) || r.minimum > r.maximum)
            ok = Fail(reason, reasonSize, "parameter %u (\"%s\"): range %g..%g is not a finite rising range",
                      i, r.name, double(r.minimum), double(r.maximum));
    }
    // Collects the event ids for one duplicate search at the end; comparing each pair of 4096
    // events would take over 8 million steps.
    std::vector<uint32_t> ids;
    if (ok)
        ids.reserve(counts[EVENTS]);
    for (uint32_t i = 0; ok && i < counts[EVENTS]; ++i)
    {
        ok = checkName(ReadU32(Record(EVENTS, SND_EVENT_SIZE, i)), true, "event", i);
        if (!ok)
            break;
        const SndEventRecord e = Event(i);
        // The first broken rule is the one reported. Float ranges test finiteness first, again
        // because of NaN. The parameter range is summed in 64 bits: in a table of 10, first 8 with
        // count 3 gives 11 and fails, while count 0 passes with a first index of up to 10.
        if (e.id > SND_MAX_EVENT_ID)
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): id %u is above %u", i, e.name, e.id,
                      SND_MAX_EVENT_ID);
        else if (e.group >= counts[GROUPS])
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): group %u does not exist", i, e.name, e.group);
        else if (e.category >= counts[CATEGORIES])
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): category %u does not exist", i, e.name,
                      e.category);
        else if (e.mode != SND_MODE_2D && e.mode != SND_MODE_3D)
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): mode 0x%x is neither 2D nor 3D", i, e.name,
                      e.mode);
        else if (e.rolloff != SND_ROLLOFF_LINEAR && e.rolloff != SND_ROLLOFF_LOGARITHMIC)
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): rolloff 0x%x is unknown", i, e.name, e.rolloff);
        else if (!Finite(e.minDistance) || !Finite(e.maxDistance) || e.minDistance < 0.0f ||
                 e.minDistance > e.maxDistance)
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): distances %g..%g are not 0 <= min <= max", i,
                      e.name, double(e.minDistance), double(e.maxDistance));
        else if (e.wiiRemote > 1)
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): wiiRemote %u is neither 0 nor 1", i, e.name,
                      e.wiiRemote);
        else if (!Finite(e.duration) || e.duration < 0.0f)
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): duration %g is not 0 or more", i, e.name,
                      double(e.duration));
        else if (e.flags & ~SND_EVENT_FLAG_LOOP)
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): unknown flags 0x%x", i, e.name, e.flags);
        else if (e.instanceLimit < 1 || e.instanceLimit > SND_MAX_EVENT_INSTANCES)
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): instance limit %u (1 to %u allowed)", i, e.name,
                      e.instanceLimit, SND_MAX_EVENT_INSTANCES);
        else if (!Finite(e.volume) || e.volume < 0.0f || e.volume > 1.0f || !Finite(e.pitch))
            ok = Fail(reason, reasonSize, "event %u (\"%s\"): volume %g or pitch %g out of range", i, e.name,
                      double(e.volume), double(e.pitch));
        else if (e.parameterCount > SND_MAX_EVENT_PARAMETERS ||
                 uint64_t(e.firstParameter) + e.parameterCount > counts[PARAMETERS])
            ok = Fail(reason, reasonSize,
                      "event %u (\"%s\"): parameters %u+%u lie outside the parameter table", i, e.name,
                      e.firstParameter, e.parameterCount);
        if (ok)
            ids.push_back(e.id);
    }
    if (ok)
    {
        // Sorting puts equal ids side by side: 7, 3, 7 becomes 3, 7, 7 and 7 is reported. The sort
        // loses the event indices, so the message gives only the id.
        std::sort(ids.begin(), ids.end());
        const auto twice = std::adjacent_find(ids.begin(), ids.end());
        if (twice != ids.end())
            ok = Fail(reason, reasonSize, "event id %u used twice", *twice);
    }
    // Drops the buffer after any failure in the loops above. Counts and offsets keep the refused
    // file's values, so only the returned result tells whether the view may be used.
    if (!ok)
        image = nullptr;
    return ok;
}
