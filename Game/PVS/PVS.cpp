#include "Game/PVS/PVS.h"

#include "Library/Debug/Debug.h"
#include "Library/File/File.h"
#include "Library/File/FileSystem.h"
#include "Library/Main/SerializerUtil.h"
#include "Library/Platform/Platform.h"
#include "Library/Streaming/ResourceManager.h"
#include "Library/Util/ByteStream.h"
#include "Library/Util/StreamingUtil.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

// Allocations of the visibility data are booked to their own group.
class PvsAllocGroup
{
public:
    PvsAllocGroup() { BeginAllocGroup(ALLOCGROUP_PVS); }
    ~PvsAllocGroup() { EndAllocGroup(); }
    PvsAllocGroup(const PvsAllocGroup&) = delete;
    PvsAllocGroup& operator=(const PvsAllocGroup&) = delete;
};

// A big-endian cursor that only checks room; the parse proper uses ByteStream.
class RoomCheck
{
public:
    RoomCheck(const unsigned char* data_, unsigned length_) : data(data_), length(length_) {}

    bool Has(unsigned long long bytes) const
    {
        return bytes <= static_cast<unsigned long long>(length - position);
    }
    unsigned Left() const { return length - position; }
    bool ReadU32(unsigned& value)
    {
        if (!Has(4))
            return false;
        const unsigned char* p = data + position;
        value = (static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) |
                (static_cast<unsigned>(p[2]) << 8) | static_cast<unsigned>(p[3]);
        position += 4;
        return true;
    }
    bool Skip(unsigned long long bytes)
    {
        if (!Has(bytes))
            return false;
        position += static_cast<unsigned>(bytes);
        return true;
    }
    // Moves past a zero-terminated text; false when no terminator follows.
    bool SkipText()
    {
        const void* nul = std::memchr(data + position, 0, Left());
        if (nul == nullptr)
            return false;
        position = static_cast<unsigned>(static_cast<const unsigned char*>(nul) - data) + 1;
        return true;
    }

private:
    const unsigned char* data;
    unsigned length;
    unsigned position = 0;
};

} // namespace

PVS::PVS() : nameToID(TABLE_SIZE), idToName(TABLE_SIZE), sectorIDToSet(TABLE_SIZE), sourceName("level.pvs") {}

PVS::~PVS()
{
    DestroyData();
}

void PVS::LoadFromFile(const char* pvsFilename, bool async)
{
    FileSystem& fileSystem = FileSystem::Instance();
    if (pvsFilename == nullptr || !fileSystem.FileExists(pvsFilename, true))
        return;
    {
        ScopedLock<CriticalSection> guard(lock);
        sourceName = pvsFilename;
    }
    if (async)
    {
        Resource* self = this;
        ResourceManager::Instance().LoadResourceData(self, pvsFilename, REQUEST_PRIORITY_HIGH, HEAPHINT_MEM1,
                                                     -1);
        return;
    }
    File* file = fileSystem.OpenRead(pvsFilename);
    if (file == nullptr)
    {
        Warning("Can't load PVS from file: %s\n", pvsFilename);
        return;
    }
    const unsigned length = file->Length();
    std::unique_ptr<unsigned char[]> buffer;
    {
        ScopedTempHeap temp;
        buffer.reset(new unsigned char[length != 0 ? length : 1]);
    }
    const unsigned got = file->Read(buffer.get(), length);
    fileSystem.Close(file);
    if (got != length)
    {
        Error("PVS: %s: read %u of %u bytes; the visibility sets are not loaded\n", pvsFilename, got, length);
        return;
    }
    OnDataLoaded(buffer.get(), length);
}

