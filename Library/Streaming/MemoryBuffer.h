#pragma once
// A scheduler buffer: memory in the second bank that file loads are read
// into. A buffer stays locked from the read until its result has been
// delivered, so that the next load into it waits.

#include <atomic>

class MemoryBuffer
{
public:
    explicit MemoryBuffer(unsigned size);
    ~MemoryBuffer();
    MemoryBuffer(const MemoryBuffer&) = delete;
    MemoryBuffer& operator=(const MemoryBuffer&) = delete;

    void* Lock()
    {
        isLocked = true;
        return buffer;
    }
    void Unlock() { isLocked = false; }
    unsigned GetSize() const { return size; }
    bool IsLocked() const { return isLocked; }

private:
    unsigned size;
    void* buffer;
    std::atomic<bool> isLocked{false};
    unsigned char* allocation; // what was allocated; buffer is its 32-byte aligned start
};
