#pragma once
// Tells AddressSanitizer which bytes of the engine's heaps are handed out and
// which are taken back. The heaps carve their blocks out of big host buffers
// that the sanitizer sees as one live block: without these marks a released
// block stays readable, and what the compiler poisons inside a block (clang
// marks the count cookie in front of an array from new[]) stays poisoned when
// the heap hands the bytes out again. Outside sanitized builds both are empty.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ZAV_ADDRESS_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAV_ADDRESS_POISONING 1
#endif
#endif

#ifdef ZAV_ADDRESS_POISONING
#include <sanitizer/asan_interface.h>
#endif

// Any access to the bytes is reported until they are marked addressable again.
inline void MarkUnaddressable(const void* start, std::size_t length)
{
#ifdef ZAV_ADDRESS_POISONING
    __asan_poison_memory_region(start, length);
#else
    (void)start;
    (void)length;
#endif
}

inline void MarkAddressable(const void* start, std::size_t length)
{
#ifdef ZAV_ADDRESS_POISONING
    __asan_unpoison_memory_region(start, length);
#else
    (void)start;
    (void)length;
#endif
}
