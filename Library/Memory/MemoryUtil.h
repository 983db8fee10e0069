#pragma once
// Formats block contents for heap dumps: as text, or as lines of 16 bytes in
// hexadecimal followed by their printable characters; and the aligned round-up
// every reader and heap uses.

#include <cstdint>

class MemoryUtil
{
public:
    // n rounded up to a multiple of `alignment` (a power of two). Unsigned
    // arithmetic: a value within alignment - 1 of the type's top wraps to 0,
    // so sizes from files are checked against their limits first.
    template <class T> static constexpr T RoundUp(T n, T alignment)
    {
        return (n + alignment - 1) & ~(alignment - 1);
    }
    // The first address at or after p that is a multiple of `alignment` (a power of two).
    template <class T> static T* AlignUp(T* p, uintptr_t alignment)
    {
        const uintptr_t value = reinterpret_cast<uintptr_t>(p);
        return p + ((alignment - (value & (alignment - 1))) & (alignment - 1)) / sizeof(T);
    }

    static constexpr unsigned TEXT_BUFFER_SIZE = 4100;

    // Reports the block (at most 4099 bytes of it) as text.
    static void DumpText(const char* data, unsigned size);
    // Reports the block as hexadecimal lines.
    static void DumpBinary(const char* data, unsigned size);

    // The text of DumpText, terminated, in out (TEXT_BUFFER_SIZE bytes).
    static void FormatText(const char* data, unsigned size, char* out);
    // One line of DumpBinary for up to 16 bytes: "%02X " per byte, "   " for
    // each missing byte, " ", each byte as "%c" when printable or ".", "\n".
    // out must hold 70 bytes.
    static void FormatBinaryLine(const char* data, unsigned count, char* out);
};
