/*
 * Allocates blocks with spare bytes and rounds their start up to the alignment; the raw pointer is
 * kept for delete[].
 */
#include "Library/File/AlignedBuffer.h"

#include "Library/Platform/Platform.h"

#include <cstdint>

unsigned char* AlignedBuffer::AllocateRaw(size_t size, size_t alignment, bool temporary, unsigned char*& aligned)
{
    if (alignment == 0)
        alignment = 1;
    if (temporary)
        PushHint(HEAPHINT_MEM1_TEMP);
    unsigned char* block = new unsigned char[size + alignment - 1];
    if (temporary)
        PopHint();
    // With alignment 32, an address ending in 0x05 moves 27 bytes on; the outer modulo keeps an
    // aligned one at 0 instead of 32.
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    aligned = block + ((alignment - address % alignment) % alignment);
    return block;
}

unsigned char* AlignedBuffer::Allocate(size_t n, size_t alignment, bool temporary)
{
    Free();
    raw = AllocateRaw(n, alignment, temporary, aligned);
    size = n;
    return aligned;
}

void AlignedBuffer::Free()
{
    delete[] raw;
    raw = nullptr;
    aligned = nullptr;
    size = 0;
}
