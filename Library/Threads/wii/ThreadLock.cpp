// CriticalSection and Mutex over the OS's recursive mutexes.
#include "Console/OS/OS.h"
#include "Library/Threads/CriticalSection.h"

#include <new>

namespace
{

// Checked at compile time because placement new into a smaller buffer would overwrite the
// neighbouring members.
static_assert(sizeof(OSMutex) <= sizeof(OSHandleStorage), "an OS mutex record must fit its storage");

OSMutex* MutexRecord(OSHandleStorage& storage)
{
    // The storage is declared as bytes, so launder is needed to reach the OSMutex built inside it;
    // valid only between Create and Destroy.
    return std::launder(reinterpret_cast<OSMutex*>(storage.bytes));
}

void Create(OSHandleStorage& storage)
{
    new (storage.bytes) OSMutex();
    OSInitMutex(MutexRecord(storage));
}

void Destroy(OSHandleStorage& storage)
{
    // The OS gives up the mutex while its record still exists; the bytes belong to the lock
    // object, so nothing is deleted.
    OSDestroyMutex(MutexRecord(storage));
    MutexRecord(storage)->~OSMutex();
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
    OSLockMutex(MutexRecord(mutex));
}

void CriticalSection::Unlock()
{
    OSUnlockMutex(MutexRecord(mutex));
}

bool CriticalSection::TryLock()
{
    return OSTryLockMutex(MutexRecord(mutex));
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
    OSLockMutex(MutexRecord(mutex));
}

void Mutex::Unlock()
{
    OSUnlockMutex(MutexRecord(mutex));
}

bool Mutex::TryLock()
{
    return OSTryLockMutex(MutexRecord(mutex));
}