bool PVS::Validate(const unsigned char* data, unsigned length, const char*& problem) const
{
    RoomCheck check(data, length);
    unsigned mappingCount = 0;
    if (!check.ReadU32(mappingCount))
    {
        problem = "no name count";
        return false;
    }
    // A name record takes at least its terminator and its id.
    if (static_cast<unsigned long long>(mappingCount) * 5 > check.Left())
    {
        problem = "more names than the file holds";
        return false;
    }
    for (unsigned i = 0; i < mappingCount; ++i)
    {
        if (!check.SkipText())
        {
            problem = "a name without its terminator";
            return false;
        }
        if (!check.Skip(4))
        {
            problem = "a name without its id";
            return false;
        }
    }
    unsigned entryCount = 0;
    if (!check.ReadU32(entryCount))
    {
        problem = "no set count";
        return false;
    }
    if (static_cast<unsigned long long>(entryCount) * 8 > check.Left())
    {
        problem = "more sets than the file holds";
        return false;
    }
    for (unsigned i = 0; i < entryCount; ++i)
    {
        unsigned sectorId = 0;
        unsigned subEntryCount = 0;
        if (!check.ReadU32(sectorId) || !check.ReadU32(subEntryCount))
        {
            problem = "a set header cut short";
            return false;
        }
        if (!check.Skip(static_cast<unsigned long long>(subEntryCount) * FILE_ENTRY_SIZE))
        {
            problem = "a set with more entries than the file holds";
            return false;
        }
    }
    return true;
}

void PVS::OnDataLoaded(unsigned char* dataPtr, unsigned dataLength)
{
    ScopedLock<CriticalSection> guard(lock);
    const char* problem = "no data";
    if (dataPtr == nullptr || !Validate(dataPtr, dataLength, problem))
    {
        Error("PVS: %s: %s; the visibility sets are not loaded\n", sourceName.c_str(), problem);
        return;
    }
    PvsAllocGroup group;
    Parse(dataPtr, dataLength);
}

void PVS::Parse(unsigned char* data, unsigned length)
{
    // Validate has shown that every record below is whole.
    ByteStream stream(data, static_cast<int>(length), false);
    const unsigned mappingCount = stream.ReadU32();
    bool reportedFull = false;
    for (unsigned i = 0; i < mappingCount; ++i)
    {
        const String name = StreamingUtil::ParseString(&stream);
        const unsigned id = stream.ReadU32();
        if (!EnterName(name, id) && !reportedFull)
        {
            Error("PVS: %s: more names than the table's %u slots; the rest are left out\n",
                  sourceName.c_str(), TABLE_SIZE);
            reportedFull = true;
        }
    }
    const unsigned entryCount = stream.ReadU32();
    for (unsigned i = 0; i < entryCount; ++i)
    {
        const unsigned sectorId = stream.ReadU32();
        std::vector<PVSEntry>& set = SetOf(sectorId);
        const unsigned subEntryCount = stream.ReadU32();
        if (set.capacity() < subEntryCount)
            set.reserve(subEntryCount);
        for (unsigned k = 0; k < subEntryCount; ++k)
        {
            PVSEntry entry;
            entry.targetID = stream.ReadU32();
            entry.portalID = stream.ReadU32();
            entry.flags = stream.ReadU8();
            set.push_back(entry);
        }
    }
    overflowSet.clear();
}

bool PVS::EnterName(const String& name, unsigned id)
{
    // Full tables refuse quietly here; the callers report once.
    if (nameToID.GetSize() >= TABLE_SIZE || idToName.GetSize() >= TABLE_SIZE)
        return false;
    if (nameToID.Add(name, id) == nullptr)
        return false;
    if (idToName.Add(id, name) == nullptr)
    {
        nameToID.Remove(name);
        return false;
    }
    return true;
}

void PVS::DestroyData()
{
    ScopedLock<CriticalSection> guard(lock);
    for (SetTable::Iter it = sectorIDToSet.Begin(); it != sectorIDToSet.End(); ++it)
        delete it.GetValue();
    sectorIDToSet.Clear();
    // Clearing marks the slots free; the strings go with a fresh table.
    nameToID.Init();
    idToName.Init();
    overflowSet.clear();
}

std::vector<PVS::PVSEntry>& PVS::SetOf(unsigned sectorID)
{
    if (std::vector<PVSEntry>** set = sectorIDToSet.Get(sectorID))
        return **set;
    std::vector<PVSEntry>* created = new std::vector<PVSEntry>();
    if (sectorIDToSet.Add(sectorID, created) == nullptr)
    {
        delete created;
        Error("PVS: %s: no room for the set of sector %u\n", sourceName.c_str(), sectorID);
        overflowSet.clear();
        return overflowSet;
    }
    return *created;
}

