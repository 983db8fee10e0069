#pragma once
// Locks that the owning thread may take again: each holds one OS mutex, which
// counts the owner's nesting and is released when the owner has unlocked as
// often as it locked. CriticalSection guards most shared data; Mutex serves the
// movable-memory handles. The two behave identically.

#include "Library/Threads/OSHandleStorage.h"

class CriticalSection
{
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock();
    void Unlock();
    // Host addition: takes the lock only if it is free or already ours.
    bool TryLock();

private:
    OSHandleStorage mutex;
};

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();

private:
    OSHandleStorage mutex;
};

// Holds a lock for a scope.
template <class Lockable> class ScopedLock
{
public:
    explicit ScopedLock(Lockable& lockable) : lock(lockable) { lock.Lock(); }
    ~ScopedLock() { lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& lock;
};
