/*
 * Collects names and sector sets in memory and serialises them in one go as big-endian bytes. Set
 * appends a record and hands out a builder that refers to the writer's own list, so the writer
 * must outlive the builder and stay where it is. Build changes nothing and can be called again
 * after more additions.
 */
#include "tools/Builders/PvsWriter.h"

#include "tools/Builders/BigEndianWriter.h"

PvsWriter::SetBuilder& PvsWriter::SetBuilder::Entry(uint32_t targetId, uint32_t portalId, uint8_t flags)
{
    PvsWriter::Entry entry;
    entry.targetId = targetId;
    entry.portalId = portalId;
    entry.flags = flags;
    sets[index].entries.push_back(entry);
    return *this;
}

PvsWriter::SetBuilder& PvsWriter::SetBuilder::Visible(uint32_t targetId, uint32_t portalId)
{
    // Portal 0 stands for none: Visible(2, 10) gets flags 5, Visible(1) gets 1.
    return Entry(targetId, portalId, portalId != 0 ? FLAG_VISIBLE | FLAG_PORTAL : FLAG_VISIBLE);
}

PvsWriter::SetBuilder& PvsWriter::SetBuilder::Preload(uint32_t targetId)
{
    return Entry(targetId, 0, FLAG_PRELOAD);
}

PvsWriter& PvsWriter::Name(const std::string& name, uint32_t id)
{
    names.emplace_back(name, id);
    return *this;
}

PvsWriter::SetBuilder PvsWriter::Set(uint32_t sectorId)
{
    SetRecord record;
    record.sectorId = sectorId;
    sets.push_back(record);
    return SetBuilder(sets, sets.size() - 1);
}

std::vector<uint8_t> PvsWriter::Build() const
{
    BigEndianWriter out;
    out.U32(static_cast<uint32_t>(names.size()));
    for (const auto& [name, id] : names)
        out.CString(name).U32(id);
    out.U32(static_cast<uint32_t>(sets.size()));
    for (const SetRecord& set : sets)
    {
        out.U32(set.sectorId).U32(static_cast<uint32_t>(set.entries.size()));
        for (const Entry& entry : set.entries)
            out.U32(entry.targetId).U32(entry.portalId).U8(entry.flags);
    }
    return out.Take();
}
