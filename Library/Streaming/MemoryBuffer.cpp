#include "Library/Streaming/MemoryBuffer.h"

#include "Library/Memory/MemoryUtil.h"
#include "Library/Platform/Platform.h"

#include <cstdint>

MemoryBuffer::MemoryBuffer(unsigned size) : size(size)
{
    PushHint(HEAPHINT_MEM2);
    PushHeapAlignment(HEAPALIGNMENT_32);
    BeginAllocGroup(ALLOCGROUP_STREAMING);
    // Reads are fastest into 32-byte aligned memory; 31 bytes more align the
    // start whatever the allocator gives.
    allocation = new unsigned char[static_cast<size_t>(size) + 31];
    EndAllocGroup();
    PopHeapAlignment();
    PopHint();
    buffer = MemoryUtil::AlignUp(allocation, 32u);
}

MemoryBuffer::~MemoryBuffer()
{
    delete[] allocation;
}
