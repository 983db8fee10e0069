#pragma once
// Writes a level's visibility file ("level.pvs"): big-endian, packed, no
// header. The name table (count, then each name with its terminator and its
// u32 id), then the set table (count, then each set: the owning sector's id,
// the entry count and 9-byte entries of target id, portal id and flags).
//
//   PvsWriter pvs;
//   pvs.Name("Hall", 1).Name("Cellar", 2).Name("Door", 3);
//   pvs.Set(1).Visible(2, 3).Preload(4);
//   std::vector<uint8_t> bytes = pvs.Build();

#include <cstdint>
#include <string>
#include <vector>

class PvsWriter
{
public:
    static constexpr uint8_t FLAG_VISIBLE = 1;
    static constexpr uint8_t FLAG_PRELOAD = 2;
    static constexpr uint8_t FLAG_PORTAL = 4;

    struct Entry
    {
        uint32_t targetId = 0;
        uint32_t portalId = 0;
        uint8_t flags = 0;
    };

    struct SetRecord
    {
        uint32_t sectorId = 0;
        std::vector<Entry> entries;
    };

    // A set being filled; its adders return it for chaining.
    class SetBuilder
    {
    public:
        SetBuilder(std::vector<SetRecord>& sets_, size_t index_) : sets(sets_), index(index_) {}
        SetBuilder& Entry(uint32_t targetId, uint32_t portalId, uint8_t flags);
        // Visible (with a portal when portalId is not 0: flags 1 | 4).
        SetBuilder& Visible(uint32_t targetId, uint32_t portalId = 0);
        // Kept loaded but not seen (flags 2).
        SetBuilder& Preload(uint32_t targetId);

    private:
        // By index: later sets may move the records.
        std::vector<SetRecord>& sets;
        size_t index;
    };

    PvsWriter& Name(const std::string& name, uint32_t id);
    // A new set record (two records of one sector are both written).
    SetBuilder Set(uint32_t sectorId);

    std::vector<uint8_t> Build() const;

    const std::vector<std::pair<std::string, uint32_t>>& Names() const { return names; }
    const std::vector<SetRecord>& Sets() const { return sets; }

private:
    std::vector<std::pair<std::string, uint32_t>> names;
    std::vector<SetRecord> sets;
};
