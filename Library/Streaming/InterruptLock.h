#pragma once
// The loader's task lists and result queue are guarded by disabling
// interrupts for a few instructions instead of an OS lock, so that any thread
// may use them. Nothing that can wait for another thread may run inside.

class InterruptLock
{
public:
    // Returns the previous state, for Restore.
    static bool Disable();
    static void Restore(bool previous);
};

// Disables interrupts for a scope.
class ScopedInterruptLock
{
public:
    ScopedInterruptLock() : previous(InterruptLock::Disable()) {}
    ~ScopedInterruptLock() { InterruptLock::Restore(previous); }
    ScopedInterruptLock(const ScopedInterruptLock&) = delete;
    ScopedInterruptLock& operator=(const ScopedInterruptLock&) = delete;

private:
    bool previous;
};
