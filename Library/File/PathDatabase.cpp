#include "Library/File/PathDatabase.h"

#include "Library/Base/NeverDestroyed.h"
#include "Library/Debug/Debug.h"
#include "Library/Util/String.h"

#include <cstdint>
#include <cstring>
#include <utility>

// ---- PathId --------------------------------------------------------------------------------

CriticalSection& PathId::Lock()
{
    // Ids may be released by other objects' destructors at exit.
    static NeverDestroyed<CriticalSection> lock;
    return lock.Get();
}

PathId::PathId(const PathId& other) : path(other.path), filename(other.filename), ref(other.ref), db(other.db)
{
    if (ref)
    {
        ScopedLock<CriticalSection> guard(Lock());
        ++*ref;
    }
}

PathId& PathId::operator=(const PathId& other)
{
    if (this != &other)
    {
        PathId copy(other);
        std::swap(path, copy.path);
        std::swap(filename, copy.filename);
        std::swap(ref, copy.ref);
        std::swap(db, copy.db);
        // `copy` now holds the old value and releases it as a holder going away.
    }
    return *this;
}

PathId::~PathId() { Release(); }

void PathId::Release()
{
    if (!ref)
        return;
    // The database lock before the counter lock, as GetId takes them.
    ScopedLock<CriticalSection> dbGuard(db->lock);
    ScopedLock<CriticalSection> guard(Lock());
    if (*ref == 2)
        db->FreeId(this); // only the set's copy and this one are left
    if (--*ref == 0)
        db->intPool.Free(ref);
    ref = nullptr;
}

void PathId::RemoveReference()
{
    if (!ref)
        return;
    ScopedLock<CriticalSection> guard(Lock());
    if (--*ref == 0)
        db->intPool.Free(ref);
    ref = nullptr;
}

int PathId::CalcHash() const
{
    return static_cast<int>(reinterpret_cast<uintptr_t>(path) + reinterpret_cast<uintptr_t>(filename));
}

String PathId::GetString() const
{
    String s(path);
    s += filename;
    return s;
}

int PathId::GetReferenceCount() const
{
    if (!ref)
        return 0;
    ScopedLock<CriticalSection> guard(Lock());
    return *ref;
}

// ---- PathDatabase ----------------------------------------------------------------------------

PathDatabase::PathDatabase(unsigned hashSize, unsigned count)
    : ids(hashSize), db(count, true), intPool(sizeof(int), count)
{
}

PathDatabase::~PathDatabase()
{
    // The set's copies go first, while the pool and the strings still exist.
    for (auto it = ids.Begin(); it != ids.End(); ++it)
        it.GetKey().RemoveReference();
}

bool PathDatabase::Split(const char* path, char* dir, char* name)
{
    int lastDelimiter = -1;
    unsigned i = 0;
    for (; path[i]; ++i)
    {
        if (i + 1 >= PART_SIZE)
        {
            dir[0] = name[0] = 0;
            return false;
        }
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '/' || c == '\\')
            lastDelimiter = static_cast<int>(i);
        dir[i] = (c < 0x80 && c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : static_cast<char>(c);
    }
    dir[i] = 0;
    std::strcpy(name, dir + lastDelimiter + 1);
    dir[lastDelimiter + 1] = 0;
    return true;
}

PathId PathDatabase::GetId(const char* path)
{
    if (!path || !*path)
        return PathId();
    char dir[PART_SIZE];
    char name[PART_SIZE];
    if (!Split(path, dir, name))
    {
        Error("PathDatabase: path too long (%u characters at most): %s\n", PART_SIZE - 1, path);
        return PathId();
    }

    ScopedLock<CriticalSection> guard(lock);
    PathId probe;
    probe.path = db[dir];
    probe.filename = db[name];
    probe.db = this;
    if (PathId* stored = ids.Get(probe))
    {
        // The two references just taken are not needed: the entry holds its own.
        db.Remove(probe.path);
        db.Remove(probe.filename);
        return *stored;
    }

    int* counter = static_cast<int*>(intPool.Alloc());
    if (!counter)
    {
        Error("PathDatabase: all %u ids are in use; %s gets none\n", intPool.GetCapacity(), path);
        db.Remove(probe.path);
        db.Remove(probe.filename);
        return PathId();
    }
    *counter = 0;
    probe.ref = counter;
    PathId* stored = ids.Add(probe); // the set's copy: 1
    probe.ref = nullptr;             // the probe itself holds nothing
    if (!stored)
    {
        Error("PathDatabase: the id set is full; %s gets no id\n", path);
        intPool.Free(counter);
        db.Remove(dir);
        db.Remove(name);
        return PathId();
    }
    return *stored; // the caller's copy: 2
}

void PathDatabase::FreeId(PathId* id)
{
    ScopedLock<CriticalSection> guard(lock);
    PathId* stored = ids.Get(*id);
    if (!stored)
        return;
    const char* path = stored->path;
    const char* filename = stored->filename;
    // The set's copy lets go of its count here, so that removing it releases nothing more.
    stored->RemoveReference();
    ids.Remove(*id);
    db.Remove(path);
    db.Remove(filename);
}
