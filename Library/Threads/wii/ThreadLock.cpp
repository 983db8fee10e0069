// CriticalSection and Mutex over the OS's recursive mutexes.
#include "Console/OS/OS.h"
#include "Library/Threads/CriticalSection.h"

#include <new>

namespace
{

static_assert(sizeof(OSMutex) <= sizeof(OSHandleStorage), "an OS mutex record must fit its storage");

OSMutex* Record(OSHandleStorage& storage)
{
    return std::launder(reinterpret_cast<OSMutex*>(storage.bytes));
}

void Create(OSHandleStorage& storage)
{
    new (storage.bytes) OSMutex();
    OSInitMutex(Record(storage));
}

void Destroy(OSHandleStorage& storage)
{
    OSDestroyMutex(Record(storage));
    Record(storage)->~OSMutex();
}

} // namespace

CriticalSection::CriticalSection()
{
    Create(mutex);
}

CriticalSection::~CriticalSection()
{
    Destroy(mutex);
}

void CriticalSection::Lock()
{
    OSLockMutex(Record(mutex));
}

void CriticalSection::Unlock()
{
    OSUnlockMutex(Record(mutex));
}

bool CriticalSection::TryLock()
{
    return OSTryLockMutex(Record(mutex));
}

Mutex::Mutex()
{
    Create(mutex);
}

Mutex::~Mutex()
{
    Destroy(mutex);
}

void Mutex::Lock()
{
    OSLockMutex(Record(mutex));
}

void Mutex::Unlock()
{
    OSUnlockMutex(Record(mutex));
}

bool Mutex::TryLock()
{
    return OSTryLockMutex(Record(mutex));
}
