#pragma once
// Interned file paths: a path splits into a lower-cased directory part and
// name part, each interned once, so equal paths share one pair of strings and
// compare by pointer. Ids count their holders in a shared counter; the set's
// own copy is one of them, and the entry goes when its last outside holder does.

#include "Library/Base/Uncopyable.h"
#include "Library/Memory/FixedMemoryPool.h"
#include "Library/Threads/CriticalSection.h"
#include "Library/Util/HashSet.h"
#include "Library/Util/StringDatabase.h"

class PathDatabase;
class String;

class PathId
{
public:
    PathId() = default;
    PathId(const PathId& other);
    PathId& operator=(const PathId& other);
    ~PathId();

    bool operator==(const PathId& other) const
    {
        return path == other.path && filename == other.filename && db == other.db;
    }
    bool operator!=(const PathId& other) const { return !(*this == other); }
    // The sum of the two string pointers (the set masks it to its size).
    int CalcHash() const;

    // Drops this holder's count without freeing the set's entry.
    void RemoveReference();
    // Directory part followed by name part.
    String GetString() const;

    bool IsEmpty() const { return ref == nullptr; }
    const char* GetPath() const { return path; }
    const char* GetFilename() const { return filename; }
    int GetReferenceCount() const;

    // Guards every counter change.
    static CriticalSection& Lock();

private:
    friend class PathDatabase;
    void Release();

    const char* path = nullptr;
    const char* filename = nullptr;
    int* ref = nullptr;
    PathDatabase* db = nullptr;
};

class PathDatabase : public Uncopyable
{
public:
    // Room for this many characters in each part, terminator included.
    static constexpr unsigned PART_SIZE = 256;

    PathDatabase(unsigned hashSize, unsigned count);
    ~PathDatabase() override;

    // An empty id for a null or empty path, a path with a part too long, or
    // when the database is full (reported).
    PathId GetId(const char* path);
    void FreeId(PathId* id);

    // Lower-cases characters below 0x80 except delimiters, which stay as they
    // are; dir ends with the last delimiter (empty when there is none). False
    // when a part does not fit PART_SIZE.
    static bool Split(const char* path, char* dir, char* name);

    unsigned GetCount() const { return ids.GetSize(); }

private:
    friend class PathId;

    HashSet<PathId, ObjectCalcHash<PathId>> ids;
    StringDatabase db;
    FixedMemoryPool intPool;
    CriticalSection lock;
};
