#pragma once
// Host memory for the stand-ins' own data, past the allocation routing of the
// game executable: what the console's hardware and system software keep (the
// pipe's scratch rows and decoded textures, input scripts) is not the game's,
// and must neither fill nor depend on the game's heaps.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

template <class T>
struct HostAllocator
{
    using value_type = T;
    HostAllocator() = default;
    template <class U>
    HostAllocator(const HostAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        void* block = n <= SIZE_MAX / sizeof(T) ? std::malloc(n * sizeof(T)) : nullptr;
        if (block == nullptr)
            std::abort(); // the host is out of memory
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { std::free(block); }
    template <class U>
    bool operator==(const HostAllocator<U>&) const noexcept
    {
        return true;
    }
};

using HostString = std::basic_string<char, std::char_traits<char>, HostAllocator<char>>;
