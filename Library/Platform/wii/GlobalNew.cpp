// The global allocation operators routed into the engine's heaps. A build
// option: linked into the game executable and the routing tests, not into the
// engine library. This host's operator new must return 16-aligned memory, so
// every request asks the routing for at least 16; alignments above the heaps'
// 32 go to the host allocator.
#include "Library/Platform/Platform.h"

#include <cstdlib>
#include <new>

namespace
{

constexpr std::size_t HOST_NEW_ALIGNMENT = 16;
constexpr std::size_t MAX_HEAP_ALIGNMENT = 32;

void* Allocate(std::size_t size, std::size_t alignment)
{
    SetRoutingServesOperatorNew();
    if (alignment > MAX_HEAP_ALIGNMENT)
    {
        const std::size_t rounded = (size + alignment - 1) & ~(alignment - 1);
        return std::aligned_alloc(alignment, rounded ? rounded : alignment);
    }
    if (alignment < HOST_NEW_ALIGNMENT)
        alignment = HOST_NEW_ALIGNMENT;
    return MemoryAllocAligned(size, static_cast<unsigned>(alignment));
}

void* AllocateOrStop(std::size_t size, std::size_t alignment)
{
    void* block = Allocate(size, alignment);
    // The routing stops on the fatal screen when a heap is exhausted; only a
    // fatal hook that returns gets here.
    if (!block)
        std::abort();
    return block;
}

void Release(void* block, std::size_t alignment)
{
    if (!block)
        return;
    if (alignment > MAX_HEAP_ALIGNMENT)
        std::free(block);
    else
        MemoryFree(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return AllocateOrStop(size, HOST_NEW_ALIGNMENT);
}
void* operator new[](std::size_t size)
{
    return AllocateOrStop(size, HOST_NEW_ALIGNMENT);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, HOST_NEW_ALIGNMENT);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, HOST_NEW_ALIGNMENT);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateOrStop(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateOrStop(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept
{
    Release(block, 0);
}
void operator delete[](void* block) noexcept
{
    Release(block, 0);
}
void operator delete(void* block, std::size_t) noexcept
{
    Release(block, 0);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Release(block, 0);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Release(block, 0);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Release(block, 0);
}
void operator delete(void* block, std::align_val_t alignment) noexcept
{
    Release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment) noexcept
{
    Release(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
{
    Release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept
{
    Release(block, static_cast<std::size_t>(alignment));
}
void operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    Release(block, static_cast<std::size_t>(alignment));
}
void operator delete[](void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    Release(block, static_cast<std::size_t>(alignment));
}
