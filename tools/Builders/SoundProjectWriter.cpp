/*
 * Serializes a SoundProjectDesc into one big-endian block: a 64-byte header, the tables of
 * categories, reverbs, groups, events and parameters, then the string table. Each record has a
 * fixed size, so the table offsets are worked out from the counts before anything is written.
 * Names go in as offsets into the string table, which grows while the records are written and is
 * appended last. The order and size of the writes must therefore match the offset sums.
 */
#include "tools/Builders/SoundProjectWriter.h"

#include "tools/Builders/BigEndianWriter.h"

#include <map>

uint32_t SoundProjectDesc::CategoryIndex(const std::string& categoryName) const
{
    // The first match wins when two categories share a name.
    for (size_t i = 0; i < categories.size(); ++i)
        if (categories[i].name == categoryName)
            return static_cast<uint32_t>(i);
    return 0xFFFFFFFFu;
}

uint32_t SoundProjectDesc::AddCategory(const std::string& categoryName, const std::string& parentName)
{
    // The parent is looked up before the new entry is added, so an unknown parent, or the
    // category's own name, is stored as 0xFFFFFFFF.
    categories.push_back({categoryName, CategoryIndex(parentName)});
    return static_cast<uint32_t>(categories.size() - 1);
}

uint32_t SoundProjectDesc::AddGroup(const std::string& groupName, uint32_t parent, uint32_t sampleBytes)
{
    groups.push_back({groupName, parent, sampleBytes});
    return static_cast<uint32_t>(groups.size() - 1);
}

uint32_t SoundProjectDesc::AddEvent(const Event& event)
{
    events.push_back(event);
    return static_cast<uint32_t>(events.size() - 1);
}

std::vector<uint8_t> WriteSoundProject(const SoundProjectDesc& desc)
{
    // Strings first, shared when equal.
    std::string strings;
    std::map<std::string, uint32_t> offsets;
    // Returns the offset of a text in the string table, adding it with a terminating zero when
    // new. The project name goes first: "ZAV_01" is at 0 and the next new string at 7.
    auto str = [&](const std::string& text)
    {
        const auto found = offsets.find(text);
        if (found != offsets.end())
            return found->second;
        const uint32_t at = static_cast<uint32_t>(strings.size());
        strings += text;
        strings.push_back('\0');
        offsets[text] = at;
        return at;
    };
    str(desc.name);

    uint32_t parameterCount = 0;
    for (const SoundProjectDesc::Event& e : desc.events)
        parameterCount += static_cast<uint32_t>(e.parameters.size());

    // The header is 12 bytes, five count and offset pairs (40) and three string fields (12). The
    // factors below are the bytes of one record, so a field added to a record changes its factor
    // too. With one category and nothing else, strings start at 64 + 8 = 72.
    const uint32_t categoryOffset = 64;
    const uint32_t reverbOffset = categoryOffset + 8 * static_cast<uint32_t>(desc.categories.size());
    const uint32_t groupOffset = reverbOffset + 44 * static_cast<uint32_t>(desc.reverbs.size());
    const uint32_t eventOffset = groupOffset + 12 * static_cast<uint32_t>(desc.groups.size());
    const uint32_t parameterOffset = eventOffset + 64 * static_cast<uint32_t>(desc.events.size());
    const uint32_t stringOffset = parameterOffset + 12 * parameterCount;

    BigEndianWriter w;
    w.Bytes("ZSND", 4).U16(desc.version).U16(0).U32(str(desc.name));
    w.U32(static_cast<uint32_t>(desc.categories.size())).U32(categoryOffset);
    w.U32(static_cast<uint32_t>(desc.reverbs.size())).U32(reverbOffset);
    w.U32(static_cast<uint32_t>(desc.groups.size())).U32(groupOffset);
    w.U32(static_cast<uint32_t>(desc.events.size())).U32(eventOffset);
    w.U32(parameterCount).U32(parameterOffset);
    // The string table's size is known only after all records are written, so its place is kept
    // and patched at the end.
    const size_t stringFields = w.Size();
    w.U32(0).U32(0).U32(0);
    for (const auto& c : desc.categories)
        w.U32(str(c.name)).U32(c.parent);
    for (const auto& r : desc.reverbs)
        w.U32(str(r.name))
            .S32(r.room)
            .S32(r.roomHF)
            .S32(r.reflections)
            .S32(r.reverb)
            .F32(r.decayTime)
            .F32(r.decayHFRatio)
            .F32(r.reflectionsDelay)
            .F32(r.reverbDelay)
            .F32(r.diffusion)
            .F32(r.density);
    for (const auto& g : desc.groups)
        w.U32(str(g.name)).U32(g.parent).U32(g.sampleBytes);
    // Events name their parameters by first index and count into one shared table: counts 2, 0 and
    // 3 give first indices 0, 2 and 2. The parameter loop below must visit the events in the same
    // order.
    uint32_t firstParameter = 0;
    for (const auto& e : desc.events)
    {
        w.U32(str(e.name)).U32(e.id).U32(e.group).U32(e.category).U32(e.is3D ? 0x10 : 0x8);
        w.U32(e.linearRolloff ? 0x200000 : 0x100000).F32(e.minDistance).F32(e.maxDistance).U32(e.wiiRemote);
        w.F32(e.duration).U32(e.loop ? 1 : 0).U32(e.instanceLimit).F32(e.volume).F32(e.pitch);
        w.U32(firstParameter).U32(static_cast<uint32_t>(e.parameters.size()));
        firstParameter += static_cast<uint32_t>(e.parameters.size());
    }
    for (const auto& e : desc.events)
        for (const auto& p : e.parameters)
            w.U32(str(p.name)).F32(p.minimum).F32(p.maximum);
    w.PatchU32(stringFields, stringOffset);
    w.PatchU32(stringFields + 4, static_cast<uint32_t>(strings.size()));
    w.Bytes(strings);
    return w.Take();
}