unsigned PVS::GetID(const char* objectName)
{
    ScopedLock<CriticalSection> guard(lock);
    const char* name = objectName != nullptr ? objectName : "";
    if (const unsigned* id = nameToID.Get(name))
        return *id;
    if (nameToID.GetSize() >= TABLE_SIZE || idToName.GetSize() >= TABLE_SIZE)
    {
        Error("PVS: the name table is full; '%s' gets no id\n", name);
        return 0;
    }
    ++maximumID;
    while (idToName.Contains(maximumID))
        ++maximumID;
    if (!EnterName(String(name), maximumID))
        return 0;
    return maximumID;
}

const char* PVS::GetNameFromId(unsigned id) const
{
    ScopedLock<CriticalSection> guard(lock);
    const String* name = idToName.Get(id);
    return name != nullptr ? name->c_str() : "";
}

std::vector<PVS::PVSEntry> PVS::GetPVSSet(unsigned sectorID)
{
    ScopedLock<CriticalSection> guard(lock);
    return SetOf(sectorID);
}

void PVS::GetPreloadSet(const char* name, std::vector<unsigned>& out)
{
    ScopedLock<CriticalSection> guard(lock);
    const std::vector<PVSEntry>& set = SetOf(GetID(name));
    out.reserve(out.size() + set.size());
    for (const PVSEntry& entry : set)
        if ((entry.flags & (FLAG_VISIBLE | FLAG_PRELOAD)) != 0)
            out.push_back(entry.targetID);
}

bool PVS::IsVisible(unsigned referenceID, unsigned targetID, bool ignoreSelf)
{
    ScopedLock<CriticalSection> guard(lock);
    for (const PVSEntry& entry : SetOf(referenceID))
        if (entry.targetID == targetID && (entry.flags & FLAG_VISIBLE) != 0)
            return true;
    return !ignoreSelf && referenceID == targetID;
}

bool PVS::IsVisible(const char* reference, unsigned targetID)
{
    ScopedLock<CriticalSection> guard(lock);
    return IsVisible(GetID(reference), targetID, true);
}

bool PVS::IsVisible(const char* reference, const char* target)
{
    ScopedLock<CriticalSection> guard(lock);
    return IsVisible(reference, GetID(target));
}

void PVS::GetPortals(const char* referenceSector, unsigned targetSector, std::vector<const char*>& portals)
{
    ScopedLock<CriticalSection> guard(lock);
    for (const PVSEntry& entry : SetOf(GetID(referenceSector)))
        if (entry.targetID == targetSector && (entry.flags & FLAG_PORTAL) != 0)
            portals.push_back(GetNameFromId(entry.portalID));
}

void PVS::GetDifference(const char* oldReference, const char* newReference, std::vector<unsigned>& toLoad,
                        std::vector<unsigned>& toUnload)
{
    ScopedLock<CriticalSection> guard(lock);
    const unsigned oldId = GetID(oldReference);
    const unsigned newId = GetID(newReference);
    // Each set is its own heap vector, so adding the second does not move the
    // first (the empty overflow stand-in stays empty).
    const std::vector<PVSEntry>& oldSet = SetOf(oldId);
    const std::vector<PVSEntry>& newSet = SetOf(newId);

    // An id is a duplicate when it is in both {targets of O} + {o} and
    // {targets of N} + {n}; each side is sorted once so that large sets
    // cost n log n.
    auto sortedIds = [](const std::vector<PVSEntry>& set, unsigned reference)
    {
        std::vector<unsigned> ids;
        ids.reserve(set.size() + 1);
        ids.push_back(reference);
        for (const PVSEntry& entry : set)
            ids.push_back(entry.targetID);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<unsigned> oldIds = sortedIds(oldSet, oldId);
    const std::vector<unsigned> newIds = sortedIds(newSet, newId);
    for (const PVSEntry& entry : newSet)
        if (!std::binary_search(oldIds.begin(), oldIds.end(), entry.targetID))
            toLoad.push_back(entry.targetID);
    for (const PVSEntry& entry : oldSet)
        if (!std::binary_search(newIds.begin(), newIds.end(), entry.targetID))
            toUnload.push_back(entry.targetID);
}

unsigned PVS::GetMaximumID() const
{
    ScopedLock<CriticalSection> guard(lock);
    return maximumID;
}

unsigned PVS::GetNameCount() const
{
    ScopedLock<CriticalSection> guard(lock);
    return nameToID.GetSize();
}
