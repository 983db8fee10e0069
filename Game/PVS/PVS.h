#pragma once
// The visibility sets of a level: for every sector, which sectors it sees,
// which it keeps loaded without seeing them, and through which portals it
// sees them. They come from the level's "level.pvs" file; names that the
// file lacks get new ids at run time. Sector and portal names share one id
// space. Every operation holds the lock for its whole work, so the main
// thread (level) and the loader thread (sector loading) may both ask.
//
// The file is outside input: it is checked whole before anything is taken
// from it, and a file that does not hold what its counts announce is refused.

#include "Library/Streaming/Resource.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/HashTable.h"
#include "Library/Util/String.h"
#include "Library/Util/StringHashTable.h"

#include <vector>

class PVS : public Resource
{
public:
    enum EntryFlag : unsigned char
    {
        FLAG_VISIBLE = 1, // the target is seen from the owning sector
        FLAG_PRELOAD = 2, // the target is kept loaded
        FLAG_PORTAL = 4,  // the entry names a portal through which the target is seen
    };

    struct PVSEntry
    {
        unsigned targetID = 0;
        unsigned portalID = 0;
        unsigned char flags = 0;
    };

    // Slots of each table; the tables do not grow.
    static constexpr unsigned TABLE_SIZE = 512;
    // Bytes of one entry in the file.
    static constexpr unsigned FILE_ENTRY_SIZE = 9;

    PVS();
    ~PVS() override;
    PVS(const PVS&) = delete;
    PVS& operator=(const PVS&) = delete;

    // Nothing when the file does not exist. async: through the resource
    // manager; else read and parsed before returning.
    void LoadFromFile(const char* pvsFilename, bool async);
    void OnDataLoaded(unsigned char* dataPtr, unsigned dataLength) override;
    // Deletes the sets and names; maximumID keeps its value.
    void DestroyData();

    // The id of the name; an unknown name gets a new id. 0 (with a report)
    // when the name table is full.
    unsigned GetID(const char* objectName);
    // "" for an unknown id. The text stays valid until DestroyData.
    const char* GetNameFromId(unsigned id) const;
    // A copy of the sector's set; an unknown id gets a new empty set.
    std::vector<PVSEntry> GetPVSSet(unsigned sectorID);
    // Appends, in set order, the targets of the name's set that are visible
    // or preloaded.
    void GetPreloadSet(const char* name, std::vector<unsigned>& out);
    // True when the reference's set lists the target as visible; else true
    // only when ignoreSelf is false and the ids are equal.
    bool IsVisible(unsigned referenceID, unsigned targetID, bool ignoreSelf);
    bool IsVisible(const char* reference, unsigned targetID);
    bool IsVisible(const char* reference, const char* target);
    // Appends, in set order, the portal names of the reference's entries for
    // the target that carry the portal flag.
    void GetPortals(const char* referenceSector, unsigned targetSector, std::vector<const char*>& portals);
    // toLoad: targets of the new set, in set order, that are neither in the
    // old set nor the old reference; toUnload: targets of the old set that
    // are neither in the new set nor the new reference. Flags are not looked at.
    void GetDifference(const char* oldReference, const char* newReference, std::vector<unsigned>& toLoad,
                       std::vector<unsigned>& toUnload);

    unsigned GetMaximumID() const;
    // The number of names known (host addition, for tests and tools).
    unsigned GetNameCount() const;

private:
    using SetTable = HashTable<unsigned, std::vector<PVSEntry>*, PointerCalcHash<unsigned>>;

    // The set of the id, created empty when unknown; under lock.
    std::vector<PVSEntry>& SetOf(unsigned sectorID);
    // Enters a name with its id into both tables; false when the name table is full.
    bool EnterName(const String& name, unsigned id);
    // Checks that the buffer holds every record its counts announce.
    bool Validate(const unsigned char* data, unsigned length, const char*& problem) const;
    void Parse(unsigned char* data, unsigned length);

    StringHashTable<unsigned> nameToID;
    HashTable<unsigned, String, PointerCalcHash<unsigned>> idToName;
    SetTable sectorIDToSet;
    unsigned maximumID = 0;
    mutable CriticalSection lock;
    // Stands in for a set when the set table is full.
    std::vector<PVSEntry> overflowSet;
    // Names the data in reports.
    String sourceName;
};
