#pragma once
// A block of array-new memory whose usable start is rounded up to an alignment
// (32 for disc reads). The alignment is made here rather than asked of the
// allocator, so it holds whichever heap serves the request.

#include <cstddef>

class AlignedBuffer
{
public:
    AlignedBuffer() = default;
    ~AlignedBuffer() { Free(); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    // Allocates size bytes at a multiple of `alignment` (a power of two) in
    // the temporary heap when `temporary`, else under the current heap hint.
    unsigned char* Allocate(size_t size, size_t alignment, bool temporary);
    void Free();

    unsigned char* Get() const { return aligned; }
    size_t Size() const { return size; }

    // The same for callers that keep the raw block themselves.
    static unsigned char* AllocateRaw(size_t size, size_t alignment, bool temporary, unsigned char*& aligned);

private:
    unsigned char* raw = nullptr;
    unsigned char* aligned = nullptr;
    size_t size = 0;
};
